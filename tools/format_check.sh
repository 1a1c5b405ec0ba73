#!/usr/bin/env bash
# Fails, naming the files, where a C++ file differs from what clang-format
# (the repository's .clang-format) makes of it.
#
#   tools/format_check.sh [BASE]
#
# With BASE (a commit), only the files changed since it are checked, as a
# branch is checked before it is merged; without, every tracked file, as CI
# checks the tree it tests: the tree is kept formatted, so any file that
# differs is one that a change left unformatted.
set -euo pipefail
cd "$(dirname "$0")/.."

# Another major version lays some lines out otherwise, so the one the tree
# was formatted with judges it.
formatter=${CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null || {
  echo "format_check.sh: $formatter is missing (apt-get install clang-format-14)" >&2
  exit 1
}

# Taken whole first, so that a git that fails (no repository, one it does
# not trust) fails the check rather than leave nothing to check.
if [ -n "${1:-}" ]; then
  listed=$(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
else
  listed=$(git ls-files -- '*.cpp' '*.h')
  [ -n "$listed" ] || {
    echo "format_check.sh: git lists no C++ file" >&2
    exit 1
  }
fi
files=()
[ -z "$listed" ] || mapfile -t files <<<"$listed"

unformatted=()
for file in "${files[@]}"; do
  "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "Not formatted as clang-format lays them out (clang-format -i FILE...):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted as clang-format lays them out"
