#pragma once
// Reading a file the user chose: only a regular file is opened (a FIFO would block
// the caller in open(), a device could hand out data without end), and never more
// than its format can hold is read. A file that cannot be opened or read says why,
// in the system's words.
#include <QByteArray>
#include <QString>

class QFile;
class QSaveFile;

namespace platform {

enum class FileRead {
    Ok,
    NotAFile,   // a FIFO, a device, a socket, a folder: refused before any open()
    CannotOpen, // missing, unreadable, or a read that failed: FileError says which
    TooLarge,   // longer than maxBytes: out holds its first maxBytes + 1 bytes
};

// Why the system refused: the step and its error number (errno).
struct FileError {
    bool reading = false; // the file opened, but reading it failed
    int code = 0;
};

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out, FileError *error = nullptr);

// The streaming form, for files read a piece at a time: on Ok, file is open for
// reading on the path's regular file, which is no longer than maxBytes. On
// anything else file is closed (TooLarge: the file is longer than maxBytes).
FileRead openRegularFile(const QString &path, qint64 maxBytes, QFile &file, FileError *error = nullptr);

// The system's words for an error number (in the user's language where the system
// has them).
QString SystemReason(int code);
// "Impossibile aprire il file <path>: <reason>." or "Impossibile leggere ...",
// translated; the path in the system's form.
QString CannotReadText(const QString &path, const FileError &error);

// Commits a file written through QSaveFile only when every byte reached the disk:
// its buffer is flushed first, as a commit alone takes a failed flush of the last
// bytes (a full disk) for success and leaves the file short. False: nothing
// replaced, and *why (when given) says why in the system's words.
bool CommitWhole(QSaveFile &file, QString *why = nullptr);

// The open() every file above goes through; a test gives one that fails as the
// system would (a file without read permission, when tests run as root).
using OpenCall = int (*)(const char *path, int flags);
OpenCall SetOpenCall(OpenCall call);

} // namespace platform
