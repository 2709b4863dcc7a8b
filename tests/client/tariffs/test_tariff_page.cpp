// The provider tariff page driven offscreen by control id over the real model:
// providers and their standard tables, prefixes with exclusions, tables, renames
// and deletions, the file commands with their save question, and pictures.
#include "PageTestSupport.h"
#include "client/tariffs/TariffFile.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/UserInput.h"

#include <QFile>
#include <QLabel>
#include <QTabBar>
#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/ui/MDIFrame.h"

using namespace net;

using namespace tarifftest;
using P = CPageFasceProvider;

// The program's own pictures, as Veldmark2Net loads them.
static void loadProgramPictures()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands before the
    // unnamed one.
    Q_INIT_RESOURCE(Veldmark2Net);
    // The prefix is a setting of the whole process and stays in force after the call, so a test
    // that loads the pictures has to set it back.
    platform::SetIconResourcePrefix(QStringLiteral(":/Veldmark2Net/icons/"));
}

namespace {

class TariffPage : public PageTest
{
};

TEST_F(TariffPage, NewProvidersGetTheStandardTables)
{
    open();
    EXPECT_EQ(item<QLabel>(P::IDC_DISTRICT)->text(), "Prefisso Locale: 0522");
    EXPECT_TRUE(enabled(P::IDC_ADD_PROVIDER));
    EXPECT_FALSE(enabled(P::IDC_TABLES));
    snapshot(*page, "tariff-page-empty");

    addProvider("Alfa", "1055");
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), QStringList{"Alfa"});
    EXPECT_EQ(list(P::IDC_PROVIDERS)->currentRow(), 0);
    EXPECT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)"}));
    EXPECT_EQ(lines(list(P::IDC_PREFIXES)), QStringList{"0522"});
    EXPECT_EQ(item<QLineEdit>(P::IDC_TABLE_NAME)->text(), "Locali");
    // Standard tables: their bands can change, their entries cannot.
    EXPECT_TRUE(enabled(P::IDC_TABLES));
    EXPECT_TRUE(enabled(P::IDC_ADD_BAND));
    EXPECT_FALSE(enabled(P::IDC_NUMBERS));
    EXPECT_FALSE(enabled(P::IDC_KNOWN));
    // Adding a provider changes the page's model without saving: the save counter stays at 0 while
    // the next provider number moves from 1 to 2.
    EXPECT_EQ(page->saved, 0);
    EXPECT_EQ(page->nextProvider, 2);

    clickLine(P::IDC_TABLES, 1);
    EXPECT_EQ(page->CurrentTable()->name, "Nazionali");
    EXPECT_EQ(lines(list(P::IDC_PREFIXES)), (QStringList{"0", "-00", "-Locali"}));
    // The entries of a standard table cannot be edited (the list is disabled), yet its
    // exclusions are still drawn reddish, the included prefix grey.
    CColourListBox *prefixes = list(P::IDC_PREFIXES);
    EXPECT_FALSE(prefixes->isEnabled());
    page->show();
    const QImage drawn = prefixes->grab().toImage();
    // Counts the pixels of a row whose red exceeds both green and blue by more than 60. Grey and
    // black text have nearly equal channels and count as none. The row's rectangle is relative to
    // the viewport, while the picture is of the whole list, hence the shift by the viewport's
    // position.
    auto reddish = [&](int row) {
        const QRect r = prefixes->visualItemRect(prefixes->item(row)).translated(prefixes->viewport()->pos());
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (const QColor c = drawn.pixelColor(x, y); c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                    ++count;
        return count;
    };
    EXPECT_EQ(reddish(0), 0);
    // A threshold of ten pixels leaves room for fonts that draw the short text "-00" with few
    // fully red pixels.
    EXPECT_GT(reddish(1), 10);
    EXPECT_GT(reddish(2), 10);

    // The same name again is refused; an empty one does nothing.
    addProvider("Alfa", "1033");
    addProvider("", "1033");
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"\"Alfa\" già presente in lista!"});
    EXPECT_EQ(page->Providers().size(), 1);

    // A click outside the providers empties and disables the lower groups; the empty
    // name and "1033" still typed over Alfa are asked about first (No drops them).
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDNO});
    clickOutside(P::IDC_PROVIDERS);
    EXPECT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(lines(list(P::IDC_TABLES)).isEmpty());
    EXPECT_FALSE(enabled(P::IDC_ADD_BAND));
    clickLine(P::IDC_PROVIDERS, 0);
    // The edit shows the stored prefix again, not the typed "1033", so answering No neither saved
    // the typed text nor left it on screen.
    EXPECT_EQ(item<QLineEdit>(P::IDC_PROVIDER_PREFIX)->text(), "1055");
    EXPECT_TRUE(enabled(P::IDC_ADD_BAND));
}

TEST_F(TariffPage, CtrlASelectsTheWholeTextOfTheFilterEdits)
{
    open();
    addProvider("Alfa", "1055");
    addTable("Estero");
    page->show();
    page->activateWindow();
    // Focus and key events depend on the window being active, so the test waits for that before it
    // clicks into the edits.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (int id : {P::IDC_NUMBERS, P::IDC_PROVIDER_PREFIX}) {
        QLineEdit *edit = item<QLineEdit>(id);
        type(id, "0522");
        // The events go to the top-level window and not straight to the edit, so they take the
        // same way as real input, past any filter or shortcut that could catch Ctrl+A.
        QWindow *top = edit->window()->windowHandle();
        QTest::mouseClick(top, Qt::LeftButton, {}, edit->mapTo(edit->window(), edit->rect().center()));
        ASSERT_TRUE(edit->hasFocus()) << id;
        QTest::keyClick(top, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(top, Qt::Key_0);
        QTest::keyClick(top, Qt::Key_6);
        // With "0522" wholly selected, the 0 replaces it and the 6 follows, giving "06". If Ctrl+A
        // selected nothing, old digits would remain in the text.
        EXPECT_EQ(edit->text(), "06") << id;
    }
}

TEST_F(TariffPage, OpenShowsAFolderNotANewPage)
{
    loadProgramPictures();
    const QImage addFile = platform::LoadBitmapResource(368).toImage();
    ASSERT_FALSE(addFile.isNull());
    open();
    // The page has been created with its pictures by now, so the process-wide prefix is cleared at
    // once, before an assertion can end the test early.
    platform::SetIconResourcePrefix({});
    const QImage openPicture = item<CIconButton>(P::IDC_OPEN)->IconIn().toImage();
    const QImage newPicture = item<CIconButton>(P::IDC_NEW)->IconIn().toImage();
    ASSERT_FALSE(openPicture.isNull());
    EXPECT_NE(openPicture, newPicture);
    // Both images are brought to one size and one format first. Images that differ in size compare
    // as different anyway, and the check would then pass without comparing any picture.
    EXPECT_NE(openPicture.convertToFormat(QImage::Format_ARGB32),
              addFile.scaled(openPicture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32));
    // Yellow of a folder, no page white.
    int yellow = 0;
    // A pixel counts when it is nearly opaque with high red, fairly high green and blue below 140.
    // White fails on its blue, so a white page cannot reach the count.
    for (int y = 0; y < openPicture.height(); ++y)
        for (int x = 0; x < openPicture.width(); ++x)
            if (const QColor c = openPicture.pixelColor(x, y); c.alpha() > 200 && c.red() > 200 && c.green() > 150 && c.blue() < 140)
                ++yellow;
    EXPECT_GT(yellow, 40);
}

TEST_F(TariffPage, WithoutADistrictPrefixNothingCanBeEdited)
{
    open("");
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Prima di configurare i parametri del Calcolo Tariffe è necessario impostare il "
                          "prefisso del proprio distretto in: Centralino-Generale-Abilitazioni-Prefisso "
                          "proprio distretto"});
    EXPECT_EQ(item<QLabel>(P::IDC_DISTRICT)->text(), "Nessun prefisso configurato");
    // Even opening a file is barred without a district prefix, not just the editing of providers,
    // tables, prefixes and bands.
    for (int id : {P::IDC_OPEN, P::IDC_PROVIDERS, P::IDC_ADD_PROVIDER, P::IDC_TABLES, P::IDC_NUMBERS, P::IDC_ADD_BAND})
        EXPECT_FALSE(enabled(id)) << id;
    snapshot(*page, "tariff-page-no-district-prefix");
}

TEST_F(TariffPage, PrefixesAreTypedIncludedOrExcluded)
{
    open();
    addProvider("Alfa");
    addTable("Estero");
    EXPECT_EQ(page->CurrentTable()->name, "Estero");
    EXPECT_TRUE(enabled(P::IDC_NUMBERS));
    struct Step {
        QString text;
        bool exclude;
        QStringList entries; // the table's entries afterwards
    } steps[] = {
        {"02,, 06;", true, {"-02", "-06"}},
        {"02 06", false, {"-02", "-06", "02", "06"}},
        {"02", false, {"-02", "-06", "02", "06"}},
        {"02:30", false, {"-02", "-06", "02", "06", "02:30"}},
    };
    // The steps build on one another in the same table, so each list of entries includes what the
    // steps before it added. "02" and "-02" are different entries and may stand side by side.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        // The switch flips at each click, so it is clicked just when its state differs from the
        // one the step needs.
        if (item<CIconButton>(P::IDC_EXCLUDE)->GetCheck() != s.exclude)
            click(P::IDC_EXCLUDE);
        type(P::IDC_NUMBERS, s.text);
        click(P::IDC_ADD_PREFIXES);
        EXPECT_EQ(page->CurrentTable()->entries, s.entries);
        // The typed text stays in the edit after it was added, so the next step overwrites it.
        EXPECT_EQ(item<QLineEdit>(P::IDC_NUMBERS)->text(), s.text);
    }
    EXPECT_EQ(lines(list(P::IDC_PREFIXES)), (QStringList{"-02", "-06", "02", "06", "02:30"}));

    // The switch turns the selected lines into exclusions and back.
    clickLine(P::IDC_PREFIXES, 2);
    ctrlClickLine(P::IDC_PREFIXES, 3);
    click(P::IDC_EXCLUDE); // now on
    // The last step left the switch off, so this click turns it on and both selected lines gain a
    // minus. The table then holds "-02" and "-06" twice: switching a line does not merge it with
    // an equal one.
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"-02", "-06", "-02", "-06", "02:30"}));
    clickLine(P::IDC_PREFIXES, 0);
    click(P::IDC_EXCLUDE); // now off
    // The same switch now goes off with the first line selected, which loses its minus. The equal
    // "-02" further down is not selected and keeps its own.
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"02", "-06", "-02", "-06", "02:30"}));

    // Deleting a red line removes the excluded entry, and only after Yes.
    page->CurrentTable()->entries = QStringList{"0", "-00"};
    // The entries were put straight into the model, so the table is clicked again to make the list
    // show them before a line is picked.
    clickLine(P::IDC_TABLES, 2);
    clickLine(P::IDC_PREFIXES, 1);
    // The queued No serves one question. The second deletion below has no queued answer and goes
    // through.
    testsupport::answerMessageBoxes({platform::IDNO});
    pressDelete(list(P::IDC_PREFIXES));
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"0", "-00"}));
    clickLine(P::IDC_PREFIXES, 1);
    pressDelete(list(P::IDC_PREFIXES));
    EXPECT_EQ(page->CurrentTable()->entries, QStringList{"0"});
    EXPECT_EQ(testsupport::messageBoxes().last().text, "Cancello i prefissi selezionati");
}

TEST_F(TariffPage, TablesAreExcludedByClickRenamedAndDeleted)
{
    open();
    addProvider("Alfa");
    addTable("Estero");
    addTable("Estero");
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"\"Estero\" già presente in lista!"});
    addTable("Altro");
    // The entries go directly into "Altro", the table just added, so that it holds both a plain
    // mention and an exclusion of "Estero" when that is renamed further down.
    page->CurrentTable()->entries = QStringList{"Estero", "-Estero"};
    clickLine(P::IDC_TABLES, 2); // Estero

    // With "Escludi" on, a click on Locali adds -Locali to Estero, once; Estero stays.
    click(P::IDC_EXCLUDE);
    clickLine(P::IDC_TABLES, 0);
    // The second click on the same table must not add "-Locali" again. While the switch is on, a
    // click names a table to exclude and does not select it, so "Estero" stays current.
    clickLine(P::IDC_TABLES, 0);
    EXPECT_EQ(page->CurrentTable()->name, "Estero");
    EXPECT_EQ(page->CurrentTable()->entries, QStringList{"-Locali"});
    EXPECT_EQ(list(P::IDC_TABLES)->currentRow(), 2);
    EXPECT_EQ(lines(list(P::IDC_PREFIXES)), QStringList{"-Locali"});
    // The switch is turned off again because with it on the later clicks in the table list would
    // add exclusions instead of selecting.
    click(P::IDC_EXCLUDE);

    // Renamed in place: exclusions of it follow, plain mentions stay.
    CColourListBox *tables = list(P::IDC_TABLES);
    tables->StartEdit(2);
    tables->Editor()->setText("Mondo");
    // End(true) takes the edited text over, whereas End(false), used in later tests, drops it.
    tables->Editor()->End(true);
    drain();
    const ProviderRecord *alfa = page->CurrentProvider();
    EXPECT_EQ(alfa->tables[2]->name, "Mondo");
    // "Altro" was not the table being edited, yet its exclusion follows the new name. An exclusion
    // refers to a table by name, so one left behind would point to nothing.
    EXPECT_EQ(alfa->tables[3]->entries, (QStringList{"Estero", "-Mondo"}));
    EXPECT_EQ(item<QLineEdit>(P::IDC_TABLE_NAME)->text(), "Mondo");

    // Standard tables stay; others go with their bands after Yes.
    testsupport::clearMessageBoxes();
    clickLine(P::IDC_TABLES, 1);
    pressDelete(tables);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Non è possibile cancellare \"Nazionali\""});
    clickLine(P::IDC_TABLES, 2);
    pressDelete(tables);
    EXPECT_EQ(testsupport::messageBoxTexts().last(), "Cancello la tabella prefissi \"Mondo\" con tutti i suoi dati");
    EXPECT_EQ(lines(tables), (QStringList{"(Locali)", "(Nazionali)", "Altro"}));
    // With the current table gone the selection falls back to the first one, so the page still has
    // a table to show.
    EXPECT_EQ(page->CurrentTable()->name, "Locali");
}

TEST_F(TariffPage, ProvidersAreUpdatedRenamedAndDeleted)
{
    open();
    addProvider("Alfa", "1055");
    addProvider("Beta");
    // "Beta" was added last and is therefore current, so the update changes it in place: row 1
    // gets the new name and prefix, and "Alfa" is untouched.
    type(P::IDC_PROVIDER_NAME, "Gamma");
    type(P::IDC_PROVIDER_PREFIX, "1077");
    click(P::IDC_UPDATE_PROVIDER);
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), (QStringList{"Alfa", "Gamma"}));
    EXPECT_EQ(page->CurrentProvider()->accessPrefix, "1077");
    EXPECT_EQ(list(P::IDC_PROVIDERS)->currentRow(), 1);

    CColourListBox *providers = list(P::IDC_PROVIDERS);
    providers->StartEdit(0);
    providers->Editor()->setText("Alfa Telecom");
    providers->Editor()->End(true);
    drain();
    EXPECT_EQ(page->Providers()[0]->name, "Alfa Telecom");
    // "Gamma" was current before. Editing row 0 in the list makes that provider the current one,
    // so the lower groups now belong to "Alfa Telecom".
    EXPECT_EQ(page->CurrentProvider(), page->Providers()[0]);

    clickLine(P::IDC_PROVIDERS, 1);
    testsupport::clearMessageBoxes();
    pressDelete(providers);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Cancello il provider \"Gamma\" con tutti i suoi dati"});
    EXPECT_EQ(lines(providers), QStringList{"Alfa Telecom"});
    // Deleting the last row leaves one provider, and it becomes current without a click.
    EXPECT_EQ(page->CurrentProvider()->name, "Alfa Telecom");
}

// Every road that names a provider or a table holds one rule: an empty name does
// nothing, one another entry of its list has is refused saying so.
TEST_F(TariffPage, EveryRoadThatNamesAnEntryKeepsNamesWholeAndApart)
{
    const QString taken = "\"A\" già presente in lista!", locali = "\"Locali\" già presente in lista!",
                  nazionali = "\"Nazionali\" già presente in lista!";
    // Renames a row as a user would in the list. A failed ASSERT_NE leaves just this lambda; the
    // checks after it in the loop still run and report under the road's name.
    auto renameInList = [this](int id, int row, const QString &name) {
        CColourListBox *l = list(id);
        l->StartEdit(row);
        ASSERT_NE(l->Editor(), nullptr);
        l->Editor()->setText(name);
        l->Editor()->End(true);
        drain();
    };
    const QStringList kept{"A", "Beta"}, keptTables{"Locali", "Nazionali", "Estero"};
    // The actions are stored as functions and run later, once the loop has built a new page, so
    // they must look controls up when called and not keep pointers from an earlier page.
    const struct {
        const char *road;
        std::function<void()> act;
        QStringList messages, providers, tables; // tables of the provider selected after
    } cases[] = {
        {"Inserisci, a provider's name", [&] { addProvider("A"); }, {taken}, kept, keptTables},
        {"Inserisci, blanks", [&] { addProvider("  "); }, {}, kept, keptTables},
        {"Aggiorna, another's name",
         [&] {
             type(P::IDC_PROVIDER_NAME, "A");
             click(P::IDC_UPDATE_PROVIDER);
         },
         {taken},
         kept,
         keptTables},
        {"Aggiorna, empty",
         [&] {
             type(P::IDC_PROVIDER_NAME, "");
             click(P::IDC_UPDATE_PROVIDER);
         },
         {},
         kept,
         keptTables},
        {"Aggiorna, its own name",
         [&] {
             type(P::IDC_PROVIDER_NAME, "Beta");
             type(P::IDC_PROVIDER_PREFIX, "1077");
             // A provider's own name does not count as taken, or its prefix could not be changed
             // without renaming it as well.
             click(P::IDC_UPDATE_PROVIDER);
         },
         {},
         kept,
         keptTables},
        {"Aggiorna, a new name",
         [&] {
             type(P::IDC_PROVIDER_NAME, "Gamma");
             click(P::IDC_UPDATE_PROVIDER);
         },
         {},
         {"A", "Gamma"},
         keptTables},
        {"renamed in the list, another's name",
         [&] { renameInList(P::IDC_PROVIDERS, 1, "A"); },
         {taken},
         kept,
         keptTables},
        {"renamed in the list, empty", [&] { renameInList(P::IDC_PROVIDERS, 1, ""); }, {}, kept, keptTables},
        // Blanks around a name are no part of it: another's name with them is taken.
        {"Inserisci, blanks around another's name", [&] { addProvider(" A "); }, {taken}, kept, keptTables},
        {"Aggiorna, blanks around another's name",
         [&] {
             type(P::IDC_PROVIDER_NAME, "A ");
             click(P::IDC_UPDATE_PROVIDER);
         },
         {taken},
         kept,
         keptTables},
        {"Aggiorna, blanks around a new name",
         [&] {
             type(P::IDC_PROVIDER_NAME, "  Gamma ");
             // The blanks are cut before the name is compared and stored: "  Gamma " is free and
             // is kept as "Gamma", whereas "A " in the case before it equals "A" and is refused.
             click(P::IDC_UPDATE_PROVIDER);
         },
         {},
         {"A", "Gamma"},
         keptTables},
        {"renamed in the list, blanks around another's name",
         [&] { renameInList(P::IDC_PROVIDERS, 1, " A"); },
         {taken},
         kept,
         keptTables},
        {"renamed in the list, blanks around a new name",
         [&] { renameInList(P::IDC_PROVIDERS, 1, "Gamma  "); },
         {},
         {"A", "Gamma"},
         keptTables},
        {"table, Inserisci with blanks around another's name",
         [&] { addTable(" Locali"); },
         {locali},
         kept,
         keptTables},
        {"table renamed in the list, blanks around a new name",
         [&] { renameInList(P::IDC_TABLES, 2, " Mondo "); },
         {},
         kept,
         {"Locali", "Nazionali", "Mondo"}},
        {"table, Inserisci", [&] { addTable("Locali"); }, {locali}, kept, keptTables},
        {"table renamed in the list, another's name",
         [&] { renameInList(P::IDC_TABLES, 2, "Nazionali"); },
         {nazionali},
         kept,
         keptTables},
        {"table renamed in the list, blanks", [&] { renameInList(P::IDC_TABLES, 2, " "); }, {}, kept, keptTables},
        {"table renamed in the list, a new name",
         [&] { renameInList(P::IDC_TABLES, 2, "Mondo"); },
         {},
         kept,
         {"Locali", "Nazionali", "Mondo"}},
        {"Importa, a provider's export",
         [&] {
             const QString file = dir.filePath("a.csv");
             // One file name is queued for each file dialog, the first for the export and the
             // second for the import. Row -1 opens the menu away from the providers.
             nextFiles << file;
             popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT);
             nextFiles << file;
             popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT);
             // The checks below expect the provider at index 1 to be current, and the import may
             // have moved the selection, so "Beta" is clicked again.
             clickLine(P::IDC_PROVIDERS, 1);
         },
         {},
         {"A", "Beta", "A_1"},
         keptTables},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        open();
        addProvider("A");
        addProvider("Beta");
        addTable("Estero");
        // Each road starts from the same state: "Beta" current with "Estero" selected as its third
        // table. The setup's boxes are then cleared, so the messages compared are those of the
        // road alone.
        clickLine(P::IDC_TABLES, 2);
        testsupport::clearMessageBoxes();
        c.act();
        EXPECT_EQ(testsupport::messageBoxTexts(), c.messages);
        QStringList providers, tables;
        for (const ProviderRecord *p : page->Providers())
            providers << p->name;
        EXPECT_EQ(providers, c.providers);
        // The list shows the names kept.
        EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), c.providers);
        ASSERT_NE(page->CurrentProvider(), nullptr);
        // Index 1 is "Beta", or "Gamma" where the road renames it. The tables compared next are
        // this provider's, so the check on the name comes first.
        EXPECT_EQ(page->CurrentProvider()->name, c.providers.value(1));
        for (const PrefixTable *t : page->CurrentProvider()->tables)
            tables << t->name;
        EXPECT_EQ(tables, c.tables);
    }
}

// A tariff file brings names the page would refuse (written by hand, or by an older
// program): opened, they are made unique and trimmed and the user is told, and the
// standard tables are the two each provider was made with, not any table named so
// in some language.
TEST_F(TariffPage, AFileIsMadeToHoldTheNamingRuleAndStandardTablesAreKnownByWhatTheyAre)
{
    // The list is built and encoded without the page, since the page itself would refuse these
    // names. Encode writes them as they are, blanks included.
    tariffs::ProviderList written;
    ProviderRecord *tim = provider(1, "Tim", "1055");
    table(tim, "Locali", {"0522"});
    table(tim, "Nazionali", {"0", "-00", "-Locali"});
    table(tim, "Locali", {"0044"});
    table(tim, "Local", {"0033"});
    written << tim << provider(2, "Tim", "1066") << provider(3, " Tim ", "1077") << provider(4, "   ", "1088");
    const QString file = dir.filePath("doppi.trf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TariffFile::Encode("0522", 1, written, "02.31"));
    }
    // The encoded file is all the test needs from here on, so the list built by hand is released
    // before the page reads its own copy.
    tariffs::FreeProviders(written);
    open();
    testsupport::clearMessageBoxes();
    nextFiles << file;
    click(P::IDC_OPEN);
    // All changes come in one box, tables before the provider that follows. " Tim " is trimmed to
    // "Tim", which is taken, as is "Tim_1" by then, so it becomes "Tim_2". A name of blanks alone
    // has nothing left and becomes "Provider".
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Il file %1 ha nomi ripetuti o vuoti, cambiati così:\n"
                                         "la tabella \"Locali\" del provider \"Tim\" è ora \"Locali_1\"\n"
                                         "il provider \"Tim\" è ora \"Tim_1\"\n"
                                         "il provider \" Tim \" è ora \"Tim_2\"\n"
                                         "il provider \"   \" è ora \"Provider\"")
                              .arg(file)});
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), (QStringList{"Tim", "Tim_1", "Tim_2", "Provider"}));
    clickLine(P::IDC_PROVIDERS, 0);
    // Greyed: the two standard tables alone.
    EXPECT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)", "Locali_1", "Local"}));

    // A table named in another language on the Italian page is a table of the user's.
    addTable("Nationaux");
    // The parentheses mark standard tables. "Nationaux" and, further down, "Locales" are listed
    // without them, so a name that is standard in another language earns a table no special
    // treatment.
    EXPECT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)", "Locali_1", "Local", "Nationaux"}));
    addProvider("Nuovo");
    addTable("Locales");
    EXPECT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)", "Locales"}));
    testsupport::answerMessageBoxes({platform::IDYES});
    clickLine(P::IDC_TABLES, 2);
    pressDelete(list(P::IDC_TABLES));
    // The deletion is the proof that "Locales" is the user's own table: a standard one would have
    // been refused with a message instead.
    EXPECT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)"}));
}

// A line of a table's prefix list renamed to a prefix the table holds already is
// refused, as the import refuses such a table: the line shows what it held.
TEST_F(TariffPage, APrefixLineRenamedToOneTheTableHoldsIsRefused)
{
    open();
    addProvider("Alfa");
    addTable("Estero");
    type(P::IDC_NUMBERS, "0044 0033");
    click(P::IDC_ADD_PREFIXES);
    // Edits one line of the prefix list and accepts the text. The cases below use row 1, which
    // holds "0033" until the last of them.
    auto rename = [&](int row, const QString &text) {
        CColourListBox *l = list(P::IDC_PREFIXES);
        l->StartEdit(row);
        ASSERT_NE(l->Editor(), nullptr);
        l->Editor()->setText(text);
        l->Editor()->End(true);
        drain();
    };
    const struct {
        QString text;
        QStringList said, entries;
    } cases[] = {
        {"0044", {"\"0044\" già presente in lista!"}, {"0044", "0033"}},
        {" 0044 ", {"\"0044\" già presente in lista!"}, {"0044", "0033"}},
        {"  ", {}, {"0044", "0033"}},
        {"0039", {}, {"0044", "0039"}},
    };
    // The cases share one table. The first three leave it unchanged, the second because " 0044 "
    // is trimmed before it is compared, so the last one still finds "0033" in row 1 and replaces
    // it with "0039".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        testsupport::clearMessageBoxes();
        rename(1, c.text);
        EXPECT_EQ(testsupport::messageBoxTexts(), c.said);
        EXPECT_EQ(page->CurrentTable()->entries, c.entries);
        EXPECT_EQ(lines(list(P::IDC_PREFIXES)), c.entries);
    }
    // The provider's own export is imported again.
    const QString csv = dir.filePath("alfa.csv");
    nextFiles << csv;
    popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT);
    testsupport::clearMessageBoxes();
    nextFiles << csv;
    popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    // The import must accept the exported table, whose prefixes are all different. The name "Alfa"
    // is taken by the original, so the imported provider gets "Alfa_1".
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), (QStringList{"Alfa", "Alfa_1"}));
}

TEST_F(TariffPage, NamesAreHeldToTheirFileFieldsSoTheyStayApart)
{
    open();
    page->show();
    // The tariff file keeps a provider's name in 50 bytes, a table's as an entry of 50
    // ("-" + name when excluded), each with its NUL.
    const struct {
        // The limits follow from the 50-byte fields: a provider's name leaves one byte for the
        // NUL, giving 49. A table's name also has to fit as an exclusion with its minus, giving
        // 48, although its own field in the file is wider.
        const char *what;
        int id;
        CColourListBox *list;
        int limit;
    } edits[] = {
        {"provider name", P::IDC_PROVIDER_NAME, list(P::IDC_PROVIDERS), 49},
        {"table name", P::IDC_TABLE_NAME, list(P::IDC_TABLES), 48},
    };
    const QString longText = QString(60, u'N');
    addProvider("Alfa", "1055");
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        auto *edit = item<QLineEdit>(e.id);
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
        userinput::paste(edit, longText);
        EXPECT_EQ(edit->text(), longText.left(e.limit));
        // Ctrl+A selects the pasted text so that the typing replaces it. The limit is thus tried
        // from the start for typing too, and not against a field that is already full.
        userinput::key(edit, Qt::Key_A, Qt::ControlModifier);
        userinput::type(edit, longText);
        EXPECT_EQ(edit->text(), longText.left(e.limit));
        // The same limit when the name is changed in its list.
        ASSERT_GT(e.list->count(), 0);
        e.list->StartEdit(0);
        ASSERT_NE(e.list->Editor(), nullptr);
        e.list->Editor()->setFocus();
        userinput::paste(e.list->Editor(), longText);
        EXPECT_EQ(e.list->Editor()->text(), longText.left(e.limit));
        // End(false) drops the long text, so the provider is still "Alfa" and the first table
        // keeps its name for what follows.
        e.list->Editor()->End(false);
        drain();
    }

    // Two long names that differ past the field stay one: the second is a duplicate.
    // (The names typed above, for the provider and a table, are dropped; the data
    // not saved too.)
    testsupport::answerMessageBoxes({platform::IDNO, platform::IDNO, platform::IDNO});
    click(P::IDC_NEW);
    ASSERT_TRUE(page->Providers().isEmpty());
    testsupport::clearMessageBoxes();
    const QString p49 = QString(49, u'P');
    // Both texts begin with the same 49 characters and differ after them. The edit cuts each to
    // those 49, so the second provider has the first one's name and is refused now, rather than
    // becoming its double when saved and read back.
    for (const QString &name : {p49 + "-uno", p49 + "-due"}) {
        auto *edit = item<QLineEdit>(P::IDC_PROVIDER_NAME);
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
        userinput::paste(edit, name);
        type(P::IDC_PROVIDER_PREFIX, "1055");
        click(P::IDC_ADD_PROVIDER);
    }
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{QStringLiteral("\"%1\" già presente in lista!").arg(p49)});
    ASSERT_EQ(page->Providers().size(), 1);
    const QString t48 = QString(48, u'T');
    auto *tableEdit = item<QLineEdit>(P::IDC_TABLE_NAME);
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(tableEdit));
    userinput::paste(tableEdit, t48 + "-uno");
    click(P::IDC_ADD_TABLE);

    // Saved and opened again, every name reads back whole.
    const QString file = dir.filePath("lunghi.trf");
    nextFiles << file;
    click(P::IDC_SAVE);
    ASSERT_TRUE(QFile::exists(file));
    // The work has just been saved, so the page is emptied without a question and what is checked
    // afterwards comes from the file alone.
    click(P::IDC_NEW);
    nextFiles << file;
    click(P::IDC_OPEN);
    ASSERT_EQ(page->Providers().size(), 1);
    EXPECT_EQ(page->Providers()[0]->name, p49);
    QStringList tables;
    for (const PrefixTable *t : page->Providers()[0]->tables)
        tables << t->name;
    // A table name of 48 characters is the longest the edit lets through, and it must return from
    // the file without loss.
    EXPECT_TRUE(tables.contains(t48)) << tables.join('|').toStdString();
}

TEST_F(TariffPage, NamesTakeOnlyWhatTheFileKeepsAndComeBackWhole)
{
    // The tariff file keeps names in Windows-1252: a paste holding a letter it has no
    // code for is refused, such a typed letter dropped, in the edits and in the lists.
    open();
    page->show();
    addProvider("Alfa", "1055");
    const struct {
        const char *what;
        int id;
        CColourListBox *list;
    } edits[] = {
        {"provider name", P::IDC_PROVIDER_NAME, list(P::IDC_PROVIDERS)},
        {"table name", P::IDC_TABLE_NAME, list(P::IDC_TABLES)},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        auto *edit = item<QLineEdit>(e.id);
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(edit));
        // The same when the name is changed in its list (whose edit ends when it
        // loses the focus, to a context menu too).
        ASSERT_TRUE(e.list->count() > 0);
        e.list->StartEdit(0);
        CColourListEdit *inList = e.list->Editor();
        ASSERT_NE(inList, nullptr);
        inList->setFocus();
        // The second argument is false for the edit inside the list, which would end if a context
        // menu took its focus.
        ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(inList, false));
        inList->End(false);
        drain();
    }

    // What the fields took is written and read back whole.
    const QString name = QStringLiteral("Società Œ € «Nord»"), table = QStringLiteral("Città Š ‰");
    // The edit still holds text from the loop above. It is emptied first, so the paste is the
    // whole name.
    type(P::IDC_PROVIDER_NAME, {});
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(item<QLineEdit>(P::IDC_PROVIDER_NAME)));
    userinput::paste(item<QLineEdit>(P::IDC_PROVIDER_NAME), name);
    type(P::IDC_PROVIDER_PREFIX, "1077");
    click(P::IDC_ADD_PROVIDER);
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(item<QLineEdit>(P::IDC_TABLE_NAME)));
    userinput::paste(item<QLineEdit>(P::IDC_TABLE_NAME), table);
    click(P::IDC_ADD_TABLE);
    const QString file = dir.filePath("nomi.trf");
    nextFiles << file;
    click(P::IDC_SAVE);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains(QByteArray("Societ\xe0 \x8c \x80 \xabNord\xbb")));
    EXPECT_TRUE(bytes.contains(QByteArray("Citt\xe0 \x8a \x89")));
    EXPECT_FALSE(bytes.contains('?'));
    click(P::IDC_NEW);
    nextFiles << file;
    click(P::IDC_OPEN);
    ASSERT_EQ(page->Providers().size(), 2);
    EXPECT_EQ(page->Providers()[1]->name, name);
    EXPECT_EQ(page->Providers()[1]->tables.last()->name, table);
}

TEST_F(TariffPage, FileCommandsAskBeforeDroppingChanges)
{
    open();
    addProvider("Alfa", "1055");
    // Cancel, and Yes with the save dialog cancelled, both keep the providers.
    for (int answer : {platform::IDCANCEL, platform::IDYES}) {
        // With Yes the page goes on to the save dialog. No file name is queued for it, so it
        // counts as cancelled, and the new configuration must then be given up as well.
        testsupport::answerMessageBoxes({answer});
        click(P::IDC_NEW);
        EXPECT_EQ(page->Providers().size(), 1) << answer;
        EXPECT_EQ(page->saved, 0);
    }
    EXPECT_EQ(testsupport::messageBoxes().last().text, "Vuoi salvare le modifiche alla configurazione?");

    // Save, then open that file over other work.
    const QString file = dir.filePath("tariffe.trf");
    nextFiles << file;
    click(P::IDC_SAVE);
    EXPECT_EQ(page->saved, 1);
    EXPECT_EQ(lastFileRequest.filter, "Tariffazione (*.trf)|*.trf||");
    EXPECT_EQ(lastFileRequest.defaultExtension, "trf");
    ASSERT_TRUE(QFile::exists(file));
    // Two more providers make three and leave changes unsaved, so opening the file has to ask
    // before it replaces them with the one it holds.
    addProvider("Beta");
    addProvider("Gamma");

    testsupport::answerMessageBoxes({platform::IDCANCEL});
    nextFiles << file;
    click(P::IDC_OPEN);
    EXPECT_EQ(page->Providers().size(), 3); // Cancel to the question opens nothing

    // A damaged file is refused before the question; the page keeps its work.
    QFile bad(dir.filePath("rotto.trf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The right header text followed by 150 NULs makes 170 bytes, short of the 196 a header takes.
    // The file is therefore reported as damaged and not as the wrong type.
    bad.write(QByteArray("Lirna 6 Tariffazione") + QByteArray(150, '\0'));
    bad.close();
    testsupport::clearMessageBoxes();
    nextFiles << bad.fileName();
    click(P::IDC_OPEN);
    EXPECT_EQ(page->Providers().size(), 3);
    // One box means that the file was read before the save question was put. In the other order
    // the user could have given up the work for a file that cannot be opened.
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].contains("danneggiato"));

    // No drops "Beta" and "Gamma" without saving, so the save counter stays at 1. The next number
    // falls back to 2, one past the single provider in the file.
    testsupport::answerMessageBoxes({platform::IDNO});
    nextFiles << file;
    click(P::IDC_OPEN);
    ASSERT_EQ(page->Providers().size(), 1);
    EXPECT_EQ(page->Providers()[0]->name, "Alfa");
    EXPECT_EQ(page->saved, 1);
    EXPECT_EQ(page->nextProvider, 2);
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), QStringList{"Alfa"});

    // "Nuova configurazione" with nothing to save asks nothing.
    testsupport::clearMessageBoxes();
    // Data just opened counts as unchanged, so the page is emptied without a question.
    click(P::IDC_NEW);
    EXPECT_TRUE(page->Providers().isEmpty());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(page->nextProvider, 2);
}

} // namespace

namespace {

class TariffPageBands : public PageTest
{
protected:
    void SetUp() override
    {
        // The base class is set up first, since the page is opened on what it prepares. Each test
        // then starts with "Estero", an empty table that is not a standard one, as the current
        // table.
        PageTest::SetUp();
        open();
        addProvider("Alfa", "1055");
        addTable("Estero");
    }
    void selectDay(int day)
    {
        item<QTabBar>(P::IDC_DAYS)->setCurrentIndex(day);
        drain();
    }
    // Reads the model of the current table, not the list on screen, so the result depends on which
    // table is selected at the time of the call.
    QStringList day(int d) { return bandTexts(page->CurrentTable(), d); }
};

TEST_F(TariffPageBands, BandsAreCheckedAndPlacedInOrder)
{
    struct Step {
        QTime start, end;
        const char *message; // nullptr: accepted
    } steps[] = {
        {QTime(8, 0), QTime(12, 0), nullptr},
        {QTime(12, 0), QTime(13, 0), "La fascia oraria inserita si sovrappone a quelle esistenti!"},
        {QTime(7, 0), QTime(14, 0), "La fascia oraria inserita si sovrappone a quelle esistenti!"},
        {QTime(18, 0), QTime(17, 0),
         "ATTENZIONE: L'orario di fine fascia non può essere minore dell'orario di inizio fascia"},
        {QTime(12, 1), QTime(13, 0), nullptr},
        {QTime(6, 0), QTime(7, 59), nullptr},
        {QTime(20, 0), QTime(20, 0), nullptr},
    };
    // The steps share Monday, and accepted bands stay. 12:00-13:00 is refused because 12:00
    // belongs to the first band, while 12:01-13:00 is accepted later. 20:00-20:00 is a band of one
    // minute.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.start.toString().toStdString());
        testsupport::clearMessageBoxes();
        // The costs are typed as six digits with two decimals: "001250" is 12.50 and "000150" is
        // 1.50. The first is the cost at answer and the second the cost per minute.
        setBand(s.start, s.end, "001250", "000150");
        click(P::IDC_ADD_BAND);
        if (s.message)
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{s.message});
        else
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
                << testsupport::messageBoxTexts().join('\n').toStdString();
    }
    EXPECT_EQ(rows(bands()), (QStringList{"06:00 07:59 12.50 1.50", "08:00 12:00 12.50 1.50",
                                          "12:01 13:00 12.50 1.50", "20:00 20:00 12.50 1.50"}));
    EXPECT_EQ(page->CurrentTable()->bands[0][1]->costAtAnswer, 12.5);
    EXPECT_EQ(page->CurrentTable()->bands[0][1]->costPerMinute, 1.5);
    EXPECT_EQ(bands()->GetItemData(0), 1u);

    // Other days have their own lists.
    selectDay(6);
    EXPECT_TRUE(rows(bands()).isEmpty());
    // 08:00-12:00 is taken on Monday but goes in here without a message, because bands are
    // compared within their own day.
    setBand(QTime(8, 0), QTime(12, 0), "000000", "000090");
    click(P::IDC_ADD_BAND);
    EXPECT_EQ(rows(bands()), QStringList{"08:00 12:00 0.00 0.90"});
    selectDay(0);
    snapshot(*page, "tariff-page-bands");

    // Delete removes the selected rows after Yes.
    bands()->topLevelItem(1)->setSelected(true);
    bands()->topLevelItem(3)->setSelected(true);
    testsupport::clearMessageBoxes();
    pressDelete(bands());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Cancello le fasce selezionate"});
    // The second and fourth rows were selected, so both selected bands go at one Yes and the two
    // between and before them keep their order.
    EXPECT_EQ(day(0), (QStringList{"06:00-07:59", "12:01-13:00"}));
    EXPECT_EQ(page->saved, 0);
}

// Every deletion of the page, answered by Enter on its real box: nothing goes.
TEST_F(TariffPageBands, EnterOnADeletionsQuestionDeletesNothing)
{
    setBand(QTime(8, 0), QTime(12, 0), "000000", "000090");
    click(P::IDC_ADD_BAND);
    page->CurrentTable()->entries = QStringList{"0039", "-00"};
    clickLine(P::IDC_TABLES, 2); // Estero, listed afresh
    ASSERT_EQ(lines(list(P::IDC_TABLES)), (QStringList{"(Locali)", "(Nazionali)", "Estero"}));
    const struct {
        const char *name;
        std::function<void()> ask;
        QString asked;
    } cases[] = {
        {"a band",
         [&] {
             bands()->topLevelItem(0)->setSelected(true);
             pressDelete(bands());
         },
         "Cancello le fasce selezionate"},
        {"a prefix",
         [&] {
             clickLine(P::IDC_PREFIXES, 0);
             pressDelete(list(P::IDC_PREFIXES));
         },
         "Cancello i prefissi selezionati"},
        {"a table", [&] { pressDelete(list(P::IDC_TABLES)); },
         "Cancello la tabella prefissi \"Estero\" con tutti i suoi dati"},
        {"a provider",
         [&] {
             clickLine(P::IDC_PROVIDERS, 0);
             pressDelete(list(P::IDC_PROVIDERS));
         },
         "Cancello il provider \"Alfa\" con tutti i suoi dati"},
    };
    // The cases run on one page without a new setup. That works because nothing may be deleted, so
    // the next target is still there; the provider comes last since its case clicks in the
    // provider list.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearMessageBoxes();
        {
            // The object is confined to this block, so Enter answers the question of this one
            // action and no longer applies when the checks run.
            const testsupport::AnswerWithEnter enter;
            c.ask();
        }
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.asked});
        ASSERT_EQ(page->Providers().size(), 1);
        const ProviderRecord *alfa = page->Providers()[0];
        ASSERT_EQ(alfa->tables.size(), 3);
        // After every case the whole content is checked, prefixes and bands too, so a deletion
        // that went deeper or further than its question would show.
        EXPECT_EQ(alfa->tables[2]->entries, (QStringList{"0039", "-00"}));
        EXPECT_EQ(bandTexts(alfa->tables[2], 0), QStringList{"08:00-12:00"});
    }
}

TEST_F(TariffPageBands, DaysAndWeeksAreCopiedPastedAndApplied)
{
    PrefixTable *t = page->CurrentTable();
    t->bands[0] << band(8, 0, 18, 0, 1.5, 10);
    t->bands[1] << band(9, 0, 10, 0, 1, 1);
    t->bands[5] << band(0, 0, 23, 59, 0.5, 5);
    selectDay(0);

    // No paste before a copy.
    bandPopup(0);
    // The menu was opened without choosing a command. It has no "Incolla" yet, as the band
    // clipboard is empty until a day or a week is copied.
    EXPECT_EQ(lastMenu, (QStringList{"Copia", "> Giornata", "> Settimana", "Applica su tutti i feriali",
                                     "Applica su tutti i festivi", "Applica a tutta la settimana"}));

    bandPopup(P::ID_APPLY_HOLIDAYS);
    EXPECT_EQ(day(5), QStringList{"08:00-18:00"});
    EXPECT_EQ(day(6), QStringList{"08:00-18:00"});
    // Monday's band goes to Saturday and Sunday alone; Tuesday keeps its own 09:00-10:00.
    EXPECT_EQ(day(1), QStringList{"09:00-10:00"});

    bandPopup(P::ID_COPY_WEEK);
    EXPECT_EQ(page->BandClipboardKind(), 2);
    addTable("Mobili");
    // This band is there to be overwritten: pasting a week replaces all seven days and does not
    // add to them, so it must be gone afterwards.
    page->CurrentTable()->bands[3] << band(1, 0, 2, 0, 1, 1);
    bandPopup(P::ID_PASTE);
    const PrefixTable *mobili = page->CurrentTable();
    EXPECT_TRUE(lastMenu.contains("Incolla"));
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(bandTexts(mobili, d), bandTexts(t, d)) << d; // Thursday's own band is gone

    selectDay(1);
    bandPopup(P::ID_COPY_DAY);
    // The clipboard remembers what was copied, 1 for a day and 2 for a week, and "Incolla" acts on
    // that. A copied day goes to the selected day and leaves the others alone.
    EXPECT_EQ(page->BandClipboardKind(), 1);
    selectDay(4);
    bandPopup(P::ID_PASTE);
    EXPECT_EQ(bandTexts(mobili, 4), QStringList{"09:00-10:00"});
    // Friday is selected and has just received Tuesday's band, so applying it to the week gives
    // all seven days 09:00-10:00.
    bandPopup(P::ID_APPLY_WEEK);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(bandTexts(mobili, d), QStringList{"09:00-10:00"}) << d;
}

} // namespace

namespace {

class TariffPageLanguages : public PageTest
{
protected:
    void setLanguage(const QString &language)
    {
        // Both the settings and the locale defaults are changed, and both belong to the whole
        // process. The page has to be created after this call for its texts to come out in the
        // language.
        theCfgIniFile().SetLanguage(language);
        CLocale::SetProgramDefaults(language, "LocaleCfg.loc");
    }
    void TearDown() override
    {
        // The page is taken down first, and Italian is then put back, because the other tests of
        // this program compare Italian texts.
        PageTest::TearDown();
        setLanguage("Italiano");
    }
};

TEST_F(TariffPageLanguages, ThePageSpeaksEachLanguage)
{
    struct Case {
        const char *language, *insert, *local, *monday, *legend;
    } cases[] = {
        {"Inglese", "Insert", "Local", "Mon.", "Excluded numbers or prefixes are shown in red"},
        {"Spagnolo", "Insertar", "Locales", "Lun.", "En rojo los números o prefijos excluidos"},
        {"Francese", "Insérer", "Locaux", "Lun.", "En rouge les numéros ou préfixes exclus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        open();
        addProvider("Alfa", "1055");
        page->CurrentTable()->bands[0] << band(8, 0, 18, 0, 1.5, 10);
        // The band was put straight into the model, so the provider is clicked again to have the
        // page show it before the picture is taken.
        clickLine(P::IDC_PROVIDERS, 0);
        EXPECT_EQ(item<QAbstractButton>(P::IDC_ADD_PROVIDER)->text(), QString::fromUtf8(c.insert));
        // The standard table gets its name when the provider is created, in the language set at
        // that moment, so the name is part of the data and not just a label.
        EXPECT_EQ(page->CurrentProvider()->tables[0]->name, QString::fromUtf8(c.local));
        EXPECT_EQ(item<QTabBar>(P::IDC_DAYS)->tabText(0), QString::fromUtf8(c.monday));
        EXPECT_EQ(item<QLabel>(P::IDC_LEGEND)->text(), QString::fromUtf8(c.legend));
        snapshot(*page, QStringLiteral("tariff-page-%1").arg(QString::fromLatin1(c.language).toLower()));
        // The page is destroyed before the next round changes the language, so no page lives
        // through the switch.
        page.reset();
    }
}

} // namespace
