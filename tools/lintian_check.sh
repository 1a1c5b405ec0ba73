#!/usr/bin/env bash
# Runs lintian on Debian packages with every finding shown, pedantic and
# informational ones included, and fails on any error, warning or pedantic
# finding but the one accepted until the project has a contact address: the
# Maintainer field's malformed-contact.
#
#   tools/lintian_check.sh <package.deb>...
set -euo pipefail

accepted='^E: tarvila: malformed-contact Maintainer '

command -v lintian >/dev/null || { echo "FAILED: no lintian (apt-get install lintian)" >&2; exit 1; }
for package in "$@"; do
  echo "lintian --pedantic --display-info --display-experimental $package"
  # lintian warns on standard error when run as root, as CI runs it.
  findings=$(lintian --pedantic --display-info --display-experimental --fail-on none "$package" 2>/dev/null)
  [ -n "$findings" ] && printf '%s\n' "$findings"
  refused=$(printf '%s\n' "$findings" | grep -E '^[EWP]: ' | grep -Ev "$accepted" || true)
  if [ -n "$refused" ]; then
    printf 'FAILED: lintian refuses %s:\n%s\n' "$package" "$refused" >&2
    exit 1
  fi
done
