#!/usr/bin/env bash
# Runs every benchmark. Each prints its figures as ratios against a reference
# measured in the same run.
#   scripts/bench.sh           full run
#   scripts/bench.sh --brief   a short pass over each, so they never rot
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVALE_BUILD_DIR:-$root/build}
args=()
# A brief pass also tells the benchmarks that run fixed rounds to run one.
if [ "${1:-}" = "--brief" ]; then
  args+=(--benchmark_min_time=0.01)
  export NORVALE_BENCH_BRIEF=1
fi
[ -d "$build/bench" ] || "$root/scripts/setup.sh" "$build"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
status=0
for b in $(find "$build/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x | sort); do
  echo "== $(basename "$b")"
  "$b" "${args[@]}" || { echo "bench: $(basename "$b") FAILED"; status=1; }
done
exit $status
