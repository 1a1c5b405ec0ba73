#!/usr/bin/env bash
# Checks the Windows zip as a user gets it: unpacks it and looks at what it
# holds, then runs the tarvila.exe from it under wine, as a Russian user.
#
#   tools/windows_package_check.sh <Windows build folder> <native program>
#
# The zip's name, the README, the version resource and --version of the .exe
# must carry the project's version, the native program's --version the same;
# one short session must leave a City.dat byte for byte the native program's.
# Needs wine, unzip, iconv and the locale ru_RU.UTF-8; fails where one is
# missing. Every wine step is bounded by a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."

windows_build=$(realpath "${1:?the Windows build folder}")
native_program=$(realpath "${2:?the native program}")

fail() {
  echo "FAILED: $1" >&2
  exit 1
}
for tool in wine wineserver wineboot unzip iconv strings sha256sum; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
locale -a | grep -qix 'ru_RU.utf-\?8' || fail "locale ru_RU.UTF-8 is not generated"

# The project's version, as CMake handed it to CPack.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$windows_build/CPackConfig.cmake")
[ -n "$version" ] || fail "no version in $windows_build/CPackConfig.cmake"
zip="$windows_build/tarvila-$version-win64.zip"
[ -f "$zip" ] || fail "no $zip"

# The checksum a user compares with certutil's.
(cd "$(dirname "$zip")" && sha256sum --quiet -c "$(basename "$zip").sha256") ||
  fail "$zip.sha256 does not hold the zip's checksum"

work="$windows_build/package-check"
rm -rf "$work"
mkdir -p "$work/unpacked" "$work/linux" "$work/windows"
unzip -q "$zip" -d "$work/unpacked"
echo "$zip holds:"
unzip -Z1 "$zip"

folder="$work/unpacked/tarvila-$version-win64"
held=$(cd "$work/unpacked" && find . -type f | sort)
expected=$(printf "./tarvila-$version-win64/%s\n" LICENSE.txt README.txt tarvila.exe)
[ "$held" = "$expected" ] || fail "the zip holds:"$'\n'"$held"$'\n'"instead of:"$'\n'"$expected"

# Notepad shows a text right in CR LF lines, and knows UTF-8 by its byte order mark.
for text in README.txt LICENSE.txt; do
  ! LC_ALL=C grep -q $'[^\r]$\|^$' "$folder/$text" || fail "$text has a line that does not end with CR LF"
done
[ "$(head -c 3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "README.txt does not start with the UTF-8 byte order mark"
iconv -f UTF-8 -t UTF-8 "$folder/README.txt" >/dev/null || fail "README.txt is not UTF-8"
grep -q "Тарвила $version для Windows" "$folder/README.txt" || fail "README.txt does not carry version $version"

# The version resource's strings, UTF-16 in the .exe, each followed by its value.
for field in FileVersion ProductVersion; do
  value=$(strings -el "$folder/tarvila.exe" | grep -A1 -x "$field" | sed -n 2p)
  [ "$value" = "$version" ] || fail "the version resource's $field is \"$value\", not $version"
done

source tools/wine_prefix.sh
start_wine_prefix "$windows_build/wineprefix"

echo "tarvila.exe --version under wine"
windows_version=$(timeout 120 wine "$folder/tarvila.exe" --version </dev/null | tr -d '\r')
native_version=$("$native_program" --version)
[ "$windows_version" = "tarvila $version" ] || fail "tarvila.exe --version says: $windows_version"
[ "$native_version" = "tarvila $version" ] || fail "$native_program --version says: $native_version"

# Names typed in UTF-8 on Linux and in code page 1251 (a redirected input's)
# on Windows are both kept in 1251.
echo "One session of tarvila.exe under wine against $native_program"
printf '%s\n' add Москва 495 1147 13010 2561.5 add Казань 843 1005 1318 425.3 \
  sort 0 0 save exit >"$work/session"
(cd "$work/linux" && LC_ALL=ru_RU.UTF-8 "$native_program" <"$work/session" >"$work/linux.out")
iconv -f UTF-8 -t CP1251 "$work/session" >"$work/session.1251"
(cd "$work/windows" &&
  timeout 120 wine "$folder/tarvila.exe" <"$work/session.1251" >"$work/windows.out" 2>&1)
[ "$(stat -c %s "$work/linux/City.dat")" = 144 ] || fail "the native session saved no two cities"
cmp "$work/linux/City.dat" "$work/windows/City.dat" ||
  fail "City.dat of tarvila.exe differs from the native program's"
echo "The zip's tarvila.exe $version saved the native program's City.dat"
rm -rf "$work"
