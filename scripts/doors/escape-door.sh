#!/usr/bin/env bash
# A window the code did not open is ended only through platform::EndAsEscape (its Escape: a box's "No", a dialog's Annulla), never by a reject() or close() of its own.
source "$DOORS_LIB"
# The code that looks the open windows up (the modal or popup one, the top-level
# list) and ends one of them itself. Tests drive their windows as a user does.
# An ending is called on the window, or asked for by name or by member (invokeMethod,
# a queued connection).
lookup='(activeModalWidget|activePopupWidget|topLevelWidgets|modalWindow|activeWindow|allWidgets|allWindows|topLevelWindows)[[:space:]]*\('
ending='->(reject|close|done)[[:space:]]*\(|invokeMethod[[:space:]]*\([^;]*"(reject|close|done)"|&[[:alnum:]_]+::(reject|close|done)([^[:alnum:]_]|$)'
grep -rlE --include='*.cpp' --include='*.h' --exclude-dir='build*' --exclude-dir=.git --exclude-dir=doors \
  "$lookup" . 2>/dev/null | sed 's|^\./||' | grep -vE '^(platform|tests)/' | sort |
  while IFS= read -r file; do
    grep -nE -e "$ending" "$file" | sed "s|^|$file:|"
  done
