// The special numbers report in its three renderings: its sections, the
// extensions bound to the general black list, golden text reports, and the
// printout that leaves out empty numbers in the compact mode.
#include "client/views/EmergencyNumView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

// Writes to the one shared model, so it has to run before a report is written or a view is opened
// that should show the value.
void set(int n, const char *value)
{
    theConfigModel().SetParam(n, QString::fromUtf8(value));
}

// Sets one number in each of the six ranges of ten that emptyAllNumbers clears and blanks entry 10
// of the entries 8 to 12. Every section other than the bindings therefore keeps at least one
// number, which the compact printout checks need, as a section without numbers prints a notice.
// Entries 129 and 203 carry letters to test the shown form: A112C appears as *112# and B39 as P39.
void changeNumbers()
{
    set(118, "Ketra Impianti S.r.l.");
    set(120, "42100 Reggio Emilia");
    set(129, "A112C");
    set(137, "0522998877");
    set(147, "899");
    set(157, "101000000000"); // bound to the extensions of plan entries 11 and 13
    set(158, "000000000000");
    set(176, "3355512345");
    set(184, "0521887766");
    set(203, "B39");
    set(10, "");
}

void emptyAllNumbers()
{
    // Entries 157 to 166 are missing from the starts because they hold the extension bindings, not
    // numbers; their section prints its ten rows in both modes.
    for (int first : {127, 137, 147, 174, 184, 194})
        for (int i = 0; i < 10; ++i)
            set(first + i, "");
    // The intercom codes: entry 8 is listed under code 783, so entry 10 is code 785.
    for (int n = 8; n <= 12; ++n)
        set(n, "");
}

class EmergencyReport : public SectionReports
{
protected:
    CEmergencyNumView *openView() { return open<CEmergencyNumDoc, CEmergencyNumView>(); }
};

TEST_F(EmergencyReport, TextReportMatchesItsGoldenFile)
{
    // Each case gives the golden file, the language and a function that prepares the model. The
    // closing check reads entry 118 back from the model, so the prepared values must still be
    // there when it runs.
    expectGoldenCases<CEmergencyNumDoc>(
        {
            {"emergency-factory.txt", "Italiano", [] {}},
            {"emergency-changed.txt", "Italiano", changeNumbers},
            {"emergency-changed-english.txt", "Inglese", changeNumbers},
        },
        [](const QByteArray &text) {
            // Seven sections of a title, an empty line, a heading, ten lines and an empty line.
            const int headerLines = theConfigModel().GetParam(118).GetValue().isEmpty() ? 0 : 2;
            // With entry 118 empty this gives 0 + 1 + 98 = 99 line ends, and 101 once the two
            // lines of the customer header are present.
            EXPECT_EQ(text.count('\n'), headerLines + 1 + 7 * 14);
        });
}

TEST_F(EmergencyReport, TextReportSectionsAndValues)
{
    changeNumbers();
    CEmergencyNumDoc doc;
    const QString text = fromCp1252(savedText(doc));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ketra Impianti S.r.l.\n42100 Reggio Emilia\n\nNumeri di emergenza\n")));
    QStringList titles;
    // What remains after dropping empty lines, number lines and column headings is the section
    // titles, preceded by the two header lines from entries 118 and 120; hence the mid(2) below.
    for (const QString &line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith(u'[') && !line.startsWith(QStringLiteral("Codice")))
            titles << line;
    EXPECT_EQ(titles.mid(2), QStringList({"Numeri di emergenza", "Numeri di telegestione", "Black list generale",
                                          "Derivati abbinati alla Black list generale",
                                          "numeri per teleazionamento relay da remoto",
                                          "numeri per riconoscimento fax",
                                          "numeri per teleazionamento relay su base CLI"}));
    EXPECT_TRUE(text.contains(QStringLiteral("[ 8962 ] (Numero tel 2)   *112#")));
    // A binding string has one digit per extension, counted from 41: in 101000000000 the first and
    // third digits are set, giving 41 and 43. A string of zeros reads Vuoto.
    EXPECT_TRUE(text.contains(QStringLiteral("[ 8610 ] (Numero tel 0)   41 43 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ 8611 ] (Numero tel 1)   Vuoto ")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ 7119 ] (Numero tel 9)   P39 ")));
    // The intercom codes belong to the list and the printout; the text report stops after its
    // seven sections.
    EXPECT_FALSE(text.contains(QStringLiteral("Codici citofonici")));
}

TEST_F(EmergencyReport, ListRows)
{
    changeNumbers();
    CEmergencyNumView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Num. Emergenza/Telegestione"));
    EXPECT_EQ(view->GetViewKind(), CFatherClassView::KindEmergencyNum);
    EXPECT_EQ(headings(*view), QStringList({"Codice", "Numero", "Password"}));
    const QList<QStringList> rows = listRows(*view);
    // A blank row, six sections (title, blank, ten numbers, two blanks; ten more rows of
    // bindings in the black list) and the intercom codes (title, blank, five).
    ASSERT_EQ(rows.size(), 1 + 6 * 14 + 10 + 7);
    const QStringList blank(3, " ");
    EXPECT_EQ(rows[0], blank);
    EXPECT_EQ(rows[1], QStringList({" ", "Numeri di emergenza", " "}));
    EXPECT_EQ(rows[3], QStringList({"[ 8960 ] (Numero tel 0)", "11", "Principale"}));
    EXPECT_EQ(rows[5], QStringList({"[ 8962 ] (Numero tel 2)", "*112#", "Principale"}));
    EXPECT_EQ(rows[6], QStringList({"[ 8963 ] (Numero tel 3)", "Vuoto", "Principale"}));
    // The third title stands at 1 + 2 * 14 = 29, after the blank row and two sections of fourteen
    // rows.
    EXPECT_EQ(rows[29], QStringList({" ", "Black list generale", " "}));
    EXPECT_EQ(rows[31], QStringList({"[ 8590 ] (Numero tel 0)", "899", "Principale"}));
    // In the black list each number is followed by its binding row, so number 1 comes at row 33
    // and not 32. The list shows the binding string as stored, where the text report and the
    // printout turn it into extension numbers.
    EXPECT_EQ(rows[32], QStringList({"[ 8610 ] (Derivati abilitati)", "101000000000", "Principale"}));
    EXPECT_EQ(rows[33][0], QStringLiteral("[ 8591 ] (Numero tel 1)"));
    // Counted from the end: the last seven rows are the title, a blank and the five codes, which
    // puts code 783 at size - 5 and the blanked 785 at size - 3.
    EXPECT_EQ(rows[rows.size() - 7], QStringList({" ", "Codici citofonici", " "}));
    EXPECT_EQ(rows[rows.size() - 5], QStringList({"[ 783 ] (Codici citofonici 34)", "34", "Principale"}));
    EXPECT_EQ(rows[rows.size() - 3], QStringList({"[ 785 ] (Codici citofonici 36)", "Vuoto", "Principale"}));
    snapshotWindow(*view, "CEmergencyNumView");
}

TEST_F(EmergencyReport, PrintedSections)
{
    struct Case {
        int compact;
        bool empty;
    };
    // The last case has empty numbers in the detailed layout, which must still print all its rows
    // and no notice.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}, Case{0, true}}) {
        // The trace reads as two digits, compact then empty: 10 is compact with numbers, 11 is
        // compact without.
        SCOPED_TRACE(c.compact * 10 + c.empty);
        // A pass may leave emptied numbers behind, and changeNumbers restores just a few of them,
        // so each pass starts from a reset. The compact setting has to follow the reset, and
        // emptying has to follow changeNumbers.
        resetModelAndSettings();
        changeNumbers();
        if (c.empty)
            emptyAllNumbers();
        theCfgIniFile().compactPrint = c.compact;
        CEmergencyNumView *view = openView();
        ASSERT_NE(view, nullptr);
        const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
        // Block 0 is what comes before the first banner; the eight sections are blocks 1 to 8.
        ASSERT_EQ(blocks.size(), 9);
        QStringList titles;
        for (const Block &b : blocks.mid(1)) {
            titles << b.banner;
            ASSERT_EQ(b.tables.size(), 1);
            EXPECT_EQ(b.blankLines, 1);
        }
        EXPECT_EQ(titles, QStringList({"Numeri di emergenza", "Numeri di telegestione", "Black list generale",
                                       "Derivati abbinati alla Black list generale",
                                       "numeri per teleazionamento relay da remoto", "numeri per riconoscimento fax",
                                       "numeri per teleazionamento relay su base CLI", "Codici citofonici"}));
        const Table &emergency = blocks[1].tables[0];
        EXPECT_EQ(emergency.header, QStringList({"Codice", "Numero", "Password"}));
        const Table &bound = blocks[4].tables[0];
        EXPECT_EQ(bound.header, QStringList({"Codice", "Derivati", "Password"}));
        ASSERT_EQ(bound.rows.size(), 10); // never left out
        EXPECT_EQ(bound.rows[0], QStringList({"8610", "41 43 ", "Principale"}));
        // An all-zero binding has its own wording in print, unlike the Vuoto of the text report.
        EXPECT_EQ(bound.rows[1][1], QStringLiteral("Nessun derivato abbinato"));
        if (!c.compact) {
            ASSERT_EQ(emergency.rows.size(), 10);
            EXPECT_EQ(emergency.rows[3], QStringList({"8963", "Vuoto", "Principale"}));
            EXPECT_EQ(blocks[8].tables[0].rows.size(), 5);
            for (const Block &b : blocks)
                EXPECT_TRUE(b.notices.isEmpty());
            continue;
        }
        // Compact: empty numbers are left out; a section left with none says so.
        for (int b : {1, 2, 3, 5, 6, 7, 8}) {
            // Block 4, the bindings, is not in this loop because compact mode leaves its rows
            // alone; it is checked separately below.
            SCOPED_TRACE(blocks[b].banner.toStdString());
            EXPECT_EQ(blocks[b].notices,
                      c.empty ? QStringList({"Nessun numero configurato"}) : QStringList());
            EXPECT_EQ(blocks[b].tables[0].rows.isEmpty(), c.empty);
        }
        EXPECT_TRUE(blocks[4].notices.isEmpty());
        if (!c.empty) {
            // Number 3 is empty (Vuoto in the detailed layout), so the compact table ends at 8962.
            EXPECT_EQ(emergency.rows, QList<QStringList>({{"8960", "11", "Principale"},
                                                          {"8961", "80", "Principale"},
                                                          {"8962", "*112#", "Principale"}}));
            // Five codes less the one that changeNumbers blanked.
            EXPECT_EQ(blocks[8].tables[0].rows.size(), 4);
        }
        view->GetParentFrame()->close();
    }
}

TEST_F(EmergencyReport, PrintedToPdfAndPngs)
{
    changeNumbers();
    for (int compact = 0; compact <= 1; ++compact) {
        theCfgIniFile().compactPrint = compact;
        CEmergencyNumView *view = openView();
        ASSERT_NE(view, nullptr);
        // The two layouts go under different names, so the second printout does not replace the
        // first.
        EXPECT_GE(printToPngs(*view, compact ? "emergency-compact" : "emergency-detailed"), 1);
        view->GetParentFrame()->close();
    }
}

} // namespace
