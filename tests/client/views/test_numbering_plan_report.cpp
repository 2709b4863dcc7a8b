// The numbering-plan report in its three renderings: the entries with a number,
// numbers as dialled, descriptions in the current language, golden text reports
// and the one two-column printed table.
#include "client/views/ConfigNumerazioneView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

class NumberingPlanReport : public SectionReports
{
protected:
    CConfigNumerazioneView *openView() { return open<CConfigNumerazioneDoc, CConfigNumerazioneView>(); }
    static int numbered()
    {
        int n = 0;
        for (const PncEntry &e : theConfigModel().GetPncTable())
            n += e.first.isEmpty() ? 0 : 1;
        return n;
    }
};

TEST_F(NumberingPlanReport, TextReportMatchesItsGoldenFile)
{
    // General parameter 17 numbers plan entry 31: emptied, the entry has no number.
    expectGoldenCases<CConfigNumerazioneDoc>(
        {
            {"pnc-factory.txt", "Italiano", [] {}},
            {"pnc-factory-english.txt", "Inglese", [] {}},
            {"pnc-entry-emptied.txt", "Italiano", [] { theConfigModel().SetParam(17, QString()); }},
        },
        [](const QByteArray &text) {
            EXPECT_TRUE(text.startsWith("\n\n"));
            EXPECT_FALSE(text.endsWith('\n'));
            EXPECT_EQ(text.count('\n'), 2 + 1 + 2 + numbered());
        });
}

TEST_F(NumberingPlanReport, ListRowsAreTheEntriesWithANumber)
{
    CConfigNumerazioneView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Numerazione PNC"));
    EXPECT_EQ(headings(*view), QStringList({"Codice", "Descrizione"}));
    QList<QStringList> rows = listRows(*view);
    ASSERT_EQ(rows.size(), numbered() + 3);
    EXPECT_EQ(rows[0], QStringList({" ", "Piano di numerazione del centralino PNC"}));
    EXPECT_EQ(rows[1], QStringList({" ", " "}));
    EXPECT_EQ(rows.last(), QStringList({" ", " "}));
    EXPECT_TRUE(rows.contains(QStringList({"41", "Interno 41"})));
    // 'C' of the PABX form shows as '#'.
    EXPECT_TRUE(rows.contains(QStringList({"#631", "Attiva Seguimi Citofonico (seg. da codice linea)"})));
    for (const QStringList &row : rows)
        EXPECT_FALSE(row[0].contains(QRegularExpression(QStringLiteral("[ABC]"))));
    snapshotWindow(*view, "CConfigNumerazioneView");

    // An emptied entry leaves its row out; the others keep their order. (Emptying
    // the line code also renumbers entry 5.)
    const QStringList row31{theConfigModel().GetPncNumberText(31), theConfigModel().GetPncDescription(31)};
    ASSERT_TRUE(rows.contains(row31));
    const QString description5 = theConfigModel().GetPncDescription(5);
    theConfigModel().SetParam(17, QString());
    view->RetranslateView();
    rows.removeOne(row31);
    for (QStringList &row : rows)
        if (row[1] == description5)
            row[0] = theConfigModel().GetPncNumberText(5);
    EXPECT_EQ(listRows(*view), rows);
    theConfigModel().SetParam(17, QStringLiteral("0"));

    // In another language the descriptions follow it.
    theCfgIniFile().SetLanguage(QStringLiteral("Inglese"));
    view->RetranslateView();
    EXPECT_TRUE(listRows(*view).contains(QStringList({"41", "Extension 41"})));
}

TEST_F(NumberingPlanReport, PrintedAsOneTwoColumnTable)
{
    CConfigNumerazioneView *view = openView();
    ASSERT_NE(view, nullptr);
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300), 2);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].blankLines, 1);
    EXPECT_EQ(blocks[1].banner, QStringLiteral("Piano di numerazione del centralino PNC"));
    ASSERT_EQ(blocks[1].tables.size(), 1);
    EXPECT_EQ(blocks[1].tables[0].header, QStringList({"Codice", "Descrizione"}));
    EXPECT_EQ(blocks[1].tables[0].rows.size(), numbered());
    EXPECT_EQ(blocks[1].blankLines, 0);
    EXPECT_GE(printToPngs(*view, "pnc"), 2);
}

} // namespace
