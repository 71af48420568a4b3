#!/usr/bin/env bash
# Writes PNG screenshots of named window states to build/screenshots/, drawn
# on a virtual X server, so that every window can be looked at without a
# display. Installs and builds what is missing first.
#   scripts/screenshots.sh [state...]     (all states when none is named)
#   scripts/screenshots.sh --list         (the states' names)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
gallery="$root/build/src/app/norvale-gallery"
out="$root/build/screenshots"
if [ "${1:-}" = "--list" ]; then
  exec env QT_QPA_PLATFORM=offscreen "$gallery" --list
fi
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1920x1200x24" "$gallery" --screenshots "$out" "$@"
