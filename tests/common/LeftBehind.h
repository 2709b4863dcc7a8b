#pragma once
// What a case can leave running or changed for the cases after it that a reset cannot
// simply undo: the handling and blocking of signals, threads, listening sockets and
// work in the global thread pool. Noted as a case starts and looked at as it ends:
// each thing found is said in a line (the listener fails the case with it), and the
// signals are put back.
#include <QSet>
#include <QString>
#include <QStringList>
#include <csignal>
#include <map>

namespace testsupport {

class LeftBehind
{
public:
    // Takes the process's signal handling as it is now as the one every case starts with;
    // threads and the pool's work get waitMs to end before they are named.
    explicit LeftBehind(int waitMs = 2000);
    // As a case starts.
    void Note();
    // As it ends: what it left since Note, each named; signals are put back.
    QStringList Check();

    // This process's threads, by id, with their names.
    static std::map<int, QString> Threads();
    // The listening sockets this process holds: socket inode, and what it listens on.
    static std::map<quint64, QString> ListeningSockets();

private:
    QStringList checkSignals();
    QStringList checkThreads();
    QStringList checkSockets();

    const int m_waitMs;
    std::map<int, struct sigaction> m_actions;
    sigset_t m_mask{};
    std::map<int, QString> m_threads;
    std::map<quint64, QString> m_sockets;
};

} // namespace testsupport
