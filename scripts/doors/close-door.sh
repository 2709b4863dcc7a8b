#!/usr/bin/env bash
# Each program with a window installs platform::CloseOnSignals in its main: Ctrl+C, TERM and the terminal closing ask as its window's close does.
source "$DOORS_LIB"
# The server's main is not one of them: it has no window to ask through and closes
# on its signals itself (scripts/doors/signal-door.sh names why).
grep -rlE --include=main.cpp --exclude-dir='build*' --exclude-dir=.git --exclude-dir=doors --exclude-dir=tests \
  'QApplication[[:space:]]+[[:alnum:]_]+[[:space:]]*[({]' . 2>/dev/null | sed 's|^\./||' | sort |
  while IFS= read -r main; do
    [ "$main" = server/main.cpp ] && continue
    grep -q 'platform::CloseOnSignals' "$main" && continue
    grep -nE 'QApplication[[:space:]]+[[:alnum:]_]+[[:space:]]*[({]' "$main" | head -1 | sed "s|^|$main:|"
  done
