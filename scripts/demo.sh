#!/usr/bin/env bash
# The local demo, on loopback only: the simulated cloud (a demo account that
# sees one camera), three rendezvous servers and the simulated camera. Writes
# the client's settings file into the demo's own config folder and prints the
# environment that points a client at them; the user's own settings and data
# are left alone.
#   scripts/demo.sh                     start the peers, print the settings, serve until Ctrl-C
#   scripts/demo.sh <program> [args]    the same, then run the program in that environment;
#                                       the peers stop when it ends
# Environment: NORVALE_BUILD_DIR (default build/), NORVALE_DEMO_DIR (default a
# new folder under /tmp), NORVALE_DEMO_P2P_PORT and NORVALE_DEMO_LAN_PORT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVALE_BUILD_DIR:-$root/build}
demo=${NORVALE_DEMO_DIR:-$(mktemp -d /tmp/norvale-demo.XXXXXX)}
domain=cloud.test
account=demo@example.test
password="demo password"
camera=DEMO-300001-ABCDE
key=demo-access-key
servers=127.0.0.2,127.0.0.3,127.0.0.4
p2p_port=${NORVALE_DEMO_P2P_PORT:-32100}
lan_port=${NORVALE_DEMO_LAN_PORT:-32110}

for tool in simcloud/simcloud rendezvous/norvale_rendezvous_server simcamera/norvale_simcamera_server; do
  [ -x "$build/tools/$tool" ] || { echo "demo: $build/tools/$tool is not built (scripts/setup.sh)" >&2; exit 2; }
done

pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

mkdir -p "$demo"/config/norvale "$demo"/data "$demo"/cache "$demo"/logs

"$build/tools/simcloud/simcloud" "$domain" "$demo" --account "$account" "$password" \
  --camera "$camera" "$key" "$servers" >"$demo/logs/simcloud.out" 2>"$demo/logs/simcloud.err" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$demo/logs/simcloud.out" ] && break
  sleep 0.1
done
port=$(head -n1 "$demo/logs/simcloud.out")
[ -n "$port" ] || { echo "demo: the simulated cloud did not start (see $demo/logs)" >&2; exit 1; }

for ip in ${servers//,/ }; do
  "$build/tools/rendezvous/norvale_rendezvous_server" "$ip" "$p2p_port" >"$demo/logs/rendezvous-$ip.log" 2>&1 &
  pids+=($!)
done

# Every address the P2P side would reach on its own stays on loopback.
p2p_env=(NORVALE_P2P_SERVER_PORT="$p2p_port" NORVALE_P2P_LAN_PORT="$lan_port" NORVALE_P2P_PROBE_V4=127.0.0.1
         NORVALE_P2P_PROBE_V6=::1 NORVALE_P2P_MULTICAST_GROUP=127.0.0.1)
env "${p2p_env[@]}" "$build/tools/simcamera/norvale_simcamera_server" "$camera" "$servers" 30 --key "$key" \
  >"$demo/logs/camera.log" 2>&1 &
pids+=($!)

pin=$(openssl x509 -in "$demo/cloud-ca.pem" -pubkey -noout | openssl pkey -pubin -outform der |
      openssl dgst -sha256 -binary | base64)
hosts=""
for h in sdcGlobal:sdc sdcChina:sdc-cn uac:uac uacPortal:uac-portal sdcPortal:sdc-portal emcPortal:emc-portal \
         storePortal:store-portal docs:docs; do
  hosts+="${hosts:+, }\"${h%%:*}\": \"${h#*:}.$domain:$port\""
done
cat >"$demo/config/norvale/settings.json" <<JSON
{
  "CloudHosts": {"domain": "$domain", "hosts": {$hosts}, "pinnedKeys": ["sha256//$pin"]},
  "Connection": {"caFile": "$demo/cloud-ca.pem", "connectTo": ["::127.0.0.1:"]},
  "BaseUrls": {"sdcPortal": "https://sdc-portal.$domain:$port/api"},
  "P2P": {"probeHostV4": "127.0.0.1", "probeHostV6": "::1", "serverPort": $p2p_port,
          "lanSearchPort": $lan_port, "multicastGroup": "127.0.0.1", "interfaces": "loopback"},
  "Demo": {"account": "$account", "password": "$password"}
}
JSON

export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CACHE_HOME="$demo/cache"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# The web pages (privacy, terms) reach the cloud's hosts on loopback too; the
# client holds their certificates to the pinned key.
export QTWEBENGINE_CHROMIUM_FLAGS="--host-resolver-rules=\"MAP *.$domain 127.0.0.1\" ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
cat <<INFO
Demo on loopback: cloud https://*.$domain:$port, rendezvous ${servers} port $p2p_port, camera $camera.
Sign in as "$account" with password "$password".
Settings: $demo/config/norvale/settings.json   logs: $demo/logs
export XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" XDG_CACHE_HOME="$XDG_CACHE_HOME"
INFO

if [ $# -gt 0 ]; then
  status=0
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null &&
     command -v gnome-keyring-daemon >/dev/null; then
    # No desktop session: the program gets a session bus and an unlocked
    # keychain of its own, kept in the demo's folder, so that remembering a
    # password asks nothing.
    dbus-run-session -- sh -c 'echo -n demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
      exec "$@"' demo "$@" || status=$?
  else
    "$@" || status=$?
  fi
  exit $status
fi
echo "Serving until Ctrl-C."
wait
