#pragma once
// A file of a test's own folder that the user may not read, refused by the system
// itself: a user's test takes its read permission away; root reads anything, so
// there (as on CI) the opener's seam refuses that one path as open() refuses a
// file without read permission, with EACCES. Either way the message the program
// shows carries the system's own words for it (Reason()).
#include "platform/core/ProcessWide.h"
#include "platform/core/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class UnreadableFile
{
public:
    explicit UnreadableFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            ::chmod(m_path.constData(), 0);
            return;
        }
        denied() = m_path;
        m_seam.Set([](const char *p, int flags) {
            if (denied() == p) {
                errno = EACCES;
                return -1;
            }
            return ::open(p, flags);
        });
    }
    ~UnreadableFile()
    {
        if (::geteuid() != 0)
            ::chmod(m_path.constData(), 0644);
        denied().clear();
    }
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;

    static QString Reason() { return platform::SystemReason(EACCES); }

private:
    static QByteArray &denied()
    {
        static QByteArray path;
        return path;
    }
    QByteArray m_path;
    platform::ScopedHook<&platform::SetOpenCall> m_seam;
};

} // namespace testsupport
