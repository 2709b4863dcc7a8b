// The extensions report in its three renderings: which extensions each shows
// (login and print filter), the seventeen settings of an extension, golden text
// reports, the two printed layouts, and the secondary passwords that a login
// without the right to them never sees.
#include "client/views/ConfigIntView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

// Takes a position counted from 0, not an extension number: 0 is extension 41 and 1 is extension
// 42. The result is a copy, so edits reach the model only through SetInterno.
CInternoData extension(int p)
{
    return theConfigModel().GetInterno(p);
}

// Extension 42 (position 1) away from its factory values.
void changeSecondExtension()
{
    CInternoData d = extension(1);
    d.SetName(QStringLiteral("Magazzino"));
    d.SetAlarmClock(QStringLiteral("0715"));
    d.SetClass(QStringLiteral("2345"));
    d.SetOutgoingLines(QStringLiteral("101"));
    QString target = QStringLiteral("45");
    // The target is given by its extension number, and the reports show it that way again.
    EXPECT_TRUE(d.SetDivertImmediate(target));
    // Stored with letters for the keys and the pause; the text report shows it as *0522P33#.
    d.SetExternalDivertNumber(QStringLiteral("A0522B33C"));
    d.SetExternalDivert(QStringLiteral("2"));
    d.SetExternalDivertNote(QStringLiteral("Cellulare magazziniere festivi"));
    d.SetGroups(QStringLiteral("1010000"));
    // The password test searches the reports for exactly this value, so no other field set here
    // may contain 9876.
    d.SetSecondaryPassword(QStringLiteral("9876"));
    // Without this write the changes above would stay in the local copy.
    theConfigModel().SetInterno(d, 1);
}

class ExtensionsReport : public SectionReports
{
protected:
    CConfigIntView *openView() { return open<CConfigIntDoc, CConfigIntView>(); }
    // Builds a new document on every call, so the text follows the model, login and filter as they
    // stand at that moment.
    QByteArray text()
    {
        CConfigIntDoc doc;
        return savedText(doc);
    }
    // The extension headings of the list.
    QStringList listHeadings(CConfigIntView &view)
    {
        QStringList out;
        // A heading has a single blank as its code and a name that starts with "Interno "
        // including the blank; this keeps out the list title "Interni" and the setting rows.
        for (const QStringList &row : listRows(view))
            if (row[0] == QStringLiteral(" ") && row[1].startsWith(QStringLiteral("Interno ")))
                out << row[1];
        return out;
    }
};

TEST_F(ExtensionsReport, TextReportMatchesItsGoldenFile)
{
    expectGoldenCases<CConfigIntDoc>(
        {
            {"extensions-factory.txt", "Italiano", [] {}},
            {"extensions-changed.txt", "Italiano", changeSecondExtension},
            {"extensions-changed-english.txt", "Inglese", changeSecondExtension},
            // An extension login writes its own extension only, whatever the print filter says.
            {"extensions-login-42.txt", "Italiano",
             [] {
                 // The filter names extension 45 while the login is 42, so the golden file shows
                 // which of the two wins.
                 changeSecondExtension();
                 theCfgIniFile().SetExtensionPrintFilter(QStringLiteral("45"));
                 theConfigModel().SetAccessLevel(3);
                 theConfigModel().SetLoginExtension(QStringLiteral("42"));
             }},
        },
        [](const QByteArray &text) {
            EXPECT_TRUE(text.startsWith("\n\n"));
            EXPECT_TRUE(text.endsWith("\n"));
        });
}

TEST_F(ExtensionsReport, TextReportOrderAndSelection)
{
    changeSecondExtension();
    // Saved before the filter is set, as the reference for the comparison that follows.
    const QString saved = fromCp1252(text());
    // Twelve blocks; the print filter plays no part in the text report.
    theCfgIniFile().SetExtensionPrintFilter(QStringLiteral("45"));
    EXPECT_EQ(fromCp1252(text()), saved);
    EXPECT_EQ(saved.count(QStringLiteral("\nInterno ")), 12);
    // Rows 1 to 14, the groups, the password, then the note.
    const int block = saved.indexOf(QStringLiteral("\nInterno 42\n"));
    // The cut text starts with a line end, so element 0 is empty and element 1 is the heading; the
    // seventeen settings begin at element 5.
    const QStringList lines = saved.mid(block).split('\n').mid(5, 17);
    QStringList codes;
    for (const QString &line : lines)
        codes << line.left(10).trimmed();
    // The left ten characters of a line are its code column. The order is not numeric: 501 comes
    // before 500 and 551 before 550. The note's code ends in the position plus one, so extension
    // 42 at position 1 has NDEV02.
    EXPECT_EQ(codes, QStringList({"NAME", "390", "400", "410", "420", "430", "440", "501", "500", "510", "520",
                                  "530", "551", "550", "690", "930", "NDEV02"}));
    EXPECT_TRUE(lines[9].contains(QStringLiteral(" 45 ")));           // the diversion by the target's number
    EXPECT_TRUE(lines[12].contains(QStringLiteral(" *0522P33# ")));   // a number as dialled
    EXPECT_TRUE(lines[16].startsWith(QStringLiteral("NDEV02     Note deviazione esterna")));
    EXPECT_TRUE(lines[16].contains(QStringLiteral(" Cellulare magazziniere festivi Secondaria")));
    // Extension login given as the key or the number: the same single block.
    theConfigModel().SetAccessLevel(3);
    // A key is the three-digit number of the plan entry: extension 41 is entry 11, so 51 is entry
    // 21, written 021.
    for (const char *login : {"021", "51"}) {
        theConfigModel().SetLoginExtension(QString::fromUtf8(login));
        const QString own = fromCp1252(text());
        // The print filter still names extension 45 here, and the login's own block is written all
        // the same.
        EXPECT_EQ(own.count(QStringLiteral("\nInterno ")), 1);
        EXPECT_TRUE(own.contains(QStringLiteral("\nInterno 51\n")));
    }
}

TEST_F(ExtensionsReport, ListRowsOfAnExtensionAtFactoryValues)
{
    CConfigIntView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Configurazione interni"));
    EXPECT_EQ(view->GetViewKind(), CFatherClassView::KindConfigInt);
    const QList<QStringList> rows = listRows(*view);
    // Each of the twelve extensions takes 41 rows, from its heading to the next one, and four rows
    // stand around them: 4 + 12 * 41 = 496. The second heading is therefore at 2 + 41 = 43.
    ASSERT_EQ(rows.size(), 496);
    EXPECT_EQ(rows[0], QStringList({" ", "Interni", " ", " ", " "}));
    EXPECT_EQ(rows[2], QStringList({" ", "Interno 41", " ", " ", " "}));
    EXPECT_EQ(rows[43], QStringList({" ", "Interno 42", " ", " ", " "}));
    // The comparison is exact about blanks: separator rows hold single blanks, while the second
    // choice row of setting 410 holds empty strings.
    const QList<QStringList> expected = {
        {"NAME", "Nome interno", "Max. 16 caratteri", "Vuoto", "Secondaria"},
        {" ", " ", " ", " ", " "},
        {"390", "Sveglia", "hhmm", "Vuoto", "Secondaria"},
        {" ", " ", " ", " ", " "},
        {"400", "Assegnazione interni a classe", "1-8/1-8/1-8/1-8", "8888", "Principale"},
        {" ", " ", " ", " ", " "},
        {"410", "Assegnazione linee uscenti", "Disabilita ( 0 )", "111", "Principale"},
        {"", "", "Abilita ( 1 )", "", ""},
        {" ", " ", " ", " ", " "},
    };
    // The first heading is at row 2 and its settings start at row 4.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[4 + i], expected[i]) << i;
    // Searches the rows of extension 41 alone, since the codes repeat for every extension. An
    // absent code gives "missing", which matches none of the expected values and so fails the
    // comparison.
    const auto valueOf = [&](const char *code) {
        for (int r = 4; r < 43; ++r)
            if (rows[r][0] == QString::fromUtf8(code))
                return rows[r][3];
        return QStringLiteral("missing");
    };
    struct Value {
        const char *code;
        const char *shown;
    };
    // The 4141 of setting 930 is the secondary password of extension 41; the password test uses it
    // as the value that belongs to another extension.
    const Value values[] = {{"420", "111"},        {"430", "111"},     {"440", "01011110"},  {"501", "0000000"},
                            {"690", "0000000"},    {"500", "0"},       {"510", "Nessuno"},   {"520", "Nessuno"},
                            {"530", "Nessuno"},    {"551", "Vuoto"},   {"NDEV01", "Vuoto"},  {"550", "Nessuna Linea"},
                            {"930", "4141"}};
    for (const Value &v : values)
        EXPECT_EQ(valueOf(v.code), QString::fromUtf8(v.shown)) << v.code;
    // The groups' choice row keeps single blanks.
    for (int r = 4; r < 43; ++r)
        if (rows[r][0] == QStringLiteral("690")) {
            EXPECT_EQ(rows[r][2], QStringLiteral("  ( 0 ) Non appartenente al gruppo"));
            EXPECT_EQ(rows[r + 1], QStringList({" ", " ", "  ( 1 ) Appartenente al gruppo", " ", " "}));
        }
    // Twelve extensions end at row 493, so this is the first of the two closing rows.
    EXPECT_EQ(rows[494], QStringList(5, " "));
    snapshotWindow(*view, "CConfigIntView");
}

TEST_F(ExtensionsReport, ListAndPrintoutFollowTheLoginAndThePrintFilter)
{
    struct Case {
        const char *name;
        int access;
        const char *login;
        const char *filter;
        QStringList shown;
    };
    // An extension login (access 3) shows its own extension and ignores the filter; with an empty
    // login it shows none. The other cases have access 2 and depend on the filter, where a number
    // or key that is not an extension selects nothing rather than everything.
    const Case cases[] = {
        {"all", 2, "", "", {}},
        {"filter 45", 2, "", "45", {"Interno 45"}},
        {"filter by key", 2, "", "015", {"Interno 45"}},
        {"filter without an extension", 2, "", "999", {}},
        {"filter of a group number", 2, "", "71", {}},
        {"extension login", 3, "51", "45", {"Interno 51"}},
        {"extension login by key", 3, "021", "", {"Interno 51"}},
        {"extension login without extension", 3, "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Login, access and filter are all set again in every pass, because the model and the
        // settings are not reset in between.
        theConfigModel().SetAccessLevel(c.access);
        theConfigModel().SetLoginExtension(QString::fromUtf8(c.login));
        theCfgIniFile().SetExtensionPrintFilter(QString::fromUtf8(c.filter));
        CConfigIntView *view = openView();
        ASSERT_NE(view, nullptr);
        QStringList shown = c.shown;
        // The empty list in the "all" case stands for the twelve extensions 41 to 52, filled in
        // here; in the other cases an empty list means that nothing is shown.
        if (QByteArray(c.name) == "all")
            for (int n = 41; n <= 52; ++n)
                shown << QStringLiteral("Interno %1").arg(n);
        EXPECT_EQ(listHeadings(*view), shown);
        // None gives 4 rows, one gives 45 and all twelve give 496.
        EXPECT_EQ(view->topLevelItemCount(), 4 + 41 * shown.size());
        QStringList banners;
        // The opening block has no banner and is passed over, so the banners can be compared
        // directly with the list headings.
        for (const Block &b : blocksOf(layOut(*view, kTallPage, 300)))
            if (!b.banner.isEmpty())
                banners << b.banner;
        EXPECT_EQ(banners, shown);
        view->GetParentFrame()->close();
    }
}

// A secondary password shows only to a login that may see it, in every rendering.
TEST_F(ExtensionsReport, PasswordsOnlyForALoginThatMaySeeThem)
{
    struct Case {
        int access;
        const char *login;
        bool shown;
    };
    const Case cases[] = {
        {2, "", true},   // main password
        {4, "", true},   // offline
        {3, "42", true}, // the extension's own login
        {1, "", false},  // no password
        {0, "", false},  // refused
    };
    changeSecondExtension();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.access);
        theConfigModel().SetAccessLevel(c.access);
        theConfigModel().SetLoginExtension(QString::fromUtf8(c.login));
        // Narrows the list and the printout to the extension with the known password, so one row
        // 930 is expected in each. The login with access 3 arrives at the same extension by its
        // own number.
        theCfgIniFile().SetExtensionPrintFilter(QStringLiteral("42"));
        const QString expected = c.shown ? QStringLiteral("9876") : QStringLiteral("****");

        CConfigIntView *view = openView();
        ASSERT_NE(view, nullptr);
        QString listed;
        // If no row 930 is found, the text stays empty and matches neither the password nor the
        // asterisks.
        for (const QStringList &row : listRows(*view))
            if (row[0] == QStringLiteral("930"))
                listed = row[3];
        EXPECT_EQ(listed, expected);

        const QString saved = fromCp1252(text());
        EXPECT_EQ(saved.contains(QStringLiteral("9876")), c.shown);
        // The text report ignores the print filter, so a login that may see passwords also finds
        // the 4141 of extension 41 there. Access 3 is the exception, as its report holds extension
        // 42 alone.
        EXPECT_EQ(saved.contains(QStringLiteral("4141")), c.shown && c.access != 3); // another extension's

        for (int compact = 0; compact <= 1; ++compact) {
            theCfgIniFile().compactPrint = compact;
            QStringList printedPasswords;
            // The same open view is laid out twice, as the layout follows the compact setting in
            // force when it is made.
            for (const Block &b : blocksOf(layOut(*view, kTallPage, 300)))
                for (const Table &t : b.tables)
                    for (const QStringList &row : t.rows)
                        if (row[0].startsWith(QStringLiteral("930")))
                            printedPasswords << row[1];
            // Comparing the whole list also proves that the password row is printed once and not
            // repeated.
            EXPECT_EQ(printedPasswords, QStringList({expected})) << compact;
        }
        theCfgIniFile().compactPrint = 0;
        view->GetParentFrame()->close();
    }
}

TEST_F(ExtensionsReport, CompactLayoutIsOneTablePerExtension)
{
    theCfgIniFile().compactPrint = 1;
    changeSecondExtension();
    CConfigIntView *view = openView();
    ASSERT_NE(view, nullptr);
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    // One block before the first banner and one for each of the twelve extensions, so block b
    // belongs to extension 40 + b.
    ASSERT_EQ(blocks.size(), 13);
    EXPECT_EQ(blocks[0].blankLines, 1);
    for (int b = 1; b <= 12; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(blocks[b].banner, QStringLiteral("Interno %1").arg(40 + b));
        ASSERT_EQ(blocks[b].tables.size(), 1);
        EXPECT_EQ(blocks[b].tables[0].header, QStringList({"Codice", "Valore", "Password"}));
        EXPECT_EQ(blocks[b].tables[0].rows.size(), 17);
        EXPECT_EQ(blocks[b].blankLines, 1);
    }
    // Block 2 is extension 42, the one that changeSecondExtension altered.
    const QList<QStringList> &rows = blocks[2].tables[0].rows;
    EXPECT_EQ(rows[0], QStringList({"NAME ( Nome interno )", "Magazzino", "Secondaria"}));
    EXPECT_EQ(rows[9], QStringList({"510 ( Deviazione Immediata )", "45", "Secondaria"}));
    // In print the note comes at row 14, right after the diversion settings; the text report puts
    // it last, at 16.
    EXPECT_EQ(rows[14][0], QStringLiteral("NDEV02 ( Note deviazione esterna )"));
}

TEST_F(ExtensionsReport, DetailedLayoutIsOneTablePerSetting)
{
    CInternoData d = extension(0);
    // A note made of blanks is not empty, and the renderings differ on it: the detailed printout
    // shows Vuoto, the list keeps the three blanks.
    d.SetExternalDivertNote(QStringLiteral("   "));
    theConfigModel().SetInterno(d, 0);
    CConfigIntView *view = openView();
    ASSERT_NE(view, nullptr);
    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 13);
    for (int b = 1; b <= 12; ++b) {
        // The tables correspond to the seventeen settings, so an index picks a setting: 0 the
        // name, 2 the class (400), 6 the telephone parameters (440) and 14 the note.
        ASSERT_EQ(blocks[b].tables.size(), 17);
        EXPECT_EQ(blocks[b].blankLines, 18);
    }
    const QList<Table> &first = blocks[1].tables;
    // The middle heading cell carries the explanation of the setting; the value stands in the row
    // below it.
    EXPECT_EQ(first[0].header, QStringList({"Nome interno", "Nome interno:\n Max. 16 caratteri", "Password"}));
    EXPECT_EQ(first[2].rows[0], QStringList({"400", "8888", "Principale"}));
    EXPECT_EQ(first[14].rows[0][1], QStringLiteral("Vuoto"));                // a note of blanks
    // The recall key's steps are milliseconds, like the release time's.
    const QString legend = first[6].header[1];
    EXPECT_TRUE(legend.startsWith(QStringLiteral("ABCDEFGH\n  A Impegno Immediato:\n")));
    EXPECT_TRUE(legend.contains(QStringLiteral("  C Durata tasto R:\n    0 80ms\n    1 180ms\n")));
    // Matches a step given in seconds, such as "80s" at the end of a line. "80ms" does not match,
    // because the m stands between the 0 and the s.
    EXPECT_FALSE(legend.contains(QRegularExpression(QStringLiteral("\\d0s\\n"))));
    EXPECT_TRUE(legend.endsWith(QStringLiteral("  H Tipo telefono:\n    0 BCA\n    1 Director\n    2 KTS")));
    // The list and the compact layout keep the blanks and the empty class.
    for (const QStringList &row : listRows(*view))
        if (row[0] == QStringLiteral("NDEV01")) {
            // The code NDEV01 belongs to extension 41 alone, the one whose note was set to blanks
            // above.
            EXPECT_EQ(row[3], QStringLiteral("   "));
        }
}

TEST_F(ExtensionsReport, PrintedToPdfAndPngs)
{
    changeSecondExtension();
    theCfgIniFile().SetExtensionPrintFilter(QStringLiteral("42"));
    for (int compact = 0; compact <= 1; ++compact) {
        theCfgIniFile().compactPrint = compact;
        CConfigIntView *view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_GE(printToPngs(*view, compact ? "extensions-compact" : "extensions-detailed"), 1);
        view->GetParentFrame()->close();
    }
    // An empty filter selects all the extensions again for the last printout.
    theCfgIniFile().SetExtensionPrintFilter(QString());
    theCfgIniFile().compactPrint = 1;
    CConfigIntView *view = openView();
    ASSERT_NE(view, nullptr);
    // Twelve extensions do not fit on two pages, even in the compact layout.
    EXPECT_GT(printToPngs(*view, "extensions-compact-all"), 2);
}

} // namespace
