#pragma once
// SIGTERM and SIGINT close the main window as its close button does: the question
// about unsaved work comes first and may keep the window open. With a sheet or
// another dialog running modally (where the close button does nothing), whether to
// close it, dropping what was typed there, is asked first: "No" leaves it open with
// its edits. A signal that comes while a question is open is ignored, and one ignored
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

private:
    void onSignal();
    void closeWindow();
    void report(const char *line);

    QPointer<QWidget> m_window;
    std::function<void()> m_closed;
    bool m_closing = false;
    bool m_waiting = false;
    int m_statusFd = -1;
};

} // namespace net
