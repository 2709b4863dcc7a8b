#pragma once
// The run command's program (scripts/run.sh hands over to it once the programs are
// built): starts the substitute exchange on a pseudo-terminal, the server Veldmark2 on
// it listening on a free port, and the configuration client Veldmark2Net once that
// server (not any program) listens there; then sees all three to their end. Each runs
// in its own session, so the terminal's Ctrl+C and hang-up reach this program only,
// which decides what each one is told (Interrupts). Nothing is written to the
// profiles before the server is known to start, and a start that fails puts them back.
#include "tools/launcher/GroupStop.h"
#include "tools/launcher/Interrupts.h"
#include "tools/launcher/Profiles.h"
#include "tools/launcher/Sockets.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {
class SingleInstance;
}

namespace launcher {

// How Veldmark2 ends when it does not start: another copy runs for this user, or its
// single-instance guard cannot be had (server/ExitCode.h; the launcher links nothing of
// the server, its tests hold the two together).
constexpr int kServerAnotherCopyRuns = 3;
constexpr int kServerNoGuard = 4;
// The single-instance name every copy of Veldmark2 locks.
constexpr const char *kServerInstanceName = "Veldmark2";
// The one the run command holds for its whole life, from before it reads a profile:
// two run commands at once cannot both write them.
constexpr const char *kRunInstanceName = "Veldmark2-run";
// The environment value naming the descriptor on which Veldmark2Net says "ready" once
// it takes a signal as a close request, and "kept" when the user answered the
// question a close request brought and the program stays.
constexpr const char *kCloseStatusFdVariable = "VELDMARK_CLOSE_STATUS_FD";

class Launcher : public QObject
{
public:
    struct Options {
        QString programs; // the folder of pabxsim, Veldmark2, Veldmark2Net and cfgini
        QStringList simArguments;
        qint64 againMs = Interrupts::kAgainMs; // see Interrupts
    };
    // finished: the code this program ends with, once everything it started has ended.
    Launcher(Options options, std::function<void(int)> finished);
    ~Launcher() override;

    void Start();
    // A Ctrl+C, SIGTERM or SIGHUP (the signal's number) to the run command.
    void Interrupt(int sig);

private:
    enum class Phase { Starting, StartingServer, Running, Ending, Ended };

    void onSimOutput();
    void onSimFinished(int code, QProcess::ExitStatus status);
    void afterSim();
    // Whether a server runs already (asked: how often its guard was asked before).
    void askServerGuard(int asked);
    void writeProfiles();
    void startServer();
    void pollServer();
    void onServerFinished(int code, QProcess::ExitStatus status);
    void startClient();
    void onClientFinished(int code, QProcess::ExitStatus status);
    void onClientStatus();
    // The start failed: says why, stops what runs, puts the profiles back.
    void fail(const QString &why, int code = 1);
    // A program that cannot be started fails the start while phase lasts.
    void failIfNotStarted(QProcess &process, Phase phase);
    void askClient();
    // Stops the server and the exchange; then runs once both have ended.
    void stopOthers(std::function<void()> then = {});
    void finish(int code);
    QString program(const char *name) const;
    // lostRunGuard: another run command holds the run guard; runCommand: its process,
    // named when its server does not run.
    QString anotherCopyText(bool lostRunGuard = false, qint64 runCommand = 0) const;
    // A copy of the server this user runs, as its guard names it.
    struct Holder {
        bool runs = false;
        qint64 pid = 0;
        int port = 0;
    };
    static Holder serverHolder();
    static QString holderText(const Holder &holder);
    static QString howToStopText(qint64 pid);
    static QString noGuardText(const QString &why);
    // At the end: a server that is none of this command's still runs (started from the
    // lamp monitor, say): which process it is and how to end it.
    void sayServerLeft();
    // The servers the programs started and left: adopted children running a Veldmark2.
    QList<qint64> adoptedServers() const;
    // How to start this command again with the same options.
    QString runCommandLine() const;
    // Takes the run command's own guard; false (said) when another run command holds it.
    bool takeRunGuard();

    Options m_options;
    std::function<void(int)> m_finished;
    Phase m_phase = Phase::Starting;
    QProcess m_sim;
    QProcess m_cfgini;
    QProcess m_server;
    QProcess m_client;
    QByteArray m_simOutput;
    QByteArray m_shownSimOutput; // its lines before the port's, shown when it ends first
    QString m_pty;
    quint16 m_port = 0;
    int m_baud = 0; // the substitute's line speed (0: unpaced)
    Sockets m_sockets;
    ProfileSnapshot m_profiles;
    GroupStop m_stop;
    QTimer m_startTimer;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    Interrupts m_interrupts;
    bool m_stopping = false;     // the server and the exchange are being stopped
    bool m_clientReady = false;  // it takes a signal as a close request
    bool m_requestWaits = false; // a close request waits for it to be ready
    int m_statusFd = -1;
    QSocketNotifier *m_statusNotifier = nullptr;
    QByteArray m_status;
    std::unique_ptr<platform::SingleInstance> m_runGuard;
};

} // namespace launcher
