#include "platform/core/DurableFile.h"

#include "platform/core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
SyncCall g_folderSync = ::fsync;
} // namespace

SyncCall SetFolderSyncCall(SyncCall call)
{
    const SyncCall before = g_folderSync;
    g_folderSync = call ? call : ::fsync;
    return before;
}

int syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = g_folderSync(fd) == 0 ? 0 : errno;
    // A file system that cannot sync a folder (some network ones) keeps no rename the
    // less for it.
    if (error == EINVAL || error == EROFS)
        error = 0;
    ::close(fd);
    return error;
}

bool commitDurably(QSaveFile &file, QString *error)
{
    const QString path = file.fileName();
    // A commit alone takes a failed flush of the last bytes (a full disk) for success
    // and leaves the file short: the buffer is flushed first.
    if (!file.isOpen() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (const int code = syncFolderOf(path); code != 0) {
        if (error)
            *error = SystemReason(code);
        return false;
    }
    return true;
}

} // namespace platform
