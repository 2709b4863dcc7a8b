/*
 * Frames messages over a non-blocking stream socket and turns them into calls on the server, and
 * the server's reactions back into messages. Send queues and writes what the socket takes; the
 * write notifier finishes the rest. readSome cuts the incoming bytes into messages and posts each
 * to the event loop, where CWindowLink::received acts on it. A question to the window blocks its
 * caller in a nested event loop until the answer, the window's end or an exit of the application.
 * Everything relies on an event loop running, except Flush, which polls the socket itself.
 */
#include "server/WindowLink.h"

#include "server/ServerApp.h"
#include "server/LinkInterface.h"

#include "platform/core/Locale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

// m_in reads from m_bytes, the reader's own copy, so m_bytes has to stay declared before m_in.
WindowMessageReader::WindowMessageReader(const QByteArray &message) : m_bytes(message), m_in(m_bytes)
{
    // Must be the version WindowMessageOf writes with, set before the first field is read. An
    // empty message leaves type at 0, which is no WindowMessage, so received falls to its default
    // case.
    m_in.setVersion(QDataStream::Qt_6_4);
    quint8 type = 0;
    m_in >> type;
    m_type = WindowMessage(type);
}

// ---- the channel ----

CWindowChannel::CWindowChannel(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    // A negative descriptor gives a channel that has ended from the start: no notifiers exist,
    // Send drops what it is given, and onEnded is not called, since endNow returns at its first
    // check.
    if (m_fd < 0) {
        m_ended = true;
        return;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_reader = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, [this] { readSome(); });
    m_writer = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // A socket with room is writable nearly all the time, so this notifier would keep waking the
    // loop. writeSome enables it just while something is queued.
    m_writer->setEnabled(false);
    connect(m_writer, &QSocketNotifier::activated, this, [this] { writeSome(); });
}

CWindowChannel::~CWindowChannel()
{
    // The notifiers watch m_fd, so they go before it is closed; left to QObject's destructor as
    // children, they would go after.
    delete m_reader;
    delete m_writer;
    if (m_fd >= 0)
        ::close(m_fd);
}

void CWindowChannel::Send(const QByteArray &message, int key)
{
    if (m_ended)
        return;
    // The frame is a 4-byte big-endian length, not counting itself, then the message: 9 bytes of
    // message go out as 13.
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(message.size()), framed.data());
    framed += message;
    if (key != 0) {
        for (std::size_t i = 0; i < m_out.size(); ++i) {
            // The first one may be on its way already: a later state follows it.
            if (m_out[i].key == key && (i > 0 || m_sentOfFirst == 0)) {
                // The new state keeps the old one's place in the queue. No write is started here:
                // a queue that is not empty already has the write notifier on. A first message
                // partly sent is not replaced, as the peer would get the head of one frame and the
                // tail of another.
                m_out[i].bytes = std::move(framed);
                return;
            }
        }
    }
    m_out.push_back({key, std::move(framed)});
    writeSome();
}

qsizetype CWindowChannel::Waiting() const
{
    // Starts below zero to take off the part of the first message already written: frames of 14
    // and 20 bytes with 6 sent give 28.
    qsizetype bytes = -m_sentOfFirst;
    for (const Pending &pending : m_out)
        bytes += pending.bytes.size();
    return bytes;
}

void CWindowChannel::writeSome()
{
    while (!m_ended && !m_out.empty()) {
        const QByteArray &bytes = m_out.front().bytes;
        const ssize_t written =
            ::send(m_fd, bytes.constData() + m_sentOfFirst, size_t(bytes.size() - m_sentOfFirst), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (written < 0) {
            // endNow clears m_out, and bytes refers into it, so nothing may touch bytes after this
            // call.
            endNow();
            return;
        }
        m_sentOfFirst += written;
        if (m_sentOfFirst == bytes.size()) {
            m_out.pop_front();
            m_sentOfFirst = 0;
        }
    }
    if (m_writer)
        m_writer->setEnabled(!m_ended && !m_out.empty());
}

// Waits with poll rather than the notifier, so it works once the event loop has stopped. The
// result says that nothing is queued any more, which is also so when the link ended, because
// endNow empties the queue.
bool CWindowChannel::Flush(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!m_ended && !m_out.empty()) {
        pollfd writable{m_fd, POLLOUT, 0};
        const int left = int(deadline.remainingTime());
        if (left == 0 || ::poll(&writable, 1, left) <= 0)
            break;
        writeSome();
    }
    return m_out.empty();
}

void CWindowChannel::readSome()
{
    if (m_ended)
        return;
    char buffer[16384];
    bool ended = false;
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // 0 is the peer's orderly close, below 0 a failure; both end the link alike.
        if (got <= 0) {
            ended = true; // told after the messages read before it
            break;
        }
        m_in.append(buffer, got);
    }
    while (m_in.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(m_in.constData());
        // Checked before the size is used: a message has at least its type byte, and the limit
        // keeps 4 + size from overflowing. There is no way to find the next frame after a bad
        // length, so the link ends; messages already posted are still delivered.
        if (size == 0 || size > kMaxMessage) {
            endNow();
            m_in.clear();
            return;
        }
        // The rest of the frame comes with a later read: with a length of 9, 10 bytes in m_in wait
        // until there are 13.
        if (m_in.size() < qsizetype(4 + size))
            break;
        const QByteArray message = m_in.mid(4, size);
        m_in.remove(0, 4 + size);
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                if (onMessage)
                    onMessage(message);
            },
            Qt::QueuedConnection);
    }
    if (ended)
        endNow();
}

void CWindowChannel::endNow()
{
    if (m_ended)
        return;
    // Set at once, while onEnded is posted: IsOpen is false before the handler runs, and askWindow
    // relies on that to not wait for an answer that cannot come.
    m_ended = true;
    if (m_reader)
        m_reader->setEnabled(false);
    if (m_writer)
        m_writer->setEnabled(false);
    m_out.clear();
    m_sentOfFirst = 0;
    // After the messages read before the end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!std::exchange(m_endSaid, true) && onEnded)
                onEnded();
        },
        Qt::QueuedConnection);
}

// ---- the server's end ----

CWindowLink::CWindowLink(int fd, CServerApp &server) : m_channel(fd), m_server(server)
{
    m_channel.onMessage = [this](const QByteArray &message) { received(message); };
    m_channel.onEnded = [this] { ended(); };
    CServerCoreHost &host = server.Host();
    host.onConnectTexts = [this](const QString &text) { sendTexts(text); };
    host.onClientList = [this](const QStringList &lines) {
        m_channel.Send(WindowMessageOf(WindowMessage::Clients, lines, qint32(m_server.Core().ClientCount())),
                       KeyClients);
    };
    // Each lamp flashes once for what came while the window did not read.
    m_lampClock.start();
    m_lampTimer.setSingleShot(true);
    connect(&m_lampTimer, &QTimer::timeout, this, [this] { sendLampsDue(); });
    host.onFlashLamp = [this](int control) { flashLamp(control); };
    host.onComDialog = [this] { m_channel.Send(WindowMessageOf(WindowMessage::ComDialog), KeyComDialog); };
    host.onNotice = [this](const QString &text) {
        m_channel.Send(WindowMessageOf(WindowMessage::Notice, text), KeyNotice);
    };
    host.onAlert = [this] { m_channel.Send(WindowMessageOf(WindowMessage::Alert), KeyAlert); };
    // This handler and the host's callbacks capture this, so the destructor has to detach them.
    // The former handler is kept to be put back there.
    m_formerBoxes = platform::SetMessageBoxHandler(
        [this](const platform::MessageBoxRequest &box) { return askWindow(box.text, box.title, box.flags); });
}

CWindowLink::~CWindowLink()
{
    m_server.Host().ForgetWindow();
    platform::SetMessageBoxHandler(std::move(m_formerBoxes));
    for (QEventLoop *loop : std::as_const(m_asking))
        loop->quit();
}

void CWindowLink::flashLamp(int control)
{
    // A lamp seen for the first time gets sentAt -1 and so flashes at once. With a gap of 50 ms, a
    // flash sent at 100 and others at 120 and 130 give one more message, at about 150.
    LampFlash &lamp = m_lamps[control];
    const qint64 since = m_lampClock.elapsed() - lamp.sentAt;
    if (lamp.sentAt >= 0 && since < kLampGapMs) {
        lamp.waiting = true;
        // A running timer is left as it is: sendLampsDue looks at every waiting lamp and starts it
        // again for those not yet due.
        if (!m_lampTimer.isActive())
            m_lampTimer.start(int(kLampGapMs - since));
        return;
    }
    lamp = {m_lampClock.elapsed(), false};
    // Each lamp has its own key, so a waiting flash replaces only its own lamp's. KeyLamps has to
    // stay the last key, as the control numbers are added to it.
    m_channel.Send(WindowMessageOf(WindowMessage::Lamp, qint32(control)), KeyLamps + control);
}

void CWindowLink::sendLampsDue()
{
    qint64 next = -1;
    for (auto it = m_lamps.begin(); it != m_lamps.end(); ++it) {
        if (!it->waiting)
            continue;
        const qint64 left = kLampGapMs - (m_lampClock.elapsed() - it->sentAt);
        if (left <= 0) {
            *it = {m_lampClock.elapsed(), false};
            m_channel.Send(WindowMessageOf(WindowMessage::Lamp, qint32(it.key())), KeyLamps + it.key());
        } else if (next < 0 || left < next) {
            // The shortest wait left sets the timer: lamps sent 20 and 35 ms ago have 30 and 15 ms
            // to go, so it runs 15.
            next = left;
        }
    }
    if (next >= 0)
        m_lampTimer.start(int(next));
}

void CWindowLink::sendTexts(const QString &text)
{
    m_channel.Send(WindowMessageOf(WindowMessage::ConnectTexts, text, m_server.Adapter().IsOpen()), KeyTexts);
}

int CWindowLink::askWindow(const QString &text, const QString &title, unsigned flags)
{
    if (WindowEnded())
        return platform::EscapeButton(flags);
    // The id ties an answer to its question, since boxes can nest: an outer box answered while an
    // inner loop runs finds its answer in m_answers when the inner one returns.
    const quint32 id = ++m_lastBox;
    m_channel.Send(WindowMessageOf(WindowMessage::Box, id, text, title, quint32(flags)));
    // The clients are served meanwhile, as under a box of the server's own; a closing
    // signal ends this loop (QCoreApplication::exit), and the box reads as its Escape.
    QEventLoop loop;
    m_asking.insert(id, &loop);
    // Send may itself have found the link broken, and then the loop is not entered.
    if (!m_answers.contains(id) && !WindowEnded())
        loop.exec();
    // From here on received ignores an answer with this id.
    m_asking.remove(id);
    return m_answers.contains(id) ? m_answers.take(id) : platform::EscapeButton(flags);
}

void CWindowLink::received(const QByteArray &message)
{
    WindowMessageReader in(message);
    switch (in.Type()) {
    case WindowMessage::Ready:
        m_up = true;
        break;
    case WindowMessage::Connect:
        if (!m_server.HasQuit() && !m_server.QuitRequested())
            m_server.Core().OnConnectCommand();
        break;
    case WindowMessage::ComPort: {
        const qint32 port = in.Read<qint32>();
        // Used from the next connect; an open port is not reopened.
        if (in.Whole() && port > 0)
            m_server.Adapter().Configure(port, ServerSerialSettings::kBaud, ServerSerialSettings::kParity,
                                         ServerSerialSettings::kDataBits, ServerSerialSettings::kStopBits,
                                         ServerSerialSettings::kLineControl);
        break;
    }
    case WindowMessage::Language: {
        const QString language = in.Read<QString>();
        if (!in.Whole() || language.isEmpty())
            break;
        // The server's own texts (its notices, its log) follow the window's.
        CLocale::SetProgramDefaults(language, QString::fromLatin1(CServerApp::kLocaleFile));
        m_server.Core().ShowNoticesAgain();
        break;
    }
    case WindowMessage::Quit: {
        const quint32 id = in.Read<quint32>();
        // If Quit asks through the message box handler, askWindow's loop runs inside this call and
        // the BoxAnswer arrives in a nested call of received.
        const bool closing = m_server.Quit();
        // Sent on a refusal too, with closing false, and before onClosedByWindow, which ends the
        // server's loop.
        m_channel.Send(WindowMessageOf(WindowMessage::QuitDone, id, closing));
        if (closing && onClosedByWindow)
            onClosedByWindow();
        break;
    }
    case WindowMessage::CloseAsked:
        if (!m_server.HasQuit() && !m_server.QuitRequested())
            m_server.QuitOnSignal();
        break;
    case WindowMessage::SaveWaiting: {
        const quint32 id = in.Read<quint32>();
        m_server.Core().SaveWaiting();
        // Goes out once SaveWaiting has returned, with the id the window gave.
        m_channel.Send(WindowMessageOf(WindowMessage::SaveDone, id));
        break;
    }
    case WindowMessage::BoxAnswer: {
        const quint32 id = in.Read<quint32>();
        const qint32 button = in.Read<qint32>();
        if (!in.Whole() || !m_asking.contains(id))
            break;
        // Stored before the loop is told to quit, because askWindow looks for it as soon as exec
        // returns.
        m_answers.insert(id, button);
        m_asking.value(id)->quit();
        break;
    }
    default:
        break; // not the window's to send
    }
}

void CWindowLink::ended()
{
    // Open questions return their Escape button, so the code that asked them can finish.
    for (QEventLoop *loop : std::as_const(m_asking))
        loop->quit();
    if (m_server.HasQuit() || m_server.QuitRequested())
        return;
    // Its display went (Qt ends the process on a lost display: a logout), or the
    // process ended otherwise: the server closes as on a closing signal, saved, with
    // its goodbyes.
    m_wentBeforeUp = !m_up;
    m_server.Host().Log(m_up ? CLocale::Tr(QStringLiteral("La finestra del server è terminata: il server si chiude."))
                             : CLocale::Tr(QStringLiteral("La finestra del server non si è aperta: il server si "
                                                          "chiude.")));
    m_server.QuitOnSignal();
}

void CWindowLink::EndWindow(int ms)
{
    // Without a key it queues behind everything still waiting. Flush then writes it out, as the
    // event loop may no longer run to do so.
    m_channel.Send(WindowMessageOf(WindowMessage::End));
    m_channel.Flush(ms);
}

} // namespace server
