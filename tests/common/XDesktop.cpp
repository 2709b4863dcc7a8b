#include "tests/common/XDesktop.h"

#include "tests/common/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <optional>

namespace testsupport {

namespace {
// Every number of an xprop or xwininfo line after its "=" or ":", hexadecimal ones too.
QList<qint64> numbersAfter(const QString &line, QChar mark)
{
    QList<qint64> numbers;
    const QString values = line.mid(line.indexOf(mark) + 1);
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+|-?\\d+"));
    for (auto it = number.globalMatch(values); it.hasNext();) {
        const QString text = it.next().captured();
        bool ok = false;
        const qint64 value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok);
        if (ok)
            numbers.append(value);
    }
    return numbers;
}

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A stopped one (a test that stalls the display) takes its TERM once continued.
    signalProcess(process, SIGCONT);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

XDesktop::~XDesktop()
{
    end(m_manager);
    end(m_x);
}

namespace {
// A wait of the desktop's start: long enough for a machine many times busier than its
// cores, and short of the case's bound, so a start that never comes up is tried again
// and said.
constexpr int kStartStepMs = 60000;
constexpr int kStartAttempts = 3;

// The display answers a client: the X tool's request came back.
bool answers(const QString &display)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    probe.setProcessEnvironment(env);
    probe.start("xprop", {"-root", "-len", "0", "_NET_SUPPORTED"});
    if (!probe.waitForFinished(kStartStepMs)) {
        probe.kill();
        probe.waitForFinished(5000);
        return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
}
} // namespace

QString ProcessState(QProcess &process)
{
    // What the event loop has not looked at yet.
    process.waitForFinished(0);
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("running (process %1)").arg(process.processId());
    if (process.error() == QProcess::FailedToStart)
        return "not started: " + process.errorString();
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("ended by a signal");
    return QStringLiteral("ended with code %1").arg(process.exitCode());
}

QString StartXvfb(QProcess &x, QSize screen, const QString &errorFile, QString *named)
{
    const QString size = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    if (!errorFile.isEmpty())
        x.setStandardErrorFile(errorFile);
    // No reset when its last client goes: the probe below is one.
    x.start("Xvfb",
            {"-nolock", "-nolisten", "tcp", "-nolisten", "unix", "-noreset", "-displayfd", "1", "-screen", "0", size});
    if (!x.waitForStarted(kStartStepMs))
        return {};
    QByteArray number;
    const bool said = waitFor(
        [&] {
            number += x.readAllStandardOutput();
            return number.contains('\n') || x.state() == QProcess::NotRunning;
        },
        kStartStepMs);
    bool digits = false;
    number.trimmed().toInt(&digits);
    if (!said || !digits || x.state() != QProcess::Running)
        return {};
    const QString display = ':' + QString::fromLatin1(number.trimmed());
    if (named)
        *named = display;
    // Taken once a client is answered there.
    if (!waitFor([&] { return x.state() == QProcess::NotRunning || answers(display); }, kStartStepMs)
        || x.state() != QProcess::Running)
        return {};
    return display;
}

bool XDesktop::Start(QSize screen, const QString &openboxConfig)
{
    if (!m_home.isValid())
        return false;
    QStringList arguments{"--sm-disable"};
    if (!openboxConfig.isEmpty()) {
        QFile rc(m_home.filePath("rc.xml"));
        if (!rc.open(QIODevice::WriteOnly) || rc.write(openboxConfig.toUtf8()) < 0)
            return false;
        rc.close();
        arguments << "--config-file" << rc.fileName();
    }
    // A busy machine can lose a start (a program that ends before it answers): another
    // is tried, on the display Xvfb gives then.
    while (m_attempt < kStartAttempts) {
        ++m_attempt;
        if (startOnce(screen, arguments, m_attempt)) {
            m_up = true;
            return true;
        }
        const QString lost = attemptSaid();
        m_said += lost + '\n';
        // Said when a later start comes up too: how often a busy machine loses one.
        std::fprintf(stderr, "The test desktop's %s\n", qPrintable(lost));
        end(m_manager);
        end(m_x);
    }
    return false;
}

bool XDesktop::startOnce(QSize screen, const QStringList &arguments, int attempt)
{
    m_managerTried = false;
    m_named.clear();
    m_display = StartXvfb(m_x, screen, m_home.filePath(QStringLiteral("Xvfb.%1.log").arg(attempt)), &m_named);
    if (m_display.isEmpty())
        return false;

    // Its own home: the manager keeps nothing of the user's or of another test's.
    QProcessEnvironment env = Environment(QProcessEnvironment::systemEnvironment());
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(name, m_home.path());
    m_manager.setProcessEnvironment(env);
    m_manager.setStandardOutputFile(m_home.filePath(QStringLiteral("openbox.%1.log").arg(attempt)));
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    m_managerTried = true;
    m_manager.start("openbox", arguments);
    if (!m_manager.waitForStarted(kStartStepMs))
        return false;
    // Managing once it names itself on the screen and has said the area for windows,
    // which it does a moment after (read before, on a busy machine, it was not there).
    const auto managing = [&] {
        return Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(QLatin1String("window id #"))
            && WorkArea().isValid();
    };
    const auto ended = [&] { return m_manager.state() == QProcess::NotRunning || m_x.state() == QProcess::NotRunning; };
    return waitFor([&] { return ended() || managing(); }, kStartStepMs) && !ended();
}

QString XDesktop::attemptSaid()
{
    const QString xvfb = fileText(m_home.filePath(QStringLiteral("Xvfb.%1.log").arg(m_attempt)));
    const QString openbox = fileText(m_home.filePath(QStringLiteral("openbox.%1.log").arg(m_attempt)));
    return QStringLiteral("start %1: Xvfb (package xvfb) %2, display %3, said: %4; openbox (package openbox) %5, "
                          "said: %6")
        .arg(m_attempt)
        .arg(ProcessState(m_x),
             m_named.isEmpty()         ? QStringLiteral("none given")
                 : m_display.isEmpty() ? m_named + QStringLiteral(" (never answered)")
                                       : m_display,
             xvfb.isEmpty() ? QStringLiteral("nothing") : xvfb,
             m_managerTried ? ProcessState(m_manager) : QStringLiteral("not started"),
             openbox.isEmpty() ? QStringLiteral("nothing") : openbox);
}

QString XDesktop::Said()
{
    // Every start that failed is said already; the one that came up (or goes on) is not.
    return m_up || m_attempt < kStartAttempts ? m_said + attemptSaid() : m_said;
}

QProcessEnvironment XDesktop::Environment(QProcessEnvironment env) const
{
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

namespace {
// Runs an X tool; its output, or nothing when it failed.
std::optional<QString> runTool(const QProcessEnvironment &env, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}
} // namespace

QString XDesktop::Tool(const QString &program, const QStringList &arguments) const
{
    return runTool(Environment(QProcessEnvironment::systemEnvironment()), program, arguments).value_or(QString());
}

bool XDesktop::Run(const QString &program, const QStringList &arguments) const
{
    return runTool(Environment(QProcessEnvironment::systemEnvironment()), program, arguments).has_value();
}

QList<quint64> XDesktop::ShownWindows(qint64 pid, const QString &name) const
{
    QStringList arguments{"search", "--all", "--onlyvisible"};
    if (pid > 0)
        arguments << "--pid" << QString::number(pid);
    arguments << "--name" << name;
    QList<quint64> windows;
    for (const QString &line : Tool("xdotool", arguments).split('\n', Qt::SkipEmptyParts))
        windows.append(line.trimmed().toULongLong());
    return windows;
}

QString XDesktop::Title(quint64 window) const
{
    return Tool("xdotool", {"getwindowname", QString::number(window)}).trimmed();
}

qint64 XDesktop::ProcessOf(quint64 window) const
{
    return Tool("xdotool", {"getwindowpid", QString::number(window)}).trimmed().toLongLong();
}

quint64 XDesktop::ActiveWindow() const
{
    const QList<qint64> ids = numbersAfter(Tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}), u'#');
    return ids.isEmpty() ? 0 : quint64(ids.first());
}

QList<quint64> XDesktop::Stacking() const
{
    QList<quint64> windows;
    for (qint64 id : numbersAfter(Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}), u'#'))
        windows.append(quint64(id));
    return windows;
}

QRect XDesktop::Frame(quint64 window) const
{
    const QString id = QString::number(window);
    QRect inner;
    for (const QString &line : Tool("xwininfo", {"-id", id}).split('\n')) {
        const QList<qint64> value = numbersAfter(line, u':');
        if (value.isEmpty())
            continue;
        if (line.contains(QLatin1String("Absolute upper-left X")))
            inner.moveLeft(int(value.first()));
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            inner.moveTop(int(value.first()));
        else if (line.trimmed().startsWith(QLatin1String("Width:")))
            inner.setWidth(int(value.first()));
        else if (line.trimmed().startsWith(QLatin1String("Height:")))
            inner.setHeight(int(value.first()));
    }
    // Left, right, top, bottom.
    const QList<qint64> extents = numbersAfter(Tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}), u'=');
    if (extents.size() != 4)
        return inner;
    return inner.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect XDesktop::WorkArea() const
{
    const QList<qint64> area = numbersAfter(Tool("xprop", {"-root", "_NET_WORKAREA"}), u'=');
    return area.size() < 4 ? QRect() : QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QString RectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace testsupport
