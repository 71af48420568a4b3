#!/usr/bin/env bash
# Installs every Debian package the project needs (skipping what is present)
# and builds the tree. Idempotent; safe to run on a fresh machine as root.
#   scripts/setup.sh [build-dir]      (default: build)
# Environment: NORVALE_WERROR=ON, NORVALE_CMAKE_ARGS="..." are passed on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

mapfile -t pkgs < <(grep -v '^\s*#' "$root/scripts/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)
# Only a value given now is passed on: a build configured earlier keeps its
# own, so one command after another rebuilds nothing.
werror=()
[ -n "${NORVALE_WERROR:-}" ] && werror=(-DNORVALE_WERROR="$NORVALE_WERROR")
cmake -S "$root" -B "$build" -G Ninja "${werror[@]}" ${NORVALE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
