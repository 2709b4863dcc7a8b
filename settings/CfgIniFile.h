#pragma once
// The configuration client's settings file, CFGIniFile.cfg.
#include "settings/IniFile.h"

#include <QMap>
#include <QString>
#include <cstdint>

struct ViewOptions {
    int32_t continuousPrintBar;
    int32_t navigatorBar;
    int32_t clientsBar;
    int32_t statusBar;
    int32_t toolBar;
    char audioPlayer[260];
    char extensionFilter[10];
    char lineFilter[10];
};
static_assert(sizeof(ViewOptions) == 300, "the view-options block is stored whole");

class CCfgIniFile
{
public:
    static constexpr const char *kTitle = "Velto Lirna CONFIGURATOR - Ketra 2005 -";
    static constexpr const char *kFileName = "CFGIniFile.cfg";
    static constexpr int kMinVoiceArea = 120000;

    CCfgIniFile();

    int Save();
    // 1 when read; 0 when missing, foreign or damaged (then every field keeps its value).
    int Load();
    // Why the last Load returned 0, for the caller's report; empty after a good load.
    QString LastLoadError() const { return m_loadError; }
    // The system's reason the last Save returned 0.
    QString LastSaveError() const { return m_saveError; }
    // The file the last Load found damaged: kept beside by whoever begins a new one;
    // until then Save writes nothing.
    IniFile::DamagedFile &Damaged() { return m_damaged; }

    QString GetFilePath() const { return m_filePath; }
    void SetFilePath(const QString &path) { m_filePath = path; }

    // Texts are refused (false) when they do not fit what the file can hold.
    QString GetLanguage() const { return m_language; }
    bool SetLanguage(const QString &v);
    QString GetRememberedLanguage() const { return m_rememberedLanguage; }
    bool SetRememberedLanguage(const QString &v);
    QString GetPreviousLanguage() const { return m_previousLanguage; }
    void SetPreviousLanguage(const QString &v) { m_previousLanguage = v; }
    // Paths (the header image, the audio player, the last folders) come back byte for
    // byte, in Windows-1252 as ever or in a UTF-8 record of their own
    // (IniFile::pathRecord); one longer than its record is refused.
    // The folder a kind of file was last picked in (empty when none).
    QString GetLastFolder(const QString &kind) const { return m_lastFolders.value(kind); }
    bool SetLastFolder(const QString &kind, const QString &folder);
    QString GetHeaderImagePath() const { return m_headerImagePath; }
    bool SetHeaderImagePath(const QString &v);
    static bool CanKeepHeaderImagePath(const QString &path);
    QString GetServerAddress() const { return m_serverAddress; }
    bool SetServerAddress(const QString &v);

    void SetComputerName(const QString &v) { m_computerName = v; }
    QString GetComputerName() const { return m_computerName; }
    void SetLocalAddress(const QString &v) { m_localAddress = v; }
    QString GetLocalAddress() const { return m_localAddress; }

    ViewOptions *GetViewOptions() { return &m_view; }
    const ViewOptions *GetViewOptions() const { return &m_view; }
    QString GetAudioPlayerPath() const;
    bool SetAudioPlayerPath(const QString &path);
    static bool CanKeepAudioPlayerPath(const QString &path);
    // What a page says of a path too long for its record (translated).
    static QString CannotKeepPathText(const QString &path);
    QString GetExtensionPrintFilter() const;
    bool SetExtensionPrintFilter(const QString &filter);
    QString GetLinePrintFilter() const;
    bool SetLinePrintFilter(const QString &filter);

    static QString GetLanguageFolder();
    static QString GetConfigFolder();
    // Copies fileName from the program folder to destination, replacing it; failures are silent.
    static void CopyFromProgramFolder(const QString &destination, const QString &fileName);
    int SyncRememberedLanguage();

    // Header version from a file-version text: "02.31" gives 231, other shapes 0.
    static int32_t VersionFromText(const QString &text);

    // Fields the other parts read and write directly.
    int32_t voiceAreaSize = kMinVoiceArea;
    int32_t offlineMode = 0;
    int32_t headerPages = 0;
    int32_t headerImageAlignment = 0;
    int32_t serverPort = 1000;
    int32_t linesPerPage = 40;
    int32_t printToPrinter = 0;
    int32_t printToLogFile = 0;
    int32_t compactPrint = 0;
    int32_t imageFirstPageOnly = 0;
    int32_t fitImageToWidth = 0;
    int32_t keepImageProportions = 1;
    int32_t showPageNumber = 1;
    int32_t spareFlag = 1;
    int32_t highlightedTitles = 1;

private:
    QString m_language = QStringLiteral("Italiano");
    QString m_rememberedLanguage = QStringLiteral("Italiano");
    QString m_headerImagePath;
    QMap<QString, QString> m_lastFolders; // kind to folder
    QString m_serverAddress;
    QString m_previousLanguage = QStringLiteral("Italiano");
    QString m_filePath;
    QString m_computerName;
    QString m_localAddress;
    QString m_loadError;
    QString m_saveError;
    IniFile::DamagedFile m_damaged;
    ViewOptions m_view{};
    QString m_audioPlayerUtf8; // the player's path when the view block cannot keep it
};

// The client's one settings object, built before the configuration model.
CCfgIniFile &theCfgIniFile();
