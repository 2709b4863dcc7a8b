/*
 * Loads and saves the server's settings file, whose one record is the language. Load notes in
 * m_damaged what it found and Save refuses to write while that note stands, so the guard works
 * only after a load. ServerLanguage loads the process-wide object again on each call.
 */
#include "settings/ServIniFile.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"

CServIniFile::CServIniFile() : CProgramIniFile(kFileName) {}

int CServIniFile::Load()
{
    QList<IniFile::Record> records;
    const IniFile::LoadStatus status = IniFile::read(m_filePath, FileHeader(kTitle), &records);
    m_damaged.Loaded(status);
    if (status != IniFile::LoadStatus::Ok)
        return 0;
    // Starts from the current language, so a file without a usable record changes nothing; of
    // several records the last non-empty one wins.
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

int CServIniFile::Save(QString *error) const
{
    if (!m_damaged.MayWrite()) {
        if (error)
            *error = Loc("il file danneggiato non è stato conservato");
        return 0;
    }
    return IniFile::write(m_filePath, FileHeader(kTitle), {IniFile::textRecord(kTagLanguage, m_language)}, error) ? 1
                                                                                                                  : 0;
}

CServIniFile &theServIniFile()
{
    static CServIniFile settings;
    // The reset assigns a fresh object in place, so references already handed out stay valid.
    [[maybe_unused]] static const bool reset =
        platform::RegisterReset("theServIniFile", [] { settings = CServIniFile(); });
    return settings;
}

QString ServerLanguage()
{
    CServIniFile &settings = theServIniFile();
    settings.Load();
    return settings.GetLanguage();
}
