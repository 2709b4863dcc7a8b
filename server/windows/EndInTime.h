#pragma once
// Nothing the server owes its clients and its data file waits for its display, its end
// included. Once the server closed (saved, its goodbyes sent), the process ends within
// seconds whatever the display does: at its end Qt's X11 connection waits for its
// reader thread, which waits for the display. A closing signal that the main thread
// does not come to (it waits for a display that does not answer, inside a widget call)
// cuts the display's connection: the wait returns and the server closes as on a lost
// display (CApplicationEnd), with its code.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace server {

class CEndInTime
{
public:
    // How long the main thread has to take a closing signal before the display is cut.
    static constexpr int kTakeMs = 3000;
    // How long the process has to end once the server closed.
    static constexpr int kEndMs = 3000;

    CEndInTime();
    // The process ends as usual: nothing more is watched.
    ~CEndInTime();
    CEndInTime(const CEndInTime &) = delete;
    CEndInTime &operator=(const CEndInTime &) = delete;

    // A closing signal came (from any thread).
    void ClosingAsked();
    // The server closed; the process ends with code (from the main thread).
    void Closed(int code);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_taken = false;
    bool m_closed = false;
    bool m_stop = false;
    int m_code = 0;
    std::thread m_thread;
};

} // namespace server
