#pragma once
// A client of the server that asks for more than its connection can take and then
// reads nothing: its small receive buffer fills, and the server's answers to it stay
// unsent. Plain sockets, so no event loop reads for it. For tests and benchmarks.
#include "wire/ServerMessage.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class SilentClient
{
public:
    explicit SilentClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        // Server commands, which the server answers by itself.
        ServerMessage ask;
        ServerMessage::MakeText(MSG_SERVER_COMMAND, "*PARCL#", &ask);
        const QByteArray record = ask.Encode();
        for (int i = 0; m_connected && i < 2000; ++i) {
            if (::send(m_fd, record.constData(), size_t(record.size()), MSG_DONTWAIT | MSG_NOSIGNAL) != record.size())
                break;
        }
    }
    ~SilentClient() { ::close(m_fd); }
    SilentClient(const SilentClient &) = delete;
    SilentClient &operator=(const SilentClient &) = delete;
    bool IsConnected() const { return m_connected; }

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace testsupport
