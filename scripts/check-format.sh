#!/usr/bin/env bash
# Checks the C++ lines the last commit added or changed against .clang-format.
# Only those lines: older code keeps its shape until someone works on it. A renamed
# file's lines are not counted as changed. A merge commit brings code checked (or
# written before this check) on its branch: its findings are shown, not failed on.
# A checkout without the parent commit (the first commit, a shallow clone) has
# nothing to compare against and passes. Usage: scripts/check-format.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-}
merge=0
if [ -z "$base" ]; then
  if ! base=$(git rev-parse -q --verify HEAD~1 2>/dev/null); then
    echo "check-format: no parent commit to compare with; nothing to check"
    exit 0
  fi
  [ "$(git rev-list --parents -n 1 HEAD | wc -w)" -gt 2 ] && merge=1
fi
clang_format=$(command -v clang-format || true)
if [ -z "$clang_format" ]; then
  echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  # The changed line ranges of this file, as clang-format's --lines.
  ranges=$(git diff -U0 -M "$base" HEAD -- "$file" | sed -n 's/^@@ -[0-9,]* +\([0-9]*\)\(,\([0-9]*\)\)\? @@.*/\1 \3/p' |
    awk '{ n = ($2 == "") ? 1 : $2; if (n > 0) printf "--lines=%d:%d ", $1, $1 + n - 1 }')
  [ -n "$ranges" ] || continue
  # shellcheck disable=SC2086
  if ! out=$("$clang_format" --style=file --dry-run -Werror $ranges "$file" 2>&1); then
    echo "$out"
    bad=1
  fi
done < <(git diff --name-only --diff-filter=AM -M "$base" HEAD -- '*.cpp' '*.h')
if [ "$bad" -ne 0 ]; then
  if [ "$merge" -eq 1 ]; then
    echo "check-format: the merge brings the lines above in another shape than .clang-format (not failed on)"
    exit 0
  fi
  echo "check-format: format the lines above with clang-format (git clang-format HEAD~1 does it)" >&2
  exit 1
fi
echo "check-format: the changed lines follow .clang-format"
