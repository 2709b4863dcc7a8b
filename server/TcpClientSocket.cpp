#include "server/TcpClientSocket.h"

#include "server/ServerCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The last of a connection the server closed having told the peer why: its FIN goes
// behind what the system still holds for the peer, and what the peer still sends is
// read and dropped until all of it was taken, the peer closed, or kLingerMs passed.
// Closed at once with input unread, the system would reset the connection and throw
// away what it still holds for the peer (the busy record saying why, when the peer is
// slow to read). Lives on the application; the descriptor is its own copy.
class LingeringClose : public QObject
{
public:
    static constexpr int kLingerMs = 5000;
    static constexpr int kLookMs = 50;

    explicit LingeringClose(int fd) : QObject(QCoreApplication::instance()), m_fd(fd)
    {
        ::shutdown(m_fd, SHUT_WR);
        m_clock.start();
        m_input = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { look(); });
        m_timer.setInterval(kLookMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    ~LingeringClose() override { ::close(m_fd); }

private:
    void look()
    {
        char drop[4096];
        ssize_t n = 0;
        while ((n = ::recv(m_fd, drop, sizeof drop, MSG_DONTWAIT)) > 0) {}
        const bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        int held = 0;
        const bool taken = ::ioctl(m_fd, SIOCOUTQ, &held) == 0 && held == 0;
        if (ended || taken || m_clock.elapsed() >= kLingerMs) {
            m_input->setEnabled(false);
            m_timer.stop();
            deleteLater();
        }
    }

    int m_fd;
    QSocketNotifier *m_input = nullptr;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

CTcpClientSocket::CTcpClientSocket(QTcpSocket *socket, CServerCore *core, const QString &peerAddress)
    : m_peerAddress(peerAddress), m_socket(socket), m_core(core)
{
    m_takenAt = m_core->NowMs();
    if (!m_socket)
        return;
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSystemSendBuffer);
    m_socket->setReadBufferSize(qint64(kInputRecords) * ServerMessage::kRecordSize);
    connect(m_socket, &QTcpSocket::readyRead, this, &CTcpClientSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CTcpClientSocket::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &CTcpClientSocket::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
}

CTcpClientSocket::~CTcpClientSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Its own, not an override's: the derived part is gone.
    CTcpClientSocket::DropQueued();
}

bool CTcpClientSocket::isOpen() const
{
    return m_socket && m_socket->isOpen();
}

qint64 CTcpClientSocket::systemHeld() const
{
    int held = 0;
    if (!isOpen() || m_socket->socketDescriptor() < 0
        || ::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &held) != 0)
        return 0;
    return held;
}

qint64 CTcpClientSocket::taken() const
{
    return m_written - (isOpen() ? m_socket->bytesToWrite() : 0) - systemHeld();
}

void CTcpClientSocket::noteTaken()
{
    const qint64 now = taken();
    if (now > m_taken) {
        m_taken = now;
        m_takenAt = m_core->NowMs();
    }
    while (!m_marks.empty() && m_marks.front().end <= m_taken)
        m_marks.pop_front();
}

qint64 CTcpClientSocket::Unread() const
{
    return m_queuedBytes + (isOpen() ? m_socket->bytesToWrite() : 0) + systemHeld();
}

qint64 CTcpClientSocket::Queued() const
{
    return m_queuedBytes - m_sharedBytes + (isOpen() ? m_socket->bytesToWrite() : 0);
}

qint64 CTcpClientSocket::UnreadSince() const
{
    if (GetMode() != ModeMonitor)
        return m_unreadSince;
    // How far behind its lamps are: the oldest record it has not taken, wherever it waits.
    const qint64 now = taken();
    for (const Mark &mark : m_marks) {
        if (mark.end > now)
            return mark.at;
    }
    return m_queue.empty() ? -1 : m_queue.front().at;
}

bool CTcpClientSocket::SentWholeRecord() const
{
    if (m_gotRecord)
        return true;
    if (!m_socket)
        return false;
    // What the system holds for the server to read counts too: a busy server has not
    // read it yet.
    int pending = 0;
    if (!isOpen() || m_socket->socketDescriptor() < 0
        || ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &pending) != 0)
        pending = 0;
    return m_reader.Partial() + m_socket->bytesAvailable() + pending >= ServerMessage::kRecordSize;
}

QString CTcpClientSocket::PeerText() const
{
    if (!m_socket)
        return m_peerAddress;
    const QString address = m_peerAddress.isEmpty() ? m_socket->peerAddress().toString() : m_peerAddress;
    return address + QLatin1Char(':') + QString::number(m_socket->peerPort());
}

QString CTcpClientSocket::PeerAddress() const
{
    if (!m_peerAddress.isEmpty() || !m_socket)
        return m_peerAddress;
    // One host whether it comes in over IPv4 or as an IPv4-mapped IPv6 address.
    const QHostAddress address = m_socket->peerAddress();
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : address.toString();
}

void CTcpClientSocket::report()
{
    const qint64 now = Queued();
    if (now == m_reported)
        return;
    const qint64 change = now - m_reported;
    m_reported = now;
    m_core->BacklogChanged(change);
}

void CTcpClientSocket::overrun()
{
    // Nothing more for this client: the core cuts it off on its next pass.
    m_overrun = true;
    m_core->WatchConnections(0);
}

bool CTcpClientSocket::SendRecord(const ServerMessage &message)
{
    if (!canSend())
        return false;
    QByteArray bytes = message.Encode();
    if (message.type == MSG_STATUS_BEGIN)
        supersedeDumps();
    const qint64 size = bytes.size();
    return enqueue({message.type, std::move(bytes), m_core->NowMs(), {}, 0}, size);
}

bool CTcpClientSocket::SendList(int type, const QList<QByteArray> &texts)
{
    if (IsHeld())
        return CClientSocket::SendList(type, texts);
    if (!canSend())
        return false;
    // An older list that has not begun to go out is out of date.
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (!it->texts.isEmpty() && it->type == type && it->next == 0) {
            const qint64 bytes = it->texts.size() * qint64(ServerMessage::kRecordSize);
            m_queuedBytes -= bytes;
            m_sharedBytes -= bytes;
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // Texts longer than a payload can carry are not sent (SendText).
    QList<QByteArray> fit = texts;
    fit.removeIf([](const QByteArray &text) { return text.size() > ServerMessage::kMaxPayload; });
    const qint64 bytes = fit.size() * qint64(ServerMessage::kRecordSize);
    if (fit.isEmpty())
        return texts.isEmpty();
    const bool all = fit.size() == texts.size();
    return enqueue({type, {}, m_core->NowMs(), std::move(fit), 0}, bytes) && all;
}

bool CTcpClientSocket::canSend() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_overrun;
}

bool CTcpClientSocket::enqueue(Entry entry, qint64 bytes)
{
    if (Unread() + bytes > kOutputLimit) {
        overrun();
        return false;
    }
    if (!entry.texts.isEmpty())
        m_sharedBytes += bytes;
    m_queue.push_back(std::move(entry));
    m_queuedBytes += bytes;
    // Out now rather than on the next pass of the event loop, which may repaint the
    // window first: the client is waiting for this record.
    pump();
    noteTaken();
    watchUnread();
    if (GetMode() == ModeMonitor)
        m_core->WatchConnections();
    report();
    return true;
}

void CTcpClientSocket::pump()
{
    // Until the socket keeps a window of its own: a socket the system emptied says
    // nothing more (bytesWritten is not emitted again from within its handler).
    while (isOpen() && !m_queue.empty()) {
        while (isOpen() && !m_queue.empty() && m_socket->bytesToWrite() < kSocketWindow) {
            Entry &next = m_queue.front();
            const bool list = !next.texts.isEmpty();
            QByteArray bytes = next.bytes;
            if (list) {
                ServerMessage record;
                ServerMessage::MakeText(next.type, next.texts.at(next.next), &record);
                bytes = record.Encode();
            }
            if (m_socket->write(bytes) != bytes.size())
                return;
            m_written += bytes.size();
            m_marks.push_back({m_written, next.at});
            m_queuedBytes -= bytes.size();
            if (list) {
                m_sharedBytes -= bytes.size();
                if (++next.next < next.texts.size())
                    continue;
            }
            m_queue.pop_front();
        }
        if (!isOpen())
            return;
        const qint64 before = m_socket->bytesToWrite();
        m_socket->flush();
        // The system took nothing, or the socket holds its window: it says when it can take more.
        if (m_socket->bytesToWrite() == before || m_socket->bytesToWrite() >= kSocketWindow)
            return;
    }
}

void CTcpClientSocket::supersedeDumps()
{
    // Records of the dump under way whose beginning already went out stay, so the
    // monitor sees it end; every later dump still queued whole goes: it is out of date.
    bool fromHere = false;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const int type = it->type;
        const bool dump = type == MSG_STATUS_BEGIN || type == MSG_STATUS_DEVICE || type == MSG_STATUS_END;
        if (type == MSG_STATUS_BEGIN) {
            fromHere = true;
            ++m_superseded;
        }
        if (fromHere && dump) {
            m_queuedBytes -= it->bytes.size();
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void CTcpClientSocket::watchUnread()
{
    // Only the peer's reading stops the clock: dumps superseded leave as much unread.
    if (Unread() <= kOutputBacklog)
        return;
    if (m_unreadSince < 0) {
        m_unreadSince = m_core->NowMs();
        m_core->WatchConnections();
    }
}

void CTcpClientSocket::onBytesWritten()
{
    pump();
    noteTaken();
    if (Unread() <= kOutputBacklog)
        m_unreadSince = -1;
    watchUnread();
    report();
    // Answers drained: records held back for the backlog are taken again.
    if (isOpen() && Unread() <= kOutputBacklog && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void CTcpClientSocket::ShutDown()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    // Closed by the peer, at the start or on the way: nothing more goes out, nothing is
    // left to read, and what is queued is dropped.
    if (isOpen())
        closeSocket();
    DropQueued();
}

void CTcpClientSocket::closeSocket()
{
    auto unsent = [this] { return m_socket->bytesToWrite() > 0 || !m_queue.empty(); };
    // What is queued goes to the system as far as it takes it now; input is dropped.
    // Nothing waits for the peer: one that leaves its records unread is cut off.
    pump();
    noteTaken();
    if (isOpen() && unsent() && (m_core->NowMs() - m_takenAt < CServerCore::kWatchMs || FinalSent())) {
        // A peer that reads, or one told why it goes: the system takes the rest (a
        // closing record behind the socket's window) and delivers it after the
        // connection is closed (LingeringClose bounds how long). It counts what it
        // holds at well over its bytes (more than twice for a peer that takes little at
        // a time): room for what it holds and the rest, twice over.
        const qint64 rest = systemHeld() + m_socket->bytesToWrite() + m_queuedBytes;
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kSystemSendBuffer + 2 * rest));
        pump();
    }
    if (!isOpen())
        return;
    m_socket->flush();
    m_socket->readAll();
    if (!isOpen())
        return;
    // A peer cut off gets no FIN behind what the system holds for it either.
    if (unsent() || ((m_overrun || m_reset) && systemHeld() > 0)) {
        // Reset, not a FIN behind what the system still holds unsent: a peer that
        // reads nothing would never see that FIN, and the system would keep its
        // buffer for minutes after the connection is gone.
        const linger reset{1, 0};
        if (m_socket->socketDescriptor() >= 0)
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        m_socket->abort();
        return;
    }
    // Our own copy of the descriptor keeps the connection when the socket lets go of it.
    const int fd = QCoreApplication::instance() && m_socket->socketDescriptor() >= 0
        ? ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0)
        : -1;
    if (fd >= 0)
        new LingeringClose(fd);
    m_socket->disconnectFromHost();
}

void CTcpClientSocket::DropQueued()
{
    // The socket holds whole records only, so what is left there goes out uncut.
    m_queue.clear();
    m_queuedBytes = 0;
    m_sharedBytes = 0;
    report();
}

void CTcpClientSocket::CutOff()
{
    DropQueued();
    overrun();
}

void CTcpClientSocket::ResumeReading()
{
    // Later, on the event loop: the core may be in the middle of this client's record.
    QMetaObject::invokeMethod(this, &CTcpClientSocket::onReadyRead, Qt::QueuedConnection);
}

void CTcpClientSocket::onReadyRead()
{
    if (m_reading)
        return;
    m_reading = true;
    ServerMessage record;
    while (isOpen() && !IsClosed()) {
        // A client cut off is heard no more.
        if (m_overrun)
            break;
        if (m_core->HoldsRecordsOf(this) || Unread() > kOutputBacklog)
            break; // left in the socket until ResumeReading or the answers are drained
        if (!m_reader.Next(&record)) {
            const QByteArray bytes = m_socket->read(ServerMessage::kRecordSize - m_reader.Partial());
            if (bytes.isEmpty())
                break;
            m_reader.Append(bytes.constData(), bytes.size());
            continue;
        }
        m_gotRecord = true;
        QPointer<CTcpClientSocket> self(this);
        m_core->OnClientData(this, record);
        if (!self)
            return;
    }
    m_reading = false;
}

void CTcpClientSocket::onDisconnected()
{
    if (m_closePosted)
        return;
    m_closePosted = true;
    SetClosed();
    platform::PostAppMessage(m_core, CServerCore::WM_CLIENT_CLOSED);
}
