#include "server/ServerApp.h"

#include "settings/ServIniFile.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

#include <QCoreApplication>

CServerApp::CServerApp()
    : m_adapter(&m_link), m_host([this](int id) { m_core.OnTimer(id); }), m_core(&m_adapter, &m_host)
{
    m_adapter.SetSink(&m_core);
    m_adapter.SetHost(&m_host);
    // Tests write sooner, so that they need not wait for the real delay.
    bool given = false;
    const int delay = qEnvironmentVariableIntValue("VELDMARK_SAVE_DELAY_MS", &given);
    if (given && delay >= 0)
        m_core.SetSaveDelay(delay);
    const int askAgain = qEnvironmentVariableIntValue("VELDMARK_LAMP_ASK_AGAIN_MS", &given);
    if (given && askAgain > 0)
        m_core.LampEngine().SetAskAgainMs(askAgain);
}

CServerApp::~CServerApp()
{
    // The link's threads stop before the core they report to goes away.
    m_link.Stop();
    m_adapter.SetSink(nullptr);
    if (!m_quit)
        m_core.CloseClients();
}

bool CServerApp::Start()
{
    return m_core.Initialize();
}

bool CServerApp::Quit()
{
    // Asked again while its own question is open (a signal meanwhile): the first
    // call goes on once the box is gone.
    if (m_quit || m_quitting)
        return m_quit;
    m_quitting = true;
    const bool closing = m_core.Shutdown();
    m_quitting = false;
    if (!closing)
        return false;
    m_core.CloseClients();
    m_quit = true;
    return true;
}

namespace {
// The close is decided, a question open now too (whose box reads no once its loop
// ends): every box answers itself, unseen, with its first button (yes, close with
// clients connected).
void answerBoxesUnseen()
{
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest &request) {
        return platform::DefaultButton(request.flags);
    });
}
} // namespace

void CServerApp::QuitOnSignal()
{
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    answerBoxesUnseen();
    m_core.ConfirmClose();
    Quit();
    // Every event loop running ends (an open box, a dialog, the main loop), and one
    // started later returns at once.
    QCoreApplication::exit(0);
}

QString CServerApp::SettingsLanguage()
{
    return ServerLanguage();
}

QByteArray CServerApp::HolderInfo(qint64 pid, quint16 port)
{
    return QByteArray::number(pid) + ' ' + QByteArray::number(port);
}

QString CServerApp::AlreadyRunningText(const QByteArray &holderInfo)
{
    // What the running copy says of itself: a port that copy listens on, or that it
    // listens on none (never the profile's port, which another server may hold).
    const QList<QByteArray> fields = holderInfo.simplified().split(' ');
    const qint64 pid = fields.value(0).toLongLong();
    const int port = fields.value(1).toInt();
    QString text = CLocale::Tr(QStringLiteral("Veldmark2 è già in esecuzione."));
    if (pid > 0 && port > 0 && port <= 65535)
        text += QLatin1Char(' ') + CLocale::Tr(QStringLiteral("Processo %1, porta TCP %2.")).arg(pid).arg(port);
    else if (pid > 0 && fields.size() > 1)
        text += QLatin1Char(' ') + CLocale::Tr(QStringLiteral("Processo %1, non in ascolto.")).arg(pid);
    else if (pid > 0) // its port went with its lock files
        text += QLatin1Char(' ') + CLocale::Tr(QStringLiteral("Processo %1.")).arg(pid);
    return text;
}
