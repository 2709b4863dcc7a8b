#include "tools/launcher/Launcher.h"

#include "platform/core/Locale.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/System.h"
#include "settings/Utility.h"
#include "tools/launcher/Display.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher {

namespace {

// How long the substitute exchange may take to name its pseudo-terminal, and the
// server to listen.
constexpr int kSimStartMs = 10000;
constexpr int kServerStartMs = 10000;
constexpr int kPollMs = 100;
// How long a program asked to end (SIGTERM) may take before it is killed: the server
// saves and says goodbye to its clients and the exchange within a second or two.
constexpr int kStopMs = 5000;
// The exchange's own line speed, the server's for every port: the substitute runs at it
// unless the user names another (--baud), so what the programs show of the line's
// timing is what an exchange gives.
constexpr int kExchangeBaud = 115200;

void say(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

// Each program in a session of its own, so the terminal's signals reach the launcher
// only; keepFd stays open across the program's start. A launcher killed outright
// still has each asked to end (the client to close, as on a Ctrl+C).
void ownSession(QProcess &process, int keepFd = -1)
{
    process.setChildProcessModifier([keepFd] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::signal(SIGPIPE, SIG_DFL); // the launcher ignores it; its programs must not inherit that
        if (keepFd >= 0)
            ::fcntl(keepFd, F_SETFD, 0);
    });
    process.setStandardInputFile(QProcess::nullDevice());
}

bool isCharDevice(const QByteArray &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QString endText(const QString &name, int code, QProcess::ExitStatus status)
{
    return status == QProcess::NormalExit
        ? Loc(QStringLiteral("%1 è terminato (codice di uscita %2)")).arg(name).arg(code)
        : Loc(QStringLiteral("%1 è stato terminato da un segnale")).arg(name);
}

QString substitute()
{
    return Loc(QStringLiteral("Il centralino sostitutivo"));
}

const QString kServer = QStringLiteral("Veldmark2");

} // namespace

Launcher::Launcher(Options options, std::function<void(int)> finished)
    : m_options(std::move(options)), m_finished(std::move(finished)), m_stop(kStopMs), m_interrupts(m_options.againMs)
{
    m_clock.start();
    m_startTimer.setSingleShot(true);
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &Launcher::pollServer);
}

Launcher::~Launcher()
{
    if (m_statusFd >= 0)
        ::close(m_statusFd);
}

QString Launcher::program(const char *name) const
{
    return m_options.programs + u'/' + QLatin1String(name);
}

void Launcher::Start()
{
    // What the programs start detached and leave (the server Veldmark2Net starts for
    // "this PC") is reparented here, not to init: this command can still end it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The exchange prints the path of its pseudo-terminal first; what else it says
    // goes to the terminal only when it ends before that (its --help, a wrong option).
    m_sim.setProgram(program("pabxsim"));
    QStringList simArguments = m_options.simArguments;
    if (!simArguments.contains(QLatin1String("--baud")))
        simArguments = QStringList{QStringLiteral("--baud"), QString::number(kExchangeBaud)} + simArguments;
    // The last one named is the one it runs at.
    m_baud = simArguments.value(simArguments.lastIndexOf(QLatin1String("--baud")) + 1).toInt();
    m_sim.setArguments(simArguments);
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ownSession(m_sim);
    connect(&m_sim, &QProcess::readyReadStandardOutput, this, &Launcher::onSimOutput);
    connect(&m_sim, &QProcess::finished, this, &Launcher::onSimFinished);
    failIfNotStarted(m_sim, Phase::Starting);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Starting)
            fail(Loc(QStringLiteral("Il centralino sostitutivo non si è avviato entro %1 s.")).arg(kSimStartMs / 1000));
    });
    m_startTimer.start(kSimStartMs);
    m_sim.start();
}

void Launcher::onSimOutput()
{
    m_simOutput += m_sim.readAllStandardOutput();
    if (!m_pty.isEmpty()) {
        m_simOutput.clear();
        return;
    }
    // Only a line naming a terminal device is the exchange's port: the first line of
    // its help is not.
    qsizetype end;
    while ((end = m_simOutput.indexOf('\n')) >= 0) {
        const QByteArray line = m_simOutput.left(end);
        if (isCharDevice(line)) {
            m_pty = QString::fromLocal8Bit(line);
            m_simOutput.clear();
            afterSim();
            return;
        }
        m_shownSimOutput += m_simOutput.left(end + 1);
        m_simOutput.remove(0, end + 1);
    }
}

void Launcher::onSimFinished(int code, QProcess::ExitStatus status)
{
    if (m_phase == Phase::Starting && m_pty.isEmpty()) {
        // It ended before naming its port: what it said is all there is to show.
        onSimOutput();
        if (!m_pty.isEmpty())
            return;
        const QByteArray said = m_shownSimOutput + m_simOutput;
        std::fwrite(said.constData(), 1, size_t(said.size()), stdout);
        std::fflush(stdout);
        m_phase = Phase::Ending;
        if (status != QProcess::NormalExit || code != 0)
            say(stderr,
                Loc(QStringLiteral("%1, quindi non viene avviato nulla.")).arg(endText(substitute(), code, status)));
        finish(status == QProcess::NormalExit ? code : 1);
        return;
    }
    // Of its own accord, not stopped by the launcher.
    if (m_stopping || m_phase == Phase::Ending || m_phase == Phase::Ended)
        return;
    if (m_phase != Phase::Running)
        return say(stderr, endText(substitute(), code, status) + u'.');
    // Its pseudo-terminal is gone with it: a new one needs a server started on it.
    say(stderr,
        Loc(QStringLiteral("%1. La suite continua senza centralino; per riaverlo, chiudere Veldmark2Net e avviare "
                           "di nuovo: %2"))
            .arg(endText(substitute(), code, status), runCommandLine()));
}

QString Launcher::runCommandLine() const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=,+@%-]+$"));
    auto quoted = [](const QString &word) {
        return plain.match(word).hasMatch() ? word
                                            : u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    };
    QStringList words;
    // Started on programs built elsewhere: again on them, not on a build of its own.
    if (!qEnvironmentVariableIsEmpty("VELDMARK_RUN_BIN"))
        words.append(QStringLiteral("VELDMARK_RUN_BIN=") + quoted(m_options.programs));
    words.append(QStringLiteral("scripts/run.sh"));
    if (!m_options.simArguments.isEmpty())
        words.append(QStringLiteral("--"));
    for (const QString &arg : m_options.simArguments)
        words.append(quoted(arg));
    return words.join(u' ');
}

void Launcher::afterSim()
{
    m_startTimer.stop();
    const QString noDisplay = DisplayProblem(QProcessEnvironment::systemEnvironment());
    if (!noDisplay.isEmpty())
        return fail(noDisplay);
    if (!takeRunGuard())
        return;
    askServerGuard(0);
}

void Launcher::askServerGuard(int asked)
{
    // Whether a copy of the server runs already, asked before anything is written.
    {
        const platform::SingleInstance probe(QString::fromLatin1(kServerInstanceName),
                                             platform::SingleInstance::DataFolder(),
                                             platform::SingleInstance::Hold::DataFolderToo);
        if (!probe.error().isEmpty())
            return fail(noGuardText(probe.error()));
        if (!probe.isFirst() && !probe.heldByRunningCopy() && asked < platform::SingleInstance::kAskAgainTimes) {
            // Another run command asking who runs holds it for an instant: asked again.
            QTimer::singleShot(platform::SingleInstance::kAskAgainMs, this, [this, asked] {
                if (m_phase == Phase::Starting && !m_stopping)
                    askServerGuard(asked + 1);
            });
            return;
        }
        if (!probe.isFirst())
            return fail(anotherCopyText());
    }
    m_port = FreePort(m_sockets);
    if (m_port == 0)
        return fail(Loc(QStringLiteral("Nessuna porta TCP libera trovata per Veldmark2; non viene avviato altro.")));
    writeProfiles();
}

QString Launcher::noGuardText(const QString &why)
{
    // Why first: a read-only or full home is what the user must mend.
    return Loc(QStringLiteral("%1: impossibile sapere se un altro Veldmark2 è in esecuzione; non viene avviato altro."))
        .arg(why);
}

Launcher::Holder Launcher::serverHolder()
{
    // What the running copy says of itself in its guard: "<process> <port>".
    QByteArray info;
    {
        const platform::SingleInstance probe(QString::fromLatin1(kServerInstanceName),
                                             platform::SingleInstance::DataFolder(),
                                             platform::SingleInstance::Hold::DataFolderToo);
        if (probe.isFirst() || !probe.error().isEmpty())
            return {};
        info = probe.holderInfo();
    }
    const QList<QByteArray> fields = info.simplified().split(' ');
    return {true, fields.value(0).toLongLong(), fields.value(1).toInt()};
}

QString Launcher::holderText(const Holder &holder)
{
    if (holder.pid > 0 && holder.port > 0)
        return Loc(QStringLiteral("processo %1, porta TCP %2")).arg(holder.pid).arg(holder.port);
    if (holder.pid > 0)
        return Loc(QStringLiteral("processo %1, non in ascolto")).arg(holder.pid);
    return {};
}

QString Launcher::howToStopText(qint64 pid)
{
    return pid > 0 ? Loc(QStringLiteral("Per fermarlo: Chiudi nel menu della sua finestra (o della sua icona), "
                                        "oppure kill %1."))
                         .arg(pid)
                   : QString();
}

void Launcher::sayServerLeft()
{
    const Holder holder = serverHolder();
    if (!holder.runs)
        return;
    QString where = holderText(holder);
    if (!where.isEmpty())
        where = QStringLiteral(" (%1)").arg(where);
    say(stderr,
        (Loc(QStringLiteral("Un Veldmark2 non avviato dal comando di avvio resta in esecuzione%1.")).arg(where) + u' '
         + howToStopText(holder.pid))
            .trimmed());
}

QString Launcher::anotherCopyText(bool lostRunGuard, qint64 runCommand) const
{
    // Lost to another run command: that one may be asking the server's guard this very
    // moment, and a probe here would make it find the guard held. Only looked at, unless
    // a server holds it.
    const bool lookOnly = lostRunGuard
        && !platform::SingleInstance::HeldByWriter(QString::fromLatin1(kServerInstanceName),
                                                   platform::SingleInstance::DataFolder());
    const Holder holder = lookOnly ? Holder{} : serverHolder();
    QString where = holderText(holder);
    if (where.isEmpty() && runCommand > 0) // its server does not run yet
        where = Loc(QStringLiteral("avviato dal comando di avvio nel processo %1")).arg(runCommand);
    if (!where.isEmpty())
        where = QStringLiteral(" (%1)").arg(where);
    return (Loc(QStringLiteral("Un altro Veldmark2 è in esecuzione per questo utente%1; non viene avviato altro."))
                .arg(where)
            + u' ' + howToStopText(holder.pid))
        .trimmed();
}

bool Launcher::takeRunGuard()
{
    m_runGuard = std::make_unique<platform::SingleInstance>(QString::fromLatin1(kRunInstanceName));
    if (!m_runGuard->error().isEmpty()) {
        fail(noGuardText(m_runGuard->error()));
        return false;
    }
    if (m_runGuard->isFirst()) {
        m_runGuard->setHolderInfo(QByteArray::number(QCoreApplication::applicationPid()));
        return true;
    }
    fail(anotherCopyText(true, m_runGuard->holderInfo().trimmed().toLongLong()));
    return false;
}

void Launcher::writeProfiles()
{
    QString error;
    if (!m_profiles.Take(RunProfiles(), &error))
        return fail(Loc(QStringLiteral("Impossibile leggere %1; non viene avviato altro.")).arg(error));
    QString note;
    const bool written = WriteServerProfiles(m_port, &note, &error);
    if (!note.isEmpty())
        say(stderr, note.trimmed());
    if (!written)
        return fail(Loc(QStringLiteral("%1; non viene avviato altro.")).arg(error));
    // The client connects to this server (its settings file keeps address and port).
    m_cfgini.setProgram(program("cfgini"));
    m_cfgini.setArguments(
        {QStringLiteral("--server"), CUtility::ThisPcAddress(), QStringLiteral("--port"), QString::number(m_port)});
    m_cfgini.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cfgini.setStandardOutputFile(QProcess::nullDevice());
    ownSession(m_cfgini);
    connect(&m_cfgini, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_phase != Phase::Starting)
            return;
        if (status != QProcess::NormalExit || code != 0)
            return fail(
                Loc(QStringLiteral("%1: il file delle impostazioni di Veldmark2Net non è stato scritto, quindi non "
                                   "viene avviato altro."))
                    .arg(endText(QStringLiteral("cfgini"), code, status)));
        startServer();
    });
    failIfNotStarted(m_cfgini, Phase::Starting);
    m_cfgini.start();
}

void Launcher::startServer()
{
    m_phase = Phase::StartingServer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELDMARK_SERIAL_PORTS"), m_pty);
    m_server.setProcessEnvironment(env);
    m_server.setProgram(program("Veldmark2"));
    m_server.setProcessChannelMode(QProcess::ForwardedChannels);
    ownSession(m_server);
    connect(&m_server, &QProcess::finished, this, &Launcher::onServerFinished);
    failIfNotStarted(m_server, Phase::StartingServer);
    disconnect(&m_startTimer, nullptr, this, nullptr);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::StartingServer)
            fail(
                Loc(QStringLiteral("Veldmark2 non è in ascolto sulla porta TCP %1 dopo %2 s; non viene avviato altro."))
                    .arg(m_port)
                    .arg(kServerStartMs / 1000));
    });
    m_server.start();
    m_startTimer.start(kServerStartMs);
    m_pollTimer.start();
}

void Launcher::pollServer()
{
    if (m_phase != Phase::StartingServer || m_server.state() != QProcess::Running)
        return;
    // Its own listener, not any program's on the port.
    const QList<quint64> listeners = m_sockets.ListenersOn(m_port);
    if (listeners.isEmpty())
        return;
    const QSet<quint64> own = m_sockets.SocketsOf(m_server.processId());
    for (quint64 inode : listeners)
        if (own.contains(inode))
            return startClient();
    const Sockets::Holder other = m_sockets.HolderOf(listeners.first());
    const QString who = other.pid > 0 ? Loc(QStringLiteral("processo %1, %2")).arg(other.pid).arg(other.name)
                                      : Loc(QStringLiteral("un processo di un altro utente"));
    fail(Loc(QStringLiteral("La porta TCP %1 è occupata da un altro programma (%2), quindi Veldmark2 non può "
                            "mettersi in ascolto; non viene avviato altro."))
             .arg(m_port)
             .arg(who));
}

void Launcher::onServerFinished(int code, QProcess::ExitStatus status)
{
    if (m_phase == Phase::StartingServer) {
        if (status == QProcess::NormalExit && code == kServerAnotherCopyRuns)
            return fail(anotherCopyText());
        if (status == QProcess::NormalExit && code == kServerNoGuard)
            return fail(
                Loc(QStringLiteral("Veldmark2 non può sapere se un'altra copia è in esecuzione (lo ha spiegato qui "
                                   "sopra); non viene avviato altro.")));
        return fail(
            Loc(QStringLiteral("%1 subito, quindi non viene avviato altro.")).arg(endText(kServer, code, status)));
    }
    if (m_phase == Phase::Running && !m_stopping)
        say(stderr,
            Loc(QStringLiteral("%1; Veldmark2Net continua senza di esso.")).arg(endText(kServer, code, status)));
}

void Launcher::startClient()
{
    m_startTimer.stop();
    m_pollTimer.stop();
    m_phase = Phase::Running;
    // The client says on its end of a socket pair when a close request was answered
    // and it stays (a socket, so a launcher gone is no signal to it).
    int pair[2];
    int clientFd = -1;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0) {
        m_statusFd = pair[0];
        clientFd = pair[1];
        m_statusNotifier = new QSocketNotifier(m_statusFd, QSocketNotifier::Read, this);
        connect(m_statusNotifier, &QSocketNotifier::activated, this, &Launcher::onClientStatus);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A server it starts itself ("this PC", once this one is gone) runs on this exchange.
    env.insert(QStringLiteral("VELDMARK_SERIAL_PORTS"), m_pty);
    if (clientFd >= 0)
        env.insert(QLatin1String(kCloseStatusFdVariable), QString::number(clientFd));
    else
        m_clientReady = true; // nothing to wait for
    m_client.setProcessEnvironment(env);
    m_client.setProgram(program("Veldmark2Net"));
    m_client.setProcessChannelMode(QProcess::ForwardedChannels);
    ownSession(m_client, clientFd);
    connect(&m_client, &QProcess::finished, this, &Launcher::onClientFinished);
    // A client that cannot start fails the start as any other program does: the
    // profiles go back as they were, though the server already ran on them.
    failIfNotStarted(m_client, Phase::Running);
    m_client.start();
    // Running, so a Ctrl+C from now on reaches it.
    m_client.waitForStarted(kStopMs);
    if (clientFd >= 0)
        ::close(clientFd);
    if (m_phase != Phase::Running)
        return;
    // Said once all runs: a start refused leaves no substitute to speak of.
    say(stdout,
        m_baud > 0 ? Loc(QStringLiteral("Centralino sostitutivo su %1 (COM1, %2 baud)")).arg(m_pty).arg(m_baud)
                   : Loc(QStringLiteral("Centralino sostitutivo su %1 (COM1, senza ritmo di linea)")).arg(m_pty));
    say(stdout,
        Loc(QStringLiteral("Veldmark2 in ascolto sulla porta TCP %1; la sua finestra è nell'area di notifica o, "
                           "dove non ce n'è una, sullo schermo (segnalata dal desktop, senza prendere la tastiera, "
                           "quando ha qualcosa da dire)."))
            .arg(m_port));
    say(stdout,
        Loc(QStringLiteral("Veldmark2Net impostato per collegarsi a %1, porta %2 (la password del centralino è 7482)."))
            .arg(CUtility::ThisPcAddress())
            .arg(m_port));
    say(stdout,
        Loc(QStringLiteral("Ctrl+C chiede a Veldmark2Net di chiudersi (chiede del lavoro non salvato); un secondo "
                           "Ctrl+C mentre chiede ferma Veldmark2 e il centralino sostitutivo; chiudere "
                           "Veldmark2Net li ferma tutti e tre.")));
}

void Launcher::onClientStatus()
{
    char buf[64];
    ssize_t n;
    while ((n = ::read(m_statusFd, buf, sizeof buf)) > 0)
        m_status.append(buf, n);
    if (n == 0 || m_status.size() > 4096) // the client's end closed, or a flood
        m_statusNotifier->setEnabled(false);
    qsizetype end;
    while ((end = m_status.indexOf('\n')) >= 0) {
        const QByteArray line = m_status.left(end).trimmed();
        m_status.remove(0, end + 1);
        if (line == "ready") {
            m_clientReady = true;
            if (std::exchange(m_requestWaits, false))
                askClient();
        } else if (line == "kept" && m_interrupts.ClientAsking()) {
            m_interrupts.ClientKept();
            say(stderr,
                Loc(QStringLiteral("Veldmark2Net resta aperto (la sua domanda ha avuto risposta); Ctrl+C gli chiede di "
                                   "nuovo di chiudersi.")));
        }
    }
}

void Launcher::onClientFinished(int code, QProcess::ExitStatus status)
{
    if (m_phase != Phase::Running)
        return;
    // A "ready" it said just before it ended counts.
    if (m_statusNotifier && m_statusNotifier->isEnabled())
        onClientStatus();
    // Ended by a failure before its window took a close request (a library missing,
    // exit 127; a crash): the start failed, and every profile goes back as it was.
    if (!m_clientReady && (status != QProcess::NormalExit || code != 0))
        return fail(Loc(QStringLiteral("%1 prima di aprire la sua finestra: l'avvio non è riuscito, quindi viene "
                                       "fermato tutto."))
                        .arg(endText(QStringLiteral("Veldmark2Net"), code, status)));
    m_phase = Phase::Ending;
    if (status != QProcess::NormalExit)
        say(stderr, endText("Veldmark2Net", code, status) + u'.');
    // Its process group is left alone: what the user opened from it (a player, a help
    // viewer) is the user's, and the group of a process already reaped may be another's.
    const int ending = status == QProcess::NormalExit ? code : 1;
    stopOthers([this, ending] {
        sayServerLeft();
        finish(ending);
    });
}

void Launcher::Interrupt(int sig)
{
    switch (m_phase) {
    case Phase::Starting:
    case Phase::StartingServer:
        return fail(Loc(QStringLiteral("Interrotto durante l'avvio: ciò che era avviato viene fermato.")), 130);
    case Phase::Running:
        break;
    case Phase::Ending:
    case Phase::Ended:
        return;
    }
    const auto kind = sig == SIGHUP ? Interrupts::Kind::HangUp : Interrupts::Kind::Interrupt;
    switch (m_interrupts.Interrupt(m_clock.elapsed(), kind)) {
    case Interrupts::Action::AskClient:
        say(stderr,
            Loc(QStringLiteral("Si chiede a Veldmark2Net di chiudersi (la sua finestra chiede del lavoro non "
                               "salvato); un altro Ctrl+C subito, mentre chiede, ferma Veldmark2 e il centralino "
                               "sostitutivo.")));
        // Until it takes signals as close requests, one would end it unasked.
        if (m_clientReady)
            askClient();
        else
            m_requestWaits = true;
        break;
    case Interrupts::Action::StopOthers:
        say(stderr,
            Loc(QStringLiteral("Arresto di Veldmark2 e del centralino sostitutivo. Veldmark2Net tiene aperta la sua "
                               "domanda: termina appena riceve risposta, e il suo lavoro non salvato può ancora "
                               "essere salvato in un file.")));
        stopOthers();
        break;
    case Interrupts::Action::Remind:
        say(stderr,
            m_interrupts.OthersStopped()
                ? Loc(
                    QStringLiteral("Veldmark2Net sta chiedendo nella sua finestra: rispondere lì. Non viene terminato "
                                   "con lavoro non salvato."))
                : Loc(QStringLiteral("Veldmark2Net sta chiedendo nella sua finestra; un altro Ctrl+C subito ferma "
                                     "Veldmark2 e il centralino sostitutivo.")));
        break;
    case Interrupts::Action::Nothing:
        say(stderr,
            Loc(QStringLiteral("Veldmark2Net sta chiedendo nella sua finestra; una disconnessione del terminale "
                               "non ferma altro.")));
        break;
    }
}

void Launcher::askClient()
{
    platform::signalChild(m_client, SIGTERM);
}

void Launcher::stopOthers(std::function<void()> then)
{
    m_stopping = true;
    m_stop.Stop({&m_server, &m_sim}, std::move(then), adoptedServers());
}

QList<qint64> Launcher::adoptedServers() const
{
    QList<qint64> own;
    for (const QProcess *p : {&m_sim, &m_cfgini, &m_server, &m_client})
        if (p->processId() > 0)
            own.append(p->processId());
    // Veldmark2Net starts the Veldmark2 of its own folder, whichever that is.
    QList<qint64> servers;
    for (qint64 pid : AdoptedChildren(own))
        if (QFileInfo(ExecutableOf(pid)).fileName() == kServer)
            servers.append(pid);
    return servers;
}

void Launcher::failIfNotStarted(QProcess &process, Phase phase)
{
    connect(&process, &QProcess::errorOccurred, this, [this, &process, phase](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_phase == phase)
            fail(Loc(QStringLiteral("%1 non può essere avviato: %2")).arg(process.program(), process.errorString()));
    });
}

void Launcher::fail(const QString &why, int code)
{
    if (m_phase == Phase::Ending || m_phase == Phase::Ended)
        return;
    m_phase = Phase::Ending;
    m_startTimer.stop();
    m_pollTimer.stop();
    say(stderr, why);
    m_stopping = true;
    m_stop.Stop(
        {&m_cfgini, &m_server, &m_sim},
        [this, code] {
            // Only now: the programs stopped may have written on their way out.
            QString error;
            if (!m_profiles.Restore(&error))
                say(stderr,
                    Loc(QStringLiteral("Non è stato possibile ripristinare tutti i profili com'erano:")) + u'\n'
                        + error.trimmed());
            finish(code);
        },
        adoptedServers());
}

void Launcher::finish(int code)
{
    m_phase = Phase::Ended;
    if (m_finished)
        m_finished(code);
}

} // namespace launcher
