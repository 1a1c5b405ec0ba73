#!/usr/bin/env bash
# Times scripted sessions of the real program on a large "City.dat" against
# what the same work costs elsewhere, and prints one table of medians and ratios.
#
#   bench/whole_program.sh <build folder> [number of cities] [seed]
#
# Needs hyperfine and sqlite3 (Debian packages of those names) and GNU time.
set -euo pipefail

build=$(realpath "$1")
count=${2:-1000000}
seed=${3:-20261215}
tarvila="$build/tarvila"
work="$build/bench-work"

for tool in hyperfine sqlite3 /usr/bin/time; do
  command -v "$tool" >/dev/null || {
    echo "whole_program.sh: $tool is missing (apt-get install hyperfine sqlite3 time)" >&2
    exit 1
  }
done

mkdir -p "$work"
cd "$work"

# The same cities for both programs; a city's name goes to SQLite in UTF-8.
if [ ! -f "cities-$count-$seed.db" ] || [ ! -f City.dat ]; then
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
fi
database="cities-$count-$seed.db"
search="ск"

session() { printf '%s\n' "$@"; }
session read exit >load.in
session read save exit >save.in
session read sort 3 1 print exit >sort-print.in
session read print exit >print.in
session read find "$search" exit >find.in
session read sort 3 1 save exit >sort-save.in
session exit >exit.in

results=$(mktemp)
trap 'rm -f "$results" "$results.log"' EXIT

# Medians in seconds of each command, in the order given.
medians() {
  # hyperfine's advice about noisy machines is left out; its errors are not.
  hyperfine --shell=bash --warmup 1 --min-runs "${RUNS:-10}" --style none \
    --export-csv "$results" "$@" >/dev/null 2>"$results.log" || { cat "$results.log" >&2; exit 1; }
  tail -n +2 "$results" | cut -d, -f4
}

compare() {
  local label=$1 ours=$2 theirs=$3 reference=$4 limit=$5
  mapfile -t times < <(medians "$ours" "$theirs")
  awk -v label="$label" -v a="${times[0]}" -v b="${times[1]}" -v ref="$reference" -v limit="$limit" \
    'BEGIN { printf "| %s | %.3f s | %s | %.3f s | %.2f | %s |\n", label, a, ref, b, a / b, limit }'
}

echo
echo "N = $count cities ($(stat -c %s City.dat) bytes of City.dat), $(nproc) cores, $(date -u +%F)"
echo
echo "| session | tarvila | against | that | ratio | target |"
echo "|---|---|---|---|---|---|"
compare "read, exit" "$tarvila <load.in >/dev/null" "cat City.dat >/dev/null" \
  "cat City.dat" "at most 5"
compare "read, save, exit" "$tarvila <save.in >/dev/null" \
  "cp City.dat copy.dat && sync" "cp + sync" "at most 3"
compare "read, sort by population descending, print" "$tarvila <sort-print.in >/dev/null" \
  "sqlite3 $database 'SELECT * FROM cities ORDER BY population DESC' >/dev/null" \
  "sqlite3 ORDER BY" "below 1"
compare "read, print" "$tarvila <print.in >/dev/null" \
  "sqlite3 $database 'SELECT * FROM cities' >/dev/null" "sqlite3 SELECT" "below 1"
compare "read, find \"$search\"" "$tarvila <find.in >/dev/null" \
  "sqlite3 $database \"SELECT * FROM cities WHERE name LIKE '%$search%'\" >/dev/null" \
  "sqlite3 LIKE" "below 1"
mapfile -t start < <(RUNS=50 medians "$tarvila <exit.in >/dev/null" "/bin/true")
awk -v a="${start[0]}" -v b="${start[1]}" 'BEGIN {
  printf "| start, exit (empty list) | %.1f ms | /bin/true | %.1f ms | +%.1f ms | at most +3 ms |\n",
    a * 1000, b * 1000, (a - b) * 1000 }'
rm -f copy.dat

# The sorted list is saved in a folder of its own, so that City.dat stays as generated.
mkdir -p memory
cp City.dat memory/
peak_kb=$(cd memory && /usr/bin/time -f %M "$tarvila" <../sort-save.in 2>&1 >/dev/null | tail -n 1)
rm -r memory
awk -v kb="$peak_kb" -v size="$(stat -c %s City.dat)" 'BEGIN {
  printf "| peak memory of read, sort, save | %.0f MB | City.dat | %.0f MB | %.2f | at most 3 |\n",
    kb / 1024, size / 1048576, kb * 1024 / size }'
