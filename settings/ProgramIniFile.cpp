/*
 * Gives the per-program settings classes their common start (file path and default languages), a
 * language check made before anything is assigned, and the header their load and save code hands
 * to IniFile.
 */
#include "settings/ProgramIniFile.h"

#include "settings/CfgIniFile.h"

// m_previousLanguage copies m_language, so m_language has to stay declared before it in the class.
CProgramIniFile::CProgramIniFile(const char *fileName)
    : m_language(QStringLiteral("Italiano")), m_previousLanguage(m_language),
      m_filePath(CCfgIniFile::GetConfigFolder() + QString::fromLatin1(fileName))
{}

bool CProgramIniFile::SetLanguage(const QString &language)
{
    if (!FitsLanguage(language))
        return false;
    m_language = language;
    return true;
}

IniFile::Header CProgramIniFile::FileHeader(const char *title)
{
    IniFile::Header h;
    h.title = QString::fromLatin1(title);
    h.hasVersion = true;
    h.titleSize = 52;
    h.version = 0; // written, never read
    return h;
}

bool CProgramIniFile::FitsLanguage(const QString &language)
{
    return !language.isEmpty() && IniFile::fitsText(language);
}
