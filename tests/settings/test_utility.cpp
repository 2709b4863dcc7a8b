/*
 * Exercises the static helpers of CUtility: decoding of times and packed digits, paths and data
 * folders, addresses, help pages, time formats and version texts. Most tests only compare results,
 * but some work on state that the whole process shares: the folders under the test's data root,
 * the default locale, the list of recorded message boxes and the variable that names the program
 * folder. Such a test sets or clears what it relies on before it checks, and the locale and the
 * renamed data folder are put back at the end.
 */
#include "platform/core/ProcessWide.h"
#include "settings/Utility.h"
#include "settings/IniFile.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/MessageBox.h"
#include "platform/core/System.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

// Weekdays count from Monday as 0, so 1 January 2000, a Saturday, is 5. In the leap day case 59
// days are the 31 of January and 28 of February, which leads to the 29th, and 3723 seconds are 1
// hour, 2 minutes and 3 seconds. The last case is the largest 32-bit count.
TEST(Utility, TimeFieldsOfSecondsSince2000)
{
    struct Case {
        int seconds;
        int fields[7]; // second, minute, hour, day, month, year, weekday
    } cases[] = {
        {0, {0, 0, 0, 1, 1, 2000, 5}},
        {86400, {0, 0, 0, 2, 1, 2000, 6}},
        {2 * 86400, {0, 0, 0, 3, 1, 2000, 0}},
        {59 * 86400 + 3723, {3, 2, 1, 29, 2, 2000, 1}}, // leap day
        {366 * 86400, {0, 0, 0, 1, 1, 2001, 0}},
        {2147483647, {7, 14, 3, 19, 1, 2068, 3}},
    };
    for (const Case &c : cases)
        for (int f = 0; f < 7; ++f)
            EXPECT_EQ(CUtility::GetTimeField(f, c.seconds), c.fields[f]) << c.seconds << " field " << f;
    // Fields run from 0 to 6; -1 marks an index outside them.
    EXPECT_EQ(CUtility::GetTimeField(7, 0), -1);
    EXPECT_EQ(CUtility::GetTimeField(-1, 0), -1);
}

TEST(Utility, PackedDigitsAndBigEndian)
{
    // Digits are half bytes, the high one first. A gives '*', C gives '#', and B, D and E give
    // 'P'. F ends the number, here long before the limit of 26.
    const unsigned char a[] = {0x01, 0x2A, 0xBF};
    EXPECT_EQ(CUtility::DecodePackedDigits(a, 26), "012*P");
    const unsigned char b[] = {0x12, 0x34};
    EXPECT_EQ(CUtility::DecodePackedDigits(b, 3), "123");
    // The limit counts digits, not bytes: the fourth half byte, 0, is not read.
    const unsigned char c[] = {0xCD, 0xE0};
    EXPECT_EQ(CUtility::DecodePackedDigits(c, 3), "#PP");
    const unsigned char d[] = {0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(CUtility::ReadBigEndian32(d), 256);
    // The result is signed, so a set top bit gives a negative number.
    const unsigned char e[] = {0x80, 0, 0, 0};
    EXPECT_EQ(CUtility::ReadBigEndian32(e), INT32_MIN);
}

TEST(Utility, SplitPathParts)
{
    const QString p = "/home/ketra/conf/impianto.v2.lir";
    EXPECT_EQ(CUtility::SplitPath(p, 0), "");
    EXPECT_EQ(CUtility::SplitPath(p, 1), "/home/ketra/conf/");
    // Only the last dot starts the extension, so "impianto.v2" keeps its own; part 4 is parts 2
    // and 3 together.
    EXPECT_EQ(CUtility::SplitPath(p, 2), "impianto.v2");
    EXPECT_EQ(CUtility::SplitPath(p, 3), ".lir");
    EXPECT_EQ(CUtility::SplitPath(p, 4), "impianto.v2.lir");
    EXPECT_EQ(CUtility::SplitPath(p, 5), "");
    EXPECT_EQ(CUtility::SplitPath("README", 3), "");
}

TEST(Utility, DataFoldersAreCreatedUnderTheMakersFolder)
{
    const QString log = CUtility::GetLogFolder();
    EXPECT_EQ(log, platform::localAppDataFolder() + "/Velto Lirna/Veldmark2Net/Log/");
    EXPECT_TRUE(QDir(log).exists());
    // A second call finds the folder in place and must give the same path.
    EXPECT_EQ(CUtility::GetLogFolder(), log);
    // Guards the user's real data: the folder has to lie under the test's temporary root.
    EXPECT_TRUE(log.startsWith(testsupport::tempRoot()));
}

// The server's data folder is made on the way only while no server holds it: renamed
// under a running server, a program that looks it up (to read its settings) leaves the
// path empty. The server's own settings go to the folder it holds, wherever it is now;
// with no server, a write makes the folder its file needs.
TEST(Utility, TheDataFolderIsNotMadeByALookUpWhileAServerHoldsItRenamed)
{
    const QString data = platform::SingleInstance::DataFolder();
    EXPECT_EQ(CUtility::GetDataFolder("Config"), data + "/");
    EXPECT_TRUE(QDir(data).exists()) << "no server: made";
    const QString moved = data + ".moved";
    const IniFile::Header header{QStringLiteral("Test")};
    QString error;
    {
        // The inner block sets how long the folder is held: the hold ends at its closing brace,
        // and the write after it runs with no server.
        platform::SingleInstance server(CUtility::kServerInstance, data, platform::SingleInstance::Hold::DataFolderToo);
        ASSERT_TRUE(server.isFirst()) << server.error().toStdString();
        ASSERT_TRUE(QDir().rename(data, moved));
        EXPECT_EQ(CUtility::GetDataFolder("Config"), data + "/");
        EXPECT_FALSE(QFileInfo::exists(data)) << "a look-up makes nothing in the place of the folder held";
        // The path still names the old place, but the file must land in the renamed folder,
        // because this process holds it.
        ASSERT_TRUE(IniFile::write(data + "/Settings.cfg", header, {}, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(moved + "/Settings.cfg").isFile()) << "the holder's own file beside its data";
        EXPECT_FALSE(QFileInfo::exists(data));
    }
    ASSERT_TRUE(IniFile::write(data + "/Settings.cfg", header, {}, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(data + "/Settings.cfg").isFile()) << "a write makes the folder for its file";
    // The folder made by the last write has to go first, or the rename that brings back the
    // earlier one would find its place taken.
    ASSERT_TRUE(QDir(data).removeRecursively());
    ASSERT_TRUE(QDir().rename(moved, data));
}

TEST(Utility, PaddedAddressConnectsAsDecimal)
{
    EXPECT_EQ(CUtility::ToPlainAddress("192.168.001.010"), "192.168.1.10");
    EXPECT_EQ(CUtility::ToPlainAddress("010.000.000.008"), "10.0.0.8");
    EXPECT_EQ(CUtility::ToPlainAddress("centralino"), "centralino");
    EXPECT_EQ(CUtility::ToPlainAddress("1.2.3.999"), "1.2.3.999");
    QString name, address;
    EXPECT_EQ(CUtility::GetHostNameAndAddress(name, address), 1);
    EXPECT_FALSE(name.isEmpty());
    // The address comes in the padded form, three digits to each part, that ToPlainAddress()
    // undoes.
    EXPECT_TRUE(QRegularExpression("^\\d{3}\\.\\d{3}\\.\\d{3}\\.\\d{3}$").match(address).hasMatch())
        << address.toStdString();
}

namespace {
// Records what the help would hand to the desktop instead of opening it.
struct HelpOpenerGuard {
    // The answer stands for what the desktop reports, so a test can play a page that fails to
    // open. The lambda keeps this, so the guard must stay where it was built.
    explicit HelpOpenerGuard(bool answer)
        : opener([this, answer](const QUrl &url) {
              opened.append(url);
              return answer;
          })
    {}
    // Declared before the hook, so it is built first and destroyed last, and the lambda has a list
    // to write to as long as the hook exists.
    QList<QUrl> opened;
    platform::ScopedHook<&CUtility::SetHelpOpener> opener;
};

// A program folder whose Italian help holds the index and one page.
QString makeHelpBook()
{
    const QString program = testsupport::tempRoot() + "/helpprogram/";
    const QString book = program + "help/Veldmark2_ita/";
    EXPECT_TRUE(QDir().mkpath(book));
    // Empty files will do, as the tests look only at which path is handed over.
    for (const char *page : {"index.html", "Pagina.html"}) {
        QFile f(book + page);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(program));
    return book;
}
} // namespace

TEST(Utility, HelpOnlyForTheFourLanguages)
{
    HelpOpenerGuard opener(true);
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(CUtility::ShowHelp("Pagina.html", "Tedesco"));
    // An unknown language fails silently, unlike a page that cannot be found, which brings up a
    // message box.
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(CUtility::HelpPath("Pagina.html", "Spagnolo", "Veldmark2Lamp")
                    .endsWith("help/Veldmark2Lamp_spa/Pagina.html"));
    // An empty page name stands for index.html.
    EXPECT_TRUE(CUtility::HelpPath({}, "Francese", "Veldmark2").endsWith("help/Veldmark2_fre/index.html"));
}

TEST(Utility, HelpOpensAnExistingPageAsAFileUrl)
{
    const QString book = makeHelpBook();
    HelpOpenerGuard opener(true);
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(CUtility::ShowHelp("Pagina.html", "Italiano"));
    EXPECT_TRUE(CUtility::ShowHelp({}, "Italiano"));
    // Must stop the test when it fails, since the next lines index into the list.
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened[0].scheme(), "file");
    EXPECT_EQ(opener.opened[0].toLocalFile(), book + "Pagina.html");
    EXPECT_EQ(opener.opened[1].toLocalFile(), book + "index.html");
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

TEST(Utility, HelpSaysItIsMissingWhenThePageIsNotThereOrCannotBeShown)
{
    const struct {
        const char *what;
        // ".." does exist, as a folder, so checking for existence alone would hand it to the
        // desktop.
        const char *page;
        bool opens;
        int handedOver;
    } cases[] = {
        {"a page the book lacks", "Manca.html", true, 0},
        {"a folder, not a page", "..", true, 0},
        {"the desktop cannot show it", "Pagina.html", false, 1},
    };
    makeHelpBook();
    for (const auto &c : cases) {
        // Built anew for each case, so handedOver counts the calls of that case alone.
        HelpOpenerGuard opener(c.opens);
        testsupport::clearMessageBoxes();
        EXPECT_FALSE(CUtility::ShowHelp(QString::fromLatin1(c.page), "Italiano")) << c.what;
        EXPECT_EQ(opener.opened.size(), c.handedOver) << c.what;
        ASSERT_EQ(testsupport::messageBoxes().size(), 1) << c.what;
        EXPECT_EQ(testsupport::messageBoxes()[0].text, "Impossibile trovare il file di help") << c.what;
        EXPECT_EQ(testsupport::messageBoxes()[0].flags, platform::MB_ICONHAND) << c.what;
    }
    // No book at all for the language.
    qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(testsupport::tempRoot() + "/nohelp"));
    HelpOpenerGuard opener(true);
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(CUtility::ShowHelp({}, "Italiano"));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(testsupport::messageBoxes().size(), 1);
}

TEST(Utility, TimeFormatLosesItsSeconds)
{
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("HH:mm:ss", ":"), "HH:mm");
    // The separator before the seconds goes with them, even for a single 's', and what follows,
    // here " AP", stays.
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("h.mm.s AP", "."), "h.mm AP");
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("HH:mm", ":"), "HH:mm");
    // In each language of the programs: hours and minutes, no time zone, no brackets
    // left of it (Spanish writes "H:mm:ss (t)").
    const QLocale former;
    for (const char *name : {"it_IT", "en_GB", "es_ES", "fr_FR", "en_US", "C"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // A plain QObject with a displayFormat property is enough, because the format is read back
        // through the property.
        QObject picker;
        picker.setProperty("displayFormat", QString());
        EXPECT_EQ(CUtility::SetTimePickerFormat(&picker), 1);
        const QString format = picker.property("displayFormat").toString();
        EXPECT_FALSE(format.contains('s')) << format.toStdString();
        EXPECT_FALSE(format.contains('t') || format.contains('(') || format.contains(')')) << format.toStdString();
        EXPECT_TRUE(format.contains(QStringLiteral("mm"))) << format.toStdString();
        // Cutting "(t)" out of the Spanish format must not leave the space before it.
        EXPECT_EQ(format, format.trimmed());
    }
    // The default locale holds for the whole process, so later tests would otherwise run in the
    // last one of the list.
    QLocale::setDefault(former);
}

TEST(Utility, DeleteFilesByExtensionKeepsOtherFiles)
{
    const QString dir = CUtility::GetTmpFileFolder();
    for (const char *name : {"a.trf", "b.trf", "c.pag", "d.txt"}) {
        QFile f(dir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Extensions are given without their dot.
    CUtility::DeleteFilesByExtension(dir, {"trf", "pag"});
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"d.txt"}));
}

TEST(Utility, VersionStringsByIndex)
{
    // This text has the five characters that CCfgIniFile::VersionFromText() needs to make 231 of
    // it.
    EXPECT_EQ(CUtility::GetVersionString(3), "02.31");
    EXPECT_EQ(CUtility::GetVersionString(0), CUtility::GetVersionString(3));
    EXPECT_EQ(CUtility::GetVersionString(12), "");
    EXPECT_EQ(CUtility::GetVersionString(-1), "");
}
