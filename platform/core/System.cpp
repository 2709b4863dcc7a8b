#include "platform/core/System.h"

#include "platform/core/ProcessWide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHostAddress>
#include <QHostInfo>
#include <QMap>
#include <QNetworkInterface>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELDMARK_VERSION_TEXT
#define VELDMARK_VERSION_TEXT "02.31"
#endif

namespace platform {

QString localAppDataFolder()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (p.endsWith('/'))
        p.chop(1);
    return p;
}

QString configFolder()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    while (p.endsWith('/'))
        p.chop(1);
    return p;
}

QString programFolder()
{
    QString dir = qEnvironmentVariable("VELDMARK_PROGRAM_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                           : QDir::currentPath();
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

bool makePath(const QString &path)
{
    return QDir().mkpath(path);
}

int makeFolders(const QString &folder, unsigned mode, QString *failed, QStringList *made)
{
    const QString clean = QDir::cleanPath(folder);
    QStringList missing;
    for (QString at = clean; !at.isEmpty() && at != QStringLiteral("/"); at = QFileInfo(at).path()) {
        struct stat st {};
        if (::stat(QFile::encodeName(at).constData(), &st) == 0)
            break;
        missing.prepend(at);
    }
    for (const QString &at : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(at).constData(), mode_t(mode)) == 0) {
            if (made)
                made->prepend(at);
        } else if (errno != EEXIST) {
            const int error = errno;
            if (failed)
                *failed = at;
            return error;
        }
    }
    return 0;
}

QString suiteDataPath(const QString &subFolder)
{
    return localAppDataFolder() + QStringLiteral("/Velto Lirna/Veldmark2Net/") + subFolder + '/';
}

QString suiteDataFolder(const QString &subFolder)
{
    const QString folder = suiteDataPath(subFolder);
    if (!QFileInfo(folder).isDir())
        makePath(folder);
    return folder;
}

QString versionValue(const QString &name)
{
    const QString program = QCoreApplication::applicationName();
    static const QMap<QString, QString> fixed = {
        {"FileVersion", VELDMARK_VERSION_TEXT},
        {"ProductVersion", VELDMARK_VERSION_TEXT},
        {"CompanyName", "Velto Lirna"},
        {"LegalCopyright", "Velto Lirna"},
    };
    if (fixed.contains(name))
        return fixed.value(name);
    if (name == "FileDescription" || name == "InternalName" || name == "ProductName")
        return program;
    if (name == "OriginalFileName")
        return program.isEmpty() ? QString() : program;
    return {};
}

static QString firstIPv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

namespace {
Hook<LocalHostLookup> &localHostLookup()
{
    static Hook<LocalHostLookup> hook("platform::SetLocalHostLookup");
    return hook;
}
} // namespace

LocalHostLookup SetLocalHostLookup(LocalHostLookup lookup)
{
    return localHostLookup().Set(std::move(lookup));
}

HostEntry localHost()
{
    if (const LocalHostLookup &given = localHostLookup().Get())
        return given();
    HostEntry e;
    e.name = QHostInfo::localHostName();
    e.address = resolveIPv4(e.name);
    if (e.address.isEmpty()) {
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                e.address = a.toString();
                break;
            }
    }
    if (e.address.isEmpty())
        e.address = QStringLiteral("127.0.0.1");
    return e;
}

QString resolveIPv4(const QString &name)
{
    if (name.isEmpty())
        return {};
    QHostAddress literal;
    if (literal.setAddress(name) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal.toString();
    return firstIPv4(QHostInfo::fromName(name).addresses());
}

QList<HostEntry> lanComputers()
{
    const HostEntry self = localHost();
    QMap<QString, QString> found; // address -> name
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (hosts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&hosts);
        while (!in.atEnd()) {
            const QString line = in.readLine().section('#', 0, 0).simplified();
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            QHostAddress a;
            if (f.size() < 2 || !a.setAddress(f[0]) || a.protocol() != QAbstractSocket::IPv4Protocol
                || a.isLoopback())
                continue;
            found.insert(a.toString(), f[1]);
        }
    }
    QFile arp(QStringLiteral("/proc/net/arp"));
    if (arp.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&arp);
        in.readLine(); // column titles
        while (!in.atEnd()) {
            const QStringList f = in.readLine().simplified().split(' ');
            QHostAddress a;
            if (f.isEmpty() || !a.setAddress(f[0]) || found.contains(a.toString()))
                continue;
            const QHostInfo info = QHostInfo::fromName(a.toString());
            if (info.error() == QHostInfo::NoError && info.hostName() != a.toString())
                found.insert(a.toString(), info.hostName());
        }
    }
    QList<HostEntry> out;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.key() != self.address)
            out.append({it.value(), it.key()});
    return out;
}

bool openDocument(const QString &pathOrUrl)
{
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl)
                                                   : QUrl(pathOrUrl);
    if (!url.isValid())
        return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

void openDocumentWatched(const QString &path, QObject *context, std::function<void(bool opened)> done)
{
    // Not parented to the window: closing the program must not kill a player the
    // opener runs in the foreground.
    auto *process = new QProcess;
    QPointer<QObject> guard(context);
    auto finish = [process, guard, done = std::move(done), called = false](bool opened) mutable {
        if (called)
            return;
        called = true;
        process->deleteLater();
        if (guard && done)
            done(opened);
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    QObject::connect(process, &QProcess::errorOccurred, process, [shared](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (*shared)(false);
    });
    QObject::connect(process, &QProcess::finished, process, [shared](int code, QProcess::ExitStatus status) {
        (*shared)(status == QProcess::NormalExit && code == 0);
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A session of its own: the player the opener runs in the foreground is the
    // user's, and no signal meant for this program's process group reaches it.
    process->setChildProcessModifier([] { ::setsid(); });
    process->start(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()});
}

namespace {
Hook<QString> &detachedOutput()
{
    static Hook<QString> hook("platform::SetDetachedOutputFile");
    return hook;
}
} // namespace

QString SetDetachedOutputFile(QString path)
{
    return detachedOutput().Set(std::move(path));
}

bool startDetachedProgram(const QString &program, const QStringList &arguments, const QString &folder, qint64 *pid)
{
    // Qt's detached start forks twice and makes the middle process a session leader:
    // the program ends up in a session (and process group) apart from this one.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    if (const QString &output = detachedOutput().Get(); !output.isEmpty()) {
        process.setStandardOutputFile(output, QIODevice::Append);
        process.setStandardErrorFile(output, QIODevice::Append);
    }
    return process.startDetached(pid);
}

bool startSiblingProgram(const QString &name, const QStringList &arguments, qint64 *pid)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString path = programFolder() + name;
    if (!QFileInfo(path).isExecutable())
        return false;
    return startDetachedProgram(path, arguments, programFolder(), pid);
}

bool signalChild(const QProcess &child, int sig)
{
    const qint64 pid = child.processId();
    return child.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

} // namespace platform
