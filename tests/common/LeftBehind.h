#pragma once
// What a case can leave running or changed for the cases after it that a reset cannot
// simply undo: the handling and blocking of signals, the process's limits, the folders
// of QSettings, threads (a thread pool's of its own too), child processes, listening
// sockets, work in the global thread pool, timers the application owns and calls
// queued to objects still alive. Noted as a case starts and looked at as it ends: each
// thing found is said in a line (the listener fails the case with it); the signals,
// limits and folders are put back, the timers stopped, the calls run at once and the
// children ended.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace testsupport {

class LeftBehind
{
public:
    // Takes the process's signal handling, limits and settings folders as they are now as
    // those every case starts with; threads, children and the pool's work get waitMs to
    // end before they are named.
    explicit LeftBehind(int waitMs = 2000);
    // As a case starts.
    void Note();
    // As it ends: what it left since Note, each named; signals are put back.
    QStringList Check();

    // This process's threads, by id, with their names.
    static std::map<int, QString> Threads();
    // The listening sockets this process holds: socket inode, and what it listens on.
    static std::map<quint64, QString> ListeningSockets();
    // This process's child processes still running (not ended), by id, with their
    // command lines.
    static std::map<int, QString> Children();

private:
    struct SettingsPath {
        int format;
        int scope;
        QString path;
    };
    static std::vector<SettingsPath> SettingsPaths();

    QStringList checkSignals();
    QStringList checkLimits();
    QStringList checkSettingsPaths();
    QStringList checkQueuedCalls();
    QStringList checkTimers();
    QStringList checkThreads();
    QStringList checkChildren();
    QStringList checkSockets();

    const int m_waitMs;
    std::map<int, struct sigaction> m_actions;
    sigset_t m_mask{};
    std::map<int, struct rlimit> m_limits;
    std::vector<SettingsPath> m_settingsPaths;
    std::map<int, QString> m_threads;
    std::map<int, QString> m_children;
    std::map<quint64, QString> m_sockets;
    QList<QPointer<QTimer>> m_timers; // the application's, as the case began
};

} // namespace testsupport
