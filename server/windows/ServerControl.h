#pragma once
// What the server's window asks of the server: the server in the same process (a
// core and its link), or the server's process over the window's link (RemoteServer.h).
#include <QString>

#include <functional>

class CServerCore;
class IPabxLinkControl;

namespace server {

class IServerControl
{
public:
    virtual ~IServerControl() = default;
    // The connect button: connects to the exchange, or lets it go.
    virtual void ConnectCommand() = 0;
    // The COM port for the next connect.
    virtual void ConfigurePort(int port) = 0;
    // The exchange's line is open.
    virtual bool LinkOpen() const = 0;
    // Clients connected.
    virtual int ClientCount() const = 0;
    // The window speaks language now: the server's notices follow.
    virtual void LanguageChanged(const QString &language) = 0;
    // The window's close: the server closes (saved, goodbyes said) unless the user keeps
    // it running at its question; true when it closed.
    virtual bool Quit() = 0;
};

// The server in this process.
class CLocalServer : public IServerControl
{
public:
    CLocalServer(CServerCore &core, IPabxLinkControl &link, std::function<bool()> quit)
        : m_core(core), m_link(link), m_quit(std::move(quit))
    {}
    void ConnectCommand() override;
    void ConfigurePort(int port) override;
    bool LinkOpen() const override;
    int ClientCount() const override;
    void LanguageChanged(const QString &language) override;
    bool Quit() override { return m_quit(); }

private:
    CServerCore &m_core;
    IPabxLinkControl &m_link;
    std::function<bool()> m_quit;
};

} // namespace server
