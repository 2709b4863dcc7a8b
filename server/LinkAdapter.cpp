#include "server/LinkAdapter.h"

#include "server/ServerCore.h"
#include "server/ServerHost.h"

CPabxLinkAdapter::CPabxLinkAdapter(CPabxLink *link, IPabxLinkSink *sink, IServerHost *host)
    : m_link(link), m_sink(sink), m_host(host)
{
    m_link->SetOwner(this);
}

CPabxLinkAdapter::~CPabxLinkAdapter()
{
    if (m_link->GetOwner() == this)
        m_link->SetOwner(nullptr);
}

bool CPabxLinkAdapter::Configure(int port, int baud, char parity, int dataBits, int stopBits, int lineControl)
{
    return m_link->Configure(port, baud, parity, dataBits, stopBits, lineControl);
}

int CPabxLinkAdapter::GetPort() const
{
    return m_link->GetPortNumber();
}

bool CPabxLinkAdapter::Start()
{
    return m_link->Start();
}

void CPabxLinkAdapter::Stop()
{
    m_link->Stop();
}

bool CPabxLinkAdapter::IsOpen() const
{
    return m_link->IsOpen();
}

void CPabxLinkAdapter::Close()
{
    m_link->Close();
}

bool CPabxLinkAdapter::Open()
{
    return m_link->Open();
}

bool CPabxLinkAdapter::Renew()
{
    return m_link->Renew();
}

bool CPabxLinkAdapter::IsLineLost() const
{
    return m_link->IsLineLost();
}

bool CPabxLinkAdapter::IsLineEnded() const
{
    return m_link->IsLineEnded();
}

QString CPabxLinkAdapter::GetPortPath() const
{
    return m_link->GetPortPath();
}

int CPabxLinkAdapter::SetMode(int mode)
{
    return m_link->SetMode(mode);
}

int CPabxLinkAdapter::GetMode() const
{
    return m_link->GetMode();
}

int CPabxLinkAdapter::SendFrame(const unsigned char *bytes, int count)
{
    return m_link->SendFrame(bytes, count);
}

int CPabxLinkAdapter::SendRaw(const unsigned char *bytes, int count)
{
    return m_link->SendRaw(bytes, count);
}

void CPabxLinkAdapter::FlushQueue()
{
    m_link->FlushQueue();
}

quint64 CPabxLinkAdapter::LastQueued() const
{
    return m_link->LastQueued();
}

bool CPabxLinkAdapter::NeverWritten(quint64 n) const
{
    return m_link->NeverWritten(n);
}

bool CPabxLinkAdapter::WaitUntilSent(int ms)
{
    return m_link->WaitUntilSent(ms);
}

bool CPabxLinkAdapter::IsQueueFull() const
{
    return m_link->IsQueueFull();
}

bool CPabxLinkAdapter::WasPortBusy() const
{
    return !m_link->IsOpen() && m_link->GetLastError() == platform::SerialPort::busyText();
}

void CPabxLinkAdapter::OnLinkData(const unsigned char *bytes, int count)
{
    if (m_sink)
        m_sink->OnLinkData(bytes, count);
}

void CPabxLinkAdapter::OnLinkFrame(const unsigned char *bytes, int count)
{
    if (m_sink)
        m_sink->OnLinkFrame(bytes, count);
}

void CPabxLinkAdapter::OnModemLine(int line, int state)
{
    if (m_sink)
        m_sink->OnModemLine(line, state);
}

void CPabxLinkAdapter::FlashPabxRxLamp()
{
    if (m_host)
        m_host->FlashLamp(CServerCore::LampPabxRx);
}

void CPabxLinkAdapter::FlashPabxTxLamp()
{
    if (m_host)
        m_host->FlashLamp(CServerCore::LampPabxTx);
}
