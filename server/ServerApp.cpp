#include "server/ServerApp.h"

#include "server/ServIniFile.h"


CServerApp::CServerApp()
    : m_adapter(&m_link), m_host([this](int id) { m_core.OnTimer(id); }), m_core(&m_adapter, &m_host)
{
    m_adapter.SetSink(&m_core);
    m_adapter.SetHost(&m_host);
}

CServerApp::~CServerApp()
{
    // The link's threads stop before the core they report to goes away.
    m_link.Stop();
    m_adapter.SetSink(nullptr);
    if (!m_quit)
        m_core.CloseClients();
}

void CServerApp::Start()
{
    m_core.Initialize();
}

bool CServerApp::Quit()
{
    if (m_quit)
        return true;
    if (!m_core.Shutdown())
        return false;
    m_core.CloseClients();
    m_quit = true;
    return true;
}

QString CServerApp::SettingsLanguage()
{
    CServIniFile &settings = theServIniFile();
    settings.Load();
    return settings.GetLanguage();
}
