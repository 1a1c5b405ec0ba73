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

# Medians in seconds already measured, by command, for rows made of others' figures.
declare -A median_of
# The growth table's sessions, and its figures kept for the lines that compare
# the two largest sizes: ns per city by size and session, memory ratio by size.
scale_sessions=(load.in sort-exit.in print.in find-cyrillic.in)
scale_labels=("read, exit" "read, sort, exit" "read, print" "read, find \"$cyrillic_search\"")
declare -A ns_per_city memory_ratio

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
  session read sort 3 1 save exit >sort-save.in
  session read export "$report" exit >export.in
  session exit >exit.in
}

# The command that runs the program on a session's input, under a locale.
session_command() {
  printf 'LC_ALL=%s %q <%s >/dev/null' "${2:-$utf8_locale}" "$tarvila" "$1"
}

# Medians in seconds of each command, in the order given. PREPARE, where set,
# runs before each run of each, untimed.
medians() {
  local prepare=()
  [ -n "${PREPARE:-}" ] && prepare=(--prepare "$PREPARE")
  # hyperfine's advice about noisy machines is left out; its errors are not.
  hyperfine --shell=bash --warmup 1 --min-runs "${RUNS:-10}" --style none "${prepare[@]}" \
    --export-csv "$results" "$@" >/dev/null 2>"$results.log" || { cat "$results.log" >&2; exit 1; }
  tail -n +2 "$results" | cut -d, -f4
}

# A row of the program's median against another command's. The program's
# sessions need the UTF-8 locale unless other locales are named.
compare() {
  local label=$1 ours=$2 theirs=$3 reference=$4 goal=$5 times
  shift 5
  (($#)) || set -- "$utf8_locale"
  skipped_for_locale "$label" "$goal" "$@" && return
  mapfile -t times < <(medians "$ours" "$theirs")
  median_of[$ours]=${times[0]}
  median_of[$theirs]=${times[1]}
  awk -v label="$label" -v a="${times[0]}" -v b="${times[1]}" -v ref="$reference" -v goal="$goal" \
    'BEGIN { printf "| %s | %.3f s | %s | %.3f s | %.2f | %s |\n", label, a, ref, b, a / b, goal }'
}

# Peak resident memory, in KB, of read, sort, save. The sorted list is saved
# in a folder of its own, so that City.dat stays as generated.
peak_memory_kb() {
  mkdir -p memory
  cp City.dat memory/
  (cd memory && LC_ALL=$utf8_locale /usr/bin/time -f %M "$tarvila" <../sort-save.in 2>&1 >/dev/null |
    tail -n 1)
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

comparison_table() {
  local database="cities-$count-$seed.db"
  local sql="sqlite3 $database"
  generate_comparison_data
  write_sessions

  echo
  echo "N = $count cities ($(stat -c %s City.dat) bytes of City.dat), $(nproc) cores, $(date -u +%F);"
  echo "sessions under LC_ALL=$utf8_locale unless the row says otherwise"
  echo
  echo "| session | tarvila | against | that | ratio | goal |"
  echo "|---|---|---|---|---|---|"
  compare "read, print" "$(session_command print.in)" \
    "$sql 'SELECT * FROM cities' >/dev/null" "sqlite3 SELECT *" "at most 0.25"
  # SQLite's LIKE ignores the case of ASCII letters only: for the Cyrillic
  # text it does less than the program, which matches any case.
  compare "read, find \"$cyrillic_search\"" "$(session_command find-cyrillic.in)" \
    "$sql \"SELECT * FROM cities WHERE name LIKE '%$cyrillic_search%'\" >/dev/null" \
    "sqlite3 LIKE '%$cyrillic_search%'" "at most 0.5"
  compare "read, find \"$latin_search\"" "$(session_command find-latin.in)" \
    "$sql \"SELECT * FROM cities WHERE name LIKE '%$latin_search%'\" >/dev/null" \
    "sqlite3 LIKE '%$latin_search%'" "at most 0.5"
  compare "read, sort by population descending, print" "$(session_command sort-population-print.in)" \
    "$sql 'SELECT * FROM cities ORDER BY population DESC' >/dev/null" \
    "sqlite3 ORDER BY population DESC" "at most 0.35"
  compare "read, sort by name descending, print" "$(session_command sort-name-print.in)" \
    "$sql 'SELECT * FROM cities ORDER BY name DESC' >/dev/null" \
    "sqlite3 ORDER BY name DESC" "at most 0.35"
  compare "read, exit" "$(session_command load.in)" "cat City.dat >/dev/null" \
    "cat City.dat" "at most 2.0"
  compare "read, export to a file" "$(session_command export.in)" "$(session_command print.in)" \
    "read, print to /dev/null" "at most 1.3"
  rm -f "$report"
  compare "print on a KOI8-R console" "$(session_command print.in "$koi8_locale")" \
    "$(session_command print.in)" "the same in $utf8_locale" "at most 1.5" \
    "$utf8_locale" "$koi8_locale"
  compare "read, save, exit" "$(session_command save.in)" \
    "cp City.dat copy.dat && sync" "cp + sync" "at most 3"
  rm -f copy.dat
  in_place_rows
  csv_rows
  start_row
  memory_row
  floor_row
}

# Saves in place, into a City.dat with a second name, which the journal
# guards: of the list as read, which changes nothing, and of the list sorted,
# which journals and rewrites every record, against the same sorted save by
# rename. Each run starts from the generated file, flushed to disk, so that
# no run's save flushes the copying's writes.
in_place_rows() {
  mkdir -p in-place by-rename
  cp City.dat in-place/City.dat
  ln -f in-place/City.dat in-place/Link.dat
  local restore="cp City.dat in-place/City.dat && cp City.dat by-rename/City.dat && sync"
  PREPARE=$restore compare "read, save, exit, in place" \
    "cd in-place && $(session_command ../save.in)" \
    "cp City.dat copy.dat && sync" "cp + sync" "at most 3"
  PREPARE=$restore compare "read, sort, save, exit, in place" \
    "cd in-place && $(session_command ../sort-save.in)" \
    "cd by-rename && $(session_command ../sort-save.in)" "the same by rename" "at most 2"
  rm -rf in-place by-rename copy.dat
}

# The CSV export and import against SQLite's of the same rows: its CSV output
# of the table, and its .import of the program's own export into a new table.
csv_rows() {
  local sqlite_import
  "$tarvila" --export-csv cities-export.csv
  # The statements in a file of their own: a command holding commas would
  # break hyperfine's CSV of results, from which the times are read.
  cat >import.sql <<'SQL'
CREATE TABLE cities(name TEXT, phone_code INTEGER, year INTEGER, population INTEGER, area REAL);
.import --csv --skip 1 cities-export.csv cities
SQL
  sqlite_import="rm -f imported.db && sqlite3 imported.db <import.sql"
  compare "export CSV (--export-csv)" "$tarvila --export-csv out.csv" \
    "sqlite3 -csv -header $database 'SELECT * FROM cities' >out.csv" "sqlite3 -csv SELECT *" "at most 1"
  compare "import CSV into a new file (--import-csv --replace)" \
    "$tarvila --file imported.dat --import-csv cities-export.csv --replace" \
    "$sqlite_import" "sqlite3 .import" "at most 1"
  csv_memory_row "peak memory of --export-csv" "--export-csv out.csv"
  csv_memory_row "peak memory of --import-csv --replace" \
    "--file imported.dat --import-csv cities-export.csv --replace"
  rm -f out.csv imported.dat imported.db cities-export.csv import.sql
}

csv_memory_row() {
  local label=$1 arguments=$2 goal="at most 2" peak_kb
  # shellcheck disable=SC2086 # the arguments are split on purpose
  peak_kb=$(/usr/bin/time -f %M "$tarvila" $arguments 2>&1 >/dev/null | tail -n 1)
  awk -v label="$label" -v kb="$peak_kb" -v size="$(stat -c %s City.dat)" -v goal="$goal" 'BEGIN {
    printf "| %s | %.0f MB | City.dat | %.0f MB | %.2f | %s |\n",
      label, kb / 1024, size / 1048576, kb * 1024 / size, goal }'
}

# Starting costs little next to a large list, so it is timed on none, over more runs.
start_row() {
  local label="start, exit (empty list)" goal="at most +3 ms" start
  skipped_for_locale "$label" "$goal" "$utf8_locale" && return
  mapfile -t start < <(RUNS=50 medians "$(session_command exit.in)" "/bin/true")
  awk -v label="$label" -v a="${start[0]}" -v b="${start[1]}" -v goal="$goal" 'BEGIN {
    printf "| %s | %.1f ms | /bin/true | %.1f ms | +%.1f ms | %s |\n",
      label, a * 1000, b * 1000, (a - b) * 1000, goal }'
}

memory_row() {
  local label="peak memory of read, sort, save" goal="at most 2" peak_kb
  skipped_for_locale "$label" "$goal" "$utf8_locale" && return
  peak_kb=$(peak_memory_kb)
  awk -v label="$label" -v kb="$peak_kb" -v size="$(stat -c %s City.dat)" -v goal="$goal" 'BEGIN {
    printf "| %s | %.0f MB | City.dat | %.0f MB | %.2f | %s |\n",
      label, kb / 1024, size / 1048576, kb * 1024 / size, goal }'
}

# What print's own time is against the least that writing its bytes can
# cost: the same bytes written from memory to /dev/null.
floor_row() {
  local label="print alone (read, print less read, exit)"
  local print_command load_command bytes floor
  print_command=$(session_command print.in)
  load_command=$(session_command load.in)
  if [ -z "${median_of[$print_command]:-}" ] || [ -z "${median_of[$load_command]:-}" ]; then
    echo "| $label | skipped: read, print or read, exit was not timed | | | | |"
    return
  fi
  LC_ALL=$utf8_locale "$tarvila" <print.in >print-output.txt
  bytes=$(stat -c %s print-output.txt)
  floor=$("$build/tarvila_write_floor" print-output.txt 2>&1 >/dev/null)
  rm print-output.txt
  awk -v label="$label" -v printing="${median_of[$print_command]}" -v load="${median_of[$load_command]}" \
    -v floor="$floor" -v bytes="$bytes" 'BEGIN {
    alone = printing - load
    printf "| %s | %.1f ms | its %.0f MB written from memory in 256 KiB blocks | %.2f ms | %.0f | — |\n",
      label, alone * 1000, bytes / 1048576, floor * 1000, alone / floor }'
}

# Hyperfine runs for a list of n cities: fewer for the largest, whose every
# run takes seconds.
runs_for() {
  local runs=${RUNS:-10}
  if (($1 >= 10000000 && runs > 3)); then runs=3; fi
  echo "$runs"
}

scale_folder() { echo "$work/scale-$1-$seed"; }

# A folder for n cities whose City.dat is generated once and kept for later runs.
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
  write_sessions
  cd "$work"
}

# One row of the growth table: the sessions on n cities.
scale_row() {
  local n=$1 runs times commands=() input i peak_kb size memory
  runs=$(runs_for "$n")
  cd "$(scale_folder "$n")"
  for input in "${scale_sessions[@]}"; do commands+=("$(session_command "$input")"); done
  mapfile -t times < <(RUNS=$runs medians "${commands[@]}")
  for i in "${!scale_sessions[@]}"; do
    ns_per_city[$n,$i]=$(awk -v s="${times[$i]}" -v n="$n" 'BEGIN { printf "%.1f", s * 1e9 / n }')
  done
  peak_kb=$(peak_memory_kb)
  size=$(stat -c %s City.dat)
  memory_ratio[$n]=$(awk -v kb="$peak_kb" -v size="$size" 'BEGIN { printf "%.2f", kb * 1024 / size }')
  memory=$(awk -v kb="$peak_kb" -v size="$size" 'BEGIN { printf "%.1f MB / %.1f MB", kb / 1024, size / 1048576 }')
  echo "| $n | $runs | ${ns_per_city[$n,0]} | ${ns_per_city[$n,1]} | ${ns_per_city[$n,2]} |" \
    "${ns_per_city[$n,3]} | $memory = ${memory_ratio[$n]} |"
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
  echo "| N | runs (at least) | read, exit | read, sort, exit | read, print | read, find \"$cyrillic_search\" | peak memory of read, sort, save / City.dat |"
  echo "|---|---|---|---|---|---|---|"
  for n in "${sizes[@]}"; do scale_row "$n"; done
  echo
  growth_lines "${sizes[@]}"
}

main() {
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
