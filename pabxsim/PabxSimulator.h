#pragma once
// The substitute Ketra 4850 as a protocol engine without I/O: bytes from the line in,
// bytes to the line out. The text phase answers "ATI0", "ATD CONFIG" and "ATD DEBUG"
// (the debug console with its XMODEM reception, SimConsole.h); framed mode answers
// kind-1 texts: logins, reads and writes of programming codes, resets, relays and
// power supplies, "*EXIT#"; kind-2 status queries from its connection table, kind-3
// data (call-log queries, acknowledgements of call records) and kind-4 bulk requests.
#include "pabxsim/SimCalls.h"
#include "pabxsim/SimFrame.h"
#include "pabxsim/SimOptions.h"
#include "pabxsim/SimStore.h"
#include "pabxsim/SimClock.h"

#include <QByteArray>
#include <QMap>
#include <mutex>

namespace pabxsim {

class PabxSimulator
{
public:
    static constexpr int kMaxLine = 256;

    explicit PabxSimulator(const SimOptions &options = {});

    QByteArray Input(const QByteArray &bytes);
    bool IsFramed() const;
    // The close-after fault has fired: the line must be closed.
    bool LineClosed() const;
    int GetAccess(unsigned char identity) const;
    void SetFaults(const SimFaults &faults);
    // Runs f with the exchange's clock locked.
    template <typename F> void WithClock(F f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(m_pabxClock);
    }
    // Runs f with the store locked (tests and later modes look at or change values).
    template <typename F> void WithStore(F f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(m_store);
    }
    // Runs f with the debug console locked (its received files, its counters).
    template <typename F> void WithConsole(F f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(m_console);
    }
    // Relay states (1 to 4: 1 on) and the reset commands executed, in order.
    int RelayState(int relay) const;
    QStringList Resets() const;
    // Runs f with the connection table, call log and bulk image locked.
    template <typename F> void WithCalls(F f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f(m_calls);
    }
    // The bytes of an unasked kind-3 frame to all configuration clients (identity 255)
    // carrying one call record, which also goes into the log; empty unless framed.
    QByteArray BroadcastCallRecord(const SimCallRecord &record);
    // The exchange restarted: back to the text phase, logins forgotten.
    void Restart();
    int FramesSent() const;
    int FramesRejected() const;
    // Inputs the silent fault left unanswered that would have had an answer.
    int AnswersWithheld() const;

private:
    QByteArray handleLines(const QByteArray &bytes, bool echo);
    QByteArray handleLine(const QByteArray &line);
    QByteArray handleFrame(const Frame &frame);
    QByteArray answerText(unsigned char identity, const QByteArray &text);
    QByteArray login(unsigned char identity, const QByteArray &text);
    QByteArray programming(unsigned char identity, const QByteArray &text);
    QByteArray consoleInput(const QByteArray &bytes);
    QByteArray control(int access, const QByteArray &text, bool *handled);
    void keepReceivedFile();
    QByteArray sendFrame(unsigned char kind, unsigned char identity, const QByteArray &payload);

    mutable std::mutex m_lock;
    SimOptions m_options;
    SimStore m_store;
    SimCalls m_calls;
    SimClock m_pabxClock;
    SimConsole m_console;
    int m_filesKept = 0;
    int m_relays[4] = {0, 0, 0, 0};
    QStringList m_resets;
    bool m_framed = false;
    QByteArray m_line;
    Deframer m_deframer;
    QMap<unsigned char, int> m_access;
    int m_framesSent = 0;
    int m_answersWithheld = 0;
    bool m_lineClosed = false;
};

} // namespace pabxsim
