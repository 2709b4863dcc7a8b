#pragma once
// Gives this process XDG folders of its own below root, so tests and benchmarks
// never touch the user's files and can run side by side. Call before QCoreApplication.
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

inline void UsePrivateXdgFolders(const QString &root)
{
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString dir = root + '/' + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(var, QFile::encodeName(dir));
    }
}

} // namespace testsupport
