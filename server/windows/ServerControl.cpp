#include "server/windows/ServerControl.h"

#include "server/LinkInterface.h"
#include "server/ServerCore.h"

namespace server {

void CLocalServer::ConnectCommand()
{
    m_core.OnConnectCommand();
}

void CLocalServer::ConfigurePort(int port)
{
    m_link.Configure(port, ServerSerialSettings::kBaud, ServerSerialSettings::kParity, ServerSerialSettings::kDataBits,
                     ServerSerialSettings::kStopBits, ServerSerialSettings::kLineControl);
}

bool CLocalServer::LinkOpen() const
{
    return m_link.IsOpen();
}

int CLocalServer::ClientCount() const
{
    return m_core.ClientCount();
}

void CLocalServer::LanguageChanged(const QString &)
{
    // One process, one language: the core's texts follow already.
    m_core.ShowNoticesAgain();
}

} // namespace server
