#include "tools/launcher/Profiles.h"

#include "platform/core/Profile.h"
#include "settings/CfgIniFile.h"
#include "settings/Utility.h"

#include <QFile>
#include <QSaveFile>

namespace launcher {

namespace {
const QString kSection = QStringLiteral("CONFIGURATION");
} // namespace

QStringList RunProfiles()
{
    return {platform::Profile(QStringLiteral("Veldmark2")).fileName(),
            platform::Profile(QStringLiteral("Veldmark2Lamp")).fileName(),
            CCfgIniFile::GetConfigFolder() + QLatin1String(CCfgIniFile::kFileName)};
}

bool ProfileSnapshot::Take(const QStringList &paths, QString *error)
{
    m_files.clear();
    QList<Kept> files;
    for (const QString &path : paths) {
        Kept kept{path, QFile::exists(path), {}};
        if (kept.existed) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                *error = path + QStringLiteral(": ") + f.errorString();
                return false;
            }
            kept.bytes = f.readAll();
        }
        files.append(kept);
    }
    m_files = files;
    return true;
}

bool ProfileSnapshot::Restore(QString *error) const
{
    bool ok = true;
    for (const Kept &kept : m_files) {
        if (!kept.existed) {
            if (QFile::exists(kept.path) && !QFile::remove(kept.path)) {
                *error += kept.path + QStringLiteral(": could not be removed\n");
                ok = false;
            }
            continue;
        }
        QFile current(kept.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == kept.bytes)
            continue;
        QSaveFile f(kept.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(kept.bytes) != kept.bytes.size() || !f.commit()) {
            *error += kept.path + QStringLiteral(": ") + f.errorString() + u'\n';
            ok = false;
        }
    }
    return ok;
}

bool WriteServerProfiles(quint16 port, QString *error)
{
    bool ok = true;
    {
        platform::Profile server(QStringLiteral("Veldmark2"));
        ok = server.WriteProfileInt(kSection, QStringLiteral("CHANNELAS"), port)
            && server.WriteProfileInt(kSection, QStringLiteral("COMPORT"), 1);
        if (!ok)
            *error = server.fileName() + QStringLiteral(" could not be written");
    }
    if (!ok)
        return false;
    // The lamp-field monitor finds the running server through its own profile.
    platform::Profile monitor(QStringLiteral("Veldmark2Lamp"));
    ok = monitor.WriteProfileInt(kSection, QStringLiteral("CHANNELAS"), port)
        && monitor.WriteProfileString(kSection, QStringLiteral("SERVERNAME"), CUtility::ThisPcAddress());
    if (!ok)
        *error = monitor.fileName() + QStringLiteral(" could not be written");
    return ok;
}

} // namespace launcher
