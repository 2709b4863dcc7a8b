#pragma once
// What the settings file of the server and of the monitor hold besides their own
// values: where the file is (in the per-user Config folder), the language the windows
// speak and the one remembered from before (both "Italiano" until set), and the
// file's header: the program's title after an unused version word.
#include "settings/IniFile.h"

#include <QString>

class CProgramIniFile
{
public:
    QString GetFilePath() const { return m_filePath; }
    void SetFilePath(const QString &path) { m_filePath = path; }
    QString GetLanguage() const { return m_language; }
    // False (and nothing changes) for an empty name or one the file cannot hold.
    bool SetLanguage(const QString &language);
    QString GetPreviousLanguage() const { return m_previousLanguage; }
    // The file the last load found damaged: kept beside by the program that begins a
    // new one; until then saving writes nothing.
    IniFile::DamagedFile &Damaged() { return m_damaged; }

protected:
    explicit CProgramIniFile(const char *fileName);
    static IniFile::Header FileHeader(const char *title);
    static bool FitsLanguage(const QString &language);

    QString m_language;
    QString m_previousLanguage;
    QString m_filePath;
    IniFile::DamagedFile m_damaged;
};
