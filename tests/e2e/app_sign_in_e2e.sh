#!/usr/bin/env bash
# The application as a user starts it: `norvale` under a virtual display
# against the local demo opens the sign-in window; signing in with the demo
# account opens the main window, which connects the demo camera and plays
# it; a termination signal ends the process through the shutdown, with
# success, the camera disconnected.
#   app_sign_in_e2e.sh <source-dir> <build-dir>
set -euo pipefail
src=$1
build=$2
if [ "${3:-}" != inner ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
  done
  work=$(mktemp -d /tmp/norvale-app-e2e.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  export NORVALE_BUILD_DIR="$build" NORVALE_DEMO_DIR="$work/demo" WORK="$work"
  # Ports of this test's own, so that it runs beside other demos.
  export NORVALE_DEMO_P2P_PORT=32420 NORVALE_DEMO_LAN_PORT=32430
  status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" "$src/scripts/demo.sh" "$0" "$src" "$build" inner || status=$?
  [ $status -eq 0 ] || { echo "--- client log"; tail -n 60 "$work/client.log" 2>/dev/null || true; }
  exit $status
fi

log="$WORK/client.log"
fail() { echo "FAIL: $*" >&2; exit 1; }
waitFor() {  # pattern, seconds
  for _ in $(seq $(($2 * 10))); do
    grep -q -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
read -r account password < <(/usr/bin/python3 -c '
import json, sys
demo = json.load(open(sys.argv[1]))["Demo"]
print(demo["account"].replace(" ", "\\s"), demo["password"].replace(" ", "\\s"))' \
  "$XDG_CONFIG_HOME/norvale/settings.json")
account=${account//\\s/ }
password=${password//\\s/ }

NORVALE_LOG_LEVEL=info "$build/src/app/norvale" >"$log" 2>&1 &
app=$!
signin=$(timeout 60 xdotool search --sync --onlyvisible --name '^Norvale$' | head -n1) ||
  fail "the sign-in window did not open"
# The account field has the focus; a click gives the window the keyboard.
xdotool mousemove --window "$signin" 10 440 click 1
xdotool type --delay 5 "$account"
xdotool key Tab
xdotool type --delay 5 "$password"
xdotool key Return
timeout 60 xdotool search --sync --onlyvisible --name '^Home$' >/dev/null || fail "the main window did not open"
xdotool search --onlyvisible --name '^Norvale$' >/dev/null && fail "the sign-in window is still shown"
waitFor "connect state DEMO-300001-ABCDE: E_CONN_STATUS_CONNECTED" 60 || fail "the demo camera was not connected"
# The live view starts the camera's audio once its video plays.
waitFor "APP_send(startAudio)=[0-9]* .DEMO-300001-ABCDE" 30 || fail "the live view did not start"

kill -TERM "$app"
status=0
wait "$app" || status=$?
[ $status -eq 0 ] || fail "the application ended with status $status"
grep -q "info: shutting down; recordings finished: 0" "$log" || fail "the shutdown did not run"
echo "signed in as $account, main window shown, camera connected, ended through the shutdown"
