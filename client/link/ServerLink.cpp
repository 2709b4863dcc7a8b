/*
 * Carries whole records between the client's windows and the server's socket. An arriving record
 * is put into a queue by its type and announced with a posted message; the window then pops it,
 * while call records for continuous printing go straight to their sink. Logging is held back in
 * m_unlogged, so that answers leave first: the next send, the end of the read pass or a queued
 * call writes what waits there. m_line names the current connection and is cleared when it ends.
 */
#include "client/link/ServerLink.h"

#include "platform/core/ProcessWide.h"
#include "client/link/LogTxRxFile.h"
#include "platform/core/Locale.h"
#include "platform/core/Codec.h"
#include "platform/core/MessageBox.h"

#include <QCoreApplication>

#include <cstring>

namespace net {

CServerLink::CServerLink(CLogTxRxFile *log, bool trafficLog) : m_log(log ? log : &theLogTxRxFile())
{
    // m_trafficLog is still false here, so true opens and empties the log, while false leaves the
    // file alone.
    EnableTrafficLog(trafficLog);
}

CServerLink::~CServerLink()
{
    // Waiting lines need the writer open, so they go out before CloseWrite. Clearing *m_alive then
    // stops a queued log pass from using the destroyed link.
    logPending();
    *m_alive = false;
    if (m_trafficLog)
        m_log->CloseWrite();
    m_socket.reset();
}

void CServerLink::EnableTrafficLog(bool on)
{
    // Records already received are logged under the old setting, before the file is emptied or
    // closed.
    logPending();
    // Only a change touches the file: calling OpenWrite on a repeated true would empty a log in
    // use.
    if (on && !m_trafficLog)
        m_log->OpenWrite();
    else if (!on && m_trafficLog)
        m_log->CloseWrite();
    m_trafficLog = on;
}

bool CServerLink::CreateSocket()
{
    m_socket.reset();
    // The server's reason belongs to one connection, so each new socket starts without one.
    m_serverReason.clear();
    m_serverReasonShown = false;
    m_socket = std::make_unique<CListeningSocket>(this);
    return true; // a Qt socket object cannot fail to be made; it opens on connect
}

bool CServerLink::Connect(const QString &host, quint16 port)
{
    if (!m_socket)
        return false;
    // Unlike CreateAndConnect and BeginConnect, this leaves m_serverAddress as it was.
    m_connected = m_socket->Connect(host, port);
    if (!m_connected)
        m_socket.reset();
    else
        newLine(QStringLiteral("%1:%2").arg(host).arg(port));
    return m_connected;
}

int CServerLink::CreateAndConnect(const QString &host, quint16 port)
{
    if (!CreateSocket()) {
        platform::MessageBox(CLocale::Tr(QStringLiteral("Impossibile creare il socket")));
        m_connected = false;
        return 0;
    }
    if (!m_socket->Connect(host, port)) {
        m_socket.reset();
        m_connected = false;
        return 0;
    }
    m_serverAddress = host;
    m_connected = true;
    newLine(QStringLiteral("%1:%2").arg(host).arg(port));
    return 1;
}

void CServerLink::BeginConnect(const QString &host, quint16 port, std::function<void(bool)> done)
{
    m_connected = false;
    CreateSocket();
    m_socket->StartConnect(host, port, [this, host, port, done = std::move(done)](bool connected) {
        m_connected = connected;
        if (connected) {
            m_serverAddress = host;
            newLine(QStringLiteral("%1:%2").arg(host).arg(port));
        } else if (m_socket)
            m_socket.release()->deleteLater(); // its own call is still on the stack
        // Called last, so done sees the link's new state. After a failure m_socket is already
        // empty, and a new attempt started from done does not delete the socket whose call is
        // still running.
        if (done)
            done(connected);
    });
}

void CServerLink::newLine(const QString &road)
{
    // Never a number another link of this program had, whichever link object made it.
    static quint64 serials = 0;
    // Connecting twice to the same host and port gives the same road but two serials, the first of
    // all being 1.
    m_line = exchangeid::Line{road, ++serials};
}

exchangeid::Line CServerLink::CurrentLine() const
{
    // IsConnected asks the socket too, so a line is not handed out for a socket that has dropped
    // before OnSocketClose ran.
    return IsConnected() ? m_line : exchangeid::Line();
}

bool CServerLink::IsConnecting() const
{
    return m_socket && m_socket->IsConnecting();
}

int CServerLink::Close()
{
    if (m_socket) {
        m_socket->Close();
        m_socket.reset();
    }
    // The queues, the receivers and the server's reason stay, so replies that had arrived can
    // still be popped after closing.
    m_connected = false;
    m_line = {};
    return 1;
}

void CServerLink::Reset()
{
    Close();
    *m_alive = false;
    // A log pass queued before the reset holds the old flag, now false, and does nothing; passes
    // queued from here on get the new one.
    m_alive = std::make_shared<bool>(true);
    m_unlogged.clear();
    m_logPassPending = false;
    m_repliesPosted = false;
    m_infoQueue.clear();
    m_replyQueue.clear();
    m_callLogQueue.clear();
    m_serverAddress.clear();
    m_loggedIn = false;
    m_receiver = nullptr;
    m_callLogPage = nullptr;
    m_mainWindow = nullptr;
    m_printPage = nullptr;
    m_viewSink = nullptr;
    // Opens the log anew, empty, as when the link was built.
    m_trafficLog = false;
    // With m_trafficLog just set to false this counts as a switch to on, which makes OpenWrite
    // empty the file.
    EnableTrafficLog(true);
}

bool CServerLink::IsConnected() const
{
    return m_connected && m_socket && m_socket->IsConnected();
}

bool CServerLink::SendData(const char *bytes, int count, int type)
{
    // A count of zero is allowed; the upper bound keeps the payload within the record.
    if (count < 0 || count > ServerMessage::kMaxPayload)
        return false;
    if (!IsConnected())
        return false;
    // Anything short of a whole record counts as a failure, and such a record is not logged as
    // sent.
    const bool sent = m_socket->SendRecord(bytes, count, type) == ServerMessage::kRecordSize;
    // The record is on its way: now the log, first what arrived before it.
    logPending();
    if (!sent)
        return false;
    if (type != MSG_UNROUTED) {
        ServerMessage m;
        ServerMessage::MakeData(type, bytes, count, &m);
        writeLog(m, true);
    }
    return true;
}

bool CServerLink::SendText(const QString &text, int type)
{
    // The size limit in SendData applies to these converted bytes.
    const QByteArray bytes = platform::toCp1252(text);
    return SendData(bytes.constData(), int(bytes.size()), type);
}

void CServerLink::OnReceive(CListeningSocket *socket)
{
    readMessage(socket);
}

void CServerLink::readMessage(CListeningSocket *socket)
{
    QByteArray record(ServerMessage::kRecordSize, '\0');
    if (!socket || socket->ReceiveRecord(record.data()) != ServerMessage::kRecordSize)
        return; // nothing whole arrived: an all-zero record would be dropped anyway
    const ServerMessage m = ServerMessage::Decode(record.constData());
    const int type = m.type;
    // Kept apart from the queued copy, so the reason is still known after a window has popped or
    // cleared its replies.
    if (type == MSG_SERVER_BUSY && !m.Text().isEmpty())
        m_serverReason = platform::fromCp1252(m.Text());
    switch (type) {
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_SERVER_COMMAND:
    case MSG_SERVER_BUSY:
    case MSG_RESERV_SERVER:
    case MSG_RELEASE_SERVER:
    case MSG_PABX_RAW:
    case MSG_PABX_DISCONNECT:
    case MSG_PABX_CONNECT:
    case MSG_BULK_DATA:
    case MSG_FILE_TRANSFER:
        // The server's line to the exchange went or came back: what is behind it now may
        // be another exchange.
        if ((type == MSG_PABX_DISCONNECT || type == MSG_PABX_CONNECT) && !m_line.IsNone())
            newLine(m_line.road);
        // Queued before the notice is posted, so the record is there whenever the window handles
        // it. Without a receiver it waits in the queue, neither announced nor logged.
        m_replyQueue.append(record);
        // The post stands left of the ||, so it happens for each record; the other way round, a
        // flag already true would skip it.
        if (m_receiver) {
            logReceived(m);
            m_repliesPosted = platform::PostAppMessage(m_receiver, WM_SERVER_MESSAGE, type) || m_repliesPosted;
        }
        return;
    case MSG_INFO_FROM_SERVER:
        m_infoQueue.append(record);
        logReceived(m);
        platform::PostAppMessage(m_mainWindow, WM_SERVER_MESSAGE, type);
        return;
    case MSG_PABX_QUERY: {
        // Byte 1 of the payload picks the queue: 2 and 5 are replies, 3 is a call-log record, and
        // other values are dropped.
        const unsigned char kind = static_cast<unsigned char>(m.payload[1]);
        if (kind == 2 || kind == 5) {
            m_replyQueue.append(record);
            m_repliesPosted = platform::PostAppMessage(m_receiver, WM_SERVER_MESSAGE, type) || m_repliesPosted;
        } else if (kind == 3) {
            // Announced with kCallLogNotice instead of the record's own type.
            m_callLogQueue.append(record);
            platform::PostAppMessage(m_callLogPage, WM_SERVER_MESSAGE, kCallLogNotice);
        }
        return;
    }
    case MSG_PABX_BROADCAST:
        // Handed over at once and not queued; without a page the record is dropped.
        if (m_printPage)
            m_printPage->AddCallRecord(m);
        return;
    default:
        return; // not for this client
    }
}

void CServerLink::OnReceiveDone()
{
    // The window waiting for replies has them now, in the order they were posted (with
    // anything posted to it before), rather than after another pass of the event loop.
    if (m_repliesPosted) {
        // Cleared before the delivery, because a handler may run an event loop in which more
        // replies are posted; clearing it afterwards would lose their mark.
        m_repliesPosted = false;
        // The window may be gone by now, which makes the QPointer null. The test matters: given a
        // null receiver, sendPostedEvents would deliver such events to all objects.
        if (QObject *receiver = m_receiver)
            QCoreApplication::sendPostedEvents(receiver, platform::AppMessageEvent::eventType());
    }
    // Comes after the delivery, so the windows' next requests do not wait for the log.
    logPending();
}

void CServerLink::OnSocketClose(int errorCode)
{
    // The socket object and the queues stay; Close or the next CreateSocket removes the socket.
    m_connected = false;
    m_line = {};
    platform::PostAppMessage(m_receiver, WM_SERVER_CLOSED, errorCode);
}

bool CServerLink::popText(QList<QByteArray> &queue, QString &text)
{
    if (queue.isEmpty())
        return false;
    const ServerMessage m = ServerMessage::Decode(queue.takeFirst().constData());
    text = platform::fromCp1252(m.Text());
    return true;
}

bool CServerLink::popRecord(QList<QByteArray> &queue, char *record)
{
    if (queue.isEmpty())
        return false;
    // The caller's buffer must hold kRecordSize bytes; readMessage queues only arrays of that
    // size.
    std::memcpy(record, queue.takeFirst().constData(), ServerMessage::kRecordSize);
    return true;
}

bool CServerLink::PopReplyText(QString &text) { return popText(m_replyQueue, text); }
bool CServerLink::PopInfoText(QString &text) { return popText(m_infoQueue, text); }
bool CServerLink::PopReplyMessage(char *record) { return popRecord(m_replyQueue, record); }
bool CServerLink::PopCallLogMessage(char *record) { return popRecord(m_callLogQueue, record); }

void CServerLink::LogMessage(const ServerMessage &message, bool sent)
{
    // What arrived earlier is written first, which keeps the log in order.
    logPending();
    writeLog(message, sent);
}

void CServerLink::logReceived(const ServerMessage &message)
{
    m_unlogged.append(message);
    // One queued pass serves all records that gather before it runs. Without an application object
    // they wait for the next call of logPending.
    if (m_logPassPending || !QCoreApplication::instance())
        return;
    // Written with the next send, or at the latest in the next pass of the event loop
    // (a message box the reply opens runs one).
    m_logPassPending = true;
    // The lambda holds its own share of the flag, which outlives the link, and must test it before
    // touching any member.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = m_alive] {
            if (*alive) {
                m_logPassPending = false;
                logPending();
            }
        },
        Qt::QueuedConnection);
}

void CServerLink::logPending()
{
    // Each record leaves the list before it is written, so a view sink that leads back here does
    // not write it twice.
    while (!m_unlogged.isEmpty())
        writeLog(m_unlogged.takeFirst(), false);
}

void CServerLink::writeLog(const ServerMessage &message, bool sent)
{
    // One record may give several lines, or none.
    const QStringList lines = CLogTxRxFile::FormatMessage(message, sent);
    for (const QString &line : lines)
        writeLogLine(line);
}

void CServerLink::writeLogLine(const QString &line)
{
    // The view gets the line without its line end, even while the file log is off.
    if (m_viewSink)
        m_viewSink(line);
    if (m_trafficLog && m_log->IsWriteOpen() && !m_log->WriteLine(line + u'\n'))
        m_log->WriteLine(QStringLiteral("SOCKET ERROR!\n"));
}

CServerLink &theServerLink()
{
    static CServerLink link;
    // Being static, this registers the reset once, at the first call.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("theServerLink", [] { link.Reset(); });
    return link;
}

} // namespace net
