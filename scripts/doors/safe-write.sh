#!/usr/bin/env bash
# A file is saved through platform::SafeFile / WriteFileSafely / CopyFileSafely, or
# platform::BesideFile where the file beside needs a name of its own (the server's data
# file): written beside, synced, renamed, the folder synced, the system's reason returned.
# No QSaveFile and no rename elsewhere (a whole save left by a kill: platform::MoveIntoPlace).
# Allowed besides platform/:
#  - tests/: a case makes its own fixtures (a file moved aside, a folder renamed).
source "$DOORS_LIB"
door_calls 'QSaveFile|(^|[^[:alnum:]_])(rename|renameat2?)[[:space:]]*\(' '^(platform|tests)/'
