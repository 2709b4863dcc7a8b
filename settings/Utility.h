#pragma once
// Small services the PC programs share: version texts, host and LAN names,
// per-user folders, help, path parts, time fields and packed digits.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QUrl;

class CUtility
{
public:
    static QString GetVersionString(int index);
    // Name and first address; the address in the zero-padded form ("192.168.001.010")
    // that is shown and sent as this PC's identity. Never connect to that form:
    // ToPlainAddress gives the one to connect to. Returns 1.
    static int GetHostNameAndAddress(QString &name, QString &address);
    static QString ToPlainAddress(const QString &address);
    // Where "this PC"'s server is reached: the loopback address, which needs no name
    // service (a container's or a virtual machine's host name may resolve nowhere).
    static QString ThisPcAddress() { return QStringLiteral("127.0.0.1"); }
    // Appends "name[a.b.c.d]" for every known computer of the LAN.
    static void GetLanComputers(QStringList &list, QString &name, QString &address);

    static QString GetProgramFolder();
    static QString GetLocalAppDataFolder();
    // The suite's per-user folder of that name, ending with '/', made when missing;
    // kDataFolder (the server's) only while no server holds it.
    static QString GetDataFolder(const QString &subFolder);
    static constexpr const char *kDataFolder = "Config";
    // The server's guard, which holds its data folder (platform::SingleInstance).
    static constexpr const char *kServerInstance = "Veldmark2";
    static QString GetTmpFileFolder() { return GetDataFolder(QStringLiteral("TmpFile")); }
    static QString GetToolsFolder() { return GetDataFolder(QStringLiteral("Tools")); }
    static QString GetLogFolder() { return GetDataFolder(QStringLiteral("Log")); }

    // Help of the client's settings language; helpName is the program's help stem.
    // A page that is not there, or that the desktop cannot show, gives the
    // translated "Impossibile trovare il file di help" and false.
    static bool ShowHelp(const QString &page = {});
    static bool ShowHelp(const QString &page, const QString &language,
                         const QString &helpName = QStringLiteral("Veldmark2"),
                         const QString &localeFile = QStringLiteral("LocaleCfg.loc"));
    // Path of the help of a language ("" for a language without help).
    static QString HelpPath(const QString &page, const QString &language, const QString &helpName);
    // What hands a help page (a file: URL) to the desktop's viewer; true when it is
    // shown. Tests put their own in; the former one is returned. Null restores the desktop's.
    using HelpOpener = std::function<bool(const QUrl &)>;
    static HelpOpener SetHelpOpener(HelpOpener opener);

    static QString SplitPath(const QString &path, int part);
    static int ReadBigEndian32(const unsigned char *bytes);
    static int GetTimeField(int field, int seconds);
    static QString DecodePackedDigits(const unsigned char *bytes, int count);
    // The user's time format without its seconds.
    static QString TimeFormatWithoutSeconds(const QString &format, const QString &separator);
    // Gives a date-time picker (any object with a displayFormat property) that format.
    static int SetTimePickerFormat(QObject *picker);
    static void DeleteFilesByExtension(const QString &folder, const QStringList &extensions);
};
