#include "server/PabxLink.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

CPabxLink::CPabxLink(QObject *parent)
    : QObject(parent), m_receiver([this](const unsigned char *data, int count) { deliver(data, count); })
{
}

CPabxLink::~CPabxLink()
{
    m_owner = nullptr;
    Stop();
}

int CPabxLink::SetMode(int mode)
{
    int previous;
    {
        std::lock_guard<std::mutex> lock(m_rxLock);
        previous = m_receiver.SetMode(mode);
    }
    // Bytes that waited behind a line are read in the new mode.
    if (m_ownerReads)
        QMetaObject::invokeMethod(this, [this] { readOnOwner(); }, Qt::QueuedConnection);
    else
        WakeEventThread();
    return previous;
}

int CPabxLink::GetMode() const
{
    std::lock_guard<std::mutex> lock(m_rxLock);
    return m_receiver.GetMode();
}

void CPabxLink::SetSleeper(Sleeper sleeper)
{
    std::lock_guard<std::mutex> lock(m_sleepLock);
    m_sleeper = std::move(sleeper);
}

void CPabxLink::sleepFor(int ms)
{
    Sleeper s;
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        s = m_sleeper;
    }
    if (s) {
        s(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_sleepCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

bool CPabxLink::Start()
{
    stopSendThread();
    ++m_generation;
    {
        std::lock_guard<std::mutex> lock(m_rxLock);
        m_unread.clear();
        m_awaitingOwner = false;
        m_cts = m_dsr = 0;
    }
    m_stopping = false;
    if (!Open())
        return false;
    dropQueue(false);
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stopSend = false;
    }
    m_sendThread = std::thread([this] { sendLoop(); });
    return true;
}

void CPabxLink::Stop()
{
    m_stopping = true;
    m_sleepCv.notify_all();
    stopSendThread();
    Close();
    dropQueue(false);
    ++m_generation;
    std::lock_guard<std::mutex> lock(m_rxLock);
    m_unread.clear();
    m_awaitingOwner = false;
}

bool CPabxLink::Open()
{
    // Read on this thread when it is the link's own and runs an event loop.
    const bool ownerReads = QThread::currentThread() == thread() && QAbstractEventDispatcher::instance();
    Close();
    m_paused = false;
    m_pauseRequested = false;
    m_ownerReads = ownerReads;
    SetEventThreadReads(!ownerReads);
    if (!CSerialPort::Open()) {
        m_ownerReads = false;
        return false;
    }
    if (ownerReads) {
        m_notifier = new QSocketNotifier(PortHandle(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readOnOwner(); });
    }
    return true;
}

void CPabxLink::Close()
{
    // The watch ends before the port closes; the event thread stays out of the reading
    // until it has ended too.
    if (m_notifier && QThread::currentThread() == m_notifier->thread())
        m_notifier->setEnabled(false);
    CSerialPort::Close();
    stopOwnerReading();
}

void CPabxLink::stopOwnerReading()
{
    m_ownerReads = false;
    if (QSocketNotifier *n = m_notifier) {
        m_notifier = nullptr;
        // Possibly closed from within its own signal: it goes once that is over.
        QMetaObject::invokeMethod(
            n,
            [n] {
                n->setEnabled(false);
                n->deleteLater();
            },
            QThread::currentThread() == n->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> lock(m_rxLock);
    m_handing.clear();
}

bool CPabxLink::Renew()
{
    const bool keep = IsOpen() && !IsLineLost();
    {
        std::lock_guard<std::mutex> lock(m_rxLock);
        // Units read before now and not yet handed to the owner are not delivered.
        ++m_generation;
        m_unread.clear();
        m_receiver.SetMode(m_receiver.GetMode());
        m_awaitingOwner = false;
    }
    if (keep) {
        PurgeInput();
        // A pause under way belonged to what was dropped.
        m_pauseRequested = false;
        if (m_paused.exchange(false) && m_notifier)
            m_notifier->setEnabled(true);
        return true;
    }
    return Open();
}

bool CPabxLink::WaitUntilSent(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (m_queue.empty() && !m_writing)
                return true;
        }
        if (!IsOpen() || std::chrono::steady_clock::now() >= deadline)
            return false;
        // The send thread tells nobody when it is done: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CPabxLink::stopSendThread()
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stopSend = true;
    }
    m_queueEvent.notify_all();
    if (!m_sendThread.joinable())
        return;
    // A write waiting for a line that takes nothing must not hold the stop up.
    InterruptWrites();
    m_sendThread.join();
}

void CPabxLink::sendLoop()
{
    for (;;) {
        Queued next;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queueEvent.wait(lock, [this] { return m_stopSend || (!m_queue.empty() && !m_writing && !m_sendHeld); });
            if (m_stopSend)
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= next.packet->GetLength();
            m_writing = true;
        }
        // Written outside the queue lock, so queuing never waits for the line.
        const int written = Write(next.packet->GetData(), next.packet->GetLength());
        m_bytesWritten += written;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_writing = false;
            if (written == 0 && !next.started)
                neverWritten(next.number, next.number);
        }
    }
}

void CPabxLink::HoldSending(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_sendHeld = held;
    }
    m_queueEvent.notify_all();
}

int CPabxLink::QueueLimitBytes() const
{
    // Ten bits a byte on the line; never less than one whole frame.
    return qMax(CSerialPacket::kCapacity, kQueueSeconds * GetBaudRate() / 10);
}

int CPabxLink::QueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queuedBytes;
}

bool CPabxLink::IsQueueFull() const
{
    return QueuedBytes() >= QueueLimitBytes();
}

bool CPabxLink::queue(std::unique_ptr<CSerialPacket> packet)
{
    const int limit = QueueLimitBytes();
    std::unique_lock<std::mutex> lock(m_queueLock);
    if (m_queuedBytes >= limit)
        return false;
    const quint64 number = ++m_lastQueued;
    bool queued = true;
    if (m_queue.empty() && !m_writing && m_sendThread.joinable() && !m_stopSend) {
        // The line is idle: what it takes at once goes now, without waking the send
        // thread; it writes the rest, before anything queued after.
        m_writing = true;
        lock.unlock();
        const int written = WriteNow(packet->GetData(), packet->GetLength());
        m_bytesWritten += written;
        lock.lock();
        m_writing = false;
        queued = written < packet->GetLength();
        if (queued) {
            auto rest = std::make_unique<CSerialPacket>();
            rest->SetRaw(packet->GetData() + written, packet->GetLength() - written);
            m_queuedBytes += rest->GetLength();
            m_queue.push_front({std::move(rest), number, written > 0});
        }
    } else {
        m_queuedBytes += packet->GetLength();
        m_queue.push_back({std::move(packet), number, false});
    }
    lock.unlock();
    // The send thread is woken only for what it has to write.
    if (queued)
        m_queueEvent.notify_one();
    return true;
}

int CPabxLink::SendFrame(const unsigned char *bytes, int count)
{
    if (!IsOpen())
        return 0;
    auto packet = std::make_unique<CSerialPacket>();
    if (!packet->BuildFrame(bytes, count) || !queue(std::move(packet)))
        return 0;
    if (m_owner)
        m_owner->FlashPabxTxLamp();
    return count;
}

int CPabxLink::SendFrame(const QByteArray &contents)
{
    return SendFrame(reinterpret_cast<const unsigned char *>(contents.constData()), int(contents.size()));
}

int CPabxLink::SendRaw(const unsigned char *bytes, int count)
{
    if (!IsOpen() || !bytes || count <= 0 || IsQueueFull())
        return 0;
    if (m_owner)
        m_owner->FlashPabxTxLamp();
    for (int done = 0; done < count;) {
        const int n = qMin(count - done, CSerialPacket::kCapacity);
        auto packet = std::make_unique<CSerialPacket>();
        packet->SetRaw(bytes + done, n);
        if (!queue(std::move(packet)))
            return done; // what did not fit is not sent
        done += n;
    }
    return count;
}

int CPabxLink::SendRaw(const QByteArray &bytes)
{
    return SendRaw(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
}

void CPabxLink::FlushQueue()
{
    dropQueue(true);
}

void CPabxLink::dropQueue(bool keepStarted)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    // The queue holds consecutive numbers; only the first may have begun on the line.
    Queued begun;
    if (keepStarted && !m_queue.empty() && m_queue.front().started)
        begun = std::move(m_queue.front());
    quint64 first = 0, last = 0;
    for (const Queued &q : m_queue) {
        if (!q.packet || q.started)
            continue;
        if (first == 0)
            first = q.number;
        last = q.number;
    }
    if (first != 0)
        neverWritten(first, last);
    m_queue.clear();
    m_queuedBytes = 0;
    if (begun.packet) {
        m_queuedBytes = begun.packet->GetLength();
        m_queue.push_back(std::move(begun));
    }
}

void CPabxLink::neverWritten(quint64 first, quint64 last)
{
    if (!m_neverWritten.empty() && m_neverWritten.back().second + 1 == first) {
        m_neverWritten.back().second = last;
        return;
    }
    m_neverWritten.emplace_back(first, last);
    if (m_neverWritten.size() > size_t(kNeverWrittenRuns))
        m_neverWritten.pop_front();
}

quint64 CPabxLink::LastQueued() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_lastQueued;
}

bool CPabxLink::NeverWritten(quint64 n) const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return std::any_of(m_neverWritten.begin(), m_neverWritten.end(),
                       [n](const auto &run) { return n >= run.first && n <= run.second; });
}

int CPabxLink::QueuedPackets() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return int(m_queue.size());
}

void CPabxLink::OnRxChar()
{
    if (m_ownerReads) {
        // The owner's thread reads; only the pause after a frame with "700" is kept
        // here, off that thread.
        if (m_pauseRequested.exchange(false)) {
            const unsigned generation = m_generation.load();
            sleepFor(CPabxReceiver::kPauseMs);
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_generation.load())
                        resumeAfterPause();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    unsigned char chunk[CPabxReceiver::kBufferSize];
    for (;;) {
        if (m_awaitingOwner)
            return; // the rest is read once the owner has had the line
        CPabxReceiver::Result r;
        {
            std::lock_guard<std::mutex> lock(m_rxLock);
            if (m_unread.isEmpty()) {
                const int n = Read(chunk, int(sizeof chunk));
                if (n <= 0)
                    return;
                m_unread.append(reinterpret_cast<const char *>(chunk), n);
            }
            r = m_receiver.Feed(reinterpret_cast<const unsigned char *>(m_unread.constData()),
                                std::size_t(m_unread.size()));
            m_unread.remove(0, qsizetype(r.used));
        }
        if (r.stop == CPabxReceiver::StopPause)
            sleepFor(CPabxReceiver::kPauseMs);
        if (m_stopping)
            return;
    }
}

void CPabxLink::resumeAfterPause()
{
    if (!m_paused.exchange(false))
        return;
    if (m_notifier)
        m_notifier->setEnabled(true);
    readOnOwner();
}

void CPabxLink::readOnOwner()
{
    QPointer<CPabxLink> self(this);
    unsigned char chunk[CPabxReceiver::kBufferSize];
    for (;;) {
        // What was read and not yet handed over goes first, in order: also when the
        // owner runs an event loop of its own inside a hand-over and this runs again.
        for (;;) {
            Unit unit;
            {
                std::lock_guard<std::mutex> lock(m_rxLock);
                if (m_handing.isEmpty())
                    break;
                unit = m_handing.takeFirst();
            }
            if (unit.generation != m_generation.load())
                continue; // read before the line was started afresh
            handOver(unit);
            if (!self)
                return;
        }
        if (!m_ownerReads || m_paused || m_stopping)
            return;
        CPabxReceiver::Result r;
        {
            std::lock_guard<std::mutex> lock(m_rxLock);
            if (m_unread.isEmpty()) {
                bool closed = false;
                const int n = Read(chunk, int(sizeof chunk), &closed);
                if (n <= 0) {
                    // A line that is gone reads as ready for ever: the event thread
                    // reports it, this stops watching.
                    if (closed && m_notifier)
                        m_notifier->setEnabled(false);
                    return;
                }
                m_unread.append(reinterpret_cast<const char *>(chunk), n);
            }
            m_collecting = true;
            r = m_receiver.Feed(reinterpret_cast<const unsigned char *>(m_unread.constData()),
                                std::size_t(m_unread.size()));
            m_collecting = false;
            m_unread.remove(0, qsizetype(r.used));
        }
        if (r.stop == CPabxReceiver::StopPause) {
            // The frame goes to the owner now, the rest after the pause.
            m_paused = true;
            if (m_notifier)
                m_notifier->setEnabled(false);
            m_pauseRequested = true;
            WakeEventThread();
        }
    }
}

void CPabxLink::handOver(const Unit &unit)
{
    if (!m_owner)
        return;
    QPointer<CPabxLink> self(this);
    if (unit.mode != RX_RAW)
        m_owner->FlashPabxRxLamp();
    if (!self || !m_owner)
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(unit.bytes.constData());
    if (unit.switchFrame)
        m_owner->OnLinkFrame(bytes, int(unit.bytes.size()));
    else
        m_owner->OnLinkData(bytes, int(unit.bytes.size()));
}

void CPabxLink::deliver(const unsigned char *data, int count)
{
    const int mode = m_receiver.GetMode();
    const Unit unit{QByteArray(reinterpret_cast<const char *>(data), count), mode, m_generation.load(),
                    mode == RX_SWITCH && m_receiver.UnitIsFrame()};
    if (m_collecting) {
        // Read on the owner's thread: handed over once the receiver is unlocked.
        m_handing.append(unit);
        return;
    }
    // Called on the event thread with the receiver locked: hand the unit to the owner's
    // thread. Queued calls to one object run in the order they were posted. What
    // follows a line (or a frame while switching) is read once the owner had it: it
    // may change the mode.
    const bool line = mode == RX_TEXT || mode == RX_SWITCH;
    if (line)
        m_awaitingOwner = true;
    const unsigned generation = unit.generation;
    QMetaObject::invokeMethod(
        this,
        [this, unit, line, generation] {
            if (generation == m_generation.load() && m_owner) {
                QPointer<CPabxLink> self(this);
                handOver(unit);
                if (!self)
                    return;
            }
            if (line && generation == m_generation.load()) {
                m_awaitingOwner = false;
                WakeEventThread();
            }
        },
        Qt::QueuedConnection);
}

void CPabxLink::modemChanged(int line, int state)
{
    const unsigned generation = m_generation.load();
    QMetaObject::invokeMethod(
        this,
        [this, line, state, generation] {
            if (generation == m_generation.load() && m_owner)
                m_owner->OnModemLine(line, state);
        },
        Qt::QueuedConnection);
}

void CPabxLink::OnCts()
{
    unsigned lines = 0;
    if (!ReadModemLines(&lines))
        return;
    const int on = (lines & platform::SerialPort::CTS) ? 1 : 0;
    if (on != m_cts) {
        m_cts = on;
        modemChanged(LINE_CTS, on);
    }
}

void CPabxLink::OnDsr()
{
    unsigned lines = 0;
    if (!ReadModemLines(&lines))
        return;
    const int on = (lines & platform::SerialPort::DSR) ? 1 : 0;
    if (on != m_dsr) {
        m_dsr = on;
        modemChanged(LINE_DSR, on);
    }
}
