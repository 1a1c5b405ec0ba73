# Sourced by the scripts that run the Windows program under wine:
#
#   start_wine_prefix <prefix folder>
#
# sets wine up as a Russian user in a prefix of our own and keeps a wine
# server running for every program after it, until the script ends.

start_wine_prefix() {
  # The wine server's services, which wineboot starts with their standard
  # streams on /dev/null. Services started by a test program instead would
  # inherit its pipes and hold them open after it has ended: the test would
  # wait for ever.
  export WINEPREFIX=$1
  # Every wine step runs as a Russian user, wineboot first: it writes the
  # locale's regional settings into a new prefix. A prefix made in another
  # locale is rewritten by the first programs that start in this one, and
  # programs started meanwhile still see the old decimal symbol.
  export LC_ALL=ru_RU.UTF-8
  export WINEDEBUG=-all
  # No Mono or Gecko: nothing here needs them, and their installers would ask.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  timeout 60 wineserver -p
  trap 'timeout 60 wineserver -k || true' EXIT
  echo "Starting wine in $WINEPREFIX"
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1
}
