#pragma once
// The server's settings file, SERVIniFile.cfg: the language its windows speak.
#include "settings/ProgramIniFile.h"

class CServIniFile : public CProgramIniFile
{
public:
    static constexpr const char *kTitle = "Velto Lirna SERVER - Ketra 2005 -";
    static constexpr const char *kFileName = "SERVIniFile.cfg";
    static constexpr quint16 kTagLanguage = 10;
    // The translation database the server speaks from (and the run command with it).
    static constexpr const char *kLocaleFile = "LocaleServ.loc";

    CServIniFile();

    // Reads the file; a missing, foreign or damaged file leaves every value as it is.
    // 1 when read, else 0.
    int Load();
    // Writes the file anew; 0 when it cannot be written (the old file is kept), and
    // error the reason.
    int Save(QString *error = nullptr) const;

    void SetPreviousLanguage(const QString &language) { m_previousLanguage = language; }
};

// The one settings object of the server process, created on first use.
CServIniFile &theServIniFile();
// The language the file names, read now (the default when it cannot be read).
QString ServerLanguage();
