#!/usr/bin/env bash
# Fails when code goes round one of the platform layer's doors. Each rule is a script
# in scripts/doors/ that prints one line per call that bypasses its door and nothing
# when the tree is clean; its first comment line says the rule. A rule looks at the
# sources (what a grep can show: run before the build) and at the objects a build made
# of them (the symbols each object outside platform/ takes: every spelling that reaches
# a forbidden call). tests/scripts/doors/ holds, per rule, planted bypasses that the
# rule must find, one way or the other (scripts_tests checks both ways).
# Usage: scripts/check-doors.sh [ROOT]            the sources of ROOT (this checkout)
#        scripts/check-doors.sh --objects BUILD [--under DIR | --not-under DIR]...
#                                                 the objects of a build of this checkout
#                                                 (of the sources below the folders named,
#                                                 or not below them: a part at a time)
#        scripts/check-doors.sh --object PATH OBJ [PATH OBJ...]  objects, each taken as the source PATH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
symbols=
case "${1:-}" in
  --objects | --object)
    command -v nm >/dev/null || { echo "check-doors: nm (binutils) is needed to read the objects" >&2; exit 2; }
    symbols=$(mktemp)
    trap 'rm -f "$symbols"' EXIT
    pairs=()
    if [ "$1" = --object ]; then
      shift
      pairs=("$@")
    else
      build=$(cd "$2" && pwd)
      shift 2
      under=()
      not_under=()
      while [ $# -gt 0 ]; do
        case "$1" in
          --under) under+=("${2%/}"); shift 2 ;;
          --not-under) not_under+=("${2%/}"); shift 2 ;;
          *) echo "check-doors: $1: not an option of --objects" >&2; exit 2 ;;
        esac
      done
      # Whether a source (relative to the checkout) is in the part asked for.
      in_part() {
        local dir
        for dir in "${not_under[@]}"; do
          case "$1" in "$dir"/*) return 1 ;; esac
        done
        [ ${#under[@]} -eq 0 ] && return 0
        for dir in "${under[@]}"; do
          case "$1" in "$dir"/*) return 0 ;; esac
        done
        return 1
      }
      db="$build/compile_commands.json"
      [ -f "$db" ] || { echo "check-doors: $db is missing: build first" >&2; exit 2; }
      # Each compilation's source and object: "file" and the command's -o.
      while IFS=$'\t' read -r src obj; do
        case "$src" in "$root"/*) ;; *) continue ;; esac
        in_part "${src#"$root"/}" || continue
        pairs+=("${src#"$root"/}" "$build/$obj")
      done < <(awk '
        /"command":/ { cmd = $0; sub(/.* -o /, "", cmd); sub(/ .*/, "", cmd) }
        /"file":/ { f = $0; sub(/.*"file": "/, "", f); sub(/".*/, "", f); print f "\t" cmd }' "$db")
    fi
    if [ ${#pairs[@]} -eq 0 ]; then
      echo "check-doors: the build holds no object of a source of $root (in the part asked for)" >&2
      exit 2
    fi
    missing=0
    for ((i = 0; i < ${#pairs[@]}; i += 2)); do
      if [ ! -f "${pairs[i + 1]}" ]; then
        echo "check-doors: ${pairs[i]}: its object ${pairs[i + 1]} is missing: build first" >&2
        missing=1
      fi
    done
    [ "$missing" -eq 0 ] || exit 2
    # Every object's symbols at once (nm names each line's object), then each object's
    # source put in its place: "source<TAB>U|D<TAB>symbol".
    map=$(mktemp)
    trap 'rm -f "$symbols" "$map"' EXIT
    for ((i = 0; i < ${#pairs[@]}; i += 2)); do
      printf '%s\t%s\n' "${pairs[i + 1]}" "${pairs[i]}"
    done >"$map"
    objects() { cut -f1 "$map" | tr '\n' '\0'; }
    # One pass of nm over the objects: the symbols they take and the code they define.
    objects | xargs -0 -r nm -A -C |
      sed -n -e 's|^\(.*\.o\): *U \(.*\)$|\1\tU\t\2|p' -e 's|^\(.*\.o\):[0-9a-f]* [TtWw] \(.*\)$|\1\tD\t\2|p' |
      awk -F'\t' 'NR == FNR { source[$1] = $2; next } ($1 in source) { print source[$1] "\t" $2 "\t" $3 }' "$map" - >"$symbols"
    ;;
  *)
    root=${1:-$root}
    ;;
esac
bad=0
for rule in "$here"/doors/*.sh; do
  [ "$(basename "$rule")" = lib.sh ] && continue
  name=$(basename "$rule" .sh)
  out=$(cd "$root" && DOORS_LIB="$here/doors/lib.sh" DOORS_SYMBOLS="$symbols" bash "$rule")
  if [ -n "$out" ]; then
    why=$(sed -n '2s/^# *//p' "$rule")
    echo "check-doors: $name: $why"
    echo "$out" | sed 's/^/  /'
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-doors: the calls above go round a door of platform/: go through it" >&2
  exit 1
fi
if [ -n "$symbols" ]; then
  echo "check-doors: no object takes a call round a door"
else
  echo "check-doors: no call goes round a door"
fi
