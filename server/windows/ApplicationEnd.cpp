#include "server/windows/ApplicationEnd.h"

#include "server/ServerApp.h"

#include "platform/core/Locale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace server {

namespace {
std::atomic<CApplicationEnd *> g_watching{nullptr};
// The process and thread that watch: a child forked since (a started program before
// its exec) and other threads never close the server from their own copy or place.
pid_t g_process = 0;
pthread_t g_mainThread{};

using ExitCall = void (*)(int);
ExitCall g_realExit = nullptr;

// How long a thread that ends the process waits for the main thread's close.
constexpr auto kOtherThreadWait = std::chrono::seconds(30);

bool watchingHere()
{
    return g_watching.load() && ::getpid() == g_process;
}

// exit() runs the calling thread's thread_local destructors before any atexit
// handler or static destructor: the close runs there with everything still alive.
struct ExitWatch {
    ~ExitWatch()
    {
        if (watchingHere() && pthread_equal(pthread_self(), g_mainThread))
            g_watching.load()->EndNow();
    }
};
} // namespace

CApplicationEnd::CApplicationEnd(CServerApp &server) : m_server(server)
{
    Q_ASSERT(!g_watching.load());
    g_process = ::getpid();
    g_mainThread = pthread_self();
    if (!g_realExit)
        g_realExit = reinterpret_cast<ExitCall>(::dlsym(RTLD_NEXT, "_exit"));
    static thread_local ExitWatch exitWatch;
    (void)exitWatch;
    g_watching = this;
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_server.HasQuit() && !m_server.QuitRequested())
            m_server.QuitOnSignal();
    });
#if QT_CONFIG(sessionmanager)
    // Direct: the session manager's answer waits for the handler's end.
    auto saveWaiting = [this](QSessionManager &) { m_server.Core().SaveWaiting(); };
    connect(qApp, &QGuiApplication::commitDataRequest, this, saveWaiting, Qt::DirectConnection);
    connect(qApp, &QGuiApplication::saveStateRequest, this, saveWaiting, Qt::DirectConnection);
#endif
}

CApplicationEnd::~CApplicationEnd()
{
    g_watching = nullptr;
}

QString CApplicationEnd::PlatformText()
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY");
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (display.isEmpty())
            display = QStringLiteral("wayland-0"); // where the client library looks then
    }
    if (display.isEmpty())
        return CLocale::Tr(QStringLiteral("Piattaforma grafica: %1")).arg(platform);
    return CLocale::Tr(QStringLiteral("Piattaforma grafica: %1, schermo %2")).arg(platform, display);
}

bool CApplicationEnd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_server.HasQuit())
        return false;
    // Taken here, before Qt closes the windows (the server's asks its question, which
    // a "No" would answer by keeping the session's end waiting). The close runs from
    // the event loop, not inside the session manager's message.
    if (!m_server.QuitRequested())
        QMetaObject::invokeMethod(this, [this] { m_server.QuitOnSignal(); }, Qt::QueuedConnection);
    return true;
}

void CApplicationEnd::EndNow()
{
    // Once: the close might meet the broken connection again.
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    m_server.EndWithoutDisplay();
    std::_Exit(m_server.ExitCode());
}

} // namespace server

// Qt's Wayland plugin ends the process with _exit when its connection breaks, from
// the main thread or from its frame thread, after a warning the logging rules may
// hide: no exit handler runs. This definition takes the calls of the libraries the
// program loads (the program exports it); the real one follows.
extern "C" void _exit(int status)
{
    using namespace server;
    if (watchingHere()) {
        if (pthread_equal(pthread_self(), g_mainThread)) {
            g_watching.load()->EndNow();
        } else {
            // The server lives on the main thread: it closes there (the plugin's main
            // thread meets the same broken connection and comes here too), and this
            // thread waits; the process ends with the close.
            if (CApplicationEnd *end = g_watching.load())
                QMetaObject::invokeMethod(
                    end, [end] { end->EndNow(); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(kOtherThreadWait);
        }
    }
    if (g_realExit)
        g_realExit(status);
    // _Exit is the C library's own name for the same call, which this one does not take.
    std::_Exit(status);
}
