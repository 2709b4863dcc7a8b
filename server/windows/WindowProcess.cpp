#include "server/windows/WindowProcess.h"

#include "server/ServerApp.h"
#include "server/WindowLink.h"
#include "server/windows/ServerDlg.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/DisplayWatch.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace server {

namespace {
// How long the session's save-yourself waits for the server's word.
constexpr int kSessionSaveMs = 10000;
} // namespace

CRemoteServer::CRemoteServer(int fd) : m_channel(std::make_unique<CWindowChannel>(fd))
{
    m_channel->onMessage = [this](const QByteArray &message) { received(message); };
    m_channel->onEnded = [this] { serverEnded(); };
}

CRemoteServer::~CRemoteServer()
{
    for (QEventLoop *loop : std::as_const(m_waiting))
        loop->quit();
}

void CRemoteServer::Attach(CServerDlg &window)
{
    m_window = &window;
}

void CRemoteServer::SayReady()
{
    m_channel->Send(WindowMessageOf(WindowMessage::Ready));
}

void CRemoteServer::ConnectCommand()
{
    m_channel->Send(WindowMessageOf(WindowMessage::Connect));
}

void CRemoteServer::ConfigurePort(int port)
{
    m_channel->Send(WindowMessageOf(WindowMessage::ComPort, qint32(port)));
}

void CRemoteServer::LanguageChanged(const QString &language)
{
    m_channel->Send(WindowMessageOf(WindowMessage::Language, language));
}

bool CRemoteServer::waitFor(quint32 id, int ms)
{
    if (m_results.contains(id))
        return true;
    if (m_serverEnded)
        return false;
    QEventLoop loop;
    m_waiting.insert(id, &loop);
    if (ms >= 0)
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    m_waiting.remove(id);
    return m_results.contains(id);
}

bool CRemoteServer::Quit()
{
    if (m_serverEnded)
        return true;
    const quint32 id = ++m_lastRequest;
    m_channel->Send(WindowMessageOf(WindowMessage::Quit, id));
    // The server's question (clients connected), and a failed save's box, open meanwhile.
    if (!waitFor(id, -1))
        return m_serverEnded; // closed meanwhile (a signal), or gone
    return m_results.take(id);
}

void CRemoteServer::CloseAsked()
{
    m_channel->Send(WindowMessageOf(WindowMessage::CloseAsked));
}

bool CRemoteServer::SaveWaiting(int ms)
{
    const quint32 id = ++m_lastRequest;
    m_channel->Send(WindowMessageOf(WindowMessage::SaveWaiting, id));
    const bool done = waitFor(id, ms);
    m_results.remove(id);
    return done;
}

void CRemoteServer::received(const QByteArray &message)
{
    WindowMessageReader in(message);
    switch (in.Type()) {
    case WindowMessage::ConnectTexts: {
        const QString text = in.Read<QString>();
        const bool open = in.Read<bool>();
        if (!in.Whole())
            break;
        m_linkOpen = open;
        if (m_window)
            m_window->SetConnectTexts(text);
        break;
    }
    case WindowMessage::Clients: {
        const QStringList lines = in.Read<QStringList>();
        const qint32 clients = in.Read<qint32>();
        if (!in.Whole())
            break;
        m_clients = clients;
        if (m_window)
            m_window->RefreshClientList(lines);
        break;
    }
    case WindowMessage::Lamp: {
        const qint32 control = in.Read<qint32>();
        if (in.Whole() && m_window)
            m_window->FlashLamp(control);
        break;
    }
    case WindowMessage::ComDialog:
        if (m_window)
            m_window->ShowComDialog();
        break;
    case WindowMessage::Notice: {
        const QString text = in.Read<QString>();
        if (in.Whole() && m_window)
            m_window->ShowNotice(text);
        break;
    }
    case WindowMessage::Alert:
        if (m_window)
            m_window->Alert();
        break;
    case WindowMessage::Box: {
        const quint32 id = in.Read<quint32>();
        const QString text = in.Read<QString>();
        const QString title = in.Read<QString>();
        const quint32 flags = in.Read<quint32>();
        if (!in.Whole())
            break;
        const int button = m_boxes ? m_boxes({text, title, flags}) : platform::MessageBox(text, title, flags);
        m_channel->Send(WindowMessageOf(WindowMessage::BoxAnswer, id, qint32(button)));
        break;
    }
    case WindowMessage::QuitDone:
    case WindowMessage::SaveDone: {
        const quint32 id = in.Read<quint32>();
        const bool closing = in.Type() == WindowMessage::QuitDone ? in.Read<bool>() : true;
        if (!in.Whole())
            break;
        m_results.insert(id, closing);
        if (QEventLoop *loop = m_waiting.value(id))
            loop->quit();
        break;
    }
    case WindowMessage::End:
        serverEnded();
        break;
    default:
        break; // not the server's to send
    }
}

void CRemoteServer::serverEnded()
{
    if (std::exchange(m_serverEnded, true))
        return;
    for (QEventLoop *loop : std::as_const(m_waiting))
        loop->quit();
    if (onServerEnded)
        onServerEnded();
}

// ---- the application's ends ----

CWindowEnd::CWindowEnd(CRemoteServer &server) : m_server(server)
{
    qApp->installEventFilter(this);
#if QT_CONFIG(sessionmanager)
    // Direct: the session manager's answer waits for the handler's end.
    auto saveWaiting = [this](QSessionManager &) { m_server.SaveWaiting(kSessionSaveMs); };
    connect(qApp, &QGuiApplication::commitDataRequest, this, saveWaiting, Qt::DirectConnection);
    connect(qApp, &QGuiApplication::saveStateRequest, this, saveWaiting, Qt::DirectConnection);
#endif
}

bool CWindowEnd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_server.ServerEnded())
        return false;
    // Taken here, before Qt closes the windows; the server closes, then tells the
    // window to end.
    if (!std::exchange(m_asked, true))
        m_server.CloseAsked();
    return true;
}

// ---- the process ----

QString PlatformText()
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

QString WithoutDisplayText()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString which = display.isEmpty()
        ? CLocale::Tr(QStringLiteral("Veldmark2 non può aprire la sua finestra: nessun display (DISPLAY non è "
                                     "impostato)."))
        : CLocale::Tr(QStringLiteral("Veldmark2 non può aprire la sua finestra sul display %1.")).arg(display);
    return which + QLatin1Char(' ')
        + CLocale::Tr(QStringLiteral("Avviarlo in un terminale del desktop, tramite ssh con l'inoltro X (ssh -X) o su "
                                     "un display virtuale (xvfb-run -a Veldmark2); oppure senza finestra, sulla "
                                     "piattaforma offscreen di Qt: QT_QPA_PLATFORM=offscreen Veldmark2."));
}

namespace {
QtMessageHandler g_qtsOwn = nullptr;

// Qt cannot use the display (none named, none there): its words are said, and the
// process ends with a code rather than Qt's abort. The server closes on the link's end.
void endWithoutDisplay(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        if (g_qtsOwn)
            g_qtsOwn(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(kWindowWithoutDisplay);
}
} // namespace

int RunServerWindow(int fd, int argc, char **argv)
{
    // Nothing the window draws waits for the display's answer to a drawing before (see
    // platform/ui/DisplayWatch.h): the server's messages are read meanwhile.
    platform::DrawWithoutSharedMemory();
    g_qtsOwn = qInstallMessageHandler(endWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtsOwn);
    platform::DrawnWithoutSharedMemory();
    app.setQuitOnLastWindowClosed(false);
    CLocale::SetProgramDefaults(CServerApp::SettingsLanguage(), QString::fromLatin1(CServerApp::kLocaleFile));
    // Where nothing is drawn (offscreen) boxes go to stderr, so nothing waits for a click.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        platform::InstallStandardDialogs();

    CRemoteServer server(fd);
    CServerDlg window(server);
    server.Attach(window);
    const CWindowEnd ending(server);
    // The server closed: the window ends, whatever box of the server's is open.
    server.onServerEnded = [&window] {
        window.EndByServer();
        QCoreApplication::exit(0);
    };
    QObject::connect(&window, &QDialog::finished, &app, [] { QCoreApplication::exit(0); });
    window.Start();
    server.SayReady();
    // Which display the server's close follows the loss of: said once the server was told
    // the window is up, so the line says that too.
    std::fprintf(stderr, "%s\n", PlatformText().toLocal8Bit().constData());
    std::fflush(stderr);
    if (!server.ServerEnded())
        app.exec();
    return kExitClosed;
}

} // namespace server
