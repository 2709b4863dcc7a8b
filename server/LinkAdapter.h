#pragma once
// Joins the serial link to the server core: the core's link operations go to the
// CPabxLink, and what the link receives goes to the core (the link's owner calls).
#include "server/LinkInterface.h"
#include "server/PabxLink.h"

class IServerHost;

class CPabxLinkAdapter : public IPabxLinkControl, public CPabxLinkOwner
{
public:
    // The sink and host may be set later (the core is built with the adapter).
    explicit CPabxLinkAdapter(CPabxLink *link, IPabxLinkSink *sink = nullptr, IServerHost *host = nullptr);
    ~CPabxLinkAdapter() override;
    void SetSink(IPabxLinkSink *sink) { m_sink = sink; }
    void SetHost(IServerHost *host) { m_host = host; }

    // IPabxLinkControl
    bool Configure(int port, int baud, char parity, int dataBits, int stopBits, int lineControl) override;
    int GetPort() const override;
    bool Start() override;
    void Stop() override;
    bool IsOpen() const override;
    void Close() override;
    bool Open() override;
    bool Renew() override;
    bool IsLineLost() const override;
    bool IsLineEnded() const override;
    QString GetPortPath() const override;
    int SetMode(int mode) override;
    int GetMode() const override;
    int SendFrame(const unsigned char *bytes, int count) override;
    int SendRaw(const unsigned char *bytes, int count) override;
    void FlushQueue() override;
    quint64 LastQueued() const override;
    bool NeverWritten(quint64 n) const override;
    bool WaitUntilSent(int ms) override;
    bool IsQueueFull() const override;
    bool WasPortBusy() const override;

    // CPabxLinkOwner
    void OnLinkData(const unsigned char *bytes, int count) override;
    void OnLinkFrame(const unsigned char *bytes, int count) override;
    void OnModemLine(int line, int state) override;
    void FlashPabxRxLamp() override;
    void FlashPabxTxLamp() override;

private:
    CPabxLink *m_link;
    IPabxLinkSink *m_sink;
    IServerHost *m_host;
};
