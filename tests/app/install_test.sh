#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the desktop
# finds what it needs: the binary on the path, the settings file where the
# client looks for it (../share/norvale beside the binary), a menu entry
# that starts that binary, and the icon the entry names.
#   install_test.sh <build-dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/norvale-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install: $*" >&2; exit 1; }

[ -x "$prefix/bin/norvale" ] || fail "no executable bin/norvale"
[ -s "$prefix/share/norvale/settings.json" ] || fail "no share/norvale/settings.json"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$prefix/share/norvale/settings.json" ||
  fail "settings.json is not JSON"
entry="$prefix/share/applications/norvale.desktop"
[ -f "$entry" ] || fail "no share/applications/norvale.desktop"
value() { sed -n "s/^$1=//p" "$entry" | head -n1; }
[ "$(head -n1 "$entry")" = "[Desktop Entry]" ] || fail "the entry does not start with [Desktop Entry]"
[ "$(value Type)" = Application ] || fail "Type is not Application"
[ -n "$(value Name)" ] || fail "no Name"
exec_name=$(value Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_name" ] || fail "Exec names $exec_name, which is not the installed binary"
icon=$(value Icon)
svg="$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
[ -s "$svg" ] || fail "Icon names $icon, which has no scalable icon"
grep -q "<svg" "$svg" || fail "$svg is not an SVG picture"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "the entry is not valid"; fi
echo "installed: bin/norvale, share/norvale/settings.json, share/applications/norvale.desktop, icon $icon"
