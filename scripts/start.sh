#!/usr/bin/env bash
# Sets up the machine, builds, and starts the client. With no cloud
# configured (no "CloudHosts" in the user's settings file, no
# NORVALE_CLOUD_CONFIG or NORVALE_CLOUD_DOMAIN), it starts the local demo
# first (simulated cloud and camera on loopback) and points the client at it.
# Without a display it says so and stops; run it as `xvfb-run -a scripts/start.sh`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "start: there is no display to open the client's windows on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "start: on a machine without one, run it on a virtual display: xvfb-run -a scripts/start.sh" >&2
  exit 1
fi
"$root/scripts/setup.sh" "$root/build"
app="$root/build/src/app/norvale"
settings="${XDG_CONFIG_HOME:-$HOME/.config}/norvale/settings.json"
if [ -n "${NORVALE_CLOUD_CONFIG:-}" ] || [ -n "${NORVALE_CLOUD_DOMAIN:-}" ] ||
   { [ -f "$settings" ] && grep -q '"CloudHosts"' "$settings"; }; then
  exec "$app" "$@"
fi
exec "$root/scripts/demo.sh" "$app" "$@"
