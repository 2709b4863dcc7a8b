#include "server/windows/ApplicationEnd.h"

#include "server/ServerApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>

#include <cstdlib>

namespace server {

namespace {
CApplicationEnd *g_watching = nullptr;
QtMessageHandler g_before = nullptr;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

CApplicationEnd::CApplicationEnd(CServerApp &server) : m_server(server)
{
    Q_ASSERT(!g_watching);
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
    // Qt says the X connection broke before it calls exit(1), while nothing has been
    // destroyed yet. An exit handler would run after the destructors of the statics
    // made since (the translation table among them): the close cannot run there.
    g_before = qInstallMessageHandler(onMessage);
}

CApplicationEnd::~CApplicationEnd()
{
    qInstallMessageHandler(g_before);
    g_before = nullptr;
    g_watching = nullptr;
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

void CApplicationEnd::endNow()
{
    // Once: the close might meet the broken connection again.
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    m_server.EndWithoutDisplay();
    std::_Exit(m_server.ExitCode());
}

void CApplicationEnd::onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_before)
        g_before(type, context, text);
    // Both of Qt's roads to its exit(1) on a lost X connection say this first.
    if (type == QtWarningMsg && g_watching && onMainThread()
        && text.startsWith(QLatin1String("The X11 connection broke")))
        g_watching->endNow();
}

} // namespace server
