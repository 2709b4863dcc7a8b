#pragma once
// The server's window in a process of its own (server/WindowLink.h): its application on
// the display, the window over what the server's process tells it, and the ends of the
// application that close the server.
#include "platform/core/MessageBox.h"
#include "server/windows/ServerControl.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QEventLoop;

namespace server {

class CServerDlg;
class CWindowChannel;

// The server's process as the window sees it, over its link.
class CRemoteServer : public QObject, public IServerControl
{
public:
    // fd: the window's end of the link (taken).
    explicit CRemoteServer(int fd);
    ~CRemoteServer() override;
    CRemoteServer(const CRemoteServer &) = delete;
    CRemoteServer &operator=(const CRemoteServer &) = delete;

    // The window the server's messages go to from now on; its boxes open over it.
    void Attach(CServerDlg &window);
    // Tells the server the window is up.
    void SayReady();
    // How the server's boxes are asked (platform::MessageBox unless given: a case that
    // runs both processes' sides in one answers them itself).
    void SetBoxes(platform::MessageBoxHandler boxes) { m_boxes = std::move(boxes); }

    void ConnectCommand() override;
    void ConfigurePort(int port) override;
    bool LinkOpen() const override { return m_linkOpen; }
    int ClientCount() const override { return m_clients; }
    void LanguageChanged(const QString &language) override;
    // Asks and waits for the answer (a box of the server's opens meanwhile).
    bool Quit() override;
    // The session ends: the server closes as on a closing signal, without a question.
    void CloseAsked();
    // The session's save-yourself: the server writes what waits for its delay; true
    // once it said so, within ms.
    bool SaveWaiting(int ms);

    // The server has closed (it said so, or its process is gone): the window ends.
    bool ServerEnded() const { return m_serverEnded; }
    std::function<void()> onServerEnded;

private:
    void received(const QByteArray &message);
    void serverEnded();
    // Waits in a loop of its own for the answer to request id; false when none came.
    bool waitFor(quint32 id, int ms);

    std::unique_ptr<CWindowChannel> m_channel;
    platform::MessageBoxHandler m_boxes;
    QPointer<CServerDlg> m_window;
    bool m_linkOpen = false;
    int m_clients = 0;
    bool m_serverEnded = false;
    quint32 m_lastRequest = 0;
    QHash<quint32, bool> m_results;
    QHash<quint32, QEventLoop *> m_waiting;
};

// Every end of the window's application that is not the window's own close closes the
// server as a closing signal does: a quit (the session manager's "die" comes as one)
// is taken before Qt closes the windows (the window's close would ask its question,
// and its default "No" would keep the session waiting); the session's save-yourself
// has the server write what waits. The window's process ending in any other way (its
// display lost: Qt ends the process) ends the link, and the server closes on that.
class CWindowEnd : public QObject
{
public:
    explicit CWindowEnd(CRemoteServer &server);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CRemoteServer &m_server;
    bool m_asked = false;
};

// The line the window says at its start: the platform its application runs on and, on
// X11 and Wayland, its display ("xcb" and ":0", "wayland" and "wayland-0").
QString PlatformText();

// The code the window's process ends with when Qt can use no display at all (none
// named, none answering there): the server then says how it can be run.
constexpr int kWindowWithoutDisplay = 10;
// How the server can be run when its window had no display: on one, or without its
// window on Qt's offscreen platform; the display named, or that none is.
QString WithoutDisplayText();

// The window's process: its application, the window, and its end. fd: its end of the
// link to the server's process. Returns the process's code.
int RunServerWindow(int fd, int argc, char **argv);

} // namespace server
