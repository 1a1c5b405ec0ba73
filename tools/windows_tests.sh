#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and runs its tests under wine: the
# unit tests cross-compiled, and the native end-to-end suite against the .exe.
#
#   [BUILD_TYPE=Release] tools/windows_tests.sh <native build folder> [<Windows build folder>]
#
# Where the cross compiler, wine or the Russian locale is missing it says so
# and skips, unless TARVILA_REQUIRE_WINDOWS_TESTS=1 (as in CI) makes that a
# failure. Every wine step is bounded by a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."

native_build=$(realpath "${1:?the native build folder}")
windows_build=$(realpath -m "${2:-build-windows}")
jobs=${JOBS:-2}
build_type=${BUILD_TYPE:-RelWithDebInfo}
locale=ru_RU.UTF-8

skip() {
  if [ "${TARVILA_REQUIRE_WINDOWS_TESTS:-0}" = 1 ]; then
    echo "FAILED: the Windows tests cannot run: $1" >&2
    exit 1
  fi
  echo "SKIPPED the Windows tests: $1" >&2
  exit 0
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "no cross compiler (apt-get install --no-install-recommends g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null && command -v wineserver >/dev/null && command -v wineboot >/dev/null ||
  skip "no wine (apt-get install --no-install-recommends wine wine64)"
[ -f /usr/src/googletest/CMakeLists.txt ] || skip "no GoogleTest source (apt-get install googletest)"
# Without the locale wine silently falls back to code page 1252.
locale -a | grep -qix 'ru_RU.utf-\?8' || skip "locale $locale is not generated (localedef -i ru_RU -f UTF-8 $locale)"

cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=ON -DTARVILA_WERROR=ON >/dev/null
cmake --build "$windows_build" -j "$jobs"

# A prefix of our own, inside the ignored build folder.
source tools/wine_prefix.sh
start_wine_prefix "$windows_build/wineprefix"

# The tests expect what a Russian Windows shows: a program that sees other
# settings is a fault of this machine, not of the program. One short session
# of the program tells: the banner's "База" in code page 1251 (C1 E0 E7 E0)
# on its redirected output, and an area of 2.5 written with a comma.
echo "Checking the Russian settings in $WINEPREFIX"
settings_session=$(printf 'add\nX\n0\n0\n0\n2.5\nprint\nexit\n' |
  timeout 120 wine "$windows_build/tarvila.exe" 2>/dev/null | LC_ALL=C tr -d '\r' || true)
if ! LC_ALL=C grep -q $'\xc1\xe0\xe7\xe0' <<<"$settings_session"; then
  echo "FAILED: the wine prefix $WINEPREFIX does not show code page 1251 to programs" >&2
  exit 1
fi
if ! LC_ALL=C grep -q ' 2,50 ' <<<"$settings_session"; then
  echo "FAILED: the wine prefix $WINEPREFIX does not show the decimal symbol \",\" to programs" >&2
  exit 1
fi

# The two suites run side by side: both spend most of their time waiting for
# wine, which leaves the cores to the other. Each one's output is shown whole
# once both have ended. Wine takes /dev/null as standard input for a console:
# every test program gets an empty pipe instead.
logs="$windows_build/test-logs"
mkdir -p "$logs"
: | timeout 300 wine "$windows_build/tarvila_tests.exe" --gtest_brief=1 >"$logs/unit.log" 2>&1 &
unit=$!
: | TARVILA_E2E_WINDOWS_PROGRAM="$windows_build/tarvila.exe" \
  timeout 600 "$native_build/tarvila_e2e_tests" --gtest_brief=1 >"$logs/e2e.log" 2>&1 &
e2e=$!
unit_status=0 e2e_status=0
wait "$unit" || unit_status=$?
wait "$e2e" || e2e_status=$?
echo "Windows unit tests under wine (status $unit_status)"
cat "$logs/unit.log"
echo "End-to-end tests against the Windows program under wine (status $e2e_status)"
cat "$logs/e2e.log"
[ "$unit_status" -eq 0 ] && [ "$e2e_status" -eq 0 ]
