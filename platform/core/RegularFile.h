#pragma once
// Reading a file the user chose: only a regular file is opened (a FIFO would block
// the caller in open(), a device could hand out data without end), and never more
// than its format can hold is read.
#include <QByteArray>
#include <QString>

namespace platform {

enum class FileRead {
    Ok,
    NotAFile,   // a FIFO, a device, a socket, a folder: refused before any open()
    CannotOpen, // missing or unreadable
    TooLarge,   // longer than maxBytes: out holds its first maxBytes + 1 bytes
};

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out);

} // namespace platform
