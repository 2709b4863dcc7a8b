#pragma once
// What a Ctrl+C (or SIGTERM, SIGHUP) to the run command does, given what the
// configuration client said about its close. The first one asks the client to close
// as its window's close does; while its question is open a second one at once stops
// the server and the substitute exchange (the client keeps its question, so its
// unsaved work can still be saved); once the question was answered and the client
// kept, the next one asks again. A hang-up (the terminal closed) asks once and is no
// user's repeated request: the shell passes its own on after the terminal's. The times
// are the caller's clock, in milliseconds.
#include <QtGlobal>

namespace launcher {

class Interrupts
{
public:
    // How close a second interrupt must follow the one before to stop the others.
    static constexpr qint64 kAgainMs = 3000;
    explicit Interrupts(qint64 againMs = kAgainMs) : m_againMs(againMs) {}

    enum class Action {
        AskClient,  // ask the client to close (its window asks about unsaved work)
        StopOthers, // stop the server and the substitute exchange; the client keeps asking
        Remind,     // the client's question is open: say where it waits
        Nothing,    // a hang-up while the client asks
    };

    enum class Kind { Interrupt, HangUp };
    Action Interrupt(qint64 nowMs, Kind kind = Kind::Interrupt);
    // The client answered its question and stays.
    void ClientKept() { m_asking = false; }
    bool ClientAsking() const { return m_asking; }
    bool OthersStopped() const { return m_othersStopped; }

private:
    qint64 m_againMs;
    bool m_asking = false;
    bool m_othersStopped = false;
    qint64 m_lastMs = 0;
};

} // namespace launcher
