/*
 * Moves whole records between a TCP socket and an owner. Connect, StartConnect or Attach supplies
 * the socket and wire() hooks up its signals; incoming bytes then pass through onReadyRead into
 * m_reader, and deliver offers the ready records to the owner, who takes them with ReceiveRecord.
 * Both onError and onDisconnected lead to reportClose. An owner's callback may delete this object,
 * so code that goes on after one checks a QPointer before touching members.
 */
#include "wire/ListeningSocket.h"

#include <QPointer>
#include <utility>

namespace {
int winsockCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::NetworkError: return 10054;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::HostNotFoundError: return 11001;
    default: return 10053;
    }
}
} // namespace

CListeningSocket::CListeningSocket(CListeningSocketOwner *owner, QObject *parent)
    : QObject(parent), m_owner(owner)
{
}

CListeningSocket::~CListeningSocket()
{
    if (m_socket) {
        // Disconnected before the abort, whose signals would otherwise call into an object that is
        // being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
        if (m_inSignal > 0) {
            // Dropped by its owner from within one of the connection's signals: the
            // connection goes once that signal is over.
            m_socket->setParent(nullptr);
            m_socket->deleteLater();
        }
    }
}

void CListeningSocket::wire()
{
    // channelReadyRead, unlike readyRead, also comes while an owner's message box runs
    // inside the delivery of an earlier record.
    connect(m_socket, &QTcpSocket::channelReadyRead, this, [this] { onReadyRead(); });
    connect(m_socket, &QTcpSocket::disconnected, this, &CListeningSocket::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CListeningSocket::onError);
}

void CListeningSocket::newSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later, not at once, since this may run inside a signal of that same socket.
        m_socket->deleteLater();
    }
    m_connectDone = nullptr;
    // Half a record left from the former connection would shift the record boundaries of the new
    // one.
    m_reader.Clear();
    m_closeReported = false;
    m_lastError = 0;
    m_socket = new QTcpSocket(this);
}

bool CListeningSocket::Connect(const QString &host, quint16 port, int timeoutMs)
{
    newSocket();
    m_socket->connectToHost(host, port);
    if (!m_socket->waitForConnected(timeoutMs)) {
        m_lastError = winsockCode(m_socket->error());
        m_socket->abort();
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Wired only once connected: a failed attempt is told by the return value alone, without
    // OnSocketClose.
    wire();
    return true;
}

void CListeningSocket::StartConnect(const QString &host, quint16 port, std::function<void(bool)> done)
{
    newSocket();
    m_connectDone = std::move(done);
    connect(m_socket, &QTcpSocket::connected, this, [this] { endAttempt(true); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_connectDone && m_socket->state() != QAbstractSocket::ConnectedState) {
            m_lastError = winsockCode(error);
            endAttempt(false);
        }
    });
    m_socket->connectToHost(host, port);
}

bool CListeningSocket::IsConnecting() const
{
    // Stays true after the socket has connected, until the queued call in endAttempt takes the
    // callback out.
    return bool(m_connectDone);
}

void CListeningSocket::endAttempt(bool connected)
{
    if (!m_connectDone)
        return;
    // Removes the attempt's own handlers, so that wire() starts clean and later errors reach
    // onError only.
    m_socket->disconnect(this);
    if (connected) {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        wire();
    }
    // Told from the event loop, not from inside the socket's own signal: the caller
    // may show a message (a nested loop) or drop this object.
    QMetaObject::invokeMethod(
        this,
        [this, connected] {
            // Emptied before the call, so done may itself start a new attempt. If Close() came in
            // between, nothing is left to call.
            if (std::function<void(bool)> done = std::exchange(m_connectDone, nullptr))
                done(connected);
        },
        Qt::QueuedConnection);
}

void CListeningSocket::Attach(QTcpSocket *socket)
{
    if (m_socket && m_socket != socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_reader.Clear();
    m_closeReported = false;
    m_socket = socket;
    m_socket->setParent(this);
    wire();
    // Bytes that came before the wiring may raise no further signal, so a read is queued for them;
    // the caller finishes its own setup first.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CListeningSocket::onReadyRead, Qt::QueuedConnection);
}

bool CListeningSocket::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void CListeningSocket::Close()
{
    m_connectDone = nullptr;
    if (!m_socket)
        return;
    m_closeReported = true; // closing on our side is not a close by the server
    // m_reader is not cleared here: whole records already read can still be taken with
    // ReceiveRecord.
    m_socket->disconnect(this);
    m_socket->close();
}

int CListeningSocket::SendRecord(const char *payload, int count, int type)
{
    ServerMessage m;
    // The full 2060 bytes go out even for a count of 0, as the receiver finds records by size
    // alone.
    if (!IsConnected() || !ServerMessage::MakeData(type, payload, count, &m))
        return SOCKET_ERROR;
    char record[ServerMessage::kRecordSize];
    m.EncodeTo(record);
    const qint64 n = m_socket->write(record, ServerMessage::kRecordSize);
    if (n != ServerMessage::kRecordSize)
        return SOCKET_ERROR;
    m_socket->flush();
    return int(n);
}

int CListeningSocket::ReceiveRecord(char *buffer)
{
    return m_reader.NextRaw(buffer) ? ServerMessage::kRecordSize : 0;
}

void CListeningSocket::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    m_reader.Append(bytes.constData(), bytes.size());
    QPointer<CListeningSocket> self(this);
    ++m_inSignal;
    deliver();
    // A nested call skips this while the outer deliver is still running; the outer call reports
    // once its own loop has ended.
    if (self && !m_delivering && m_owner)
        m_owner->OnReceiveDone();
    if (self)
        --m_inSignal;
}

void CListeningSocket::deliver()
{
    // An owner that runs a nested event loop (a message box) must not see records twice
    // or out of order: the outer call goes on delivering what arrives meanwhile.
    if (m_delivering || !m_owner)
        return;
    m_delivering = true;
    QPointer<CListeningSocket> self(this);
    while (m_reader.Ready() > 0) {
        const int before = m_reader.Ready();
        m_owner->OnReceive(this);
        // The object is gone, m_delivering with it, so there is nothing to reset.
        if (!self)
            return;
        // With two records ready and one taken, 1 is below 2 and the loop goes on. With none taken
        // it would offer the same record forever.
        if (m_reader.Ready() >= before)
            break; // the owner left it; it is offered again with the next bytes
    }
    m_delivering = false;
}

void CListeningSocket::onError(QAbstractSocket::SocketError error)
{
    m_lastError = winsockCode(error);
    // In any other state only the code is kept, and reportClose passes it on when disconnected
    // follows.
    if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState) {
        QPointer<CListeningSocket> self(this);
        ++m_inSignal;
        reportClose();
        if (self)
            --m_inSignal;
    }
}

void CListeningSocket::onDisconnected()
{
    QPointer<CListeningSocket> self(this);
    ++m_inSignal;
    reportClose();
    if (self)
        --m_inSignal;
}

void CListeningSocket::reportClose()
{
    if (m_closeReported)
        return;
    // Set before the owner is called, since an error and a disconnect can both arrive for one
    // close, even from a nested loop.
    m_closeReported = true;
    QPointer<CListeningSocket> self(this);
    // Records that came in just before the close are offered first, so the owner sees them ahead
    // of OnSocketClose.
    if (m_socket && m_socket->bytesAvailable() > 0) {
        onReadyRead();
        if (!self)
            return;
    }
    if (m_owner)
        m_owner->OnSocketClose(m_lastError);
}
