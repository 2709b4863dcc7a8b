#pragma once
// Every way the server's application ends closes the server as a closing signal does
// (CServerApp::QuitOnSignal: the save, type 17 to every client, the exit code by the
// save), not only its window's close and the signals:
// - an application quit (QCoreApplication::quit, and the session manager's "die",
//   which Qt delivers as one) closes without the window's question, its close decided;
// - an event loop ended by QCoreApplication::exit closes as it returns;
// - the session manager's save-yourself writes what waits for its delay now;
// - the process ended under the server (a lost display: Qt's X11 roads call exit(1),
//   its Wayland one _exit(1), whatever they said and whether their warning was shown)
//   closes at that call, without the window, a box or an event loop
//   (CServerApp::EndWithoutDisplay), and the process ends with the server's own code.
// One at a time, for as long as it lives.
#include <QObject>
#include <QString>

class CServerApp;

namespace server {

class CApplicationEnd : public QObject
{
public:
    explicit CApplicationEnd(CServerApp &server);
    ~CApplicationEnd() override;
    CApplicationEnd(const CApplicationEnd &) = delete;
    CApplicationEnd &operator=(const CApplicationEnd &) = delete;

    // The line the server says at its start: the platform the application runs on
    // and, on X11 and Wayland, its display ("xcb" and ":0", "wayland" and "wayland-0").
    static QString PlatformText();

    // The process ends under the server (an exit or _exit while it watches): it
    // closes, and the process ends with its code (once; a second call returns).
    void EndNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CServerApp &m_server;
};

} // namespace server
