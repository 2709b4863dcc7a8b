#pragma once
// Stand-ins for the server's surroundings: a client connection that records what
// it is sent.
#include "wire/ServerMessage.h"
#include "server/ClientSocket.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <functional>

struct SentRecord
{
    int type;
    int length;
    QByteArray data; // the first length payload bytes (bounded)
    QByteArray text; // the payload up to its NUL
};

class FakeClient : public CClientSocket
{
public:
    explicit FakeClient(int id = 1, unsigned char mode = ModeNew)
    {
        SetId(id);
        SetMode(mode);
    }
    bool SendRecord(const ServerMessage &m) override
    {
        sent.append({m.type, m.length, m.Data(), m.Text()});
        return true;
    }
    void ShutDown() override
    {
        shutDown = true;
        if (onShutDown)
            onShutDown(*this);
    }
    void CutOff() override { cutOff = true; }
    QString PeerAddress() const override { return peer; }
    QString PeerText() const override { return peer + QStringLiteral(":1000"); }
    bool Overrun() const override { return cutOff; }

    QList<int> Types() const
    {
        QList<int> t;
        for (const SentRecord &r : sent)
            t.append(r.type);
        return t;
    }
    QList<QByteArray> TextsOfType(int type) const
    {
        QList<QByteArray> t;
        for (const SentRecord &r : sent)
            if (r.type == type)
                t.append(r.text);
        return t;
    }

    QList<SentRecord> sent;
    bool shutDown = false;
    bool cutOff = false;
    QString peer;
    // Called as it is shut down (the core may delete it right after).
    std::function<void(const FakeClient &)> onShutDown;
};

#include "server/LinkInterface.h"
#include "server/ServerHost.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>

// The serial link as the core sees it: what was written, in which mode.
class FakeLink : public IPabxLinkControl
{
public:
    bool Configure(int port, int, char, int, int, int) override
    {
        configured.append(port);
        m_port = port;
        return true;
    }
    int GetPort() const override { return m_port; }
    bool Start() override
    {
        if (busy || lineEnded || (!openable.isEmpty() && !openable.contains(m_port)))
            return false;
        open = true;
        ++starts;
        return true;
    }
    void Stop() override
    {
        open = false;
        ++stops;
    }
    bool IsOpen() const override { return open; }
    void Close() override
    {
        open = false;
        log.append("close");
    }
    bool Open() override
    {
        if (lineEnded)
            return false;
        open = true;
        log.append("open");
        return true;
    }
    bool Renew() override
    {
        log.append("renew");
        if (open && !lineLost)
            return true;
        // A pseudo-terminal whose other end went is never opened again.
        lineEnded = lineEnded || (lineLost && pseudoTerminal);
        lineLost = false;
        open = !busy && !lineEnded;
        return open;
    }
    bool IsLineLost() const override { return lineLost; }
    bool IsLineEnded() const override { return lineEnded; }
    QString GetPortPath() const override { return path; }
    int SetMode(int m) override
    {
        ++setModeCalls;
        const int old = mode;
        mode = m;
        return old;
    }
    int GetMode() const override { return mode; }
    int SendFrame(const unsigned char *bytes, int count) override
    {
        if (!open || IsQueueFull())
            return 0;
        queuedBytes += count + 4;
        frames.append(QByteArray(reinterpret_cast<const char *>(bytes), count));
        log.append("frame");
        queue();
        return count;
    }
    int SendRaw(const unsigned char *bytes, int count) override
    {
        if (!open || IsQueueFull())
            return 0;
        queuedBytes += count;
        raw.append(QByteArray(reinterpret_cast<const char *>(bytes), count));
        log.append("raw");
        queue();
        return count;
    }
    void FlushQueue() override
    {
        log.append("flush");
        queuedBytes = 0;
        flushed += unwritten;
        unwritten.clear();
    }
    quint64 LastQueued() const override { return lastQueued; }
    bool NeverWritten(quint64 n) const override { return flushed.contains(n); }
    bool WaitUntilSent(int ms) override
    {
        log.append("drain");
        drainWaits.append(ms);
        queuedBytes = 0;
        // What comes while the closing server waits for its goodbyes.
        if (onDrain)
            onDrain();
        return true;
    }
    bool IsQueueFull() const override { return queueLimit > 0 && queuedBytes >= queueLimit; }
    bool WasPortBusy() const override { return busy && !open; }
    // Numbers what is queued; while the line takes nothing it stays unwritten.
    void queue()
    {
        ++lastQueued;
        // A line that hung up takes nothing either.
        if (holdWrites || lineLost)
            unwritten.insert(lastQueued);
    }

    bool open = false;
    bool busy = false;     // Start fails as on a port another program holds
    bool lineLost = false; // the other end hung up: Renew opens the port again
    bool pseudoTerminal = false; // the port is one: once lost, never opened again
    bool lineEnded = false;
    QString path = QStringLiteral("/dev/ttyS0");
    int queueLimit = 0;    // bytes the transmit queue holds at most (0: no bound)
    int queuedBytes = 0;   // bytes queued and not yet on the line
    bool holdWrites = false; // the line takes nothing: what is queued stays unwritten
    quint64 lastQueued = 0;
    QSet<quint64> unwritten; // numbers queued and not written
    QSet<quint64> flushed;   // ... of those, what a flush dropped
    int mode = ModeFramed;
    int m_port = 1;
    int starts = 0;
    int stops = 0;
    int setModeCalls = 0;
    QSet<int> openable; // empty: every port opens
    QList<int> configured;
    QList<QByteArray> frames;
    QList<QByteArray> raw;
    QList<int> drainWaits;
    std::function<void()> onDrain;
    QStringList log;
};

class FakeHost : public IServerHost
{
public:
    void SetTimer(int id, int ms) override
    {
        timers.insert(id, ms);
        setAt.insert(id, now);
    }
    void KillTimer(int id) override { timers.remove(id); }
    // Whether timer id is set and due at now.
    bool Due(int id) const { return timers.contains(id) && setAt.value(id) + timers.value(id) <= now; }
    QList<int> EnumerateComPorts() override { return ports; }
    // The test plays what comes meanwhile (onWait), not an event loop.
    void WaitUntil(int ms, const std::function<bool()> &) override
    {
        waits.append(ms);
        if (onWait)
            onWait(ms);
    }
    qint64 NowMs() const override { return now; }
    void SetConnectTexts(const QString &text) override { connectText = text; }
    void RefreshClientListBox(const QStringList &lines) override
    {
        listBox = lines;
        ++listBoxRefreshes;
    }
    void FlashLamp(int control) override { lamps.append(control); }
    void ShowComDialog() override { ++comDialogs; }
    void Log(const QString &text) override { logs.append(text); }
    void ReturnFreeMemory() override { ++memoryReturns; }
    void ShowNotice(const QString &text) override { notices.append(text); }
    void Alert() override { ++alerts; }

    QMap<int, int> timers;
    QMap<int, qint64> setAt;
    QList<int> waits;
    std::function<void(int ms)> onWait;
    qint64 now = 0;
    QList<int> ports;
    QString connectText;
    QStringList listBox;
    int listBoxRefreshes = 0;
    QList<int> lamps;
    int comDialogs = 0;
    QStringList logs;
    QStringList notices;
    int alerts = 0;
    int memoryReturns = 0;
};

// A folder's sync that fails (platform::SetFolderSyncCall), as on a disk that reports an
// I/O error.
inline int FailingFolderSync(int)
{
    errno = EIO;
    return -1;
}
