#pragma once
// Clients of the server that stop reading: plain sockets with a tiny receive buffer,
// so the server's records pile up on the server's side, and no event loop reads for
// them. For tests and benchmarks.
#include "wire/ServerMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A loopback connection to port whose receive buffer holds next to nothing; -1 when
// it could not connect.
inline int ConnectWithoutRoom(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Asks for more than its connection can take and then reads nothing.
class SilentClient
{
public:
    explicit SilentClient(quint16 port)
    {
        m_fd = ConnectWithoutRoom(port);
        m_connected = m_fd >= 0;
        // Server commands, which the server answers by itself.
        ServerMessage ask;
        ServerMessage::MakeText(MSG_SERVER_COMMAND, "*PARCL#", &ask);
        const QByteArray record = ask.Encode();
        for (int i = 0; m_connected && i < 2000; ++i) {
            if (::send(m_fd, record.constData(), size_t(record.size()), MSG_DONTWAIT | MSG_NOSIGNAL) != record.size())
                break;
        }
    }
    ~SilentClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentClient(const SilentClient &) = delete;
    SilentClient &operator=(const SilentClient &) = delete;
    bool IsConnected() const { return m_connected; }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Sends what it is given (its hello) and then reads nothing until Drain.
class StuckPeer
{
public:
    StuckPeer(quint16 port, const QByteArray &bytes)
    {
        m_fd = ConnectWithoutRoom(port);
        m_connected = m_fd >= 0;
        if (m_connected && !bytes.isEmpty())
            m_connected = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~StuckPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StuckPeer(const StuckPeer &) = delete;
    StuckPeer &operator=(const StuckPeer &) = delete;
    bool IsConnected() const { return m_connected; }
    // The server closed the connection (seen without reading what waits unread).
    bool Closed() const
    {
        pollfd p{m_fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    // Reads at most bytes of what has come into reader, as a slow reader would; how
    // many it read.
    int Take(int bytes)
    {
        char buf[4096];
        const ssize_t n = ::recv(m_fd, buf, size_t(qMin(bytes, int(sizeof buf))), 0);
        if (n <= 0)
            return 0;
        reader.Append(buf, int(n));
        return int(n);
    }
    // Reads what has come into reader, with room to read at speed from now on; true
    // once the server closed the connection.
    bool Drain()
    {
        const int large = 1 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &large, sizeof large);
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n > 0) {
                reader.Append(buf, int(n));
                continue;
            }
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    ServerMessageReader reader;

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace testsupport
