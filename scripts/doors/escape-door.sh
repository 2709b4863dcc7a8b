#!/usr/bin/env bash
# A window the code did not open is ended only through platform::EndAsEscape (its Escape: a box's "No", a dialog's Annulla), never by a reject() or close() of its own.
source "$DOORS_LIB"
# The code that looks the open windows up (the modal or popup one, the top-level
# list, the dialogs below a window) and ends one of them itself. Tests drive their
# windows as a user does.
# An ending is called on the window, or asked for by name or by member (invokeMethod,
# a queued connection).
lookup='(activeModalWidget|activePopupWidget|topLevelWidgets|modalWindow|activeWindow|allWidgets|allWindows|topLevelWindows)[[:space:]]*\(|findChildren?[[:space:]]*<[^>]*(Dialog|MessageBox|Widget)[[:space:]]*\*'
ending='->(reject|close|done)[[:space:]]*\(|invokeMethod[[:space:]]*\([^;]*"(reject|close|done)"|&[[:alnum:]_]+::(reject|close|done)([^[:alnum:]_]|$)'
door_calls "$lookup" '^(platform|tests)/' | cut -d: -f1 | sort -u |
  while IFS= read -r file; do
    grep -nE -e "$ending" "$file" | sed "s|^|$file:|"
  done
# In the objects: one that looks the open windows up and ends a window by a call its
# object takes (a close, a dialog's ending called by name, invokeMethod).
door_taking 'Q(Gui)?Application::(activeModalWidget|activePopupWidget|topLevelWidgets|modalWindow|activeWindow|allWidgets|allWindows|topLevelWindows)\(' |
  while IFS= read -r src; do
    echo "$src" | grep -qE '^(platform|tests)/' && continue
    door_takes 'QWidget::close\(\)|QWindow::close\(\)|QDialog::(reject|done|accept)\(|QMetaObject::invokeMethod' |
      awk -v s="$src: takes " 'index($0, s) == 1'
  done
