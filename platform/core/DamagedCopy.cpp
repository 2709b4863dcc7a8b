#include "platform/core/DamagedCopy.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kMaxCopies = 9999;

QString copyName(const QString &path, int n)
{
    return path + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
}

bool isFree(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) != 0 && errno == ENOENT;
}

// Copies the bytes of source into a new file name; EEXIST when name was taken meanwhile.
int copyInto(const QByteArray &source, const QByteArray &name)
{
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return errno;
    struct stat st {};
    const int statCode = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (statCode) {
        ::close(in);
        return statCode;
    }
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0666);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return code;
    }
    int code = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            code = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && !code;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                code = errno;
            else if (put > 0)
                done += put;
        }
        if (code)
            break;
    }
    if (!code && ::fsync(out) != 0)
        code = errno;
    if (::close(out) != 0 && !code)
        code = errno;
    ::close(in);
    if (code)
        ::unlink(name.constData()); // a part of the bytes is no copy
    return code;
}

// Renames source to name unless name exists (a link included).
int renameInto(const QByteArray &source, const QByteArray &name)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a new link fails on any name taken.
    if (::link(source.constData(), name.constData()) != 0)
        return errno;
    if (::unlink(source.constData()) != 0) {
        const int code = errno;
        ::unlink(name.constData());
        return code;
    }
    return 0;
}

} // namespace

QString FreeDamagedName(const QString &path)
{
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = copyName(path, n);
        if (isFree(QFile::encodeName(name)))
            return name;
    }
    return {};
}

QString KeepDamaged(const QString &path, KeepBy how, int *error)
{
    const QByteArray source = QFile::encodeName(path);
    int code = EEXIST;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = copyName(path, n);
        const QByteArray native = QFile::encodeName(name);
        if (!isFree(native))
            continue;
        code = how == KeepBy::Copy ? copyInto(source, native) : renameInto(source, native);
        if (code == 0) {
            if (error)
                *error = 0;
            return name;
        }
        if (code != EEXIST)
            break; // taken meanwhile: the next name; anything else is the answer
    }
    if (error)
        *error = code;
    return {};
}

} // namespace platform
