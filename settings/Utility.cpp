/*
 * Helpers without state of their own, apart from one replaceable hook that opens help pages. Some
 * turn a value from one form into another (addresses, paths, packed digits, time fields); others
 * ask the platform layer for hosts, folders and version texts. Help takes a single route: the
 * language picks the folder, the page is looked for on disk, then the hook or the desktop opens
 * it, and a message box tells of a failure.
 */
#include "settings/Utility.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/System.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>

QString CUtility::GetVersionString(int index)
{
    // Indexes 0 and 3 both give FileVersion; the range check below has to follow the length of
    // this array.
    static const char *const names[12] = {
        "FileVersion", "CompanyName", "FileDescription", "FileVersion", "InternalName",
        "LegalCopyright", "LegalTrademarks", "OriginalFileName", "PrivateBuild", "ProductName",
        "ProductVersion", "SpecialBuild"};
    if (index < 0 || index > 11)
        return {};
    return platform::versionValue(QString::fromLatin1(names[index]));
}

static QString paddedAddress(const QString &plain)
{
    QHostAddress a;
    if (!a.setAddress(plain) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    const quint32 v = a.toIPv4Address();
    return QString::asprintf("%3.3d.%3.3d.%3.3d.%3.3d", (v >> 24) & 255, (v >> 16) & 255,
                             (v >> 8) & 255, v & 255);
}

int CUtility::GetHostNameAndAddress(QString &name, QString &address)
{
    const platform::HostEntry self = platform::localHost();
    name = self.name;
    address = paddedAddress(self.address);
    return 1;
}

QString CUtility::ToPlainAddress(const QString &address)
{
    const QStringList parts = address.trimmed().split('.');
    if (parts.size() != 4)
        return address.trimmed();
    QStringList plain;
    for (const QString &p : parts) {
        bool ok = false;
        // Base 10 is named because a leading zero can otherwise mean octal, which would turn "010"
        // into 8.
        const int v = p.toInt(&ok, 10); // always decimal, whatever zeros lead
        if (!ok || v < 0 || v > 255)
            return address.trimmed();
        plain.append(QString::number(v));
    }
    return plain.join('.');
}

void CUtility::GetLanComputers(QStringList &list, QString &name, QString &address)
{
    GetHostNameAndAddress(name, address);
    for (const platform::HostEntry &e : platform::lanComputers()) {
        QHostAddress a(e.address);
        const quint32 v = a.toIPv4Address();
        list.append(QString::asprintf("%s[%d.%d.%d.%d]", qPrintable(e.name), (v >> 24) & 255,
                                      (v >> 16) & 255, (v >> 8) & 255, v & 255));
    }
}

QString CUtility::GetProgramFolder()
{
    return platform::programFolder();
}

QString CUtility::GetLocalAppDataFolder()
{
    return platform::localAppDataFolder();
}

QString CUtility::GetDataFolder(const QString &subFolder)
{
    if (subFolder != QLatin1String(kDataFolder))
        return platform::suiteDataFolder(subFolder);
    // The server's data folder is made here only while no server holds it: one renamed
    // under a running server is still that server's, and an empty folder in its place
    // would be taken for a copy of it. What writes a file there makes it (IniFile::write).
    const QString folder = platform::suiteDataPath(subFolder);
    if (!QFileInfo(folder).isDir()
        && !platform::SingleInstance::HeldByWriter(QLatin1String(kServerInstance), QDir::cleanPath(folder)))
        platform::makePath(folder);
    // Returned whether or not the folder exists, so a caller cannot take the path as proof of it.
    return folder;
}

QString CUtility::HelpPath(const QString &page, const QString &language, const QString &helpName)
{
    static const QList<QPair<QString, QString>> suffix = {
        {"Italiano", "ita"}, {"Inglese", "eng"}, {"Spagnolo", "spa"}, {"Francese", "fre"}};
    for (const auto &s : suffix) {
        if (s.first != language)
            continue;
        // A folder of HTML pages stands for each compiled help file.
        const QString book = QString("%1help/%2_%3/").arg(GetProgramFolder(), helpName, s.second);
        // "Inglese" with helpName "Veldmark2" and no page gives "help/Veldmark2_eng/index.html"
        // after the program folder, which is joined without a separator and so has to end with
        // '/'.
        return book + (page.isEmpty() ? QStringLiteral("index.html") : page);
    }
    return {};
}

namespace {
platform::Hook<CUtility::HelpOpener> &helpOpener()
{
    // A local static is built at the first call, so the hook is ready even for code that runs
    // during static initialization.
    static platform::Hook<CUtility::HelpOpener> hook("CUtility::SetHelpOpener");
    return hook;
}
} // namespace

CUtility::HelpOpener CUtility::SetHelpOpener(HelpOpener opener)
{
    return helpOpener().Set(std::move(opener));
}

bool CUtility::ShowHelp(const QString &page)
{
    return ShowHelp(page, theCfgIniFile().GetLanguage());
}

bool CUtility::ShowHelp(const QString &page, const QString &language, const QString &helpName,
                        const QString &localeFile)
{
    const QString path = HelpPath(page, language, helpName);
    // A language without help ends here silently; the message below is for a page that is missing
    // or could not be opened.
    if (path.isEmpty())
        return false;
    // The desktop is handed only a page that is there, as a file: URL: it cannot
    // tell a missing one.
    if (QFileInfo(path).isFile()) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        const HelpOpener &opener = helpOpener().Get();
        // An empty opener tests false and leaves the page to the desktop; when either one fails,
        // control falls through to the message.
        if (opener ? opener(url) : QDesktopServices::openUrl(url))
            return true;
    }
    CLocale locale(language, localeFile);
    platform::MessageBox(locale.Translate(QStringLiteral("Impossibile trovare il file di help"),
                                          localeFile),
                         {}, platform::MB_ICONHAND);
    return false;
}

// Only '/' separates folders. For "/a/b.tar.gz" part 1 is "/a/", 2 is "b.tar", 3 is ".gz" and 4 is
// "b.tar.gz"; without a '/' part 1 is empty and the whole path is the name.
QString CUtility::SplitPath(const QString &path, int part)
{
    const QFileInfo info(path);
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    switch (part) {
    case 0: return {}; // no drives here
    case 1: return path.left(path.lastIndexOf('/') + 1);
    case 2: return dot >= 0 ? name.left(dot) : name;
    case 3: return dot >= 0 ? name.mid(dot) : QString();
    case 4: return name;
    default: return {};
    }
}

int CUtility::ReadBigEndian32(const unsigned char *b)
{
    // Each byte is widened to unsigned first, since shifting a promoted int of 128 or more by 24
    // would overflow it. The bytes FF FF FF FE give -2.
    return static_cast<int>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8)
                            | uint32_t(b[3]));
}

// Seconds count from 2000-01-01 00:00. Fields 0 to 6 are second, minute, hour, day, month, year
// and weekday: 90061 is one day and 3661 seconds, so 01:01:01 on 2 January 2000.
int CUtility::GetTimeField(int field, int seconds)
{
    const int days = seconds / 86400;
    const int rest = seconds % 86400;
    switch (field) {
    case 0: return rest % 60;
    case 1: return (rest / 60) % 60;
    case 2: return rest / 3600;
    // Day 0 was a Saturday and gives 5, so Monday is 0 and Sunday 6.
    case 6: return ((days % 7) + 5) % 7;
    case 3: case 4: case 5: {
        // Julian day number to Gregorian date (Fliegel and Van Flandern).
        long l = 2451545L + days + 68569L;
        const long n = (4 * l) / 146097L;
        l = l - (146097L * n + 3) / 4;
        const long i = (4000L * (l + 1)) / 1461001L;
        l = l - (1461L * i) / 4 + 31;
        const long j = (80 * l) / 2447;
        const long day = l - (2447 * j) / 80;
        // Months are counted from March here, so January and February arrive as j = 11 and 12.
        // Then l is 1, which takes 12 off the month and adds one to the year: day 0 has j = 11, n
        // = 68 and i = 99, giving month 1 of 1900 + 99 + 1 = 2000.
        l = j / 11;
        const long month = j + 2 - 12 * l;
        const long year = 100 * (n - 49) + i + l;
        return int(field == 3 ? day : field == 4 ? month : year);
    }
    default: return -1;
    }
}

// count is in digits, two to a byte with the high half first, so bytes must hold (count + 1) / 2
// of them. The bytes 05 22 1F with count 6 give "05221".
QString CUtility::DecodePackedDigits(const unsigned char *bytes, int count)
{
    static const char kDigits[] = "0123456789*P#PP";
    QString out;
    for (int i = 0; i < count; ++i) {
        const unsigned char b = bytes[i / 2];
        const int v = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
        // 15 ends the number early and has to be caught before the lookup, because the table has
        // characters for 0 to 14 only.
        if (v == 15)
            break;
        out.append(QChar::fromLatin1(kDigits[v]));
    }
    return out;
}

QString CUtility::TimeFormatWithoutSeconds(const QString &format, const QString &separator)
{
    QString f = format;
    // The two-letter form is tried first: removing ":s" from "H:mm:ss" would leave "H:mms".
    qsizetype at = f.indexOf(separator + "ss");
    if (at >= 0)
        return f.remove(at, separator.size() + 2);
    at = f.indexOf(separator + "s");
    if (at >= 0)
        f.remove(at, separator.size() + 1);
    return f;
}

int CUtility::SetTimePickerFormat(QObject *picker)
{
    const QLocale locale;
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // The separator is what stands between the minutes and the seconds.
    QString separator = QStringLiteral(":");
    const qsizetype mm = format.indexOf(QStringLiteral("mm"));
    // "HH.mm.ss" gives '.'; when a letter or nothing follows the minutes, ':' stays.
    if (mm >= 0 && mm + 2 < format.size() && !format.at(mm + 2).isLetter())
        separator = format.at(mm + 2);
    QString f = TimeFormatWithoutSeconds(format, separator);
    // A time-zone field of Qt's long format has no place in a picker, nor the
    // brackets some languages put round it ("H:mm:ss (t)").
    static const QRegularExpression zone(QStringLiteral("\\s*\\(\\s*t+\\s*\\)|\\s*t+"));
    f.remove(zone);
    if (picker)
        picker->setProperty("displayFormat", f.trimmed());
    return 1;
}

void CUtility::DeleteFilesByExtension(const QString &folder, const QStringList &extensions)
{
    const QDir dir(folder);
    // Extensions come without their dot, and folder has to end with '/', as the names are joined
    // directly. Subfolders are not entered. Both texts go into one arg call, so a "%1" inside a
    // folder name is not replaced.
    for (const QString &ext : extensions)
        for (const QString &file : dir.entryList({"*." + ext}, QDir::Files | QDir::Hidden))
            platform::RemoveFile(QString("%1%2").arg(folder, file));
}
