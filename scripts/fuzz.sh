#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, in build-fuzz/) and runs each of them for a while.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  how long each target runs (default 600); TARGET names as in fuzz/ (expression,
#            dictionary, ...), all of them when none is given.
# The targets run side by side, as many at once as there are cores. Each starts from its corpus
# in fuzz/corpus/<target> (kept in the repository, never written here) and grows a working copy
# in build-fuzz/corpus/<target>; a crash, a leak or a time-out leaves its input in
# build-fuzz/findings/. Prints executions, coverage and findings per target; exits 1 on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
seconds="${1:-600}"
shift || true
scripts/deps.sh fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTALLYRA_TESTS=OFF -DTALLYRA_BENCH=OFF -DTALLYRA_FUZZ=ON >/dev/null
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in build-fuzz/fuzz/fuzz_*; do targets+=("${program#build-fuzz/fuzz/fuzz_}"); done
fi
mkdir -p build-fuzz/findings build-fuzz/logs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1 work=$top/build-fuzz/corpus/$1
  mkdir -p "$work"
  local seeds=$top/fuzz/corpus/$target
  [ -d "$seeds" ] || seeds=""
  # The process's own files live in a private TMPDIR that goes with it.
  local tmp
  tmp=$(mktemp -d)
  TMPDIR=$tmp "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/findings/$target-" "$work" $seeds \
    >"build-fuzz/logs/$target.log" 2>&1 || true
  rm -rf "$tmp"
}

jobs=$(nproc)
running=0
for target in "${targets[@]}"; do
  [ -x "build-fuzz/fuzz/fuzz_$target" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  rm -f build-fuzz/findings/"$target"-*
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-18s %12s %8s %8s %9s\n' target executions cov ft findings
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  done_line=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  findings=$(find build-fuzz/findings -name "$target-*" | wc -l)
  printf '%-18s %12s %8s %8s %9s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
  if [ "$findings" -gt 0 ] || [ -z "$execs" ]; then
    failed=1
    echo "--- $target: see $log" >&2
    grep -E 'ERROR|SUMMARY|fuzz finding' "$log" | head -5 >&2 || true
  fi
done
exit $failed
