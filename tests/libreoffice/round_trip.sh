#!/usr/bin/env bash
# The spreadsheet CSV through a real LibreOffice Calc and back: a list with
# names a spreadsheet would run as formulas, Cyrillic, separators and quotes
# in names, and a few hundred generated cities, exported with --spreadsheet,
# opened and saved again as CSV by LibreOffice (what a user's open and Ctrl+S
# do), imported back with --replace: the database file must come back byte
# for byte. In a Russian and an English locale, and in the Russian one saved
# with "," and saved in Windows-1251 (as Excel saves its CSV) too.
#
#   tests/libreoffice/round_trip.sh <tarvila program>
#
# LibreOffice's first start takes most of a minute, so the test runs only
# with TARVILA_LIBREOFFICE_TESTS=1 (as CI runs it) and says SKIPPED without
# it; asked for, it fails without soffice or the locales.
set -euo pipefail

program=$(realpath "${1:?the tarvila program}")

skip() {
  echo "SKIPPED: $1"
  exit 0
}
missing() {
  echo "FAILED: $1" >&2
  exit 1
}
[ "${TARVILA_LIBREOFFICE_TESTS:-0}" = 1 ] || skip "set TARVILA_LIBREOFFICE_TESTS=1 to run it"
command -v soffice >/dev/null || missing "no soffice (apt-get install libreoffice-calc-nogui)"
for locale in ru_RU.utf8 en_US.utf8; do
  locale -a | grep -qix "$locale" || missing "locale $locale is not generated"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# The list, as plain CSV: names chosen to be hard, then generated ones with
# areas of two decimals, as lists hold them.
{
  printf 'name,phone_code,year,population,area\r\n'
  printf '%s\r\n' \
    '=1+1,1,2,3,4.5' \
    '"=HYPERLINK(""http://example.com"";""Тула"")",495,1147,12655,2561.5' \
    '+1+1,2,3,4,5' \
    '-1+1,3,4,5,6' \
    '@SUM(1),4,5,6,7' \
    "'Tis,5,6,7,8" \
    "''x,6,7,8,9" \
    "'=1,7,8,9,10" \
    '"Москва; центр",499,1147,13010112,2561.52' \
    '"Сказал ""да""",8,9,10,11.25' \
    'Санкт-Петербург,812,1703,5600044,1439' \
    'Ёлкино,1,-500,-3,0' \
    'Љубљана ©,65535,-2147483648,2147483647,0.01'
  awk 'BEGIN {
    srand(31)
    split("ка ра му ло ни ве до та за бы пе хо лу ми со ре", ru, " ")
    split("ka ra mu lo ni ve do ta za by pe ho lu mi so re", en, " ")
    for (i = 1; i <= 400; i++) {
      n = 1 + int(rand() * 5); name = ""
      for (j = 0; j < n; j++) name = name (rand() < 0.6 ? ru[1 + int(rand() * 16)] : en[1 + int(rand() * 16)])
      if (rand() < 0.2) name = name " " (rand() < 0.5 ? "на Волге" : "Новый")
      area = int(rand() * 1000000) / 100
      if (rand() < 0.1) area = -area
      printf "%s,%d,%d,%d,%.2f\r\n", toupper(substr(name, 1, 1)) substr(name, 2), int(rand() * 65536),
        int(rand() * 4000) - 1000, int(rand() * 20000000), area
    }
  }'
} > "$work/list.csv"
LC_ALL=C.UTF-8 "$program" --file "$work/list.dat" --import-csv "$work/list.csv"

failed=0
# One round trip: locale, LibreOffice's separator and language for opening,
# its separator and character set (76 UTF-8, 34 Windows-1251) for saving.
round_trip() {
  local name=$1 locale=$2 open_separator=$3 language=$4 save_separator=$5 charset=$6
  local dir="$work/$name"
  mkdir -p "$dir/out"
  LC_ALL=$locale "$program" --file "$work/list.dat" --export-csv "$dir/cities.csv" --spreadsheet
  LC_ALL=$locale timeout 300 soffice --headless \
    --infilter="CSV:$open_separator,34,76,1,,$language" \
    --convert-to "csv:Text - txt - csv (StarCalc):$save_separator,34,$charset,1,,$language" \
    --outdir "$dir/out" "$dir/cities.csv" >"$dir/soffice.log" 2>&1
  if ! LC_ALL=$locale "$program" --file "$dir/back.dat" --import-csv "$dir/out/cities.csv" \
    --replace 2>"$dir/import.log"; then
    echo "FAILED $name: the import refused LibreOffice's file:"
    head -5 "$dir/import.log"
    failed=1
  elif ! cmp -s "$work/list.dat" "$dir/back.dat"; then
    echo "FAILED $name: the database file came back changed"
    failed=1
  else
    echo "passed $name: $(($(stat -c %s "$dir/back.dat") / 72)) cities byte for byte"
  fi
}
round_trip russian ru_RU.UTF-8 59 1049 59 76
round_trip english en_US.UTF-8 44 1033 44 76
round_trip russian-saved-with-commas ru_RU.UTF-8 59 1049 44 76
round_trip russian-saved-in-windows-1251 ru_RU.UTF-8 59 1049 59 34
exit "$failed"
