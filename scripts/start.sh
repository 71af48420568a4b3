#!/usr/bin/env bash
# Sets up the machine, builds, and starts the client against the local demo
# (simulated cloud and camera on loopback).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
app="$root/build/src/app/norvale"
if [ ! -x "$app" ] || [ ! -x "$root/scripts/demo.sh" ]; then
  echo "The client has no window yet: this build holds the libraries, their tests and the control"
  echo "gallery (build/src/app/norvale-gallery)."
  echo "Run scripts/test.sh to exercise them."
  exit 0
fi
exec "$root/scripts/demo.sh" "$app"
