#!/usr/bin/env bash
# Fails when a program the README starts (build/bin/NAME) is missing from BIN_DIR, the
# folder that scripts/run.sh's build step fills. Usage: scripts/check-readme-programs.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
missing=0
names=$(grep -oE 'build/bin/[A-Za-z0-9_]+/?' README.md | grep -v '/$' | sed 's|build/bin/||' | sort -u)
for name in $names; do
  [ -n "$name" ] || continue
  if [ ! -x "$bin/$name" ]; then
    echo "check-readme-programs: the README starts build/bin/$name, which $bin lacks" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "check-readme-programs: every program the README starts is in $bin: $(tr '\n' ' ' <<<"$names")"
