#pragma once
// The monitor's settings and their file, CLAMPIniFile.cfg in the per-user Config
// folder: language, lamp-field orientation, small view, bars shown, and the two
// digits of the exchange's caller-display parameter.
#include "settings/ProgramIniFile.h"

class CClampIniFile : public CProgramIniFile
{
public:
    static constexpr const char *kTitle = "Velto Lirna CAMPOLAMPADE - Ketra 2005 -";
    static constexpr const char *kFileName = "CLAMPIniFile.cfg";
    enum Tag : quint16 {
        TagLanguage = 10,
        TagHorizontal = 11,
        TagSmallView = 12,
        TagSmallViewApplied = 13,
        TagAlwaysOnTop = 14,
        TagCallerDisplayDetail = 15,
        TagCallsBarShown = 16,
        TagLampBarShown = 17,
        TagSmallWidth = 18,
        TagSmallHeight = 19,
        TagCallsPanelMode = 20,
        TagPreviousLanguage = 21,
    };
    static constexpr int kDefaultTile = 100;

    CClampIniFile();

    // 1 when read; 0 when the file is missing, foreign or damaged, and then every
    // setting keeps its value.
    int Load();
    // 1 when written; 0 when it cannot be (the old file stays), and error gets the
    // system's reason (empty while a damaged file found at start is not kept).
    int Save(QString *error = nullptr) const;

    // False (nothing changes) for an empty name or one the file cannot hold.
    bool SetPreviousLanguage(const QString &language);
    QString GetWorkingLanguage() const { return m_workingLanguage; }
    void SetWorkingLanguage(const QString &language) { m_workingLanguage = language; }
    // The previous language becomes the language; 1.
    int SyncRememberedLanguage();

    int horizontal = 1;
    int smallView = 0;
    int smallViewApplied = 0;
    int alwaysOnTop = 0;
    int callerDisplayDetail = 1;
    int callsBarShown = 0;
    int lampBarShown = 0;
    int smallWidth = 50;
    int smallHeight = 95;
    int callsPanelMode = 0;
    // Size of a call tile; not stored.
    int tileWidth = kDefaultTile;
    int tileHeight = kDefaultTile;

private:
    QString m_workingLanguage;
};
