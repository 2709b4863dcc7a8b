#!/usr/bin/env bash
# A file is saved through platform::SafeFile / WriteFileSafely (written beside, synced, renamed, the system's reason returned): no QSaveFile and no rename elsewhere.
# Allowed besides platform/:
#  - tests/: a case makes its own fixtures (a file moved aside, a folder renamed);
#  - server/DataItems.cpp: the server's own data file, written beside under a name of
#    the server's own (the only files it takes or sets aside at start), renamed over it
#    and its folder synced; a whole save left by a kill is renamed into place at start.
source "$DOORS_LIB"
door_calls 'QSaveFile|(^|[^[:alnum:]_])(rename|renameat2?)[[:space:]]*\(' '^(platform|tests)/|^server/DataItems\.cpp:'
