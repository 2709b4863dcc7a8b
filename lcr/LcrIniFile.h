#pragma once
// The LCR editor's settings: its language, kept in LCRIniFile.cfg in the per-user
// Config folder (a 50-byte title without version, then tagged records).
#include "settings/IniFile.h"

#include <QMap>
#include <QString>

class CLcrIniFile
{
public:
    static constexpr const char *kTitle = "Velto Lirna LCR - Ketra 2005 -";
    static constexpr const char *kFileName = "LCRIniFile.cfg";
    static constexpr int kTitleSize = 50;
    static constexpr quint16 kTagLanguage = 10;
    static constexpr quint16 kTagLanguageCopy = 11;
    static constexpr quint16 kTagLastFolder = 13; // one record per kind of file: "kind=folder"
    // The same, in UTF-8, for a folder Windows-1252 cannot keep (IniFile::pathRecord).
    static constexpr quint16 kTagLastFolderUtf8 = 14;
    // Longest value a record may carry, its NUL included.
    static constexpr int kMaxValue = 256;

    CLcrIniFile();
    virtual ~CLcrIniFile() = default;

    // 1 when the file carries this program's title (even without records); 0 when it is
    // missing, foreign or damaged, and then the fields keep their values. A foreign or
    // damaged file is marked in damaged: kept beside and said at the start.
    int Read();
    // 1 when written; 0 when the file cannot be written (the old file then stays), and
    // error gets the system's reason (empty while a damaged file is not kept).
    int Write(QString *error = nullptr);

    QString languageCopy = QStringLiteral("Italiano");
    QString language = QStringLiteral("Italiano");
    QString previousLanguage; // not saved
    QMap<QString, QString> lastFolders; // kind of file to the folder it was last picked in
    QString path;
    // The file the last Read found damaged: kept beside at the editor's start; until
    // then Write writes nothing.
    IniFile::DamagedFile damaged;
};

// The editor's one settings object.
CLcrIniFile &LcrIniFile();
