#include "platform/ui/CloseOnSignals.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SignalPipe.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EndAsEscape.h"
#include "platform/ui/Settled.h"

#include <QApplication>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
const CloseOnSignals *g_closing = nullptr;

// What the open dialogs say a close would cut, one paragraph each.
QString cutNotes(const QWidget *keep)
{
    QStringList notes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<Dialog *>(w); dialog && w != keep && w->isVisible())
            if (const QString note = dialog->WhatACloseCuts(); !note.isEmpty())
                notes << note;
    return notes.join(u'\n');
}

// While the question is open and the windows it ends go, the widget that had the
// focus is not told it lost it: a rename typed in Qt's file dialog, an edit that
// commits when left, stays as typed, neither committed by the question taking the
// focus nor by its window hiding on "Sì".
class FocusHeld : public QObject
{
public:
    FocusHeld() : m_widget(QApplication::focusWidget())
    {
        if (m_widget)
            m_widget->installEventFilter(this); // before the widget's own filters
    }
    ~FocusHeld() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    FocusHeld(const FocusHeld &) = delete;
    FocusHeld &operator=(const FocusHeld &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == m_widget && event->type() == QEvent::FocusOut;
    }

private:
    QPointer<QWidget> m_widget;
};
} // namespace

CloseOnSignals::CloseOnSignals(QString question, QWidget *window, std::function<void()> closed)
    : m_question(std::move(question))
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &CloseOnSignals::lookAgain);
    if (window)
        Watch(window, std::move(closed));
}

CloseOnSignals::~CloseOnSignals()
{
    if (g_closing == this)
        g_closing = nullptr;
}

void CloseOnSignals::Watch(QWidget *window, std::function<void()> closed)
{
    m_window = window;
    m_closed = std::move(closed);
    m_loopLevel = QThread::currentThread()->loopLevel() + 1;
    if (m_ready)
        return;
    auto *pipe = new SignalPipe(
        {SIGTERM, SIGINT, SIGHUP}, [this](int) { onSignal(); }, this);
    m_ready = pipe->isActive();
    if (m_ready)
        report("ready\n");
}

bool CloseOnSignals::IsClosing()
{
    return g_closing != nullptr;
}

// Back in the window's own loop, nothing over it: a window run by DoModal (a dialog
// as main window) is one modal loop deep itself, and the window's loop runs one
// deeper than where it was given (main's exec, or the dialog's own).
bool CloseOnSignals::settled() const
{
    auto *dialog = dynamic_cast<const Dialog *>(m_window.data());
    const int own = dialog && dialog->IsRunningModal() ? 1 : 0;
    return BusyDepth() <= own && QThread::currentThread()->loopLevel() <= m_loopLevel && !WindowAskingOver(m_window);
}

void CloseOnSignals::onSignal()
{
    // Its question is still open (or the close waits for the open windows to end):
    // it stays as it is.
    if (m_closing || m_waiting || !m_window)
        return;
    if (settled()) {
        closeWindow();
        return;
    }
    // Nothing typed is open over it (a start-up choice, a popup menu): those windows
    // end at once, as "Sì" would end them, and the window's own close follows.
    if (NothingToLoseOver(m_window)) {
        endWindowsThenClose();
        return;
    }
    // Another window asks the user, where the close button does nothing: whether to
    // close it, dropping what was typed there, is asked. Nothing in it changes until
    // the answer, nor on the way out.
    const FocusHeld held;
    m_closing = true;
    // What a close would cut changes while the question is open (its loop serves the
    // link: a transfer goes on, and may end): the box says what is true now.
    const auto question = [this] {
        QString text = Loc(m_question);
        if (const QString cuts = cutNotes(m_window); !cuts.isEmpty())
            text += QStringLiteral("\n\n") + cuts;
        return text;
    };
    const QString title = m_title.isEmpty() ? Loc("Messaggio per l'utente") : m_title;
    // Enter answers No: the window over it keeps what was typed there.
    const int answer = MessageBox({question(), title, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, question});
    m_closing = false;
    if (answer != IDYES || !m_window) {
        report("kept\n");
        return;
    }
    endWindowsThenClose();
}

void CloseOnSignals::endWindowsThenClose()
{
    m_waiting = true;
    g_closing = this;
    if (!EndWindowsAskingOver(m_window)) {
        // One would not end (its own question kept it): nothing closes under it.
        stopWaiting();
        report("kept\n");
        return;
    }
    // The loops of the windows ended return first, and their callers go on: the
    // close follows once the program is back in the window's own loop. A window
    // opened in their place meanwhile keeps the program, and the close is not kept
    // to surprise the user over it later. Looked at from whatever loop runs.
    m_poll.start();
}

void CloseOnSignals::lookAgain()
{
    if (!m_waiting)
        return;
    if (WindowAskingOver(m_window)) {
        stopWaiting();
        report("kept\n");
    } else if (settled()) {
        stopWaiting();
        closeWindow();
    }
}

void CloseOnSignals::stopWaiting()
{
    m_waiting = false;
    if (g_closing == this)
        g_closing = nullptr;
    m_poll.stop();
}

void CloseOnSignals::closeWindow()
{
    if (!m_window)
        return;
    m_closing = true;
    const bool closed = m_window->close(); // asks about unsaved work, as the close button
    m_closing = false;
    if (!closed)
        report("kept\n");
    else if (m_closed)
        m_closed();
}

int CloseOnSignals::TakeStatusFd()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("VELDMARK_CLOSE_STATUS_FD", &ok);
    qunsetenv("VELDMARK_CLOSE_STATUS_FD");
    if (!ok || fd < 3 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return fd;
}

void CloseOnSignals::ReportTo(int fd)
{
    m_statusFd = fd;
    if (m_ready)
        report("ready\n");
}

void CloseOnSignals::report(const char *line)
{
    if (m_statusFd < 0)
        return;
    // A socket from the run command: a reader gone is no signal to this program.
    const size_t length = std::strlen(line);
    if (::send(m_statusFd, line, length, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == ENOTSOCK) {
        [[maybe_unused]] const ssize_t n = ::write(m_statusFd, line, length);
    }
}

} // namespace platform
