#!/usr/bin/env bash
# The layer check against small trees built on the real layer table: a tree
# that keeps to the table passes; each planted crossing fails with its line.
#   check_layers_test.sh <source dir>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A tree whose every layer includes only what its row allows.
base() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/docs" "$work/tree/tools/peer"
  cp "$src/docs/architecture.md" "$work/tree/docs/"
  for layer in platform foundation cloud account camera devices p2p media session ui app; do
    mkdir -p "$work/tree/src/$layer"
    echo "#pragma once" >"$work/tree/src/$layer/thing.h"
  done
  printf '#include "foundation/thing.h"\n#include "platform/thing.h"\n#include <vector>\n' >"$work/tree/src/media/a.cpp"
  printf '#include "media/thing.h"\n#include "account/thing.h"\n#include "p2p/thing.h"\n#include "thing.h"\n' \
    >"$work/tree/src/session/a.cpp"
  printf 'int f(char* b) { return snprintf(b, 4, "x"); }  // not printf("x")\n' >>"$work/tree/src/session/a.cpp"
  printf '#include <QWidget>\n#include <QtCore/QString>\n#include "session/thing.h"\n' >"$work/tree/src/ui/w.cpp"
  printf '#include "ui/thing.h"\n' >"$work/tree/src/app/main.cpp"
  printf '#include <cstdio>\nvoid f() { printf("trace\\n"); }\n' >"$work/tree/src/p2p/trace.cpp"
  printf '#include "session/thing.h"\n#include "common/peer.h"\n' >"$work/tree/tools/peer/peer.cpp"
}

# name | file to add | its text | expected exit | expected fragment of the report
cases=(
  'clean tree|||0|no crossing'
  'upward include|src/media/up.cpp|#include "session/thing.h"|1|src/media/up.cpp:1: media includes session/thing.h'
  'sideways include|src/p2p/up.cpp|#include "foundation/thing.h"|1|p2p includes foundation/thing.h'
  'two rows up|src/camera/up.h|#include "devices/thing.h"|1|camera includes devices/thing.h'
  'Qt below the windows|src/devices/q.cpp|#include <QString>|1|Qt header <QString> below the windows'
  'climbing out|src/cloud/c.cpp|#include "../p2p/thing.h"|1|climbs out of its folder'
  'folder without a row|src/extra/x.h|#pragma once|1|src/extra: no row'
  'printf in media|src/media/log.cpp|void f() { std::fprintf(stderr, "x"); }|1|src/media/log.cpp:1: prints instead of logging'
  'cout in session|src/session/log.cpp|void f() { std::cout << 1; }|1|prints instead of logging'
  'puts in foundation|src/foundation/log.cpp|void f() { puts("x"); }|1|prints instead of logging'
  'peer on the windows|tools/peer/w.cpp|#include "ui/thing.h"|1|a test peer includes the windows'
)

for c in "${cases[@]}"; do
  IFS='|' read -r name file text want fragment <<<"$c"
  base
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$work/tree/$file")"
    printf '%s\n' "$text" >"$work/tree/$file"
  fi
  set +e
  out=$("$src/scripts/check_layers.sh" "$work/tree" 2>&1)
  got=$?
  set -e
  if [ "$got" != "$want" ] || [[ "$out" != *"$fragment"* ]]; then
    echo "FAIL $name: exit $got (want $want)"
    echo "$out" | sed 's/^/  /'
    failed=1
  else
    echo "ok   $name"
  fi
done

# The real tree keeps to its table.
"$src/scripts/check_layers.sh" "$src" >/dev/null || { echo "FAIL the tree itself"; failed=1; }
exit "$failed"
