#pragma once
// The one door by which INT, TERM and HUP (Ctrl+C, kill, the terminal closing) end a
// program: each is a request to close its main window as the window's close button
// does, so the question about unsaved work comes first and may keep the program.
// With another window asking the user (a dialog, a message box, Qt's own file, print,
// colour and font dialogs and the confirmations they open), where the close button
// does nothing, whether to close those windows too is asked first (Enter answers "No"): "No" leaves them
// open with their edits (a dialog whose work a close would cut says what it leaves,
// Dialog::WhatACloseCuts, after the question); "Sì" ends each as its Escape does (platform::EndAsEscape),
// innermost first, and the window's close follows once they are gone. Should another
// window open in their place first, the close is dropped (and the run command told
// "kept"): it never fires later over that window. Where the windows over it hold
// nothing to lose (a start-up choice, a popup menu: platform::NothingToLoseOver), they
// end at once without a question. While asking, the widget that had the focus keeps
// what was typed: it is not told it lost the focus, so nothing commits unanswered. A signal that comes while a
// question is open is ignored, and one ignored when the program started (nohup's HUP,
// a background job's INT) stays ignored. Before a window is watched the signals keep
// their default: there is no work to lose yet.
//
// The run command, on the descriptor it names, is told "ready" once signals are taken
// this way and "kept" each time an answer kept the program, so its next Ctrl+C asks
// again.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace platform {

class CloseOnSignals : public QObject
{
public:
    // question: the Italian text asked (translated when asked) over other windows.
    explicit CloseOnSignals(QString question, QWidget *window = nullptr, std::function<void()> closed = {});
    ~CloseOnSignals() override;

    // From now on the signals close window; closed runs once it accepted the close.
    void Watch(QWidget *window, std::function<void()> closed = {});
    // The question's caption, as is (by default "Messaggio per l'utente", translated).
    void SetTitle(QString title) { m_title = std::move(title); }

    // The descriptor the run command gave in VELDMARK_CLOSE_STATUS_FD (-1 when none),
    // taken out of the environment and kept from the programs this one starts.
    static int TakeStatusFd();
    // Where "ready" and "kept" go (one line each); says "ready" once signals are taken.
    void ReportTo(int fd);
    // True while a close the user confirmed waits for the windows it ended: a flow
    // that would open another window in their place ends instead.
    static bool IsClosing();

private:
    void onSignal();
    void endWindowsThenClose();
    void lookAgain();
    void closeWindow();
    bool settled() const;
    void report(const char *line);
    void stopWaiting();

    QString m_question;
    QString m_title;
    QPointer<QWidget> m_window;
    std::function<void()> m_closed;
    bool m_closing = false;
    bool m_waiting = false;
    bool m_ready = false;
    int m_statusFd = -1;
    int m_loopLevel = 1;
    QTimer m_poll; // while a confirmed close waits for the windows it ended
};

} // namespace platform
