#!/usr/bin/env bash
# Times scripted sessions of the real program on a large "City.dat" against
# what the same work costs elsewhere, and prints one table of medians and ratios.
# With SCALE=1 it times a few sessions on lists of growing size instead, and
# prints how the time per city and the peak memory grow with the list.
#
#   bench/whole_program.sh <build folder> [number of cities] [seed]
#
# Read from the environment:
#   RUNS         the least number of runs of each command (10)
#   SCALE        1 for the table of growth instead of the comparisons
#   SCALE_SIZES  the list sizes of that table ("10000 100000 1000000 10000000")
#   FIXED_RUNS   the runs of each command of the fixed costs' table (100)
#
# Needs hyperfine, GNU time and, for the comparisons, sqlite3 (Debian packages
# of those names).
set -euo pipefail

build=$(realpath "$1")
count=${2:-1000000}
seed=${3:-20261215}
tarvila="$build/tarvila"
work="$build/bench-work"

# Every session runs under one locale, so that its console encoding is the
# same from run to run and from machine to machine; one row changes it on purpose.
utf8_locale=ru_RU.UTF-8
koi8_locale=ru_RU.KOI8-R
# The texts a session finds are written here in UTF-8, the encoding of its console.
cyrillic_search="мос"
# Generated Latin names start with a capital: the mixed case finds them only
# through a search that ignores case.
latin_search="BeRl"
report=report.txt

# The growth table's sessions, and its figures kept for the lines that compare
# the two largest sizes: ns per city by size and session, memory ratio by size.
# The last one is no session: the CSV import (see scale_commands).
scale_sessions=(load.in sort-exit.in sort-name-exit.in print.in find-cyrillic.in)
scale_labels=("read, exit" "read, sort by population descending, exit"
  "read, sort by name descending, exit" "read, print" "read, find \"$cyrillic_search\""
  "import CSV (--import-csv --replace)")
declare -A ns_per_city memory_ratio import_memory_ratio

scale_asked() { [ -n "${SCALE:-}" ] && [ "$SCALE" != 0 ]; }

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "whole_program.sh: $tool is missing (apt-get install hyperfine sqlite3 time)" >&2
      exit 1
    }
  done
}

# glibc finds a locale whatever the case and punctuation of its codeset, and
# `locale -a` lists ru_RU.UTF-8 as ru_RU.utf8: names are compared that way.
locale_installed() {
  locale -a | awk -v wanted="$1" '
    function canonical(name,  dot, codeset) {
      dot = index(name, ".")
      if (dot == 0) return name
      codeset = tolower(substr(name, dot + 1))
      gsub(/[^a-z0-9@]/, "", codeset)
      return substr(name, 1, dot) codeset
    }
    canonical($0) == canonical(wanted) { found = 1 }
    END { exit !found }'
}

# Prints a row saying why it has no figures, and succeeds, when one of the
# locales is missing; fails quietly when all are there.
skipped_for_locale() {
  local label=$1 goal=$2 locale
  shift 2
  for locale; do
    if ! locale_installed "$locale"; then
      printf '| %s | skipped: locale %s is not installed (locale -a) | | | | %s |\n' \
        "$label" "$locale" "$goal"
      return 0
    fi
  done
  return 1
}

session() { printf '%s\n' "$@"; }

# The scripted sessions, as files in the current folder.
write_sessions() {
  session read exit >load.in
  session read save exit >save.in
  session read print exit >print.in
  session read find "$cyrillic_search" exit >find-cyrillic.in
  session read find "$latin_search" exit >find-latin.in
  session read sort 3 1 print exit >sort-population-print.in
  session read sort 0 1 print exit >sort-name-print.in
  session read sort 3 1 exit >sort-exit.in
  session read sort 3 0 exit >sort-ascending-exit.in
  session read sort 0 1 exit >sort-name-exit.in
  session read sort 3 1 save exit >sort-save.in
  session read export "$report" exit >export.in
  session exit >exit.in
}

# The command that runs the program on a session's input, under a locale.
# Its output goes to /dev/null, or to the file given third.
session_command() {
  printf 'LC_ALL=%s %q <%s >%q' "${2:-$utf8_locale}" "$tarvila" "$1" "${3:-/dev/null}"
}

# Fills the array named first with the lines that the command after it
# prints; the run ends where that command fails, which a process
# substitution would hide.
lines() {
  local -n into=$1
  shift
  local printed
  printed=$("$@")
  into=()
  [ -z "$printed" ] || mapfile -t into <<<"$printed"
}

# Medians in seconds of each command, in the order given: of at least RUNS
# runs, and of as many as hyperfine makes in its few seconds for each.
medians() {
  hyperfine_medians --min-runs "${RUNS:-10}" "$@"
}

# The same of exactly `runs` runs each, for commands of a few milliseconds,
# which would otherwise run for seconds each.
exact_medians() {
  local runs=$1
  shift
  hyperfine_medians --runs "$runs" "$@"
}

# PREPARE, where set, runs before each run of each command, untimed.
hyperfine_medians() {
  local runs_option=$1 runs=$2 prepare=()
  shift 2
  [ -n "${PREPARE:-}" ] && prepare=(--prepare "$PREPARE")
  # hyperfine's advice about noisy machines is left out; its errors are not.
  hyperfine --shell=bash --warmup 1 "$runs_option" "$runs" --style none "${prepare[@]}" \
    --export-csv "$results" "$@" >/dev/null 2>"$results.log" || { cat "$results.log" >&2; exit 1; }
  tail -n +2 "$results" | cut -d, -f4
}

# Peak resident memory, in KB, of a command, run once.
peak_kb() {
  /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -n 1
}

# Peak resident memory, in KB, of read, sort, save. The sorted list is saved
# in a folder of its own, so that City.dat stays as generated.
peak_memory_kb() {
  mkdir -p memory
  cp City.dat memory/
  (cd memory && peak_kb "$(session_command ../sort-save.in)")
  rm -r memory
}

# The same cities for the program and for SQLite, made once for a size and
# seed and kept for later runs; a city's name goes to SQLite in UTF-8.
generate_comparison_data() {
  [ -f "cities-$count-$seed.db" ] && [ -f City.dat ] && return
  echo "Generating $count cities (seed $seed)..."
  rm -f cities.csv City.dat cities-*.db
  "$build/tarvila_make_cities" "$count" "$seed" City.dat cities.csv
  sqlite3 "cities-$count-$seed.db.tmp" <<'SQL'
CREATE TABLE cities(name TEXT, phone_code INTEGER, year INTEGER, population INTEGER, square REAL);
.mode csv
.import cities.csv cities
SQL
  mv "cities-$count-$seed.db.tmp" "cities-$count-$seed.db"
  rm cities.csv
}

# ---- the floors: what each session's work costs with nothing else done ----

floors="$build/tarvila_floors"
# The first 256 KiB of an output, which a floor copies from to make as many
# bytes as the output has, and that number, by the output's name.
declare -A output_bytes

# Keeps the size and the first bytes of a file that a command has written, by
# the name given, and removes the file.
keep_output() {
  local name=$1 file=$2
  output_bytes[$name]=$(stat -c %s "$file")
  head -c 262144 "$file" >"$name.head"
  rm -f "$file"
}

# The same of what a session writes to standard output, in `locale`.
keep_session_output() {
  local name=$1 input=$2 locale=${3:-$utf8_locale}
  bash -c "$(session_command "$input" "$locale" "$name.full")"
  keep_output "$name" "$name.full"
}

# The floor of a session that reads the list and writes an output of `name`
# to `out`, with the steps between given.
write_floor() {
  local name=$1 out=$2
  shift 2
  printf '%q read City.dat %s write %s %q %q' "$floors" "$*" "${output_bytes[$name]}" \
    "$name.head" "$out"
}

# ---- one row: the session's median beside its floor's and a peer's ----

# The program and the floor program started with nothing to do, in seconds;
# every ratio to a floor compares the two less these.
program_start=
floor_start=

measure_starts() {
  local starts
  lines starts exact_medians 200 "$(session_command exit.in)" "$floors look" "/bin/true"
  program_start=${starts[0]}
  floor_start=${starts[1]}
  true_start=${starts[2]}
}

# row LABEL SESSION FLOOR FLOOR_GOAL PEER PEER_LABEL PEER_GOAL MEMORY_GOAL [LOCALE...]
# A floor or peer may be empty. A floor that is itself one of the program's
# sessions is named with a leading "session:", so that its start is the
# program's.
row() {
  local label=$1 ours=$2 floor=$3 floor_goal=$4 theirs=$5 reference=$6 goal=$7
  local memory_goal=$8 floor_less=$floor_start commands times i kb
  shift 8
  (($#)) || set -- "$utf8_locale"
  skipped_for_locale "$label" "$goal" "$@" && return
  if [[ $floor == session:* ]]; then
    floor=${floor#session:}
    floor_less=$program_start
  fi
  commands=("$ours")
  [ -n "$floor" ] && commands+=("$floor")
  [ -n "$theirs" ] && commands+=("$theirs")
  lines times medians "${commands[@]}"
  local floor_time='' their_time=''
  i=1
  if [ -n "$floor" ]; then floor_time=${times[$i]}; i=$((i + 1)); fi
  if [ -n "$theirs" ]; then their_time=${times[$i]}; fi
  kb=$(peak_kb "$ours")
  awk -v label="$label" -v a="${times[0]}" -v f="$floor_time" -v b="$their_time" \
    -v ref="$reference" -v goal="$goal" -v floor_goal="$floor_goal" -v kb="$kb" \
    -v size="$database_size" -v memory_goal="$memory_goal" -v start="$program_start" \
    -v floor_less="$floor_less" 'BEGIN {
    floor_text = "—"; floor_ratio = "—"; peer_text = "—"; peer_ratio = "—"; peer = "—"
    if (f != "") {
      floor_text = sprintf("%.1f ms", f * 1000)
      floor_ratio = sprintf("%.2f", (a - start) / (f - floor_less))
    }
    if (b != "") {
      peer = ref; peer_text = sprintf("%.1f ms", b * 1000); peer_ratio = sprintf("%.2f", a / b)
    }
    printf "| %s | %.1f ms | %s | %s | %s | %s | %s | %s | %s | %.0f MB | %.2f | %s |\n",
      label, a * 1000, floor_text, floor_ratio, floor_goal, peer, peer_text, peer_ratio,
      goal, kb / 1024, kb * 1024 / size, memory_goal }'
}

# ---- the table at one size ----

comparison_table() {
  local database="cities-$count-$seed.db"
  local sql="sqlite3 $database"
  generate_comparison_data
  write_sessions
  database_size=$(stat -c %s City.dat)
  prepare_outputs
  measure_starts

  echo
  echo "N = $count cities ($database_size bytes of City.dat), $(nproc) cores, $(date -u +%F);"
  echo "sessions under LC_ALL=$utf8_locale unless the row says otherwise; medians of at least"
  echo "${RUNS:-10} runs. × floor: the session's time and its floor's, each less its own start"
  awk -v a="$program_start" -v f="$floor_start" 'BEGIN {
    printf "(the program'"'"'s \"exit\" alone, %.1f ms; the floor program with nothing to do, %.1f ms).\n",
      a * 1000, f * 1000 }'
  echo "Memory: GNU time's peak resident size, against City.dat's size."
  echo
  echo "| session | tarvila | floor | × floor | goal | against | that | × that | goal | peak memory | × City.dat | goal |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  row "read, exit" "$(session_command load.in)" "$floors read City.dat" "at most 1.1" \
    "cat City.dat >/dev/null" "cat City.dat" "at most 2.0" "—"
  row "read, print" "$(session_command print.in)" "$(write_floor listing /dev/null)" "at most 3.5" \
    "$sql 'SELECT * FROM cities' >/dev/null" "sqlite3 SELECT *" "at most 0.25" "—"
  row "print on a KOI8-R console" "$(session_command print.in "$koi8_locale")" \
    "$(write_floor listing-koi8 /dev/null)" "at most 3.5" \
    "$(session_command print.in)" "the same in $utf8_locale" "at most 1.5" "—" \
    "$utf8_locale" "$koi8_locale"
  # SQLite's LIKE ignores the case of ASCII letters only: for the Cyrillic
  # text it does less than the program, which matches any case.
  row "read, find \"$cyrillic_search\"" "$(session_command find-cyrillic.in)" \
    "$(write_floor found-cyrillic /dev/null look)" "—" \
    "$sql \"SELECT * FROM cities WHERE name LIKE '%$cyrillic_search%'\" >/dev/null" \
    "sqlite3 LIKE '%$cyrillic_search%'" "at most 0.5" "—"
  row "read, find \"$latin_search\"" "$(session_command find-latin.in)" \
    "$(write_floor found-latin /dev/null look)" "—" \
    "$sql \"SELECT * FROM cities WHERE name LIKE '%$latin_search%'\" >/dev/null" \
    "sqlite3 LIKE '%$latin_search%'" "at most 0.5" "—"
  row "read, sort by population ascending, exit" "$(session_command sort-ascending-exit.in)" \
    "$floors read City.dat move 72" "—" "" "" "—" "—"
  row "read, sort by population descending, exit (floor: the ascending sort)" \
    "$(session_command sort-exit.in)" "session:$(session_command sort-ascending-exit.in)" \
    "at most 1.2" "" "" "—" "—"
  row "read, sort by population descending, print" "$(session_command sort-population-print.in)" \
    "$(write_floor sorted-population /dev/null move 72)" "—" \
    "$sql 'SELECT * FROM cities ORDER BY population DESC' >/dev/null" \
    "sqlite3 ORDER BY population DESC" "at most 0.35" "—"
  row "read, sort by name descending, print" "$(session_command sort-name-print.in)" \
    "$(write_floor sorted-name /dev/null move 72)" "—" \
    "$sql 'SELECT * FROM cities ORDER BY name DESC' >/dev/null" \
    "sqlite3 ORDER BY name DESC" "at most 0.35" "—"
  row "read, export to a file" "$(session_command export.in)" \
    "$(write_floor report "$report")" "—" \
    "$(session_command print.in)" "read, print to /dev/null" "at most 1.3" "—"
  rm -f "$report"
  save_rows
  csv_rows
  start_row
  echo
  fixed_cost_table
}

# What the floors copy from, and how many bytes they make: each output made
# once by the program itself.
prepare_outputs() {
  keep_session_output listing print.in
  if locale_installed "$koi8_locale"; then
    keep_session_output listing-koi8 print.in "$koi8_locale"
  fi
  keep_session_output found-cyrillic find-cyrillic.in
  keep_session_output found-latin find-latin.in
  keep_session_output sorted-population sort-population-print.in
  keep_session_output sorted-name sort-name-print.in
  bash -c "$(session_command export.in)"
  keep_output report "$report"
  # Kept whole: the import reads it.
  LC_ALL=$utf8_locale "$tarvila" --export-csv cities-export.csv
  output_bytes[csv]=$(stat -c %s cities-export.csv)
  head -c 262144 cities-export.csv >csv.head
}

# Saves go to copies of the list in folders of their own, so that City.dat
# stays as generated: one replaced by rename, one written in place because a
# second name links to it.
save_rows() {
  mkdir -p by-rename in-place
  cp City.dat by-rename/
  cp City.dat in-place/
  ln -f in-place/City.dat in-place/City.link
  row "read, save by rename, exit" "cd by-rename && $(session_command ../save.in)" \
    "cd by-rename && $floors read City.dat save City.dat" "—" \
    "cp City.dat copy.dat && sync" "cp + sync" "at most 3" "—"
  row "read, save in place, exit" "cd in-place && $(session_command ../save.in)" \
    "cd in-place && $floors read City.dat save-in-place City.dat" "—" \
    "cp City.dat copy.dat && sync" "cp + sync" "at most 3" "—"
  row "read, sort by population descending, save" "cd by-rename && $(session_command ../sort-save.in)" \
    "cd by-rename && $floors read City.dat move 72 save City.dat" "—" "" "" "—" "at most 2"
  # The sorted list saved in place, which the journal guards: every record
  # changes, so the journal keeps and syncs the whole old file first. Each
  # run starts from the generated file, flushed to disk, so that no run's
  # save flushes the copying's writes.
  local restore="cp City.dat in-place/City.dat && cp City.dat by-rename/City.dat && sync"
  PREPARE=$restore row "read, sort by population descending, save in place" \
    "cd in-place && $(session_command ../sort-save.in)" \
    "cd in-place && $floors read City.dat move 72 save-in-place City.dat" "—" \
    "cd by-rename && $(session_command ../sort-save.in)" "the same by rename" "at most 2" "—"
  rm -rf by-rename in-place copy.dat
}

# The CSV export and import against SQLite's of the same rows: its CSV output
# of the table, and its .import of the program's own export into a new table.
csv_rows() {
  local sqlite_import database="cities-$count-$seed.db"
  # The statements in a file of their own: a command holding commas would
  # break hyperfine's CSV of results, from which the times are read.
  cat >import.sql <<'SQL'
CREATE TABLE cities(name TEXT, phone_code INTEGER, year INTEGER, population INTEGER, area REAL);
.import --csv --skip 1 cities-export.csv cities
SQL
  sqlite_import="rm -f imported.db && sqlite3 imported.db <import.sql"
  row "export CSV (--export-csv)" "LC_ALL=$utf8_locale $tarvila --export-csv out.csv" \
    "$floors read City.dat write-saved ${output_bytes[csv]} csv.head out.csv" "at most 2.5" \
    "sqlite3 -csv -header $database 'SELECT * FROM cities' >out.csv" "sqlite3 -csv SELECT *" \
    "at most 1" "at most 2"
  row "import CSV into a new file (--import-csv --replace)" \
    "LC_ALL=$utf8_locale $tarvila --file imported.dat --import-csv cities-export.csv --replace" \
    "$floors read cities-export.csv write-saved $database_size City.dat imported.dat" \
    "at most 1.3" "$sqlite_import" "sqlite3 .import" "at most 1" "at most 1.2"
  rm -f out.csv imported.dat imported.db import.sql cities-export.csv
}

# Starting costs little next to a large list, so it is timed on none, over more runs.
start_row() {
  local label="start, exit (empty list)" goal="at most +3 ms"
  skipped_for_locale "$label" "$goal" "$utf8_locale" && return
  awk -v label="$label" -v a="$program_start" -v f="$floor_start" -v b="$true_start" \
    -v goal="$goal" 'BEGIN {
    printf "| %s | %.1f ms | %.1f ms | +%.1f ms | — | /bin/true | %.1f ms | +%.1f ms | %s | | | |\n",
      label, a * 1000, f * 1000, (a - f) * 1000, b * 1000, (a - b) * 1000, goal }'
}

# ---- what each command costs on a list of one city ----

# Adds a command to fixed_cost_table's lists: its label, the command, its
# floor (empty for what only writes to /dev/null), and what both are set
# against: "session" for a session, set against the session that only reads
# the list and the floor that only reads it, or "start" for the program
# run with options alone, set against its --version and the floor program
# with nothing to do.
fixed() {
  labels+=("$1")
  fixed_commands+=("$2")
  fixed_floors+=("$3")
  bases+=("$4")
}

# A command's fixed cost: its run on a list of one city, less the run that
# only starts the program (and reads that list), less what its floor adds to
# the floor's own start (a durable save's syncs, which no program avoids).
fixed_cost_table() {
  local folder=one-city i times
  mkdir -p "$folder"
  cd "$folder"
  [ -f City.dat ] || "$build/tarvila_make_cities" 1 "$seed" City.dat
  write_sessions
  LC_ALL=$utf8_locale "$tarvila" --export-csv one.csv
  bash -c "$(session_command export.in)"
  local report_size
  report_size=$(stat -c %s "$report")
  local labels=() fixed_commands=() fixed_floors=() bases=()
  fixed "print" "$(session_command print.in)" "" session
  fixed "find \"$cyrillic_search\"" "$(session_command find-cyrillic.in)" "" session
  fixed "find \"$latin_search\"" "$(session_command find-latin.in)" "" session
  fixed "sort by population descending, print" "$(session_command sort-population-print.in)" "" \
    session
  fixed "sort by name descending, print" "$(session_command sort-name-print.in)" "" session
  fixed "export to a file" "$(session_command export.in)" \
    "$floors read City.dat write $report_size City.dat $report" session
  fixed "save" "$(session_command save.in)" "$floors read City.dat save City.dat" session
  fixed "--export-csv" "LC_ALL=$utf8_locale $tarvila --export-csv out.csv" \
    "$floors read City.dat write-saved $(stat -c %s one.csv) one.csv out.csv" start
  fixed "--import-csv --replace" \
    "LC_ALL=$utf8_locale $tarvila --file imported.dat --import-csv one.csv --replace" \
    "$floors read one.csv write-saved $(stat -c %s City.dat) City.dat imported.dat" start
  # The bases first: the session that only reads, its floor, the program's
  # --version, the floor program with nothing to do.
  local commands=("$(session_command load.in)" "$floors read City.dat"
    "LC_ALL=$utf8_locale $tarvila --version" "$floors look")
  for i in "${!labels[@]}"; do
    commands+=("${fixed_commands[$i]}")
    [ -n "${fixed_floors[$i]}" ] && commands+=("${fixed_floors[$i]}")
  done
  lines times exact_medians "${FIXED_RUNS:-100}" "${commands[@]}"
  awk -v load="${times[0]}" -v version="${times[2]}" -v runs="${FIXED_RUNS:-100}" 'BEGIN {
    print "Fixed costs: each command on a list of one city, less the run that only starts"
    printf "(a session, \"read, exit\": %.2f ms; with options, --version: %.2f ms), less what its\n",
      load * 1000, version * 1000
    printf "floor adds to the floor program'"'"'s own start; medians of %d runs\n", runs }'
  echo
  echo "| command | run | floor | fixed cost | goal |"
  echo "|---|---|---|---|---|"
  local at=4 base base_floor
  for i in "${!labels[@]}"; do
    if [ "${bases[$i]}" = session ]; then
      base=${times[0]} base_floor=${times[1]}
    else
      base=${times[2]} base_floor=${times[3]}
    fi
    local run=${times[$at]} floor=$base_floor
    at=$((at + 1))
    if [ -n "${fixed_floors[$i]}" ]; then floor=${times[$at]}; at=$((at + 1)); fi
    awk -v label="${labels[$i]}" -v s="$run" -v base="$base" -v f="$floor" \
      -v base_floor="$base_floor" 'BEGIN {
      printf "| %s | %.2f ms | %.2f ms | %.2f ms | at most 1 ms |\n",
        label, s * 1000, f * 1000, (s - base - (f - base_floor)) * 1000 }'
  done
  rm -f out.csv imported.dat "$report" one.csv
  cd "$work"
}

# Hyperfine runs for a list of n cities: fewer for the largest, whose every
# run takes seconds.
runs_for() {
  local runs=${RUNS:-10}
  if (($1 >= 10000000 && runs > 3)); then runs=3; fi
  echo "$runs"
}

scale_folder() { echo "$work/scale-$1-$seed"; }

# A folder for n cities whose City.dat, and its CSV export for the import, are
# generated once and kept for later runs.
prepare_scale_folder() {
  local folder
  folder=$(scale_folder "$1")
  mkdir -p "$folder"
  cd "$folder"
  if [ ! -f City.dat ]; then
    echo "Generating $1 cities (seed $seed)..."
    # Written under another name first, so that a run stopped halfway leaves no list to reuse.
    "$build/tarvila_make_cities" "$1" "$seed" City.dat.tmp
    mv City.dat.tmp City.dat
  fi
  if [ ! -f cities.csv ]; then
    LC_ALL=$utf8_locale "$tarvila" --export-csv cities.csv.tmp
    mv cities.csv.tmp cities.csv
  fi
  write_sessions
  cd "$work"
}

# The CSV import of a scale folder, into a file of its own.
import_command() {
  printf 'LC_ALL=%s %q --file imported.dat --import-csv cities.csv --replace' "$utf8_locale" "$tarvila"
}

# The memory of the import at n cities, against the size of their City.dat.
import_memory() {
  local peak_kb
  peak_kb=$(peak_kb "$(import_command)")
  rm -f imported.dat
  awk -v kb="$peak_kb" -v size="$(stat -c %s City.dat)" 'BEGIN { printf "%.2f", kb * 1024 / size }'
}

# One row of the growth table: the sessions on n cities.
scale_row() {
  local n=$1 runs times commands=() input i peak_kb size memory
  runs=$(runs_for "$n")
  cd "$(scale_folder "$n")"
  for input in "${scale_sessions[@]}"; do commands+=("$(session_command "$input")"); done
  commands+=("$(import_command)")
  RUNS=$runs lines times medians "${commands[@]}"
  rm -f imported.dat
  for i in "${!scale_labels[@]}"; do
    ns_per_city[$n,$i]=$(awk -v s="${times[$i]}" -v n="$n" 'BEGIN { printf "%.1f", s * 1e9 / n }')
  done
  peak_kb=$(peak_memory_kb)
  size=$(stat -c %s City.dat)
  memory_ratio[$n]=$(awk -v kb="$peak_kb" -v size="$size" 'BEGIN { printf "%.2f", kb * 1024 / size }')
  memory=$(awk -v kb="$peak_kb" -v size="$size" 'BEGIN { printf "%.1f MB / %.1f MB", kb / 1024, size / 1048576 }')
  import_memory_ratio[$n]=$(import_memory)
  local row="| $n | $runs |"
  for i in "${!scale_labels[@]}"; do row+=" ${ns_per_city[$n,$i]} |"; done
  echo "$row $memory = ${memory_ratio[$n]} | ${import_memory_ratio[$n]} |"
  cd "$work"
}

# The time per city at the largest size against the next, and the memory there.
growth_lines() {
  local sizes=("$@") i
  local last=${sizes[-1]}
  if ((${#sizes[@]} < 2)); then
    echo "One size only: no growth to compare."
  else
    local previous=${sizes[-2]}
    for i in "${!scale_labels[@]}"; do
      awk -v label="${scale_labels[$i]}" -v a="${ns_per_city[$last,$i]}" -v b="${ns_per_city[$previous,$i]}" \
        -v n="$last" -v m="$previous" 'BEGIN {
        printf "%s: %.1f ns per city at N = %d against %.1f ns at N = %d: %.2f times (goal: at most 1.5)\n",
          label, a, n, b, m, a / b }'
    done
  fi
  echo "peak memory of read, sort, save at N = $last against City.dat: ${memory_ratio[$last]} (goal: at most 2)"
  echo "peak memory of the CSV import at N = $last against City.dat: ${import_memory_ratio[$last]} (goal: at most 1.2)"
}

# The import's memory just past a doubling of the list, where a list that
# grows by doubling holds the most room it does not use.
past_doubling_line() {
  local n=$((2 ** 23 + 1))
  prepare_scale_folder "$n"
  cd "$(scale_folder "$n")"
  echo "peak memory of the CSV import at N = $n (2^23 + 1) against City.dat: $(import_memory) (goal: at most 1.2)"
  cd "$work"
}

scale_table() {
  local sizes
  read -r -a sizes <<<"${SCALE_SIZES:-10000 100000 1000000 10000000}"
  if ! locale_installed "$utf8_locale"; then
    echo "Growth table skipped: locale $utf8_locale, which every session runs under, is not installed (locale -a)."
    return
  fi
  local n
  for n in "${sizes[@]}"; do prepare_scale_folder "$n"; done
  echo
  echo "Growth with the list: $(nproc) cores, $(date -u +%F); sessions under LC_ALL=$utf8_locale;"
  echo "times are medians per city, in ns, of at least the runs given; memory is GNU time's peak"
  echo
  local header="| N | runs (at least) |" label
  for label in "${scale_labels[@]}"; do header+=" $label |"; done
  echo "$header peak memory of read, sort, save / City.dat | of the CSV import / City.dat |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  for n in "${sizes[@]}"; do scale_row "$n"; done
  echo
  growth_lines "${sizes[@]}"
  [ -n "${SCALE_SIZES:-}" ] || past_doubling_line
}

main() {
  # The script's own figures are written with a decimal point whatever the
  # user's locale; every session names its locale itself.
  export LC_ALL=C
  if scale_asked; then
    require_tools hyperfine /usr/bin/time
  else
    require_tools hyperfine sqlite3 /usr/bin/time
  fi
  mkdir -p "$work"
  cd "$work"
  results=$(mktemp)
  trap 'rm -f "$results" "$results.log"' EXIT
  if scale_asked; then
    scale_table
  else
    comparison_table
  fi
}

main
