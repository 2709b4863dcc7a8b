#pragma once
// SIGTERM and SIGINT close the main window as its close button does: the question
// about unsaved work comes first and may keep the window open. With a sheet or
// another dialog running modally (where the close button does nothing), whether to
// close it, dropping what was typed there, is asked first: "No" leaves it open with
// its edits; "Sì" ends each as its Annulla does (Qt's own file, print, colour and font
// dialogs and message boxes as the project's) and the window's close follows once
// they are gone. Should another window open in their place first, the close is dropped
// (and the run command told "kept"): it never fires later over that window. A signal
// that comes while a question is open is ignored, and one ignored
// when the program started (a background job's INT) stays ignored. The run
// command, on the descriptor it names, is told "ready" once signals are taken this
// way and "kept" each time an answer kept the program, so its next Ctrl+C asks again.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace net {

class CloseOnSignal : public QObject
{
public:
    // closed runs when the window has accepted the close.
    CloseOnSignal(QWidget *window, std::function<void()> closed = {});

    // The descriptor the run command gave in VELDMARK_CLOSE_STATUS_FD (-1 when none),
    // taken out of the environment and kept from the programs this one starts.
    static int TakeStatusFd();
    // Where "ready" and "kept" go (one line each); says "ready".
    void ReportTo(int fd);
    // True while a close the user confirmed waits for the windows it ended: a flow
    // that would open another window in their place ends instead.
    static bool IsClosing();
    ~CloseOnSignal() override;

private:
    void onSignal();
    void closeWindow();
    void report(const char *line);
    void stopWaiting();

    QPointer<QWidget> m_window;
    std::function<void()> m_closed;
    bool m_closing = false;
    bool m_waiting = false;
    int m_statusFd = -1;
    QMetaObject::Connection m_watch;
};

} // namespace net
