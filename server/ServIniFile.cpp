#include "server/ServIniFile.h"

#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"

namespace {
const QString kItalian = QStringLiteral("Italiano");

IniFile::Header header()
{
    IniFile::Header h;
    h.title = QString::fromLatin1(CServIniFile::kTitle);
    h.hasVersion = true;
    h.titleSize = 52;
    h.version = 0; // the server does not use the version field
    return h;
}
} // namespace

CServIniFile::CServIniFile()
    : m_previousLanguage(kItalian), m_language(kItalian),
      m_filePath(CCfgIniFile::GetConfigFolder() + QString::fromLatin1(kFileName))
{
}

bool CServIniFile::SetLanguage(const QString &language)
{
    if (language.isEmpty() || !IniFile::fitsText(language))
        return false;
    m_language = language;
    return true;
}

int CServIniFile::Load()
{
    QList<IniFile::Record> records;
    if (IniFile::read(m_filePath, header(), &records) != IniFile::LoadStatus::Ok)
        return 0;
    QString language = m_language;
    for (const IniFile::Record &r : records) {
        if (r.tag != kTagLanguage)
            continue;
        const QString text = IniFile::toText(r);
        if (!text.isEmpty())
            language = text;
    }
    m_language = language;
    return 1;
}

int CServIniFile::Save() const
{
    return IniFile::write(m_filePath, header(), {IniFile::textRecord(kTagLanguage, m_language)}) ? 1 : 0;
}

CServIniFile &theServIniFile()
{
    static CServIniFile settings;
    return settings;
}
