/*
 * Pins down the results of the static helpers in CUtility: time fields, packed digits, paths,
 * addresses, help pages, time formats and version strings. Most cases feed literal input and
 * compare literal output. The folder, help and deletion cases also touch the disk, message boxes
 * or environment, and rely on test support to redirect data folders to a temporary root and record
 * messages.
 */
#include "model/Utility.h"
#include "platform/core/System.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Utility, TimeFieldsOfSecondsSince2000)
{
    // Weekdays count from Monday as 0, so 1 January 2000, a Saturday, gives 5. In the leap-day
    // row, 59 days pass January (31) and 28 days of February, landing on the 29th; 3723 seconds is
    // 01:02:03.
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
    // Field numbers outside 0 to 6 give -1.
    EXPECT_EQ(CUtility::GetTimeField(7, 0), -1);
    EXPECT_EQ(CUtility::GetTimeField(-1, 0), -1);
}

TEST(Utility, PackedDigitsAndBigEndian)
{
    // The limit of 26 exceeds the six half-bytes present, so the F must end decoding before it
    // runs past the array. A becomes * and B becomes P.
    const unsigned char a[] = {0x01, 0x2A, 0xBF};
    EXPECT_EQ(CUtility::DecodePackedDigits(a, 26), "012*P");
    // The limit counts digits, not bytes: 3 stops after the high half of 0x34.
    const unsigned char b[] = {0x12, 0x34};
    EXPECT_EQ(CUtility::DecodePackedDigits(b, 3), "123");
    const unsigned char c[] = {0xCD, 0xE0};
    EXPECT_EQ(CUtility::DecodePackedDigits(c, 3), "#PP");
    const unsigned char d[] = {0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(CUtility::ReadBigEndian32(d), 256);
    // The top bit is the sign, so the result is negative.
    const unsigned char e[] = {0x80, 0, 0, 0};
    EXPECT_EQ(CUtility::ReadBigEndian32(e), INT32_MIN);
}

TEST(Utility, SplitPathParts)
{
    const QString p = "/home/ketra/conf/impianto.v2.lir";
    EXPECT_EQ(CUtility::SplitPath(p, 0), "");
    EXPECT_EQ(CUtility::SplitPath(p, 1), "/home/ketra/conf/");
    EXPECT_EQ(CUtility::SplitPath(p, 2), "impianto.v2");
    // The last dot splits name from extension, and the extension keeps its dot.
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
    // A second call finds the folder already there and must return the same path.
    EXPECT_EQ(CUtility::GetLogFolder(), log);
    EXPECT_TRUE(log.startsWith(testsupport::tempRoot()));
}

TEST(Utility, PaddedAddressConnectsAsDecimal)
{
    // Leading zeros must go because common address parsers read them as octal, turning 010 into 8.
    EXPECT_EQ(CUtility::ToPlainAddress("192.168.001.010"), "192.168.1.10");
    EXPECT_EQ(CUtility::ToPlainAddress("010.000.000.008"), "10.0.0.8");
    EXPECT_EQ(CUtility::ToPlainAddress("centralino"), "centralino");
    // 999 is no valid octet, so the text comes back unchanged, as a host name does.
    EXPECT_EQ(CUtility::ToPlainAddress("1.2.3.999"), "1.2.3.999");
    QString name, address;
    EXPECT_EQ(CUtility::GetHostNameAndAddress(name, address), 1);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d{3}\\.\\d{3}\\.\\d{3}\\.\\d{3}$").match(address).hasMatch())
        << address.toStdString();
}

TEST(Utility, HelpOnlyForTheFourLanguagesAndReportsMissingFiles)
{
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(CUtility::ShowHelp("Pagina.html", "Tedesco"));
    // An unsupported language fails silently; a missing page in a supported one, below, also shows
    // a message.
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_TRUE(CUtility::HelpPath("Pagina.html", "Spagnolo", "Veldmark2Lamp")
                    .endsWith("help/Veldmark2Lamp_spa/Pagina.html"));
    EXPECT_TRUE(CUtility::HelpPath({}, "Francese", "Veldmark2").endsWith("help/Veldmark2_fre/index.html"));

    qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(testsupport::tempRoot() + "/nohelp"));
    EXPECT_FALSE(CUtility::ShowHelp("Pagina.html", "Italiano"));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Impossibile trovare il file di help");
}

TEST(Utility, TimeFormatLosesItsSeconds)
{
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("HH:mm:ss", ":"), "HH:mm");
    // The separator before the seconds goes with them, while the AM/PM marker stays.
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("h.mm.s AP", "."), "h.mm AP");
    EXPECT_EQ(CUtility::TimeFormatWithoutSeconds("HH:mm", ":"), "HH:mm");
    // A plain QObject suffices because the format is passed through the displayFormat property.
    QObject picker;
    picker.setProperty("displayFormat", QString());
    EXPECT_EQ(CUtility::SetTimePickerFormat(&picker), 1);
    EXPECT_FALSE(picker.property("displayFormat").toString().contains('s'));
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
    EXPECT_EQ(CUtility::GetVersionString(3), "02.31");
    EXPECT_EQ(CUtility::GetVersionString(0), CUtility::GetVersionString(3));
    EXPECT_EQ(CUtility::GetVersionString(12), "");
    EXPECT_EQ(CUtility::GetVersionString(-1), "");
}
