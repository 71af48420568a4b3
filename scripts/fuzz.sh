#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus.
#   scripts/fuzz.sh [total-seconds]    (default 300: the budget for all targets)
# NORVALE_FUZZ_BUILD names a clang build already configured with NORVALE_FUZZ=ON
# (CI's sanitizer build) to reuse instead of configuring build-fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total=${1:-300}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ -n "${NORVALE_FUZZ_BUILD:-}" ]; then
  build=$(cd "$NORVALE_FUZZ_BUILD" && pwd)
else
  build="$root/build-fuzz"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNORVALE_FUZZ=ON -DNORVALE_TESTS=OFF -DNORVALE_BENCH=OFF -DNORVALE_UI=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_all
mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
n=${#targets[@]}
if [ "$n" -eq 0 ]; then echo "fuzz: no targets"; exit 0; fi
par=$(nproc)
per=$(( total * par / n ))
[ "$per" -gt 60 ] && per=60
[ "$per" -lt 5 ] && per=5
echo "fuzz: $n targets, ${per}s each, $par at a time"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_one() {
  local bin=$1 per=$2 root=$3 work=$4
  local name; name=$(basename "$bin"); name=${name#fuzz_}
  mkdir -p "$work/$name/new" "$work/$name/art"
  local seeds="$root/fuzz/corpus/$name"; mkdir -p "$work/$name/seeds"
  [ -d "$seeds" ] && seeds_arg="$seeds" || seeds_arg="$work/$name/seeds"
  if "$bin" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$work/$name/art/" "$work/$name/new" "$seeds_arg" >"$work/$name/log" 2>&1; then
    echo "fuzz: $name ok ($(grep -c . "$work/$name/log" || true) log lines)"
  else
    echo "fuzz: $name FAILED"; tail -40 "$work/$name/log"; return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$par" -I{} bash -c 'run_one "$@"' _ {} "$per" "$root" "$work"
