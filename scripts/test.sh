#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test.
#   scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -L p2p
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"
