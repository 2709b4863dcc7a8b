#include "handheld/IrdaPort.h"

#include "handheld/AppTitle.h"
#include "platform/core/AppMessage.h"
#include "platform/core/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>

using namespace pp;

namespace {

QString refusalText(int reason)
{
    switch (reason) {
    case 0: return QStringLiteral("Generic Error, Session Closed!");
    case 1: return QStringLiteral("Password Error, Session Closed!");
    case 2: return QStringLiteral("Data Error, Session Closed!!");
    default: return QStringLiteral("Unknow Error, Session Closed!");
    }
}

} // namespace

CIrdaPort::CIrdaPort(PabxImage &engine)
    : m_engine(engine)
{
    m_engine.setLink(this);
}

CIrdaPort::~CIrdaPort()
{
    CloseLink();
    if (m_engine.link() == this)
        m_engine.setLink(nullptr);
}

bool CIrdaPort::Open(int port)
{
    const QString path = platform::serialPortPath(port);
    if (path.isEmpty()) {
        m_error = QStringLiteral("the infrared port COM%1 does not exist: VELDMARK_SERIAL_PORTS (or /dev/ttyS*, "
                                 "ttyUSB*, ttyACM*) names fewer than %1 ports")
                      .arg(port);
        return false;
    }
    if (OpenPath(path))
        return true;
    m_error = QStringLiteral("the infrared port COM%1 (%2) could not be opened: %3").arg(port).arg(path, m_error);
    return false;
}

bool CIrdaPort::OpenPath(const QString &devicePath)
{
    // A closing still queued for the UI thread finishes first.
    QCoreApplication::sendPostedEvents(&m_ui);
    if (m_open) {
        m_error = QStringLiteral("already open");
        return false;
    }
    CloseLink();
    if (!m_serial.open(devicePath, kBaud)) {
        m_error = m_serial.lastError();
        return false;
    }
    m_serial.purge();
    m_engine.rxCount = 0;
    m_engine.discardPartialFrame = false;
    m_deframer = ir::Deframer();
    {
        std::lock_guard lock(m_txMutex);
        m_txSignals = 0;
    }
    m_txReady = false;
    m_closing = false;
    ++m_generation;
    m_open = true;
    return true;
}

bool CIrdaPort::ClosePort()
{
    m_open = false;
    m_serial.close();
    return true;
}

void CIrdaPort::StartThreads()
{
    if (!m_txThread.joinable()) {
        m_stopTx = false;
        ++m_running;
        m_txThread = std::thread([this] {
            transmitMain();
            --m_running;
        });
    }
    if (!m_rxThread.joinable()) {
        m_stopRx = false;
        ++m_running;
        m_rxThread = std::thread([this] {
            receiveMain();
            --m_running;
        });
    }
}

void CIrdaPort::stopThread(std::thread &t, std::atomic<bool> &stop)
{
    stop = true;
    m_serial.interrupt();
    {
        std::lock_guard lock(m_txMutex);
    }
    m_txWake.notify_all();
    if (t.joinable() && t.get_id() != std::this_thread::get_id())
        t.join();
}

void CIrdaPort::StopReceiveThread()
{
    stopThread(m_rxThread, m_stopRx);
}

void CIrdaPort::StopTransmitThread()
{
    stopThread(m_txThread, m_stopTx);
}

void CIrdaPort::CloseLink()
{
    m_open = false;
    StopReceiveThread();
    StopTransmitThread();
    ClosePort();
    m_txReady = false;
    m_engine.linkState = LinkIdle;
    // Nothing asked on this link will be answered: no request stays pending and no
    // edit is held for a record that cannot come.
    m_engine.LinkClosed();
}

void CIrdaPort::signalTransmit()
{
    m_txReady = false;
    {
        std::lock_guard lock(m_txMutex);
        ++m_txSignals;
    }
    m_txWake.notify_one();
}

void CIrdaPort::closeFromPabx()
{
    closeFromThread(CloseReason::PabxClosed);
}

void CIrdaPort::receiveMain()
{
    while (!m_stopRx) {
        bool closed = false;
        const QByteArray data = m_serial.read(256, 500, &closed);
        if (m_stopRx)
            break;
        for (char c : data) {
            if (m_engine.discardPartialFrame.exchange(false))
                m_engine.rxCount = 0;
            const auto r = m_deframer.feed(uint8_t(c), m_engine.rxBuffer, m_engine.rxCount);
            if (r == ir::Deframer::Frame) {
                m_engine.OnFrameReceived();
                m_engine.rxCount = 0;
            } else if (r == ir::Deframer::Overflow) {
                QMetaObject::invokeMethod(&m_ui, [] {
                    platform::MessageBox(QStringLiteral("IrDA OverFlow"), QStringLiteral("IrDA Error"),
                                         platform::MB_OK);
                }, Qt::QueuedConnection);
            }
        }
        if (data.isEmpty() && m_engine.discardPartialFrame.exchange(false))
            m_engine.rxCount = 0;
        if (closed) {
            closeFromThread(CloseReason::LineError);
            return;
        }
    }
}

void CIrdaPort::transmitMain()
{
    m_txReady = true;
    for (;;) {
        {
            std::unique_lock lock(m_txMutex);
            m_txWake.wait(lock, [this] { return m_txSignals > 0 || m_stopTx; });
            if (m_stopTx)
                return;
            --m_txSignals;
        }
        const int length = m_engine.txLength;
        if (length <= 0 || length > ir::kBufferSize) {
            m_txReady = true;
            continue;
        }
        const bool written = m_serial.write(
            QByteArray::fromRawData(reinterpret_cast<const char *>(m_engine.txBuffer), length));
        m_engine.txLength = 0;
        // On the line whole: counted even when the link is being stopped meanwhile, as
        // the exchange has it.
        if (written)
            ++m_engine.framesWritten;
        if (m_stopTx)
            return;
        if (!written) {
            closeFromThread(CloseReason::ShortWrite);
            return;
        }
        const bool disconnect = (m_engine.currentRequest & ReqDisconnect) != 0;
        if (disconnect)
            m_open = false; // the tick builds nothing more on this link
        m_engine.OnFrameWritten();
        if (disconnect) {
            closeFromThread(CloseReason::Disconnect);
            return;
        }
        m_txReady = true;
    }
}

void CIrdaPort::closeFromThread(CloseReason reason)
{
    if (m_closing.exchange(true))
        return; // another path is closing the link
    m_open = false;
    const int rxType = m_engine.lastRxType;
    const int rxReason = m_engine.lastRxReason;
    m_stopRx = true;
    m_stopTx = true;
    m_serial.interrupt();
    {
        std::lock_guard lock(m_txMutex);
    }
    m_txWake.notify_all();
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(&m_ui, [this, reason, rxType, rxReason, generation] {
        finishClose(reason, rxType, rxReason, generation);
    }, Qt::QueuedConnection);
}

void CIrdaPort::finishClose(CloseReason reason, int rxType, int rxReason, unsigned generation)
{
    if (generation != m_generation)
        return;
    CloseLink();
    m_closing = false;
    QObject *login = m_engine.loginTarget();
    switch (reason) {
    case CloseReason::LineError:
    case CloseReason::ShortWrite:
        platform::MessageBox(QStringLiteral("Connection Error"), QStringLiteral("PABX Error"), platform::MB_OK);
        platform::PostAppMessage(login, WM_PP_LINKCLOSED, 0, 0);
        break;
    case CloseReason::Disconnect:
        if (rxType == 0xBE)
            platform::MessageBox(refusalText(rxReason), QStringLiteral("PABX Error"), platform::MB_OK);
        else
            platform::MessageBox(QStringLiteral("Session Closed!"), AppTitle(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION);
        platform::PostAppMessage(login, WM_PP_LINKCLOSED, 0, 0);
        break;
    case CloseReason::PabxClosed:
        platform::MessageBox(QStringLiteral("Session Closed!"), AppTitle(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        platform::PostAppMessage(login, WM_PP_LOGIN, 0, 0);
        break;
    }
}
