// The lines report in its three renderings: the line set of each line, the line
// print filter (and a filter that selects nothing saying so), golden text
// reports, and the compact and detailed printouts.
#include "client/views/ConfigLineeView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

// The same sentence must appear in the list, the text report and the printout, so the three checks
// share one constant.
const char *const kNotice = "Il filtro di stampa delle linee non corrisponde a nessuna linea";

void set(int n, const char *value)
{
    theConfigModel().SetParam(n, QString::fromUtf8(value));
}

// Line 2 away from its factory values.
void changeSecondLine()
{
    set(284, "1");
    set(287, "3");
    set(239, "000100");
    set(275, "12");
    set(251, "0039A");
    set(252, "144");
    set(71, "101");
    set(75, "3391");
    set(85, "111100000000");
    set(106, "4");
}

class LinesReport : public SectionReports
{
protected:
    CConfigLineeView *openView() { return open<CConfigLineeDoc, CConfigLineeView>(); }
    // Makes a new document each time, so the text reflects the filter and the model at the moment
    // of the call.
    QByteArray text()
    {
        CConfigLineeDoc doc;
        return savedText(doc);
    }
    QStringList lineHeadings(CConfigLineeView &view)
    {
        QStringList out;
        // The heading starts with "Linea Urbana ", which the list title "Linee Urbane" does not
        // match, so the title row is not counted as a line.
        for (const QStringList &row : listRows(view))
            if (row[1].startsWith(QStringLiteral("Linea Urbana ")))
                out << row[1];
        return out;
    }
};

TEST_F(LinesReport, TextReportMatchesItsGoldenFile)
{
    expectGoldenCases<CConfigLineeDoc>(
        {
            {"lines-factory.txt", "Italiano", [] {}},
            {"lines-changed-line2.txt", "Italiano",
             [] {
                 changeSecondLine();
                 theCfgIniFile().SetLinePrintFilter(QStringLiteral("82"));
             }},
            {"lines-changed-spanish.txt", "Spagnolo", changeSecondLine},
        },
        [](const QByteArray &text) { EXPECT_TRUE(text.startsWith("\n\n")); });
}

TEST_F(LinesReport, TextReportLinesOfOneLine)
{
    changeSecondLine();
    theCfgIniFile().SetLinePrintFilter(QStringLiteral("034"));
    const QString saved = fromCp1252(text());
    const QStringList lines = saved.split('\n');
    // Title, line heading, header, 32 parameters and four closing empty lines.
    EXPECT_EQ(lines.mid(0, 8), QStringList({"", "", "Linee Urbane", "", "Linea Urbana 2", "",
                                            CSectionReportDoc::ColumnHeader().mid(1, 103), ""}));
    // The split yields 44 elements. The text ends with a line end, so the last element is empty.
    EXPECT_EQ(lines.size(), 8 + 32 + 4);
    EXPECT_TRUE(saved.contains(QStringLiteral("\n8121*1     ")));
    EXPECT_TRUE(saved.contains(QStringLiteral("\n8221*3     ")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Scelta messaggio disa giorno")));
    // The text report does not use the word that the list shows for an empty number.
    EXPECT_FALSE(saved.contains(QStringLiteral("Vuoto")));
    EXPECT_TRUE(saved.endsWith(QStringLiteral("\n")));
}

TEST_F(LinesReport, ListRowsOfALine)
{
    // The second line board missing changes nothing.
    set(125, "1010111111111111111");
    CConfigLineeView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Configurazione linee"));
    const QList<QStringList> rows = listRows(*view);
    // Each line takes 70 rows and four more stand around them: 4 + 3 * 70 = 214.
    ASSERT_EQ(rows.size(), 214);
    EXPECT_EQ(rows[0], QStringList({" ", "Linee Urbane", " ", " ", " "}));
    EXPECT_EQ(lineHeadings(*view), QStringList({"Linea Urbana 1", "Linea Urbana 2", "Linea Urbana 3"}));
    const QStringList blank(5, " ");
    // Where a cell is taken from rows itself, the value is left open and the other columns are
    // what is compared. Choices beyond the first stand in rows of their own with a blank code.
    const QList<QStringList> expected = {
        {" ", "Linea Urbana 1", " ", " ", " "},
        {"321", "Abilita/Disabilita Disa jolly", "Disabilita ( 0 )", rows[3][3], "Principale"},
        {" ", " ", "Abilita ( 1 )", " ", " "},
        blank,
        {"331", "Squilli prima della risposta DISA", "DISA dopo il 1° squillo ( 1 )", rows[6][3], "Principale"},
        {" ", " ", "DISA dopo il 2° squillo ( 2 )", " ", " "},
        {" ", " ", "DISA dopo il 3° squillo ( 3 )", " ", " "},
        {" ", " ", "DISA dopo il 4° squillo ( 4 )", " ", " "},
        {" ", " ", "DISA dopo il 5° squillo ( 5 )", " ", " "},
        blank,
        {"451", "Parametri linea urbana", "0-3/0-3/0-3/0-1/0-2/0-1/0-2/0-1", "00010010", "Principale"},
        blank,
        {"3110", "Msg. Disa giorno lun/ven", "Indice di 2 messaggi:", rows[14][3], "Principale"},
        {" ", " ", "Nessuno (0)", " ", " "},
        {" ", " ", "Messaggio 1 (1)", " ", " "},
        {" ", " ", "Messaggio 2 (2)", " ", " "},
        {" ", " ", "Fabbrica (3)", " ", " "},
        {" ", " ", "Disa da PC (4)", " ", " "},
        blank,
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[2 + i], expected[i]) << i;
    // Gives the first row with the code, or -1 if there is none; the check on the black list below
    // stops the test before -1 could be used as an index.
    const auto rowOf = [&](const QString &code) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r][0] == code)
                return r;
        return -1;
    };
    // The black list: ten rows together, empty ones "Vuoto".
    const int black = rowOf("8410");
    ASSERT_GE(black, 0);
    EXPECT_EQ(rows[black + 9][0], QStringLiteral("8419"));
    // No blank rows separate the ten numbers from 8410 to 8419; the blank after them closes the
    // group.
    EXPECT_EQ(rows[black + 10], blank);
    EXPECT_EQ(rows[black + 9][2], QStringLiteral("Max. 26 cifre"));
    EXPECT_EQ(rows[rowOf("8111*2")],
              QStringList({"8111*2", rows[rowOf("8111*2")][1], "Interni Step 2 notte", rows[rowOf("8111*2")][3],
                           "Principale"}));
    EXPECT_EQ(rows[rowOf("8231*3")][2], QStringLiteral("Num. squilli Step 3 notte (0-5)"));
    EXPECT_EQ(rows[rowOf("7711")][3], QStringLiteral("Vuoto"));
    snapshotWindow(*view, "CConfigLineeView");
}

TEST_F(LinesReport, LineParametersShowTheirOwnPattern)
{
    set(239, "000100");
    CConfigLineeView *view = openView();
    ASSERT_NE(view, nullptr);
    for (const QStringList &row : listRows(*view)) {
        if (row[0] == QStringLiteral("452")) {
            EXPECT_EQ(row[2], QStringLiteral("0-3/0-3/0-3/0-1/0-2/0-1"));
        }
        if (row[0] == QStringLiteral("453")) {
            EXPECT_EQ(row[2], QStringLiteral("0-3/0-3/0-3/0-1/0-2/0-1/0-2/0-1"));
        }
    }
    // The detailed printout's legend follows the same length.
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_TRUE(blocks[1].tables[2].header[1].startsWith(QStringLiteral("ABCDEFGH\n")));
    EXPECT_TRUE(blocks[2].tables[2].header[1].startsWith(QStringLiteral("ABCDEF\n")));
    EXPECT_TRUE(blocks[2].tables[2].header[1].endsWith(
        QStringLiteral("  E:( 0-1 )\n    0 = Urbana\n    1 = Privata\n  F:( 0-1 )\n    0 = LCR Disabilitato\n"
                       "    1 = LCR Abilitato")));
}

// The filter in every rendering; one that selects nothing it knows says so.
TEST_F(LinesReport, FilterSelectsLinesOrSaysItSelectsNone)
{
    struct Case {
        const char *filter;
        QStringList lines; // empty: the notice
        int listRows;
    };
    // The row counts are 4 + 70 for each selected line. A filter that selects none leaves 5, the
    // four fixed rows and the notice.
    const Case cases[] = {
        {"", {"Linea Urbana 1", "Linea Urbana 2", "Linea Urbana 3"}, 214},
        {"82", {"Linea Urbana 2"}, 74},  // line 2's seizure code
        {"033", {"Linea Urbana 1"}, 74}, // a plan reference used as it is
        {"999", {}, 5},                  // no plan entry has it
        {"41", {}, 5},                   // an extension's number
        {"351", {}, 5},                  // an entry beyond the line codes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        // Must be set before the view is opened, because the list is checked as opened.
        theCfgIniFile().SetLinePrintFilter(QString::fromUtf8(c.filter));
        CConfigLineeView *view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(lineHeadings(*view), c.lines);
        EXPECT_EQ(view->topLevelItemCount(), c.listRows);

        const QString saved = fromCp1252(text());
        QStringList banners, notices;
        for (const Block &b : blocksOf(layOut(*view, kTallPage, 300))) {
            if (!b.banner.isEmpty())
                banners << b.banner;
            // Notices are gathered from all blocks, so one printed twice or beside a selected line
            // would fail the comparison below.
            notices << b.notices;
        }
        EXPECT_EQ(banners, c.lines);
        if (c.lines.isEmpty()) {
            EXPECT_EQ(listRows(*view)[2], QStringList({" ", kNotice, " ", " ", " "}));
            // The notice replaces the line blocks, and the text ends with it, without a line end.
            EXPECT_EQ(saved, QStringLiteral("\n\nLinee Urbane\n\n") + kNotice);
            EXPECT_EQ(notices, QStringList({kNotice}));
        } else {
            EXPECT_EQ(saved.count(QStringLiteral("\nLinea Urbana ")), c.lines.size());
            EXPECT_TRUE(notices.isEmpty());
        }
        view->GetParentFrame()->close();
    }
}

TEST_F(LinesReport, CompactLayoutIsOneTablePerLine)
{
    theCfgIniFile().compactPrint = 1;
    set(251, "");
    CConfigLineeView *view = openView();
    ASSERT_NE(view, nullptr);
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0].blankLines, 1);
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(blocks[b].banner, QStringLiteral("Linea Urbana %1").arg(b));
        ASSERT_EQ(blocks[b].tables.size(), 1);
        EXPECT_EQ(blocks[b].tables[0].header, QStringList({"Codice", "Valore", "Password"}));
        // The same 32 settings as in the text report, one row each; in the detailed layout they
        // are spread over 22 tables.
        EXPECT_EQ(blocks[b].tables[0].rows.size(), 32);
        EXPECT_EQ(blocks[b].blankLines, 1);
    }
    const QList<QStringList> &rows = blocks[2].tables[0].rows;
    EXPECT_EQ(rows[0][0], QStringLiteral("322 ( Abilita/Disabilita Disa jolly )"));
    EXPECT_EQ(rows[4][0], QStringLiteral("3121 ( Msg. Disa notte lun/ven )"));
    EXPECT_EQ(rows[7][1], QStringLiteral(" ")); // an empty black-list number: an empty cell
    // The last twelve rows, 20 to 31, are the steps: calls and rings, three steps each, by day and
    // by night. Their code comes first in round brackets, while the other settings have the name
    // in brackets after the code.
    EXPECT_EQ(rows[20][0], QStringLiteral("(8120*1) Chiamata Sequenziale Step 1 giorno"));
    EXPECT_EQ(rows[31][0], QStringLiteral("(8221*3) Num. squilli Step 3 notte"));
}

TEST_F(LinesReport, DetailedLayoutIsTwentyTwoTablesPerLine)
{
    set(251, "");
    theCfgIniFile().SetLinePrintFilter(QStringLiteral("82"));
    CConfigLineeView *view = openView();
    ASSERT_NE(view, nullptr);
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 2);
    const QList<Table> &tables = blocks[1].tables;
    // The black list shares one table of ten rows and table 9 has two rows; the other twenty
    // tables hold one setting each, which makes 20 + 10 + 2 = 32 settings.
    ASSERT_EQ(tables.size(), 22);
    EXPECT_EQ(blocks[1].blankLines, 22);
    EXPECT_EQ(tables[3].header[0], QStringLiteral("Msg. Disa giorno lun/ven"));
    // The legend covers both digits of the value under one heading, AB, because they have the same
    // choices.
    EXPECT_EQ(tables[3].header[1], QStringLiteral("AB:( 0-4 )\n    0 = Nessuno\n    1 = Messaggio registrato 1\n    "
                                                  "2 = Messaggio registrato 2\n    3 = Messaggio di fabbrica\n    "
                                                  "4 = Disa da PC"));
    EXPECT_EQ(tables[7].header, QStringList({"Black list di linea", "Max. 26 cifre", "Password"}));
    ASSERT_EQ(tables[7].rows.size(), 10);
    // The detailed layout names an empty number, where the compact one leaves the cell blank.
    EXPECT_EQ(tables[7].rows[0][1], QStringLiteral("Vuoto"));
    EXPECT_EQ(tables[9].rows.size(), 2);
    EXPECT_EQ(tables[15].header[0], QStringLiteral("Chiamata Sequenziale Step 3 notte"));
    EXPECT_EQ(tables[15].rows[0][0], QStringLiteral("8121*3"));
    EXPECT_EQ(tables[21].header[1], QStringLiteral("(0-5)\n (0) Disabilitato\n (1) 1 squilli per step\n (2) 2 squilli "
                                                   "per step\n (3) 3 squilli per step\n (4) 4 squilli per step\n "
                                                   "(5) 5 squilli per step"));
}

TEST_F(LinesReport, PrintedToPdfAndPngs)
{
    changeSecondLine();
    theCfgIniFile().SetLinePrintFilter(QStringLiteral("82"));
    for (int compact = 0; compact <= 1; ++compact) {
        theCfgIniFile().compactPrint = compact;
        CConfigLineeView *view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_GE(printToPngs(*view, compact ? "lines-compact" : "lines-detailed"), 1);
        view->GetParentFrame()->close();
    }
    // No plan entry matches this filter, so the printout consists of the title and the notice.
    theCfgIniFile().SetLinePrintFilter(QStringLiteral("999"));
    CConfigLineeView *view = openView();
    ASSERT_NE(view, nullptr);
    // A filter without a match still produces a page and not an empty print job.
    EXPECT_EQ(printToPngs(*view, "lines-filter-none"), 1);
}

} // namespace
