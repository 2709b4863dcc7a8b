#pragma once
// Reading a file the user chose: only a regular file is opened (a FIFO would block
// the caller in open(), a device could hand out data without end), and never more
// than its format can hold is read.
#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

enum class FileRead {
    Ok,
    NotAFile,   // a FIFO, a device, a socket, a folder: refused before any open()
    CannotOpen, // missing or unreadable
    TooLarge,   // longer than maxBytes: out holds its first maxBytes + 1 bytes
};

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out);

// The streaming form, for files read a piece at a time: on Ok, file is open for
// reading on the path's regular file, which is no longer than maxBytes. On
// anything else file is closed (TooLarge: the file is longer than maxBytes).
FileRead openRegularFile(const QString &path, qint64 maxBytes, QFile &file);

} // namespace platform
