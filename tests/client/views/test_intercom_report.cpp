// The intercom report in its three renderings: the eleven settings at factory
// and changed values (golden text reports), the list with its ring and choice
// rows, and the compact and detailed printouts.
#include "client/views/ConfigCitofonoView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

// The setters report whether they accept a value, and each result is checked here, so a refused
// value shows up as a failed preparation and not as a puzzling difference in a report.
void changeIntercom()
{
    // Works on a copy, which SetCitofono stores back once all the fields are set.
    CCitofonoData d = theConfigModel().GetCitofono();
    QString duration = QStringLiteral("45");
    EXPECT_TRUE(d.SetCallDuration(duration));
    EXPECT_TRUE(d.SetRelayMode(QStringLiteral("2"), 1));
    // The second argument is the relay number itself: 1 is setting 461 and 4 is setting 464.
    EXPECT_TRUE(d.SetRelayMode(QStringLiteral("3"), 4));
    // Here the second argument counts the timers from 0, unlike the relay modes: 2 is the third
    // timer, setting 474 for actuator 4, and not the one for actuator 2.
    EXPECT_TRUE(d.SetRelayTimer(QStringLiteral("7"), 2));
    EXPECT_TRUE(d.SetFollowMeEnable(QStringLiteral("2")));
    EXPECT_TRUE(d.SetFollowMeNumber(QStringLiteral("3355512345")));
    EXPECT_TRUE(d.SetFollowMeRing(3));
    EXPECT_TRUE(d.SetFollowMeNote(QStringLiteral("Portineria ingresso nord")));
    theConfigModel().SetCitofono(d);
    // This value goes to the model as a numbered entry and not through the copy above.
    theConfigModel().SetParam(16, QStringLiteral("1"));
}

class IntercomReport : public SectionReports
{
protected:
    CConfigCitofonoView *openView() { return open<CConfigCitofonoDoc, CConfigCitofonoView>(); }
};

TEST_F(IntercomReport, TextReportMatchesItsGoldenFile)
{
    expectGoldenCases<CConfigCitofonoDoc>(
        {
            {"intercom-factory.txt", "Italiano", [] {}},
            {"intercom-changed.txt", "Italiano", changeIntercom},
            {"intercom-changed-french.txt", "Francese", changeIntercom},
        },
        [](const QByteArray &text) {
            EXPECT_TRUE(text.startsWith("\n\n"));
            EXPECT_FALSE(text.endsWith('\n'));
            // Two leading line ends, three more around the headings and eleven for the settings
            // make 16. The text does not close with a line end, and changed values add no lines.
            EXPECT_EQ(text.count('\n'), 2 + 1 + 2 + 11);
        });
}

TEST_F(IntercomReport, ListRows)
{
    // Neither the login nor a missing interface changes anything.
    theConfigModel().SetAccessLevel(3);
    // In the extensions report this login limits what is shown; the intercom list must stay
    // complete.
    theConfigModel().SetLoginExtension(QStringLiteral("42"));
    theConfigModel().SetParam(125, QStringLiteral("0000000000000000000"));
    CConfigCitofonoView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Configurazione citofono"));
    const QList<QStringList> rows = listRows(*view);
    // Title and blank make 2, eleven settings with a blank after each make 22, the second choice
    // row of setting 583 adds 1 and two closing blanks make 27.
    ASSERT_EQ(rows.size(), 27);
    const QStringList blank(5, " ");
    // These are factory values. For the ring the list writes "Campanello 1", while the compact
    // printout gives the bare number.
    const QList<QStringList> expected = {
        {" ", "Impostazioni interfaccia citofonica", " ", " ", " "},
        blank,
        {"461", "Modalità funzionamento relay 1", "1 - 2", "1", "Principale"},
        blank,
        {"464", "Modalità funzionamento relay 4", "1 - 3", "1", "Principale"},
        blank,
        {"472", "Temporizzazione relay attuatore 2", "1 - 9 secondi", "1", "Principale"},
        blank,
        {"473", "Temporizzazione relay attuatore 3", "1 - 9 secondi", "1", "Principale"},
        blank,
        {"474", "Temporizzazione relay attuatore 4", "1 - 9 secondi", "1", "Principale"},
        blank,
        {"490", "Durata chiamata citofonica", "0 - 60 secondi", "10", "Principale"},
        blank,
        {"580", "Attiva seguimi citofonico", "Attiva su Linea: 1 - 3", "Nessuna Linea", "Secondaria"},
        blank,
        {"581", "Numero Seguimi Citofonico", "Max. 26 cifre", "Vuoto", "Principale"},
        blank,
        {"582", "Campanello seguimi citofonico", "1 - 3", "Campanello 1", "Secondaria"},
        blank,
        {"583", "Messaggio su seguimi citofonico", "Disattiva ( 0 )", "0", "Principale"},
        {" ", " ", "Attiva ( 1 )", " ", " "},
        blank,
        {"NSCITO", "Note Seguimi Citofonico", "Max. 30 caratteri", "Vuoto", "Principale"},
        blank,
        blank,
        blank,
    };
    EXPECT_EQ(rows, expected);
    snapshotWindow(*view, "CConfigCitofonoView");
}

TEST_F(IntercomReport, PrintedLayouts)
{
    changeIntercom();
    CConfigCitofonoView *view = openView();
    ASSERT_NE(view, nullptr);

    // One view serves both layouts, since the setting is read when a layout is made; it must be
    // set before each layOut call.
    theCfgIniFile().compactPrint = 1;
    QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].blankLines, 1);
    EXPECT_EQ(blocks[1].banner, QStringLiteral("Impostazioni interfaccia citofonica"));
    ASSERT_EQ(blocks[1].tables.size(), 1);
    EXPECT_EQ(blocks[1].blankLines, 0);
    EXPECT_EQ(blocks[1].tables[0].rows.size(), 11);
    // Row 8 is setting 582. The compact cell puts the code in square brackets before the name,
    // unlike the extensions report, which writes the name in brackets after the code.
    EXPECT_EQ(blocks[1].tables[0].rows[8], QStringList({"[ 582 ] Campanello seguimi citofonico", "3", "Secondaria"}));

    theCfgIniFile().compactPrint = 0;
    blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_EQ(blocks[1].tables.size(), 11);
    // One blank line after the two relay modes, one after the three relay timers and one after
    // each of the six remaining tables: 1 + 1 + 6 = 8.
    EXPECT_EQ(blocks[1].blankLines, 8);
    EXPECT_EQ(blocks[1].tables[6].header,
              QStringList({"Attiva seguimi citofonico", "Attiva su Linea: 1 - 3 ", "Password"}));
    EXPECT_EQ(blocks[1].tables[6].rows, QList<QStringList>({{"580", "2", "Secondaria"}}));
    // Table 9 is setting 583, whose two choices take two rows in the list but share one heading
    // cell here.
    EXPECT_EQ(blocks[1].tables[9].header[1], QStringLiteral(" Disattiva ( 0 ) Attiva ( 1 )"));
    EXPECT_EQ(blocks[1].tables[10].rows[0][1], QStringLiteral("Portineria ingresso nord"));
    // The blank lines stand after the relay modes, the relay timers and every later table.
    const QList<Printed> items = printed(layOut(*view, kTallPage, 300));
    QStringList order;
    // Reduces the printout to a flat sequence: the shaded value cells by their text, and a blank
    // line outside the tables as "|". Headings do not pass the test, so the rows of neighbouring
    // tables follow each other directly.
    for (const Printed &p : items)
        if (p.shading == 16 && p.text != QStringLiteral(" ") && (p.format & 0x10))
            order << p.text;
        else if (!(p.format & 0x10) && p.text == QStringLiteral(" "))
            order << QStringLiteral("|");
    const QString sequence = order.join(',');
    // Nothing stands between 461 and 464, which shows that the two relay modes are one group; the
    // first "|" comes after the second of them. The timers are checked the same way, and 474 shows
    // the 7 set through index 2.
    EXPECT_TRUE(sequence.contains(QStringLiteral("461,2,Principale,464,3,Principale,|,472")));
    EXPECT_TRUE(sequence.contains(QStringLiteral("473,1,Principale,474,7,Principale,|,490")));

    for (int compact = 0; compact <= 1; ++compact) {
        theCfgIniFile().compactPrint = compact;
        // Either layout must fit on a single page, so the count is exact.
        EXPECT_EQ(printToPngs(*view, compact ? "intercom-compact" : "intercom-detailed"), 1);
    }
}

} // namespace
