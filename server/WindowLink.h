#pragma once
// The server and its window run in two processes joined by a socket pair. On X11 Qt
// waits for the display's answer inside its own calls, from the application's making
// (the connection's set-up) through every show, the tray and a repaint: a display that
// stalls would hold whatever runs on that thread. The server's process has no display:
// it listens, answers and saves whatever the window's process does, and the window shows
// what the server tells it and sends what the user asks.
//
// CWindowChannel carries their messages both ways; CWindowLink is the server's end.
#include "platform/core/MessageBox.h"

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QHash>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class CServerApp;
class QEventLoop;
class QSocketNotifier;

namespace server {

enum class WindowMessage : quint8 {
    // The server to its window.
    ConnectTexts = 1, // QString text, bool link open
    Clients,          // QStringList lines, qint32 clients connected
    Lamp,             // qint32 control
    ComDialog,
    Notice, // QString text
    Alert,
    Box,      // quint32 id, QString text, QString title, quint32 flags
    QuitDone, // quint32 id, bool closing
    SaveDone, // quint32 id
    End,      // the server has closed: the window ends
    // The window to its server.
    Ready, // the window is up
    Connect,
    ComPort,     // qint32 port
    Language,    // QString language
    Quit,        // quint32 id: the window's close, which may ask
    CloseAsked,  // the session's end: closed as on a closing signal, no question
    SaveWaiting, // quint32 id: the session's save-yourself
    BoxAnswer,   // quint32 id, qint32 button
};

// A message: its type, then its fields.
template <typename... Fields>
QByteArray WindowMessageOf(WindowMessage type, const Fields &...fields)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint8(type);
    ((out << fields), ...);
    return bytes;
}

// Reads a message's fields after its type.
class WindowMessageReader
{
public:
    explicit WindowMessageReader(const QByteArray &message);
    WindowMessage Type() const { return m_type; }
    template <typename T>
    T Read()
    {
        T value{};
        m_in >> value;
        return value;
    }
    // Every field read was there.
    bool Whole() const { return m_in.status() == QDataStream::Ok; }

private:
    QByteArray m_bytes;
    QDataStream m_in;
    WindowMessage m_type{};
};

class CWindowChannel : public QObject
{
public:
    // The largest message either side takes; a longer one breaks the link.
    static constexpr quint32 kMaxMessage = 4 * 1024 * 1024;

    // fd: a connected stream socket, taken (made non-blocking, closed with the channel).
    explicit CWindowChannel(int fd, QObject *parent = nullptr);
    ~CWindowChannel() override;
    CWindowChannel(const CWindowChannel &) = delete;
    CWindowChannel &operator=(const CWindowChannel &) = delete;

    // Sends message. One given a key (not 0) replaces the message of that key not yet
    // begun on the socket: what counts is the latest state, and what waits for a peer
    // that does not read stays bounded.
    void Send(const QByteArray &message, int key = 0);
    // Writes what waits, for up to ms: the last words before the process ends.
    bool Flush(int ms);
    // The other side is there (no end read, no failure).
    bool IsOpen() const { return !m_ended; }
    // Bytes not yet on the socket.
    qsizetype Waiting() const;

    // Each message as it came, by a call of its own from the event loop: a handler that
    // runs a loop of its own (a box) lets the next ones through.
    std::function<void(const QByteArray &)> onMessage;
    // The other side ended (or broke the format): once, after the messages before it.
    std::function<void()> onEnded;

private:
    void readSome();
    void writeSome();
    void endNow();

    struct Pending {
        int key;
        QByteArray bytes; // framed
    };
    int m_fd = -1;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    QByteArray m_in;
    std::deque<Pending> m_out;
    qsizetype m_sentOfFirst = 0; // bytes of the first pending message already written
    bool m_ended = false;
    bool m_endSaid = false;
};

// The server's end of its window's link: the core's window-side reactions go to the
// window, its boxes are asked there (a loop of the server's own serves the clients
// meanwhile), and the window's commands reach the core.
class CWindowLink : public QObject
{
public:
    // Keys of the messages that only say a state (CWindowChannel::Send).
    enum Key : int { KeyTexts = 1, KeyClients, KeyNotice, KeyAlert, KeyComDialog, KeyLamps };

    // fd: the server's end of the socket pair (taken). The window's reactions of the
    // server's host and the message boxes go to it until the link goes.
    CWindowLink(int fd, CServerApp &server);
    ~CWindowLink() override;
    CWindowLink(const CWindowLink &) = delete;
    CWindowLink &operator=(const CWindowLink &) = delete;

    // The window said it is up.
    bool WindowUp() const { return m_up; }
    // Its process ended (or the link broke).
    bool WindowEnded() const { return !m_channel.IsOpen(); }
    // The window went while the server ran, before it was up (it could not use its
    // display): the start failed, however the close went.
    bool WentBeforeUp() const { return m_wentBeforeUp; }
    // The window's own close closed the server: the server's loop may end.
    std::function<void()> onClosedByWindow;
    // The server has closed: the window is told to end (written within ms).
    void EndWindow(int ms);

    // A lamp stays lit 100 ms after its last flash: a flash this often says as much,
    // and each message wakes the window's process (three for each request relayed).
    static constexpr int kLampGapMs = 50;

    CWindowChannel &Channel() { return m_channel; }

private:
    // A lamp's flash goes at once, or at the end of its gap when one went within it.
    void flashLamp(int control);
    void sendLampsDue();
    int askWindow(const QString &text, const QString &title, unsigned flags);
    void received(const QByteArray &message);
    void ended();
    void sendTexts(const QString &text);

    CWindowChannel m_channel;
    CServerApp &m_server;
    platform::MessageBoxHandler m_formerBoxes;
    bool m_up = false;
    bool m_wentBeforeUp = false;
    quint32 m_lastBox = 0;
    QHash<quint32, int> m_answers;
    QHash<quint32, QEventLoop *> m_asking;
    struct LampFlash {
        qint64 sentAt = -1;
        bool waiting = false; // flashed within its gap: goes at its end
    };
    QHash<int, LampFlash> m_lamps;
    QElapsedTimer m_lampClock;
    QTimer m_lampTimer;
};

} // namespace server
