#include "tools/launcher/Profiles.h"

#include "platform/core/DamagedCopy.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/Profile.h"
#include "platform/core/RegularFile.h"
#include "platform/core/System.h"
#include "settings/CfgIniFile.h"
#include "settings/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
            if (const int code = platform::RemoveFile(kept.path); code != 0 && code != ENOENT) {
                *error += Loc(QStringLiteral("%1: non può essere rimosso")).arg(kept.path) + u'\n';
                ok = false;
            }
            continue;
        }
        QFile current(kept.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == kept.bytes)
            continue;
        if (const platform::Saved saved = platform::WriteFileSafely(kept.path, kept.bytes); !saved) {
            *error += kept.path + QStringLiteral(": ") + saved.Reason() + u'\n';
            ok = false;
        }
    }
    return ok;
}

namespace {

// Makes the profile's folder and each missing one above it; false and the system's
// reason of the first that could not be made (a read-only home, a folder of another's).
bool makeFolder(const QString &folder, QString *why)
{
    QString failed;
    if (const int error = platform::makeFolders(folder, 0777, &failed); error != 0) {
        const QString reason = platform::SystemReason(error); // before the lookup below
        *why = Loc(QStringLiteral("la cartella %1 non può essere creata: %2")).arg(failed, reason);
        return false;
    }
    return true;
}

// The system's reason why the profile cannot be written: opening its file, or making
// the new file in its folder that is renamed over it.
QString writeRefusal(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (QFileInfo::exists(path)) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return platform::SystemReason(errno);
        ::close(fd);
    }
    QByteArray beside = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.profile-XXXXXX";
    const int fd = ::mkstemp(beside.data());
    if (fd < 0)
        return platform::SystemReason(errno);
    ::close(fd);
    platform::RemoveFile(QFile::decodeName(beside));
    return {};
}

// A profile that cannot be read as one is refused for writing as well: it is kept
// beside as the first free of <name>.damaged, <name>.damaged.2 ..., and a new one
// begun. False (and why) when it could not be kept.
bool setAsideDamaged(const QString &path, QString *note, QString *error)
{
    if (!QFileInfo(path).isFile())
        return true;
    {
        QSettings profile(path, QSettings::IniFormat);
        profile.allKeys(); // its sections are parsed when read
        if (profile.status() != QSettings::FormatError)
            return true;
    }
    int code = 0;
    const QString kept = platform::KeepDamaged(path, platform::KeepBy::Rename, &code);
    if (kept.isEmpty()) {
        *error =
            Loc(QStringLiteral("%1 non può essere letto come profilo e non è stato possibile conservarlo come %2 (%3)"))
                .arg(path, path + QStringLiteral(".damaged"), platform::KeepDamagedReason(code));
        return false;
    }
    *note +=
        Loc(QStringLiteral("%1 non poteva essere letto come profilo: è conservato come %2, e se ne inizia uno nuovo."))
            .arg(path, kept)
        + u'\n';
    return true;
}

bool writeProfile(const QString &program, const std::function<bool(platform::Profile &)> &write, QString *note,
                  QString *error)
{
    const QString path = platform::Profile(program).fileName();
    QString why;
    if (!makeFolder(QFileInfo(path).absolutePath(), &why)) {
        *error = Loc(QStringLiteral("%1 non può essere scritto (%2)")).arg(path, why);
        return false;
    }
    if (!setAsideDamaged(path, note, error))
        return false;
    platform::Profile profile(program);
    if (write(profile))
        return true;
    why = writeRefusal(path);
    *error = why.isEmpty() ? Loc(QStringLiteral("%1 non può essere scritto")).arg(path)
                           : Loc(QStringLiteral("%1 non può essere scritto (%2)")).arg(path, why);
    return false;
}

} // namespace

bool WriteServerProfiles(quint16 port, QString *note, QString *error)
{
    const bool server = writeProfile(
        QStringLiteral("Veldmark2"),
        [port](platform::Profile &p) {
            return p.WriteProfileInt(kSection, QStringLiteral("CHANNELAS"), port)
                && p.WriteProfileInt(kSection, QStringLiteral("COMPORT"), 1);
        },
        note, error);
    // The lamp-field monitor finds the running server through its own profile.
    return server
        && writeProfile(
               QStringLiteral("Veldmark2Lamp"),
               [port](platform::Profile &p) {
                   return p.WriteProfileInt(kSection, QStringLiteral("CHANNELAS"), port)
                       && p.WriteProfileString(kSection, QStringLiteral("SERVERNAME"), CUtility::ThisPcAddress());
               },
               note, error);
}

} // namespace launcher
