#pragma once
// Once the server has closed (saved, its goodbyes sent, its window told), its process
// ends within seconds whatever the rest of its end does.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace server {

class CEndInTime
{
public:
    // How long the process has to end once the server closed.
    static constexpr int kEndMs = 3000;

    CEndInTime();
    // The process ends as usual: nothing more is watched.
    ~CEndInTime();
    CEndInTime(const CEndInTime &) = delete;
    CEndInTime &operator=(const CEndInTime &) = delete;

    // The server closed; the process ends with code.
    void Closed(int code);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    bool m_stop = false;
    int m_code = 0;
    std::thread m_thread;
};

} // namespace server
