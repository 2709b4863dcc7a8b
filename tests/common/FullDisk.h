#pragma once
// A small file system of a test's own (a tmpfs in a temporary folder), filled on
// demand so that a write to it fails as on a full disk, with the system's own error.
// Mounting needs the right to (root, as CI runs the tests) and a mount namespace of
// the test process's own, where the mount ends with the process however it ends (a
// case killed mid-way included) and nobody else sees it: Made() says whether it was
// made, and a test without it skips. Its folder is in the test's own (VELDMARK_TEST_ROOT),
// which goes with the test however it ends.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

inline bool &ownMountNamespace()
{
    static bool own = false;
    return own;
}

// Gives this process a mount namespace of its own whose mounts do not reach the
// system's (those of the system still reach it). Called by the test's main while the
// process has one thread: the threads and children it starts after share it.
inline void UseOwnMountNamespace()
{
    // With more threads only the calling one would move, its current folder apart.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1)
        return;
    ownMountNamespace() =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0;
}

inline bool HasOwnMountNamespace()
{
    return ownMountNamespace();
}

class FullDisk
{
public:
    explicit FullDisk(qint64 bytes = 4 * 1024 * 1024)
    {
        if (!m_dir.isValid() || !HasOwnMountNamespace())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted =
            ::mount("tmpfs", native().constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(native().constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool Made() const { return m_mounted; }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString FillerName() const { return QStringLiteral("filler"); }

    // Takes every free block with a file of its own; true once the system refused
    // a write for want of space.
    bool Fill()
    {
        const int fd = ::open(QFile::encodeName(Path(FillerName())).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {}
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Gives the space back.
    void Empty() { QFile::remove(Path(FillerName())); }

private:
    QByteArray native() const { return QFile::encodeName(m_dir.path()); }

    static QString folderTemplate()
    {
        const QString root = qEnvironmentVariable("VELDMARK_TEST_ROOT");
        return (root.isEmpty() ? QDir::tempPath() : root) + QStringLiteral("/full-disk-XXXXXX");
    }

    QTemporaryDir m_dir{folderTemplate()};
    bool m_mounted = false;
};

} // namespace testsupport
