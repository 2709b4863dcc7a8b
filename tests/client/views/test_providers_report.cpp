// The providers report in its three renderings: providers, each provider's
// prefixes and the three prefix lists; golden text reports; the printout that
// replaces an empty table by a notice in the compact mode.
#include "client/views/PrefGestoriView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

// Fills in seven values on top of the factory data: two providers, three prefixes and two entries
// of the prefix lists. The counts and block numbers expected below follow from these, so a change
// here means changing them too. Parameter 119 is the header line, not an entry.
void changeProviders()
{
    // A copy is edited and then given back with SetGestori; without that last call the model would
    // keep its old providers.
    CGestoriData d = theConfigModel().GetGestori();
    EXPECT_TRUE(d.SetProvider(QStringLiteral("101"), 0));
    EXPECT_TRUE(d.SetProvider(QStringLiteral("1088"), 3));
    EXPECT_TRUE(d.SetPrefix(QStringLiteral("0522"), 0, 0));
    // The arguments are the value, the provider and the position. The stored "A33" appears in the
    // reports as "*33".
    EXPECT_TRUE(d.SetPrefix(QStringLiteral("A33"), 0, 1));
    EXPECT_TRUE(d.SetPrefix(QStringLiteral("00"), 3, 9));
    theConfigModel().SetGestori(d);
    // The three lists take ten parameters each from 207 on. 207 is the first local entry, code
    // 8800; 229 is 207 + 22, so third list, position 2, code 8822.
    theConfigModel().SetParam(207, QStringLiteral("0521"));
    theConfigModel().SetParam(229, QStringLiteral("0041"));
    theConfigModel().SetParam(119, QStringLiteral("Centralino di sede"));
}

// Clears the six providers, their ten prefixes each and the thirty list entries, including what
// changeProviders() has set. The header line in parameter 119 is left alone.
void emptyProviders()
{
    CGestoriData d = theConfigModel().GetGestori();
    for (int k = 0; k < CGestoriData::kProviders; ++k) {
        d.SetProvider(QString(), k);
        for (int j = 0; j < CGestoriData::kPrefixes; ++j)
            d.SetPrefix(QString(), k, j);
    }
    theConfigModel().SetGestori(d);
    for (int n = 207; n <= 236; ++n)
        theConfigModel().SetParam(n, QString());
}

class ProvidersReport : public SectionReports
{
protected:
    CPrefGestoriView *openView() { return open<CPrefGestoriDoc, CPrefGestoriView>(); }
};

TEST_F(ProvidersReport, TextReportMatchesItsGoldenFile)
{
    // Each case gives the golden file, the language and the function that prepares the data. The
    // empty function leaves the factory data, and the last two cases share their data so that they
    // differ in language alone.
    expectGoldenCases<CPrefGestoriDoc>({
        {"providers-factory.txt", "Italiano", [] {}},
        {"providers-changed.txt", "Italiano", changeProviders},
        {"providers-changed-spanish.txt", "Spagnolo", changeProviders},
    });
}

TEST_F(ProvidersReport, TextReportParts)
{
    changeProviders();
    CPrefGestoriDoc doc;
    const QString text = fromCp1252(savedText(doc));
    const QStringList lines = text.split('\n');
    // The header line from parameter 119 opens the text. Trailing spaces belong to the padded
    // columns and are compared too.
    EXPECT_EQ(lines.mid(0, 5), QStringList({"Centralino di sede", "", "Gestori abilitati", "",
                                            "Codice                         Valore     Password  "}));
    EXPECT_TRUE(text.contains(QStringLiteral("\n[ 8000 ] (Gestore 0)           101        Principale\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n[ 8011 ] (Prefisso 1)          *33        Principale\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nPrefissi abilitati Gestore 5\n")));
    // One more empty line after the sixth provider's prefixes, then the three lists.
    EXPECT_TRUE(text.contains(QStringLiteral("Principale\n\n\nPrefissi Locali\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n[ 8822 ] (Prefisso 2)          0041       Principale\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Principale\n\n")));
    // The factory data has no values, so the 6 + 60 + 30 = 96 entries less the 2 providers, 3
    // prefixes and 2 list entries filled in leave 89 marked "Vuoto".
    EXPECT_EQ(text.count(QStringLiteral("Vuoto")), 6 + 60 + 30 - 2 - 3 - 2);
}

TEST_F(ProvidersReport, ListRows)
{
    changeProviders();
    CPrefGestoriView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Gestori e prefissi"));
    EXPECT_EQ(view->GetViewKind(), CFatherClassView::KindPrefGestori);
    EXPECT_EQ(headings(*view), QStringList({"Codice", "Valore", "Password"}));
    const QList<QStringList> rows = listRows(*view);
    // Providers: title, blank, six; each provider and each list: blank, title, ten.
    ASSERT_EQ(rows.size(), 8 + 6 * 12 + 3 * 12);
    EXPECT_EQ(rows[0], QStringList({"Gestori abilitati", " ", " "}));
    EXPECT_EQ(rows[1], QStringList(3, " "));
    EXPECT_EQ(rows[2], QStringList({"8000 (Gestore 0)", "101", "Principale"}));
    EXPECT_EQ(rows[3], QStringList({"8001 (Gestore 1)", "Vuoto", "Principale"}));
    EXPECT_EQ(rows[8], QStringList(3, " "));
    EXPECT_EQ(rows[9], QStringList({"Prefissi abilitati Gestore 0", " ", " "}));
    EXPECT_EQ(rows[11], QStringList({"8011 (Prefisso 1)", "*33", "Principale"}));
    // This is row 80, the blank one before the local list; its title is at 81 and its first entry
    // at 82.
    const int locals = 8 + 6 * 12;
    EXPECT_EQ(rows[locals + 1], QStringList({"Prefissi Locali Abilitati", " ", " "}));
    EXPECT_EQ(rows[locals + 2], QStringList({"8800", "0521", "Principale"}));
    snapshotWindow(*view, "CPrefGestoriView");
}

TEST_F(ProvidersReport, PrintedParts)
{
    struct Case {
        int compact;
        bool empty;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}}) {
        // The trace reads 0, 10 or 11: the tens give the compact mode, the units the emptied data.
        SCOPED_TRACE(c.compact * 10 + c.empty);
        // The passes share one model and one set of settings, so each starts again from the
        // factory state.
        resetModelAndSettings();
        changeProviders();
        if (c.empty)
            emptyProviders();
        theCfgIniFile().compactPrint = c.compact;
        CPrefGestoriView *view = openView();
        ASSERT_NE(view, nullptr);
        const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
        // Block 0 comes before the first banner, block 1 holds the providers, blocks 2 to 7 the
        // prefixes of providers 0 to 5, and blocks 8 to 10 the three lists.
        ASSERT_EQ(blocks.size(), 1 + 1 + 6 + 3);
        EXPECT_EQ(blocks[0].blankLines, 1);
        EXPECT_EQ(blocks[1].banner, QStringLiteral("Gestori abilitati"));
        EXPECT_EQ(blocks[2].banner, QStringLiteral("Prefissi abilitati Gestore 0"));
        EXPECT_EQ(blocks[10].banner, QStringLiteral("Prefissi Internazionali Abilitati"));
        if (c.empty) {
            for (int b = 1; b < blocks.size(); ++b) {
                EXPECT_TRUE(blocks[b].tables.isEmpty());
                EXPECT_EQ(blocks[b].notices, QStringList({b == 1 ? "Nessun gestore configurato"
                                                                 : "Nessun prefisso configurato"}));
                EXPECT_EQ(blocks[b].blankLines, 2);
            }
            continue;
        }
        // In the compact mode a part without values prints a notice in place of its table.
        const QList<int> withValues = {1, 2, 5, 8, 10};
        // The parts with values are 1 for the providers, 2 and 5 for the prefixes of providers 0
        // and 3, 8 for the local list through parameter 207 and 10 for the international one
        // through 229.
        for (int b = 1; b < blocks.size(); ++b) {
            SCOPED_TRACE(b);
            if (c.compact && !withValues.contains(b)) {
                EXPECT_TRUE(blocks[b].tables.isEmpty());
                EXPECT_EQ(blocks[b].notices, QStringList({"Nessun prefisso configurato"}));
                continue;
            }
            ASSERT_EQ(blocks[b].tables.size(), 1);
            EXPECT_EQ(blocks[b].tables[0].header,
                      QStringList({"Codice", b == 1 ? "Max. 3 cifre" : "Max. 4 cifre", "Password"}));
            EXPECT_EQ(blocks[b].blankLines, 1);
        }
        const Table &providers = blocks[1].tables[0];
        // The compact mode also drops the empty rows inside a table, leaving two of the six
        // providers. The detailed mode keeps them and prints "Vuoto".
        if (c.compact) {
            EXPECT_EQ(providers.rows, QList<QStringList>({{"8000 (Gestore 0)", "101", "Principale"},
                                                          {"8003 (Gestore 3)", "1088", "Principale"}}));
            EXPECT_EQ(blocks[2].tables[0].rows.size(), 2);
        } else {
            ASSERT_EQ(providers.rows.size(), 6);
            EXPECT_EQ(providers.rows[1], QStringList({"8001 (Gestore 1)", "Vuoto", "Principale"}));
            EXPECT_EQ(blocks[10].tables[0].rows[2], QStringList({"8822 (Prefisso 2)", "0041", "Principale"}));
        }
        // Closed before the next pass resets the model and opens a view of its own.
        view->GetParentFrame()->close();
    }
}

TEST_F(ProvidersReport, PrintedToPdfAndPngs)
{
    changeProviders();
    // The data is the same in both passes, so the two sets of pictures differ by the print mode.
    for (int compact = 0; compact <= 1; ++compact) {
        theCfgIniFile().compactPrint = compact;
        CPrefGestoriView *view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_GE(printToPngs(*view, compact ? "providers-compact" : "providers-detailed"), 1);
        view->GetParentFrame()->close();
    }
}

} // namespace
