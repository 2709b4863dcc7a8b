#pragma once
// The server's settings file, SERVIniFile.cfg: the language its windows speak.
#include <QString>

class CServIniFile
{
public:
    static constexpr const char *kTitle = "Velto Lirna SERVER - Ketra 2005 -";
    static constexpr const char *kFileName = "SERVIniFile.cfg";
    static constexpr quint16 kTagLanguage = 10;

    CServIniFile();

    // Reads the file; a missing, foreign or damaged file leaves every value as it is.
    // 1 when read, else 0.
    int Load();
    // Writes the file anew; 0 when it cannot be written (the old file is kept).
    int Save() const;

    QString GetFilePath() const { return m_filePath; }
    void SetFilePath(const QString &path) { m_filePath = path; }
    QString GetLanguage() const { return m_language; }
    // False (and nothing changes) for an empty name or one the file cannot hold.
    bool SetLanguage(const QString &language);
    QString GetPreviousLanguage() const { return m_previousLanguage; }
    void SetPreviousLanguage(const QString &language) { m_previousLanguage = language; }

private:
    QString m_previousLanguage;
    QString m_language;
    QString m_filePath;
};

// The one settings object of the server process, created on first use.
CServIniFile &theServIniFile();
