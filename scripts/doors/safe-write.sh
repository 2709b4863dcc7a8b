#!/usr/bin/env bash
# A file is saved through platform::SafeFile / WriteFileSafely / CopyFileSafely, or
# platform::BesideFile where the file beside needs a name of its own (the server's data
# file): written beside, synced, renamed, the folder synced, the system's reason returned.
# No QSaveFile and no rename elsewhere (a whole save left by a kill: platform::MoveIntoPlace).
# Allowed besides platform/:
#  - tests/: a case makes its own fixtures (a file moved aside, a folder renamed).
source "$DOORS_LIB"
door_calls 'QSaveFile|(^|[^[:alnum:]_])(rename|renameat2?)[[:space:]]*\(' '^(platform|tests)/'
# Nor is a file written over in place (a QFile opened WriteOnly or Truncate but not
# Append, an ofstream or fstream, fopen for writing, open with O_TRUNC, a file cut to a
# size or copied over another): a full disk cuts it short with its old bytes gone.
# Besides platform/, tests/ and bench/ (the cases' fixtures in folders of their own),
# the programs' own working files, which no user keeps and each is begun anew:
#  - lcr/HtmlReport.cpp: the report's page in the TmpFile folder, made for each print;
#  - client/views/PrintReport.cpp: the report's print spool in the TmpFile folder;
#  - client/link/LogTxRxFile.cpp: the link's trace, begun with each session and
#    removed at its end;
#  - pabxsim/PabxSimulator.cpp: the substitute's copies of the files it received,
#    for the test that sent them.
# Lines on memory (a QBuffer, a QDataStream on bytes) and #include lines are no file.
working='^(platform|tests|bench)/|^(lcr/HtmlReport|client/views/PrintReport|client/link/LogTxRxFile|pabxsim/PabxSimulator)\.cpp:'
door_calls '(^|[^[:alnum:]_])(WriteOnly|Truncate|O_TRUNC|w?o?fstream|ios(_base)?::(out|trunc)|copy_file|overwrite_existing|resize_file)([^[:alnum:]_]|$)|(^|[^[:alnum:]_.>])(::)?f?truncate(64)?[[:space:]]*\(|fopen[[:space:]]*\([^;]*"w' \
  "$working|Append|ios(_base)?::app|QBuffer|QDataStream|^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include"
# Nor is a file written in place from its start, where a full disk or a kill leaves it
# half old, half new: creat (which cuts it), a descriptor opened for writing without
# O_APPEND (then write or pwrite at 0), a QFile opened ReadWrite, fopen "r+", a copy
# that updates a file already there. Besides the above, an open for writing that is no
# file's: a terminal or a serial port (O_NOCTTY), /dev/null; and
#  - tools/launcher/Profiles.cpp: the profile opened only to ask whether it may be
#    written (closed unwritten; the save is WriteFileSafely's).
door_calls '(^|[^[:alnum:]_.>])(::)?creat(64)?[[:space:]]*\(|(^|[^[:alnum:]_])(pwrite(64|v|v2|v64)?|copy_file_range|sendfile(64)?)[[:space:]]*\(|(^|[^[:alnum:]_])(O_WRONLY|O_RDWR|ReadWrite|update_existing)([^[:alnum:]_]|$)|fopen[[:space:]]*\([^;]*"r\+' \
  "$working|Append|O_APPEND|O_NOCTTY|\"/dev/null\"|^tools/launcher/Profiles\.cpp:[0-9]+:.*O_WRONLY \| O_CLOEXEC\);|QBuffer|^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include"
# What the objects take: a rename, a cut to a size, a copy over a file, a stream
# written in place, a write at an offset, a file made by cutting it, however it was spelt.
door_takes '(rename|renameat|renameat2|truncate|truncate64|ftruncate|ftruncate64|creat|creat64|pwrite|pwrite64|pwritev|pwritev2|pwritev64|copy_file_range|sendfile|sendfile64)$|QSaveFile::|Q(File|Dir|TemporaryFile)::rename\(|Q(File|FileDevice)::resize\(|std::filesystem::(copy_file|copy|rename|resize_file)\(|std::(__cxx11::)?basic_o?fstream<' \
  "$working"
