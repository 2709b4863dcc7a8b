#include "client/shell/CloseOnSignal.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SignalPipe.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Settled.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {
const CloseOnSignal *g_closing = nullptr;

// A window asks the user now: one running modally (a dialog, a message box).
bool aWindowAsks()
{
    if (QApplication::activeModalWidget())
        return true;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<platform::Dialog *>(w); dialog && dialog->IsRunningModal() && w->isVisible())
            return true;
    return false;
}

// Ends every window that runs modally over the program as its Annulla (or Escape)
// ends it: the project's dialogs and Qt's own (file, print, colour, font dialogs,
// message boxes).
void endModalWindows()
{
    QList<QPointer<QDialog>> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *own = dynamic_cast<platform::Dialog *>(w);
        if (dialog && ((own && own->IsRunningModal()) || (w->isVisible() && w->isModal())))
            open.append(dialog);
    }
    for (const QPointer<QDialog> &dialog : open)
        if (dialog)
            dialog->reject();
}
} // namespace

bool CloseOnSignal::IsClosing()
{
    return g_closing != nullptr;
}

CloseOnSignal::~CloseOnSignal()
{
    if (g_closing == this)
        g_closing = nullptr;
}

CloseOnSignal::CloseOnSignal(QWidget *window, std::function<void()> closed)
    : m_window(window), m_closed(std::move(closed))
{
    new platform::SignalPipe(
        {SIGTERM, SIGINT}, [this](int) { onSignal(); }, this);
}

void CloseOnSignal::onSignal()
{
    // Its question is still open (or the close waits for the open windows to end):
    // it stays as it is.
    if (m_closing || m_waiting || !m_window)
        return;
    if (!platform::IsSettled()) {
        // A sheet or another window runs modally, where the close button does
        // nothing: whether to close it, dropping what was typed there, is asked.
        m_closing = true;
        const int answer = platform::MessageBox(
            Loc("È stata chiesta la chiusura di Veldmark2Net, ma una finestra è ancora aperta. Chiuderla, annullando "
                "le modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)"),
            Loc("Messaggio per l'utente"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        m_closing = false;
        if (answer != platform::IDYES || !m_window) {
            report("kept\n");
            return;
        }
        // Each dialog ends as its own Annulla ends it; the window's close (with its
        // question about unsaved work) follows once nothing runs modally.
        m_waiting = true;
        g_closing = this;
        platform::RunWhenSettled(this, "closeOnSignal", [this] {
            if (!m_waiting)
                return;
            stopWaiting();
            closeWindow();
        });
        endModalWindows();
        // Those are hidden now: a window asking before the program settles opened in
        // their place, and the close is not kept to surprise the user over it later.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            m_watch = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (m_waiting && aWindowAsks()) {
                    stopWaiting();
                    report("kept\n");
                }
            });
        return;
    }
    closeWindow();
}

void CloseOnSignal::stopWaiting()
{
    m_waiting = false;
    if (g_closing == this)
        g_closing = nullptr;
    disconnect(std::exchange(m_watch, {}));
}

void CloseOnSignal::closeWindow()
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

int CloseOnSignal::TakeStatusFd()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("VELDMARK_CLOSE_STATUS_FD", &ok);
    qunsetenv("VELDMARK_CLOSE_STATUS_FD");
    if (!ok || fd < 3 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return fd;
}

void CloseOnSignal::ReportTo(int fd)
{
    m_statusFd = fd;
    // From now on a signal is taken as a close request.
    report("ready\n");
}

void CloseOnSignal::report(const char *line)
{
    if (m_statusFd < 0)
        return;
    // A socket from the run command: a reader gone is no signal to this program.
    const size_t length = std::strlen(line);
    if (::send(m_statusFd, line, length, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == ENOTSOCK) {
        [[maybe_unused]] const ssize_t n = ::write(m_statusFd, line, length);
    }
}

} // namespace net
