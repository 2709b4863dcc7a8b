/*
 * Finds out whether windows can open, first from the Qt platform and Wayland variables, then by a
 * real connection to the X server. The variables come first because some settings make an X
 * display unnecessary. Otherwise DISPLAY is split into host and number and tried over a Unix
 * socket or TCP. An empty string means success, and a failure's reason is joined to the advice on
 * getting a display.
 */
#include "tools/launcher/Display.h"

#include "platform/core/Locale.h"

#include <QStringList>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace launcher {

namespace {

QString howToGetOne()
{
    return Loc(QStringLiteral("Le finestre di Veldmark2 e Veldmark2Net hanno bisogno di un display: avviare "
                              "scripts/run.sh in un terminale del desktop, tramite ssh con l'inoltro X (ssh -X), "
                              "oppure su un display virtuale con xvfb-run -a scripts/run.sh (le sue finestre non "
                              "si vedono)."));
}

// Connects to a local X server's socket (the file, else the abstract name Linux X
// servers also listen on); empty when it answers, else the system's reason.
QString connectLocal(int display)
{
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(display);
    QString reason;
    for (bool abstract : {false, true}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name begins with a NUL byte: the zeroed address already holds it, so the
        // path is copied from index 1.
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.constData(), size_t(path.size()));
        // Linux takes an abstract name by its length, so this counts the leading NUL and the path
        // but no closing NUL, which would become part of the name.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
        // close() may change errno, so the reason is saved first.
        const int error = errno;
        ::close(fd);
        if (connected)
            return {};
        if (!abstract)
            reason = QString::fromLatin1(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
    return reason;
}

} // namespace

QString DisplayProblem(const QProcessEnvironment &env)
{
    // A platform that draws nowhere or by itself (offscreen, vnc, eglfs...) is the user's choice.
    const QStringList platforms = env.value(QStringLiteral("QT_QPA_PLATFORM")).split(u';', Qt::SkipEmptyParts);
    // One entry that needs no X server ends the check wherever it stands in the list:
    // xcb;offscreen returns at offscreen.
    for (const QString &entry : platforms) {
        const QString name = entry.section(u':', 0, 0);
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return {};
        if (name.startsWith(QLatin1String("wayland")) && !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
            return {};
    }
    const QString display = env.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty()) {
        // Wayland alone is enough only when no platform is named; with just xcb named, DISPLAY is
        // still needed.
        if (platforms.isEmpty() && !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
            return {};
        return Loc(QStringLiteral("Nessun display trovato (DISPLAY non è impostato).")) + u' ' + howToGetOne();
    }
    // [host]:number[.screen]
    const qsizetype colon = display.lastIndexOf(u':');
    bool ok = false;
    // For localhost:10.0 the screen is dropped and the number is 10, which is tried below on TCP
    // port 6010. Without a colon the number is -1.
    const int number = colon < 0 ? -1 : display.mid(colon + 1).section(u'.', 0, 0).toInt(&ok);
    if (!ok || number < 0)
        return {}; // a form of its own: Qt knows it better
    const QString host = display.left(colon);
    QString reason;
    if (host.isEmpty() || host == QLatin1String("unix")) {
        reason = connectLocal(number);
    } else {
        QTcpSocket socket;
        socket.connectToHost(host, quint16(6000 + number));
        // Blocks the caller for up to three seconds when the host does not answer.
        if (!socket.waitForConnected(3000))
            reason = Loc(QStringLiteral("%1 porta %2: %3")).arg(host).arg(6000 + number).arg(socket.errorString());
    }
    if (reason.isEmpty())
        return {};
    return Loc(QStringLiteral("Nessun display risponde a DISPLAY=%1 (%2).")).arg(display, reason) + u' '
        + howToGetOne();
}

} // namespace launcher
