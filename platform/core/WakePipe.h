#pragma once
// Wakes a thread waiting in poll(): it watches readFd() beside its own descriptor and
// drains the pipe when woken; any thread may call wake(). Both ends are non-blocking
// and close with the object.
#include <QString>

namespace platform {

class WakePipe
{
public:
    WakePipe() = default;
    ~WakePipe() { close(); }
    WakePipe(const WakePipe &) = delete;
    WakePipe &operator=(const WakePipe &) = delete;

    // False with the system's reason when no pipe could be made.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const { return m_fds[0] >= 0; }
    int readFd() const { return m_fds[0]; }
    void wake();
    void drain();

private:
    int m_fds[2] = {-1, -1};
};

} // namespace platform
