#pragma once
// The run command's end of the socket Veldmark2Net reports its close requests on
// ("ready", "kept"); the program's end is fds[1].
#include <QByteArray>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

struct CloseStatusPair {
    CloseStatusPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0); }
    ~CloseStatusPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    CloseStatusPair(const CloseStatusPair &) = delete;
    CloseStatusPair &operator=(const CloseStatusPair &) = delete;
    // What the program said since the last call.
    QByteArray Read()
    {
        char buf[64];
        QByteArray out;
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }
    int fds[2] = {-1, -1};
};
