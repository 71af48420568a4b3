#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it.
#   scripts/check_format.sh [--fix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "format: these files differ from clang-format (scripts/check_format.sh --fix):"
  echo "$bad"
  exit 1
fi
echo "format: ${#files[@]} files clean"
