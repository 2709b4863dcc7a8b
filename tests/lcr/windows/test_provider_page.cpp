// The provider page: providers entered, refused, updated and removed; bands entered,
// rounded, refused and removed, per day type and category; its language.
#include "tests/lcr/windows/Fixture.h"
#include "tests/common/UserInput.h"
#include "tests/common/WindowInput.h"
#include "lcr/LccFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTabBar>
#include <QWindow>

using namespace lcr;

using namespace lcrwin;
using testsupport::messageBoxes;

namespace {
// What works on the current provider's bands (and "Aggiorna", on the provider itself).
const int kBandEditor[] = {CDialConfig::IDC_CATEGORIES,  CDialConfig::IDC_BANDS,          CDialConfig::IDC_START,
                           CDialConfig::IDC_END,         CDialConfig::IDC_DAY_TYPES,      CDialConfig::IDC_COST,
                           CDialConfig::IDC_INSERT_BAND, CDialConfig::IDC_UPDATE_PROVIDER};

// Each test starts on an opened editor with page 1 in front, acts through the page's controls, and
// then compares two things that must agree: what the widgets show and what doc() holds.
class ProviderPage : public LcrWindow
{
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base one has to be called by hand, and
        // before open(), which relies on what it prepares.
        LcrWindow::SetUp();
        open();
        showPage(1);
    }
    // The last box's text and title.
    QPair<QString, QString> lastBox() const
    {
        // last() may not be called on an empty list. The empty pair turns a box that never came
        // into a failed comparison instead of a crash.
        if (messageBoxes().isEmpty())
            return {};
        return {messageBoxes().last().text, messageBoxes().last().title};
    }
};
} // namespace

// The band editor hangs on there being a current provider: it is off in an empty record, and the
// first insert both turns it on and selects the new line.
TEST_F(ProviderPage, WithoutProvidersOnlyTheProviderFieldsWork)
{
    for (int id : kBandEditor)
        EXPECT_FALSE(config()->GetDlgItem(id)->isEnabled()) << id;
    for (int id :
         {CDialConfig::IDC_NAME, CDialConfig::IDC_PREFIX, CDialConfig::IDC_COLOUR, CDialConfig::IDC_INSERT_PROVIDER})
        EXPECT_TRUE(config()->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(config()->GetDlgItemText(1008), "Prefisso Provider (es: 1055)");
    EXPECT_EQ(config()->DayTypeTabs()->tabText(2), "Domenica");
    EXPECT_EQ(config()->CategoryList()->item(3)->text(), "CELLULARI");
    // Only the length is compared, one digit, a separator and four decimals, so the check holds
    // with a point or a comma.
    EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_COST)->displayText().trimmed().size(), 6); // 0.0000
    snapshot(*dlg, "CDialConfig-empty");

    enterProvider("Alfa", "1055", QColor(10, 20, 30));
    EXPECT_EQ(providerLines(), QStringList{"Alfa"});
    EXPECT_TRUE(config()->GetDlgItem(CDialConfig::IDC_BANDS)->isEnabled());
    // The first provider inserted takes slot 0; its colour lies under the same index in a list of
    // its own.
    EXPECT_EQ(doc().providers[0].prefix, "1055");
    EXPECT_EQ(doc().colours[0], (LcrColour{10, 20, 30}));
    EXPECT_EQ(config()->ProviderList()->currentRow(), 0);
}

TEST_F(ProviderPage, ProvidersAreRefusedWithTheirMessage)
{
    enterProvider("Alfa", "1055");
    // Each row breaks one rule against Alfa/1055. The last two use 1066, a free prefix, so only
    // the name can be what is refused; an empty name gets the message of a repeated one.
    const struct {
        QString name, prefix, message;
    } cases[] = {
        {"Beta", "", "Non è possibile inserire un provider senza prefisso!"},
        {"Beta", "1055", "Non è possibile inserire due provider con lo stesso prefisso!"},
        {"Alfa", "1066", "Non è possibile inserire due provider con lo stesso nome!"},
        {"", "1066", "Non è possibile inserire due provider con lo stesso nome!"},
    };
    for (const auto &c : cases) {
        // The last two rows expect the same text, so without clearing, the fourth would pass on
        // the third's box even if it raised none itself.
        testsupport::clearMessageBoxes();
        enterProvider(c.name, c.prefix);
        EXPECT_EQ(lastBox(), qMakePair(c.message, QString("Configurazione"))) << c.name.toStdString();
        EXPECT_EQ(messageBoxes().last().flags, platform::MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(providerLines(), QStringList{"Alfa"});

    // Alfa holds one slot, so the loop starts at 1 and fills the other five with P1/201 to P5/205.
    // All names and prefixes differ, so no other rule can refuse one of them.
    for (int i = 1; i < kLcrProviders; ++i)
        enterProvider(QString("P%1").arg(i), QString("20%1").arg(i));
    EXPECT_EQ(providerLines().size(), 6);
    testsupport::clearMessageBoxes();
    // Name and prefix are both new, which leaves the full table as the only ground for refusal.
    enterProvider("Settimo", "3000");
    EXPECT_EQ(lastBox().first, "E' stato raggiunto il numero massimo di provider gestiti!");
}

// The exchange dials the prefix: the box takes digits only, typed or pasted, as the
// user does it through the window.
TEST_F(ProviderPage, PrefixTakesDigitsOnlyTypedOrPasted)
{
    auto *prefix = item<QLineEdit>(CDialConfig::IDC_PREFIX);
    QWindow *window = dlg->windowHandle();
    // The window takes the click in its own coordinates, hence mapTo. Going through the window
    // also gives the field the focus, and the keys below then meet its input rules, which setText
    // could bypass.
    QTest::mouseClick(window, Qt::LeftButton, {}, prefix->mapTo(dlg.get(), prefix->rect().center()));
    // Keys sent to the window land in the focused widget, so without the focus nothing below would
    // say anything about this field.
    ASSERT_TRUE(prefix->hasFocus());
    // 1 is kept, # and * are dropped one by one, 9 is kept: "19".
    for (char c : QByteArray("1#*9"))
        QTest::keyClick(window, c);
    EXPECT_EQ(prefix->text(), QStringLiteral("19"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7*8"));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    // A paste with one wrong character is refused whole, not filtered: filtering "7*8" would have
    // given "1978".
    EXPECT_EQ(prefix->text(), QStringLiteral("19"));
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    // The digits-only paste goes in at the cursor, behind "19".
    EXPECT_EQ(prefix->text(), QStringLiteral("1955"));
    item<QLineEdit>(CDialConfig::IDC_NAME)->setText(QStringLiteral("Alfa"));
    click(CDialConfig::IDC_INSERT_PROVIDER);
    EXPECT_EQ(doc().providers[0].prefix, QStringLiteral("1955"));
}

TEST_F(ProviderPage, TheNameIsHeldToItsFileField)
{
    // The .lcc file keeps 21 characters of a name: two longer names alike in those
    // would come back as one.
    auto *name = item<QLineEdit>(CDialConfig::IDC_NAME);
    QWindow *window = dlg->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, name->mapTo(dlg.get(), name->rect().center()));
    ASSERT_TRUE(name->hasFocus());
    // 29 characters, cut after "Telefonia Lunga Dista". They are all ASCII, so 21 bytes here are
    // also 21 characters in the field.
    const QByteArray longName = "Telefonia Lunga Distanza Nord";
    for (char c : longName)
        QTest::keyClick(window, c);
    EXPECT_EQ(name->text(), QString::fromLatin1(longName.left(21)));
    // Selecting everything makes the paste replace the text; otherwise it would meet a field that
    // is already full.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(longName));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QString::fromLatin1(longName.left(21)));
}

TEST_F(ProviderPage, TheNameTakesOnlyWhatTheFileKeepsAndComesBackWhole)
{
    // The .lcc file keeps the name in Windows-1252: a paste holding a letter it has no
    // code for is refused, such a typed letter dropped.
    auto *name = item<QLineEdit>(CDialConfig::IDC_NAME);
    // A fatal failure inside a helper ends only the helper. The macro carries it on to this test,
    // which would otherwise continue without the click.
    ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(name));
    ASSERT_TRUE(name->hasFocus());
    ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(name));

    // 18 characters, so the 21-character limit does not cut it. Œ and € have a code in
    // Windows-1252 but none in Latin-1, so a file written as Latin-1 would lose them.
    const QString kept = QStringLiteral("Società Œ € «Nord»");
    userinput::paste(name, kept);
    item<QLineEdit>(CDialConfig::IDC_PREFIX)->setText("1055");
    click(CDialConfig::IDC_INSERT_PROVIDER);
    nextFile = files.filePath("nomi.lcc");
    dlg->SendCommand(CVeldmark2LCRDlg::ID_FILE_SAVE);
    flush();
    QFile saved(nextFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The raw bytes are checked, one per character: à is E0, Œ 8C, € 80, « AB and » BB. Reading
    // back alone would not notice an encoding that is wrong in the same way both times.
    EXPECT_TRUE(saved.readAll().contains(QByteArray("Societ\xe0 \x8c \x80 \xabNord\xbb")));
    // "Nuovo" empties the record first, so the name found after opening can only come from the
    // file.
    dlg->SendCommand(CVeldmark2LCRDlg::ID_FILE_NEW);
    dlg->SendCommand(CVeldmark2LCRDlg::ID_FILE_OPEN);
    flush();
    EXPECT_EQ(doc().providers[0].name, kept);
}

TEST_F(ProviderPage, UpdateTakesTheFieldsButNeverAPrefixInUse)
{
    enterProvider("Alfa", "1055");
    enterProvider("Beta", "1066");
    // Inserting Beta made it the current provider; Alfa has to be picked for "Aggiorna" to work on
    // slot 0.
    pickProvider(0);
    EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "Alfa");
    item<QLineEdit>(CDialConfig::IDC_NAME)->setText("Alfa Uno");
    nextColour = QColor(1, 2, 3);
    click(CDialConfig::IDC_COLOUR);
    click(CDialConfig::IDC_UPDATE_PROVIDER);
    EXPECT_EQ(providerLines(), (QStringList{"Alfa Uno", "Beta"}));
    EXPECT_EQ(doc().colours[0], (LcrColour{1, 2, 3}));

    // Beta's prefix for Alfa: refused, nothing changes.
    item<QLineEdit>(CDialConfig::IDC_PREFIX)->setText("1066");
    click(CDialConfig::IDC_UPDATE_PROVIDER);
    EXPECT_EQ(lastBox().first, "Non è possibile inserire due provider con lo stesso prefisso!");
    // The refusal has to come before anything is written: the record still has 1055 although the
    // field offered 1066.
    EXPECT_EQ(doc().providers[0].prefix, "1055");

    // An empty prefix is ignored without a word.
    testsupport::clearMessageBoxes();
    item<QLineEdit>(CDialConfig::IDC_PREFIX)->clear();
    click(CDialConfig::IDC_UPDATE_PROVIDER);
    EXPECT_TRUE(messageBoxes().isEmpty());
    EXPECT_EQ(doc().providers[0].prefix, "1055");
}

// "Aggiorna" holds the naming rule "Inserisci" holds: another provider's name is
// refused, with or without blanks around it, which are no part of a name.
TEST_F(ProviderPage, InsertAndUpdateRefuseAnotherProvidersNameBlanksAroundIt)
{
    enterProvider("Alfa", "1055");
    enterProvider("Beta", "1066");
    const QString sameName = "Non è possibile inserire due provider con lo stesso nome!";
    // The rows run in order on one record. The third needs "Alfa" still in the list, the fourth
    // renames it to "Alfa Due", and the fifth expects that new name. 1077 is free, so an insert
    // can be refused only for its name.
    const struct {
        int button;
        QString name, prefix;
        QString said;      // empty: taken
        QStringList lines; // the list after it
    } cases[] = {
        {CDialConfig::IDC_UPDATE_PROVIDER, "Beta", "1055", sameName, {"Alfa", "Beta"}},
        {CDialConfig::IDC_UPDATE_PROVIDER, " Beta ", "1055", sameName, {"Alfa", "Beta"}},
        {CDialConfig::IDC_INSERT_PROVIDER, "Alfa ", "1077", sameName, {"Alfa", "Beta"}},
        {CDialConfig::IDC_UPDATE_PROVIDER, "  Alfa Due ", "1055", {}, {"Alfa Due", "Beta"}},
        {CDialConfig::IDC_INSERT_PROVIDER, " Gamma", "1077", {}, {"Alfa Due", "Beta", "Gamma"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Picking slot 0 again makes it the target of "Aggiorna" in each round, whatever the round
        // before left selected.
        pickProvider(0);
        testsupport::clearMessageBoxes();
        item<QLineEdit>(CDialConfig::IDC_NAME)->setText(c.name);
        item<QLineEdit>(CDialConfig::IDC_PREFIX)->setText(c.prefix);
        click(c.button);
        // No box counts as an empty string, so a row that should be taken fails if it is taken
        // with a message.
        EXPECT_EQ(messageBoxes().isEmpty() ? QString() : lastBox().first, c.said);
        EXPECT_EQ(providerLines(), c.lines);
    }
}

TEST_F(ProviderPage, RemovingAProviderAsksAndFreesItsSlot)
{
    enterProvider("Alfa", "1055");
    // The band goes to Alfa because it is entered before Beta, whose insert moves the selection.
    // It gives the deletion something to clear in the slot.
    enterBand(8, 0, 18, 0, "00500");
    enterProvider("Beta", "1066");
    pickProvider(0);
    auto pressDelete = [&] {
        QTest::keyClick(config()->ProviderList(), Qt::Key_Delete);
        flush();
    };
    testsupport::answerMessageBoxes({platform::IDNO});
    pressDelete();
    EXPECT_EQ(lastBox(), qMakePair(QString("Elimino il provider selezionato?"), QString("Cancellazione provider")));
    EXPECT_EQ(providerLines(), (QStringList{"Alfa", "Beta"}));

    testsupport::answerMessageBoxes({platform::IDYES});
    pressDelete();
    EXPECT_EQ(providerLines(), QStringList{"Beta"});
    // The slot is emptied in place: Beta stays listed but does not move up into slot 0.
    EXPECT_FALSE(doc().providers[0].InUse());
    EXPECT_TRUE(doc().providers[0].bands[0][0].isEmpty());
    // The freed slot stays current until another provider is picked.
    EXPECT_EQ(doc().currentProvider, 0);
    // Slot and list row are different numbers: the current slot is still 0, while the list, whose
    // only line is now Beta, selects none.
    EXPECT_EQ(config()->ProviderList()->currentRow(), -1);
    EXPECT_TRUE(bandRows().isEmpty());
}

// Bands go only to a provider that is there. After the selected provider is deleted,
// and in a new record without one, the fields are empty, the band editor is off and a
// click on its "Inserisci" puts no band anywhere; the record saved and read back holds
// no band of a slot without a provider.
TEST_F(ProviderPage, NoBandGoesToAProviderThatIsNotThere)
{
    const struct {
        const char *road;
        bool deleteTim;
    } roads[] = {{"new, no provider", false}, {"Tim deleted", true}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        // Both roads run in one window, so each starts from a new record. That works without a
        // question only because the end of the loop puts the times back.
        command(CVeldmark2LCRDlg::ID_FILE_NEW);
        ASSERT_TRUE(messageBoxes().isEmpty()) << "the record before was saved";
        if (road.deleteTim) {
            // Wind stays behind when Tim goes, so the second road also shows that the page does
            // not fall back on a provider that is left but not selected.
            enterProvider("Wind", "1088");
            enterProvider("Tim", "1055");
            CColourListBox *list = config()->ProviderList();
            ASSERT_EQ(providerLines(), (QStringList{"Wind", "Tim"}));
            // visualItemRect counts from the list's viewport, not from its frame, so the click is
            // aimed at the viewport.
            testsupport::clickThroughWindow(list->viewport(), list->visualItemRect(list->item(1)).center());
            flush();
            // Makes sure the click picked Tim; otherwise the Delete below would be about Wind.
            ASSERT_EQ(item<QLineEdit>(CDialConfig::IDC_PREFIX)->text(), "1055");
            testsupport::answerMessageBoxes({platform::IDYES});
            userinput::key(list, Qt::Key_Delete);
            flush();
            ASSERT_EQ(providerLines(), QStringList{"Wind"});
        }
        EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "");
        EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_PREFIX)->text(), "");
        for (int id : kBandEditor)
            EXPECT_FALSE(config()->GetDlgItem(id)->isEnabled()) << id;

        // 08:00-18:00 would be a valid band. With the times left equal, the insert could fail for
        // that reason and hide a button that still works.
        config()->StartPicker()->setTime(QTime(8, 0));
        config()->EndPicker()->setTime(QTime(18, 0));
        testsupport::clickThroughWindow(item<QPushButton>(CDialConfig::IDC_INSERT_BAND));
        flush();
        EXPECT_TRUE(bandRows().isEmpty());
        // Counts the bands in slots without a provider, over each day type and category; n runs
        // through both as one index. A slot in use ends its loop at once and adds nothing, so
        // Wind's bands would not count. It serves the live record and the one read back.
        auto nameless = [](const CLcrDocument &d) {
            int bands = 0;
            for (const LcrProvider &p : d.providers)
                for (int n = 0; n < kLcrDayTypes * kLcrCategories && !p.InUse(); ++n)
                    bands += int(p.List(n).size());
            return bands;
        };
        EXPECT_EQ(nameless(doc()), 0);

        // Each road saves to a file of its own, so the second cannot pass on what the first wrote.
        nextFile = files.filePath(QString("%1.lcc").arg(road.deleteTim));
        // The times set are asked about (a band for no provider): saved without them.
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDNO});
        command(CVeldmark2LCRDlg::ID_FILE_SAVE);
        EXPECT_EQ(messageBoxes().size(), 1);
        QFile saved(nextFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        CLcrDocument read;
        LcrProviderTable table;
        // The bytes are decoded into a separate record, which shows what the file itself holds,
        // apart from the editor's state.
        ASSERT_TRUE(LccFile::Decode(saved.readAll(), &read, &table));
        EXPECT_EQ(nameless(read), 0);
        // The times set here were never a band: put back, the next "Nuovo" has nothing to ask.
        config()->StartPicker()->setTime(QTime(0, 0));
        config()->EndPicker()->setTime(QTime(0, 0));
        // The question answered above is still in the list, and the next round asserts that the
        // list is empty after "Nuovo".
        testsupport::clearMessageBoxes();
    }
}

TEST_F(ProviderPage, BandsAreRoundedSortedAndShownPerDayAndCategory)
{
    enterProvider("Alfa", "1055");
    // The later band goes in first, so the order expected below can only come from sorting. An end
    // of 00:00 stands for the midnight that closes the day.
    enterBand(22, 0, 0, 0, "00200");
    enterBand(8, 10, 9, 50, "01234"); // rounds to 08:00-10:00, typed digits give 0.1234
    // The list shows two decimals, 0.12 for 0.1234; the record keeps all four, as checked below.
    EXPECT_EQ(bandRows(), (QStringList{"08:00-10:00 0.12", "22:00-00:00 0.02"}));
    const LcrBandList &weekdayLocal = doc().providers[0].bands[DayWeekday][CategoryLocal];
    // Fatal on purpose, since the next lines index into the list.
    ASSERT_EQ(weekdayLocal.size(), 2);
    EXPECT_FLOAT_EQ(weekdayLocal[0].costPerMinute, 0.1234f);
    // 09:50 was rounded up to 10:00, and 10 * 60 = 600.
    EXPECT_EQ(LcrTime::MinuteOfDay(weekdayLocal[0].end), 600);

    pickDayType(DaySaturday);
    EXPECT_TRUE(bandRows().isEmpty());
    // Start and end both at 00:00 are taken as the whole day, unlike the equal times refused in
    // the next test.
    enterBand(0, 0, 0, 0, "00100");
    pickCategory(CategoryMobile);
    EXPECT_TRUE(bandRows().isEmpty());
    pickCategory(CategoryLocal);
    EXPECT_EQ(bandRows(), QStringList{"00:00-00:00 0.01"});
    EXPECT_EQ(doc().providers[0].bands[DaySaturday][CategoryLocal].size(), 1);
    pickDayType(DayWeekday);
    EXPECT_EQ(bandRows().size(), 2);
    snapshot(*dlg, "CDialConfig-bands");
}

TEST_F(ProviderPage, WrongBandsAreRefusedAndChangeNothing)
{
    enterProvider("Alfa", "1055");
    enterBand(10, 0, 12, 0, "00100");
    // The first row cuts into the band 10:00-12:00. The others lie clear of it, so overlap cannot
    // be their reason. Rounding comes before the comparison: 15:10 becomes 15:00 and so equals its
    // start.
    const struct {
        int h1, m1, h2, m2;
        QString message;
    } cases[] = {
        {11, 0, 13, 0, "La nuova fascia si sovrappone ad una fascia esistente!"},
        {14, 0, 13, 0, "L'orario di inizio non deve essere maggiore dell'orario di fine!"},
        {15, 0, 15, 10, "L'orario di inizio e quello di fine non possono essere uguali!"},
        // 23:50 rounds to midnight: an empty band at the end of the day, not the whole day.
        {23, 50, 23, 55, "L'orario di inizio e quello di fine non possono essere uguali!"},
    };
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        enterBand(c.h1, c.m1, c.h2, c.m2, "00100");
        EXPECT_EQ(lastBox(), qMakePair(c.message, QString("Configurazione"))) << c.h1 << ":" << c.m1;
    }
    EXPECT_EQ(bandRows(), QStringList{"10:00-12:00 0.01"});
}

TEST_F(ProviderPage, DeleteRemovesTheSelectedBandAfterAsking)
{
    enterProvider("Alfa", "1055");
    enterBand(8, 0, 10, 0, "00100");
    // This band starts at 10:00, where the first one ends. Touching is not overlapping, so both
    // are taken.
    enterBand(10, 0, 12, 0, "00200");
    CRightClickListCtrl *bands = config()->BandList();
    bands->setCurrentItem(bands->topLevelItem(1));
    // The answers are used up in order: the first Delete gets No, the second Yes.
    testsupport::answerMessageBoxes({platform::IDNO, platform::IDYES});
    QTest::keyClick(bands, Qt::Key_Delete);
    flush();
    EXPECT_EQ(bandRows().size(), 2);
    EXPECT_EQ(lastBox(), qMakePair(QString("Elimino la fascia selezionata?"), QString("Cancellazione Fascia Oraria")));
    // The second button, No, is the default, so a hasty Enter deletes nothing.
    EXPECT_EQ(messageBoxes().last().flags, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    bands->setCurrentItem(bands->topLevelItem(1));
    QTest::keyClick(bands, Qt::Key_Delete);
    flush();
    EXPECT_EQ(bandRows(), QStringList{"08:00-10:00 0.01"});
    // The record must lose the band too, not just the list on the page.
    EXPECT_EQ(doc().providers[0].bands[0][0].size(), 1);
}

TEST_F(ProviderPage, NewAndOpenReloadThePageFromTheRecord)
{
    enterProvider("Alfa", "1055");
    enterBand(8, 0, 10, 0, "00100");
    testsupport::answerMessageBoxes({platform::IDNO}); // the entries are dropped
    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    EXPECT_TRUE(providerLines().isEmpty());
    EXPECT_TRUE(bandRows().isEmpty());
    // With the provider gone, the band editor is off again, as in an editor just started.
    EXPECT_FALSE(config()->GetDlgItem(CDialConfig::IDC_BANDS)->isEnabled());
    EXPECT_TRUE(item<QLineEdit>(CDialConfig::IDC_NAME)->text().isEmpty());
}

// After "Apri" the fields show the provider the list selects: "Aggiorna" writes
// them into that provider, so another's left there would overwrite it.
TEST_F(ProviderPage, AfterOpenTheFieldsShowTheSelectedProvider)
{
    enterProvider("Tim", "1055", QColor(10, 20, 30));
    enterProvider("Tom", "1066", QColor(40, 50, 60));
    nextFile = files.filePath("tariffe.lcc");
    command(CVeldmark2LCRDlg::ID_FILE_SAVE);
    ASSERT_TRUE(QFile::exists(nextFile));
    // Tom was inserted last, so the fields hold his values before the file is opened. Without this
    // starting point the checks below could pass even if "Apri" left the fields alone.
    ASSERT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "Tom");

    command(CVeldmark2LCRDlg::ID_FILE_OPEN);
    const int row = config()->ProviderList()->currentRow();
    // item() gives null for row -1, so the row is checked before it is used.
    ASSERT_GE(row, 0);
    EXPECT_EQ(config()->ProviderList()->item(row)->text(), "Tim");
    EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_NAME)->text(), "Tim");
    EXPECT_EQ(item<QLineEdit>(CDialConfig::IDC_PREFIX)->text(), "1055");
    // The colour counts as much as the texts, because "Aggiorna" writes it into the provider as
    // well.
    EXPECT_EQ(config()->ColourPicker()->Colour(), QColor(10, 20, 30));

    // "Aggiorna" at once leaves both providers as the file has them.
    click(CDialConfig::IDC_UPDATE_PROVIDER);
    EXPECT_EQ(doc().providers[0].name, "Tim");
    EXPECT_EQ(doc().providers[0].prefix, "1055");
    EXPECT_EQ(doc().providers[1].name, "Tom");
    EXPECT_EQ(providerLines(), (QStringList{"Tim", "Tom"}));
}

TEST_F(ProviderPage, HelpButtonLooksForTheHelpOfTheEditorsLanguage)
{
    click(CDialConfig::IDC_HELP);
    ASSERT_EQ(messageBoxes().size(), 1); // no help book in the build folder
    EXPECT_EQ(messageBoxes().last().text, "Impossibile trovare il file di help");
    EXPECT_EQ(messageBoxes().last().flags, platform::MB_ICONSTOP);
    // A language without help: nothing at all.
    LcrIniFile().language = "Tedesco";
    click(CDialConfig::IDC_HELP);
    // Still the one box from the first click: the list was not cleared in between, so a second
    // message would make it two.
    EXPECT_EQ(messageBoxes().size(), 1);
}
