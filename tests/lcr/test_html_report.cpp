// The tariff report: golden mark-up from known providers, escaped names, where the
// file goes, and a report that cannot be written.
#include "lcr/HtmlReport.h"
#include "platform/core/Locale.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using lcrtest::band;

namespace {
// A file that cannot be opened gives an empty array, so a report that was not written fails the
// comparison instead of stopping the run.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class HtmlReport : public ::testing::Test
{
protected:
    // The expected captions are Italian ("Locali", "Feriali", "Sabato"), so the language is set
    // before each test body runs.
    void SetUp() override { CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleLcr.loc")); }
    CLcrDocument doc;
};

// The title stands twice, in TITLE after a space and in the H1. No line break follows the H1, so
// the first provider heading joins straight on to it.
const char kHead[] = "<HTML>\r\n<HEAD>\r\n<TITLE> TABELLA TARIFFE PROVIDER</TITLE></HEAD>\r\n"
                     "<body Text=\"#000000\" link=\"#000000\" alink=\"#000000\" vlink=\"#000000\">\r\n"
                     "<BR> <H1 align=center><font size=5>TABELLA TARIFFE PROVIDER</font></H1>";
const char kTable[] = "<table border width=\"100%\">\r\n";
// Rows have no closing tr: each ends with its last cell and a CR LF, here and in the band rows.
const char kHeaderRow[] = "<tr><th>Ora inizio</th><th>Ora fine</th><th>Costo al minuto</th>\r\n";
} // namespace

TEST_F(HtmlReport, KnownProvidersGiveTheGoldenReport)
{
    lcrtest::setProvider(doc, 0, "Alfa", "1055");
    doc.providers[0].bands[DayWeekday][CategoryLocal] = {band(8, 0, 18, 0, 0.05f), band(18, 0, 0, 0, 0.02f)};
    // Hours and minutes are padded to two places with spaces, not zeros: 8:05 to 9:00 becomes " 8:
    // 5" and " 9: 0". The cost has four decimals, so 0.1234 shows in full.
    doc.providers[0].bands[DaySaturday][CategoryLocal] = {band(8, 5, 9, 0, 0.1234f)};
    lcrtest::setProvider(doc, 1, "", "1066"); // a prefix and no bands: heading and rule only
    lcrtest::setProvider(doc, 2, "Senza prefisso", "");
    doc.providers[2].bands[DayWeekday][CategoryLocal] = {band(0, 0, 0, 0, 0.01f)}; // not in use: left out
    // fromUtf8() turns the two UTF-8 bytes of the accented letter into one character, U+00E0,
    // which is why the report holds the single reference &#224;.
    lcrtest::setProvider(doc, 3, QString::fromUtf8("Tele <b>& Società"), "1088");
    doc.providers[3].bands[DaySunday][CategoryMobile] = {band(0, 0, 0, 0, 0.3f)};

    CHtmlReportFile report;
    WriteTariffTables(report, doc);
    // WriteTariffTables() opens and closes the report by itself. It has to be closed here, or the
    // read below could miss text still held in a buffer.
    EXPECT_FALSE(report.IsOpen());

    // Providers follow in slot order. Each gives a heading and a rule, then a caption for each
    // category with bands, then one table for each day type with bands. Without a name the heading
    // starts at the bracket.
    const QByteArray expected =
        QByteArray(kHead)
        // Alfa: local calls on weekdays and Saturdays; no table for the empty Sunday list.
        + "<P align=center><font size=4>Alfa (Prefisso: 1055)</font></P><HR size=4 noshade>"
        + "<P align=left><font size=3>Locali</font></P>" + kTable + "<tr><th colspan=3> Feriali</th>\r\n" + kHeaderRow
        + "<tr><td> 8: 0</td><td>18: 0</td><td>0.0500</td>\r\n"
        + "<tr><td>18: 0</td><td> 0: 0</td><td>0.0200</td>\r\n" + "</table>\r\n" + kTable
        + "<tr><th colspan=3> Sabato</th>\r\n" + kHeaderRow + "<tr><td> 8: 5</td><td> 9: 0</td><td>0.1234</td>\r\n"
        + "</table>\r\n"
        + "<P align=center><font size=4>(Prefisso: 1066)</font></P><HR size=4 noshade>"
        // The name's mark-up characters and its accented letter come out as references.
        + "<P align=center><font size=4>Tele &lt;b&gt;&amp; Societ&#224; (Prefisso: 1088)</font></P>"
        + "<HR size=4 noshade>" + "<P align=left><font size=3>Cellulari</font></P>" + kTable
        + "<tr><th colspan=3> Domenica</th>\r\n" + kHeaderRow + "<tr><td> 0: 0</td><td> 0: 0</td><td>0.3000</td>\r\n"
        + "</table>\r\n" + "</BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(readAll(report.FilePath()), expected);
}

TEST_F(HtmlReport, GoesToThePerUserTemporaryFolder)
{
    CHtmlReportFile report;
    const QString folder = QDir(testsupport::tempRoot()).filePath("xdg_data_home/Velto Lirna/Veldmark2Net/TmpFile/");
    EXPECT_EQ(report.FilePath(), folder + "Veldmark2LCRRep.htm");
    // Whatever the current folder is.
    QTemporaryDir elsewhere;
    // Back before the folder goes.
    const auto back = qScopeGuard([former = QDir::currentPath()] { QDir::setCurrent(former); });
    // The current folder belongs to the whole process, so it must be put back even if a later
    // check ends the test early; the guard above does that.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    WriteTariffTables(report, doc);
    // A report written under its bare name would land here, in the current folder.
    EXPECT_FALSE(QFile::exists(QDir(elsewhere.path()).filePath("Veldmark2LCRRep.htm")));
    // The document is empty at this point, and the page head is still written.
    EXPECT_TRUE(readAll(report.FilePath()).startsWith("<HTML>"));
}

TEST_F(HtmlReport, WritersFollowTheirFormats)
{
    QTemporaryDir dir;
    CHtmlReportFile report;
    // The path is set before BeginReport(), which creates the file there and returns that path.
    report.SetFilePath(dir.filePath("r.htm"));
    EXPECT_EQ(report.BeginReport("T"), dir.filePath("r.htm"));
    report.WriteParagraph("a", 0, 3);
    // 258 modulo 256 is 2, hence "font size=2" in the expected text. Alignment 2 is right and 0 is
    // left.
    report.WriteParagraph("b", 2, 258); // sizes are taken modulo 256
    report.WriteParagraph("c", 7, 1);   // unknown alignments are left
    // With false the rule has no noshade attribute, unlike the rules in the tariff tables.
    report.WriteRule(2, false);
    report.WriteRow({"x", "\"y\""}, false);
    report.EndReport();
    const QByteArray body = readAll(dir.filePath("r.htm"));
    // Only the middle of the page is compared, in one piece, so the order of the calls and the
    // lack of breaks between elements are checked too.
    EXPECT_TRUE(body.contains("<P align=left><font size=3>a</font></P><P align=right><font size=2>b</font></P>"
                              "<P align=left><font size=1>c</font></P><HR size=2><tr><td>x</td><td>&quot;y&quot;</td>\r\n"))
        << body.toStdString();
}

TEST_F(HtmlReport, AReportThatCannotBeCreatedWritesNothing)
{
    QTemporaryDir dir;
    CHtmlReportFile report;
    const QString path = dir.filePath("missing-folder/r.htm");
    report.SetFilePath(path);
    // The path comes back even when the file could not be created, so the return value does not
    // tell success from failure. IsOpen() does.
    EXPECT_EQ(report.BeginReport("T"), path);
    EXPECT_FALSE(report.IsOpen());
    // Writing to and ending a report that is not open must do nothing, since callers may go
    // through the whole sequence without checking first.
    report.WriteParagraph("a", 0, 3);
    report.EndReport();
    EXPECT_FALSE(QFile::exists(path));
}
