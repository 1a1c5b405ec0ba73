#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, as many at once as
# there are jobs: each target keeps one core busy, so the cores share them.
#
#   JOBS=<n> FUZZ_SECONDS=<s> tools/run_fuzzers.sh <fuzz build folder>
#
# New inputs go to the build folder's corpus, the seeds in fuzz/corpus/ are
# only read, fuzz/<target>.dict lends its words, and crashing inputs land in
# <build folder>/artifacts/. Each target's output is shown whole once it
# ends; the script fails if any target fails.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?the fuzz build folder}
jobs=${JOBS:-2}
seconds=${FUZZ_SECONDS:-60}
mkdir -p "$build/artifacts" "$build/logs"

run_target() {
  local target=$1 dict=()
  mkdir -p "$build/corpus/$target"
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1
  local status=$?
  echo "== $target: status $status"
  cat "$build/logs/$target.log"
  return $status
}

failed=0
running=0
for target in $(cat "$build/fuzz_targets.txt"); do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
