#!/usr/bin/env bash
# Fails when a test of the build has no label: `ctest -L <label>` would never run it,
# or when a parameterised case is named by its printed value (raw bytes, quotes) instead
# of its name generator's name: such a name changes from build to build.
# Usage: scripts/check-labels.sh [BUILD_DIR]
set -euo pipefail
cd "${1:-build-test}"
names() { ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
unlabelled=$(comm -23 <(names) <(names -L .))
if [ -n "$unlabelled" ]; then
  echo "check-labels: tests without a label:" >&2
  echo "$unlabelled" >&2
  exit 1
fi
unnamed=$(names | grep -E -e '-byte object|GetParam|"' || true)
if [ -n "$unnamed" ]; then
  echo "check-labels: tests named by their parameter's value, not by a name generator:" >&2
  echo "$unnamed" >&2
  exit 1
fi
echo "check-labels: every test ($(names | wc -l)) has a label and a stable name"
