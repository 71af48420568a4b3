#!/usr/bin/env bash
# Fails when an include crosses the layers of docs/architecture.md's layer
# table, or when library code prints instead of logging. Reads sources only,
# needs no build.
#   scripts/check_layers.sh [tree]        (default: this checkout)
#
# Rules:
# - src/<layer> includes "<other>/..." only for a layer its row depends on,
#   directly or through the rows it depends on ("everything above": every
#   row above it; layers named in one row may include each other);
# - every folder under src/ has a row;
# - no include climbs out of its folder with "../";
# - Qt headers only in the layers whose row names Qt;
# - tools/ (test peers) build on the libraries, never on the windows;
# - code that can reach DLog (foundation and every layer above it, windows
#   aside) never prints to standard output or error itself.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
doc="$root/docs/architecture.md"
[ -f "$doc" ] || { echo "check_layers: $doc is missing" >&2; exit 2; }

declare -A deps=() qt=() row_of=()
order=()
row=0
# The rows of the table under "## Layers": first cell the folders, last cell
# what they depend on.
while IFS= read -r line; do
  row=$((row + 1))
  first=$(cut -d'|' -f2 <<<"$line")
  last=$(awk -F'|' '{print $(NF-1)}' <<<"$line")
  names=$(grep -oE 'src/[a-z0-9_]+' <<<"$first" | sed 's|src/||')
  below=""
  if grep -q 'everything above' <<<"$last"; then
    below="${order[*]:-}"
  else
    for word in $(tr -c 'a-z0-9_\n' ' ' <<<"$last"); do
      [ -n "${row_of[$word]:-}" ] && below+=" $word"
    done
  fi
  for name in $names; do
    order+=("$name")
    row_of[$name]=$row
    deps[$name]="$below $names"
    if grep -qw 'Qt' <<<"$line"; then qt[$name]=1; fi
  done
done < <(awk '/^## /{in_layers = ($0 ~ /^## Layers/)} in_layers && /^\| *src\//' "$doc")

[ ${#order[@]} -gt 0 ] || { echo "check_layers: no layer table in $doc" >&2; exit 2; }

# What each layer may include: its row's layers and everything they reach.
declare -A allowed=()
for name in "${order[@]}"; do
  reach=" $name "
  todo=(${deps[$name]})
  while [ ${#todo[@]} -gt 0 ]; do
    next=${todo[0]}
    todo=("${todo[@]:1}")
    case "$reach" in *" $next "*) continue ;; esac
    reach+="$next "
    todo+=(${deps[$next]:-})
  done
  allowed[$name]="$reach"
done

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

for dir in "$root"/src/*/; do
  name=$(basename "$dir")
  [ -n "${row_of[$name]:-}" ] || fail "src/$name: no row in docs/architecture.md's layer table"
done

sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) 2>/dev/null; }

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'

check_includes() {  # <layer or "tools"> <files...>
  local layer=$1
  shift
  [ $# -gt 0 ] || return 0
  local file number text delim target first where
  while IFS=: read -r file number text; do
    [[ "$text" =~ $include_re ]] || continue
    delim=${BASH_REMATCH[1]}
    target=${BASH_REMATCH[2]}
    first=${target%%/*}
    where="${file#"$root"/}:$number"
    case "$target" in ../* | */../*)
      fail "$where: \"$target\" climbs out of its folder"
      continue
      ;;
    esac
    if [[ ( "$delim" == '<' && "$target" == Q* ) || "$target" == Qt*/* ]]; then
      [ "$layer" != tools ] && [ -n "${qt[$layer]:-}" ] || fail "$where: Qt header <$target> below the windows"
      continue
    fi
    [ "$delim" = '"' ] && [ "$first" != "$target" ] && [ -n "${row_of[$first]:-}" ] || continue
    if [ "$layer" = tools ]; then
      [ -z "${qt[$first]:-}" ] || fail "$where: a test peer includes the windows ($target)"
    else
      case "${allowed[$layer]}" in *" $first "*) ;; *) fail "$where: $layer includes $target" ;; esac
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "$@" || true)
}

for name in "${order[@]}"; do
  [ -d "$root/src/$name" ] || continue
  mapfile -t files < <(sources "$root/src/$name")
  check_includes "$name" "${files[@]}"
  # Library code reaching DLog logs through it.
  if [ -z "${qt[$name]:-}" ] && { [ "$name" = foundation ] || [[ "${allowed[$name]}" == *" foundation "* ]]; }; then
    [ ${#files[@]} -gt 0 ] || continue
    while IFS=: read -r file number text; do
      fail "${file#"$root"/}:$number: prints instead of logging through DLog: $(sed -E 's/^[[:space:]]+//' <<<"$text")"
    done < <(awk '{
        code = $0
        sub(/\/\/.*$/, "", code)  # a comment may name what it likes
        if (code ~ /^[[:space:]]*\*/) next
        if (code ~ /(^|[^[:alnum:]_:.>])(std::)?(printf|puts|perror)[[:space:]]*\(/ ||
            code ~ /f(printf|puts)[[:space:]]*\([^,]*(stdout|stderr)/ ||
            code ~ /std::(cout|cerr|clog)([^[:alnum:]_]|$)/)
          print FILENAME ":" FNR ":" $0
      }' "${files[@]}")
  fi
done

if [ -d "$root/tools" ]; then
  mapfile -t files < <(sources "$root/tools")
  check_includes tools "${files[@]}"
fi

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures crossing(s)" >&2
  exit 1
fi
echo "check_layers: ${#order[@]} layers, no crossing"
