#!/usr/bin/env bash
# Each program with a window installs platform::CloseOnSignals in its main: Ctrl+C, TERM and the terminal closing ask as its window's close does.
source "$DOORS_LIB"
# The server's main is not one of them: it has no window to ask through and closes
# on its signals itself (scripts/doors/signal-door.sh names why).
# A main makes its application however it is spelt: on the stack, with new or
# make_unique, or as a class of its own made from QApplication.
made='Q(Gui)?Application[[:space:]]+[[:alnum:]_]+[[:space:]]*[({]|make_(unique|shared)[[:space:]]*<[[:space:]]*Q(Gui)?Application[[:space:]]*>|new[[:space:]]+Q(Gui)?Application([^[:alnum:]_]|$)|public[[:space:]]+Q(Gui)?Application([^[:alnum:]_]|$)'
grep -rlE --include=main.cpp --exclude-dir='build*' --exclude-dir=.git --exclude-dir=doors --exclude-dir=tests \
  "$made" . 2>/dev/null | sed 's|^\./||' | sort |
  while IFS= read -r main; do
    [ "$main" = server/main.cpp ] && continue
    grep -q 'platform::CloseOnSignals' "$main" && continue
    grep -nE "$made" "$main" | head -1 | sed "s|^|$main:|"
  done
