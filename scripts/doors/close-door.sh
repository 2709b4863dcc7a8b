#!/usr/bin/env bash
# Each program with a window installs platform::CloseOnSignals in its main: Ctrl+C, TERM and the terminal closing ask as its window's close does.
source "$DOORS_LIB"
# The server's main is not one of them: it has no window to ask through and closes
# on its signals itself (scripts/doors/signal-door.sh names why).
# A main makes its application however it is spelt: on the stack, with new or
# make_unique, or as a class of its own made from QApplication; the file holding it
# is any source outside tests/ that defines main, whatever its name. An install in a
# comment is none.
made='Q(Gui)?Application[[:space:]]+[[:alnum:]_]+[[:space:]]*[({]|make_(unique|shared)[[:space:]]*<[[:space:]]*Q(Gui)?Application[[:space:]]*>|new[[:space:]]+Q(Gui)?Application([^[:alnum:]_]|$)|public[[:space:]]+Q(Gui)?Application([^[:alnum:]_]|$)'
install='platform::CloseOnSignals[[:space:]]+[[:alnum:]_]+[[:space:]]*[({]|(make_(unique|shared)[[:space:]]*<|new[[:space:]]+)[[:space:]]*platform::CloseOnSignals([^[:alnum:]_:]|$)'
uncommented() { sed -e 's|//.*$||' -e 's|/\*.*\*/||g' "$1" | sed '/\/\*/,/\*\//d'; }
door_calls '(^|[^[:alnum:]_])int[[:space:]]+main[[:space:]]*\(' '^tests/|^server/main\.cpp:' | cut -d: -f1 | sort -u |
  while IFS= read -r main; do
    grep -qE "$made" "$main" || continue
    uncommented "$main" | grep -qE "$install" && continue
    grep -nE "$made" "$main" | head -1 | sed "s|^|$main:|"
  done
# In the objects: one that defines main and makes an application with a window but
# makes no CloseOnSignals.
installed=$(door_taking 'platform::CloseOnSignals::CloseOnSignals\(')
door_defining 'main' | while IFS= read -r src; do
  echo "$src" | grep -qE '^(tests|bench|fuzz)/|^server/main\.cpp$' && continue
  grep -qxF "$src" <<<"$installed" && continue
  door_takes 'Q(Gui)?Application::Q(Gui)?Application\(' | awk -v s="$src: takes " 'index($0, s) == 1'
done
