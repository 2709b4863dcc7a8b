#!/usr/bin/env bash
# Fails when code goes round one of the platform layer's doors. Each rule is a script
# in scripts/doors/ that, run at the top of a tree, prints one line per call that
# bypasses its door ("path:line: text") and nothing when the tree is clean; its first
# comment line says the rule. tests/scripts/doors/ holds, per rule, a planted bypass
# that the rule must find (scripts_tests checks both ways).
# Usage: scripts/check-doors.sh [ROOT] (this checkout by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(dirname "$here")}
bad=0
for rule in "$here"/doors/*.sh; do
  [ "$(basename "$rule")" = lib.sh ] && continue
  name=$(basename "$rule" .sh)
  out=$(cd "$root" && DOORS_LIB="$here/doors/lib.sh" bash "$rule")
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
echo "check-doors: no call goes round a door"
