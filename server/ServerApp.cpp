#include "server/ServerApp.h"

#include "model/IniFile.h"
#include "model/Utility.h"

namespace {
const QString kSettingsTitle = QStringLiteral("Velto Lirna SERVER - Ketra 2005 -");
constexpr quint16 kLanguageTag = 10;
} // namespace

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
    IniFile::Header header;
    header.title = kSettingsTitle;
    QList<IniFile::Record> records;
    const QString path = CUtility::GetDataFolder(QStringLiteral("Config")) + QStringLiteral("SERVIniFile.cfg");
    QString language = QStringLiteral("Italiano");
    if (IniFile::read(path, header, &records) != IniFile::LoadStatus::Ok)
        return language;
    for (const IniFile::Record &r : records) {
        bool ok = false;
        const QString text = IniFile::toText(r, &ok);
        if (r.tag == kLanguageTag && ok && !text.isEmpty())
            language = text;
    }
    return language;
}
