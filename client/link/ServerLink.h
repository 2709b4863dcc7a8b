#pragma once
// The configuration client's session with the server: owns the socket, sends
// ServerMessage records, sorts every record that arrives into one of three queues
// and tells a window about it with a posted WM_SERVER_MESSAGE (a closed server:
// WM_SERVER_CLOSED).
// The window that waits for replies has its notices in the same wake-up that read
// the records, so the next request leaves without another pass of the event loop.
// Every sent and received record worth keeping goes to the traffic log, in the order
// sent and received; the lines of what arrived are written after what that makes the
// client send.
#include "model/ClientMessages.h"
#include "model/ExchangeIdentity.h"
#include "wire/ListeningSocket.h"
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace net {

class CLogTxRxFile;

// wparam of a call-log record (type 22 whose payload byte 1 is 3).
constexpr int kCallLogNotice = 23;

// Where the link hands call records the continuous-print page prints (type 24).
class CCallRecordSink
{
public:
    virtual ~CCallRecordSink() = default;
    virtual void AddCallRecord(const ServerMessage &record) = 0;
    // Before the program ends: what the sink keeps unwritten is written, or the user
    // chooses to lose it; false to stay.
    virtual bool QueryCloseWithUnwritten() { return true; }
};

class CServerLink : public CListeningSocketOwner
{
public:
    // log: the traffic log it writes (the program's own when null). trafficLog false:
    // a short-lived link (the LAN search) that neither opens nor closes that log.
    explicit CServerLink(CLogTxRxFile *log = nullptr, bool trafficLog = true);
    ~CServerLink() override;
    CServerLink(const CServerLink &) = delete;
    CServerLink &operator=(const CServerLink &) = delete;

    void EnableTrafficLog(bool on);
    bool IsTrafficLogOn() const { return m_trafficLog; }

    // Connection. CreateSocket shows "Impossibile creare il socket" when no socket can be made.
    bool CreateSocket();
    // A failed connect drops the socket: the next attempt needs a fresh one.
    bool Connect(const QString &host, quint16 port);
    int CreateAndConnect(const QString &host, quint16 port);
    // A fresh socket that starts connecting and returns at once, so windows are
    // served meanwhile: done(true) once connected (the server address is kept),
    // done(false) when it failed (the socket is dropped). Close() ends an attempt
    // without calling done.
    void BeginConnect(const QString &host, quint16 port, std::function<void(bool connected)> done);
    bool IsConnecting() const;
    int Close();
    // Back to the state the program's link is built in: closed, queues and receivers
    // empty, its traffic log open anew.
    void Reset();
    bool IsConnected() const;
    bool IsLoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool flag) { m_loggedIn = flag; }
    QString GetServerAddress() const { return m_serverAddress; }
    // This connection as the exchange's identity knows it: where it goes and a number of
    // its own, renewed when the server says its line to the exchange went or came back.
    // None while not connected.
    exchangeid::Line CurrentLine() const;

    // Receivers: each call replaces the window; the link keeps no history.
    void SetReceiver(QObject *window) { m_receiver = window; }
    void SetMainWindow(QObject *window) { m_mainWindow = window; }
    void SetCallLogReceiver(QObject *page) { m_callLogPage = page; }
    void SetContinuousPrintPage(CCallRecordSink *page) { m_printPage = page; }
    CCallRecordSink *ContinuousPrintPage() const { return m_printPage; }
    QObject *GetReceiver() const { return m_receiver; }
    QObject *GetMainWindow() const { return m_mainWindow; }
    // Stands in for the main frame's hand-over of each log line to the open
    // traffic monitor.
    void SetLogViewSink(std::function<void(const QString &)> sink) { m_viewSink = std::move(sink); }

    // Sending: false when not connected, when the payload does not fit (2048 bytes
    // or more) or when the socket did not take the record.
    bool SendData(const char *bytes, int count, int type);
    bool SendText(const QString &text, int type);

    // CListeningSocketOwner
    void OnReceive(CListeningSocket *socket) override;
    void OnReceiveDone() override;
    void OnSocketClose(int errorCode) override;

    // Queues. The text pops leave `text` as it was when the queue is empty.
    bool PopReplyText(QString &text);
    bool PopInfoText(QString &text);
    bool PopReplyMessage(char *record); // ServerMessage::kRecordSize bytes
    bool PopCallLogMessage(char *record);
    void ClearReplyQueue() { m_replyQueue.clear(); }
    void ClearCallLogQueue() { m_callLogQueue.clear(); }
    void ClearInfoQueue() { m_infoQueue.clear(); }
    int ReplyCount() const { return int(m_replyQueue.size()); }
    int InfoCount() const { return int(m_infoQueue.size()); }
    int CallLogCount() const { return int(m_callLogQueue.size()); }

    // What the server said as it refused or closed this connection (the text of its
    // busy record), empty when it said nothing; forgotten when a connection begins.
    // Shown once: the notice of the connection's end does not repeat it.
    QString ServerReason() const { return m_serverReason; }
    bool ServerReasonShown() const { return m_serverReasonShown; }
    void SetServerReasonShown() { m_serverReasonShown = true; }

    void LogMessage(const ServerMessage &message, bool sent);
    CListeningSocket *Socket() const { return m_socket.get(); }

private:
    void readMessage(CListeningSocket *socket);
    void newLine(const QString &road);
    // A received record for the traffic log, written with the next send or soon after.
    void logReceived(const ServerMessage &message);
    void logPending();
    void writeLog(const ServerMessage &message, bool sent);
    void writeLogLine(const QString &line);
    static bool popText(QList<QByteArray> &queue, QString &text);
    static bool popRecord(QList<QByteArray> &queue, char *record);

    QString m_serverAddress;
    exchangeid::Line m_line;
    bool m_connected = false;
    bool m_trafficLog = false;
    bool m_loggedIn = false;
    QString m_serverReason;
    bool m_serverReasonShown = false;
    QList<QByteArray> m_infoQueue;
    QList<QByteArray> m_replyQueue;
    QList<QByteArray> m_callLogQueue;
    QPointer<QObject> m_receiver;
    QPointer<QObject> m_callLogPage;
    QPointer<QObject> m_mainWindow;
    CCallRecordSink *m_printPage = nullptr;
    bool m_repliesPosted = false;
    QList<ServerMessage> m_unlogged;
    bool m_logPassPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<CListeningSocket> m_socket;
    CLogTxRxFile *m_log;
    std::function<void(const QString &)> m_viewSink;
};

// The client's one session, built on first use (after the traffic log).
CServerLink &theServerLink();

} // namespace net
