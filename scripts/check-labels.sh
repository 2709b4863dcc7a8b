#!/usr/bin/env bash
# Fails when a test of the build has no label: `ctest -L <label>` would never run it.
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
echo "check-labels: every test ($(names | wc -l)) has a label"
