/*
 * Opens regular files under a size limit, reads them whole into memory, and commits saved files
 * only after a successful flush. readRegularFile() opens through openRegularFile() but applies the
 * limit itself while reading. Failures travel as a FileRead with an optional FileError, which
 * CannotReadText() turns into a translated sentence.
 */
#include "platform/core/RegularFile.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// The system's open() is variadic, so this wrapper gives it the two-argument signature that
// OpenCall needs.
int systemOpen(const char *path, int flags)
{
    return ::open(path, flags);
}

Hook<OpenCall> &openCall()
{
    static Hook<OpenCall> hook("SetOpenCall", systemOpen);
    return hook;
}

FileRead refused(FileError *error, bool reading, int code)
{
    if (error)
        *error = {reading, code};
    return FileRead::CannotOpen;
}
} // namespace

OpenCall SetOpenCall(OpenCall call)
{
    // A null call puts the system's open back, so the hook never holds a null pointer to call
    // through.
    return openCall().Set(call ? call : systemOpen);
}

FileRead openRegularFile(const QString &path, qint64 maxBytes, QFile &file, FileError *error)
{
    if (file.isOpen())
        file.close();
    if (error)
        *error = {};
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (native.isEmpty())
        return refused(error, false, ENOENT);
    if (::stat(native.constData(), &info) != 0)
        return refused(error, false, errno);
    if (!S_ISREG(info.st_mode))
        return FileRead::NotAFile;
    // Non-blocking, and checked again once open: the path may have been replaced
    // by a FIFO since the look above.
    const int fd = openCall().Get()(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return refused(error, false, errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileRead::NotAFile;
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    // From a successful open on, file owns the descriptor and closes it; when the open fails, the
    // descriptor is still ours to close.
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(error, false, EBADF);
    }
    return FileRead::Ok;
}

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out, FileError *error)
{
    out.clear();
    QFile file;
    // Opened whatever its size: a longer file hands out its first maxBytes + 1 bytes.
    const FileRead opened = openRegularFile(path, std::numeric_limits<qint64>::max(), file, error);
    if (opened != FileRead::Ok)
        return opened;
    // Read from the descriptor itself, so a failure keeps the system's reason.
    const qint64 want = maxBytes + 1;
    constexpr qint64 kChunk = 64 * 1024;
    while (out.size() < want) {
        const qsizetype at = out.size();
        // Growing by at most 64 KiB a turn keeps a large limit from allocating its full size for a
        // small file.
        const qint64 piece = std::min(kChunk, want - at);
        out.resize(at + piece);
        const ssize_t got = ::read(file.handle(), out.data() + at, size_t(piece));
        if (got < 0 && errno == EINTR) {
            out.resize(at);
            continue;
        }
        if (got < 0) {
            // Saved first, since freeing the buffer may change errno.
            const int code = errno;
            out.clear();
            return refused(error, true, code);
        }
        out.resize(at + got);
        if (got == 0)
            break;
    }
    return out.size() > maxBytes ? FileRead::TooLarge : FileRead::Ok;
}

bool CommitWhole(QSaveFile &file, QString *why)
{
    const bool whole = file.isOpen() && file.flush();
    // The reason is taken before cancelWriting(), so it is the flush's own.
    if (why)
        *why = file.errorString();
    if (!whole) {
        file.cancelWriting();
        return false;
    }
    if (file.commit())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

QString SystemReason(int code)
{
    char buffer[256];
    // Uses the returned pointer, as GNU strerror_r may return a fixed string and leave the buffer
    // untouched.
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
}

QString CannotReadText(const QString &path, const FileError &error)
{
    const QString text =
        error.reading ? Loc("Impossibile leggere il file %1: %2.") : Loc("Impossibile aprire il file %1: %2.");
    return text.arg(QDir::toNativeSeparators(path), SystemReason(error.code));
}

} // namespace platform
