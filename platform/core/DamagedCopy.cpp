#include "platform/core/DamagedCopy.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

platform::Hook<BeforeTakingName> &beforeTaking()
{
    static platform::Hook<BeforeTakingName> hook("platform::SetBeforeTakingName");
    return hook;
}

QString copyName(const QString &path, int n)
{
    return path + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
}

bool isFree(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) != 0 && errno == ENOENT;
}

// The numbers of the row already taken beside path, read from one listing of its
// folder: one look per name would make the thousandth copy a thousand looks. Empty
// when the folder cannot be listed (each name is then looked at on its own).
bool takenNumbers(const QString &path, std::vector<bool> &taken)
{
    const QFileInfo info(path);
    DIR *folder = ::opendir(QFile::encodeName(info.path()).constData());
    if (!folder)
        return false;
    const QByteArray stem = QFile::encodeName(info.fileName()) + ".damaged";
    taken.assign(kMaxDamagedCopies + 1, false);
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        if (std::strncmp(name, stem.constData(), size_t(stem.size())) != 0)
            continue;
        const char *rest = name + stem.size();
        if (*rest == '\0') {
            taken[1] = true;
            continue;
        }
        if (rest[0] != '.' || rest[1] < '1' || rest[1] > '9')
            continue;
        int n = 0;
        const char *digit = rest + 1;
        for (; *digit >= '0' && *digit <= '9' && n <= kMaxDamagedCopies; ++digit)
            n = n * 10 + (*digit - '0');
        if (*digit == '\0' && n >= 2 && n <= kMaxDamagedCopies)
            taken[size_t(n)] = true;
    }
    ::closedir(folder);
    return true;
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

BeforeTakingName SetBeforeTakingName(BeforeTakingName hook)
{
    return beforeTaking().Set(std::move(hook));
}

QString KeepDamaged(const QString &path, KeepBy how, int *error)
{
    return KeepDamagedAs(path, path, how, error);
}

QString KeepDamagedAs(const QString &sourcePath, const QString &path, KeepBy how, int *error)
{
    const QByteArray source = QFile::encodeName(sourcePath);
    std::vector<bool> taken;
    const bool listed = takenNumbers(path, taken);
    int code = EEXIST;
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        if (listed && taken[size_t(n)])
            continue;
        const QString name = copyName(path, n);
        const QByteArray native = QFile::encodeName(name);
        if (!listed && !isFree(native))
            continue;
        if (const BeforeTakingName &hook = beforeTaking().Get())
            hook(name);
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

QString KeepDamagedReason(int error)
{
    if (error == EEXIST)
        return CLocale::Tr(QStringLiteral("sono già conservate %1 copie danneggiate, il massimo: spostarne o "
                                          "cancellarne alcune"))
            .arg(kMaxDamagedCopies);
    return SystemReason(error);
}

} // namespace platform
