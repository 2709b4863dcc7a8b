// The line sheet over the real model: each page's values in, changes, OK, the line's
// parameters and their modified flags; Cancel; the rights of each login.
#include "EditorsFixture.h"
#include "client/editors/PageAccessoLinea.h"
#include "client/editors/PageBlackListLine.h"
#include "client/editors/PageChiamataSequenziale.h"
#include "client/editors/PageDISA.h"
#include "client/editors/PageRoutingAutomatico.h"

#include <QListWidget>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using Seq = CPageChiamataSequenziale;

namespace {
// Runs the line sheet over the model and reads the outcome from the numbered parameters: a
// callback shows pages, changes controls and ends with confirm() or cancel(). Changes on the pages
// reach the model on OK, and an untouched value must come back exactly as it was, even when the
// page shows it in another form. Whole snapshots from allParams() and the list of modified
// parameters are compared, as value and flag can go wrong separately. The values of this enum are
// page positions in the sheet and must keep the order of its tabs.
enum Tab { TabAccess, TabDisa, TabBlackList, TabRouting, TabSequential };

// Gives the texts from top to bottom; with no such list the loop does not start and the result is
// empty.
QStringList rows(const platform::Dialog &page, int id)
{
    QStringList out;
    auto *list = page.Item<QListWidget>(id);
    for (int r = 0; list && r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Needs the full text of a row and takes the first match. It returns void because the ASSERT
// macros require that; on failure they leave this helper, not the calling test.
void select(const platform::Dialog &page, int id, const QString &text)
{
    auto *list = page.Item<QListWidget>(id);
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.front());
}

// Lines are counted from 0 here and from 1 on screen: runLine(1) opens "linea 2 (n° 82)", whose
// settings on the first page are parameter 239, that is 238 plus the index.
class LineSheet : public Editors
{
protected:
    int runLine(int line, const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run([this, line] { return editors->OnLineSheet(line); }, fn);
    }
};
} // namespace

TEST_F(LineSheet, ConfirmedWithoutAChangeWritesNothing)
{
    // Values a page shows otherwise than it keeps them: six digits without the fax
    // message, LCR on without an own area prefix, a one-digit DISA message, a step
    // set shorter than twelve, rings out of the list, routing of two digits.
    setParams({{239, "000111"}, {1, ""}, {276, "4"}, {82, "101"}, {287, "9"}, {71, "1"}, {252, "0039A12C"}});
    // Taken after setParams, so the odd values themselves are the reference.
    const QStringList before = allParams();
    const int result = runLine(1, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Programmazione linea 2 (n° 82)  ");
        EXPECT_EQ(tabs(sheet), "Abilitazioni|Disa|Black list linea|Routing Lirna Cell|Chiamata Sequenziale");
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            // Every page is brought up before OK, so a page that wrote back its own reading of a
            // value would be caught. Help on each one also records the help pages in tab order.
            ASSERT_TRUE(sheet.SetActivePage(i)) << i;
            sheet.SendCommand(platform::IDHELP);
        }
        auto *access = show<CPageAccessoLinea>(sheet, TabAccess);
        EXPECT_FALSE(access->GetDlgItem(CPageAccessoLinea::IDC_FAX_MESSAGE)->isVisible());
        EXPECT_FALSE(access->GetDlgItem(CPageAccessoLinea::IDC_FAX_MESSAGE_LABEL)->isVisible());
        // The stored digit says on, but without an area prefix in parameter 1 the box is unticked
        // and disabled. Saving that tick would lose the digit, which the snapshot comparison would
        // reveal.
        EXPECT_FALSE(checked(*access, CPageAccessoLinea::IDC_LCR));
        EXPECT_EQ(enabled(*access, {CPageAccessoLinea::IDC_LCR}), "0");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList({"Abilitazioni1.html", "Disa.html", "NumeriTelefonici1.html", "Routing.html",
                                      "ChiamataSequenziale.html"}));
    // A flag set on an unchanged value shows here; a value changed without its flag shows in the
    // snapshot below.
    EXPECT_TRUE(modifiedParams().isEmpty()) << modifiedParams().size();
    EXPECT_EQ(g_configModified, 0);
    EXPECT_EQ(allParams(), before);
}

// The first page packs its controls into one parameter, a digit each. A missing board is announced
// in the title but does not stop the editing.
TEST_F(LineSheet, AbilitazioniTakesItsDigits)
{
    // The area prefix in parameter 1 is what lets the LCR box be enabled, and so clicked, further
    // down.
    setParams({{240, "00010010"}, {1, "02"}});
    hardware("1100111111111111100"); // line 3 missing
    theConfigModel().SetAllModified(false);
    const int result = runLine(2, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Programmazione linea 3 (n° 83)  [Dispositivo non presente]");
        auto *page = show<CPageAccessoLinea>(sheet, TabAccess);
        EXPECT_EQ(page->GetDlgItemText(CPageAccessoLinea::IDC_LINE_CODE), "83");
        EXPECT_EQ(listItems(page->GetDlgItem(CPageAccessoLinea::IDC_DISA_DAY)),
                  QStringList({"Esclusione Disa/Fax", "Abilitazione Fax", "Abilitazione Disa",
                               "Abilitazione Disa / Fax"}));
        EXPECT_EQ(page->GetDlgItemText(CPageAccessoLinea::IDC_KIND), "Urbana");
        EXPECT_EQ(page->GetDlgItemText(CPageAccessoLinea::IDC_FAX_MESSAGE), "Tono");
        EXPECT_TRUE(checked(*page, CPageAccessoLinea::IDC_ENABLED));
        EXPECT_EQ(enabled(*page, {CPageAccessoLinea::IDC_LCR}), "1");
        picture(sheet, "line-sheet-abilitazioni");
        choose(page->GetDlgItem(CPageAccessoLinea::IDC_DISA_NIGHT), 3);
        choose(page->GetDlgItem(CPageAccessoLinea::IDC_KIND), 1);
        click(*page, CPageAccessoLinea::IDC_LCR);
        click(*page, CPageAccessoLinea::IDC_CLI);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    // From "00010010": the night list puts 3 in the second digit, the kind puts 1 in the fifth,
    // and the two boxes set the sixth and the eighth. The others keep their value.
    EXPECT_EQ(param(240), "03011111");
    EXPECT_EQ(modifiedParams(), QList<int>{240});
}

// A message parameter holds one digit per list, each digit being the position in it: "30" shows
// "Fabbrica" and "Nessuno".
TEST_F(LineSheet, DisaMessagesJollyAndRings)
{
    setParams({{271, "30"}, {272, "4"}, {283, "0"}, {286, "2"}, {52, "1"}});
    const int result = runLine(0, [&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageDISA>(sheet, TabDisa);
        EXPECT_EQ(listItems(page->GetDlgItem(CPageDISA::IDC_DAY1)),
                  QStringList({"Nessuno", "Messaggio 1", "Messaggio 2", "Fabbrica", "Ricevuta da PC"}));
        EXPECT_EQ(page->GetDlgItemText(CPageDISA::IDC_DAY1), "Fabbrica");
        EXPECT_EQ(page->GetDlgItemText(CPageDISA::IDC_DAY2), "Nessuno");
        // One digit: only the first list.
        EXPECT_EQ(page->GetDlgItemText(CPageDISA::IDC_NIGHT1), "Ricevuta da PC");
        // No second digit means no selection at all, which is not the same as "Nessuno" at
        // position 0.
        EXPECT_EQ(page->Item<QComboBox>(CPageDISA::IDC_NIGHT2)->currentIndex(), -1);
        EXPECT_EQ(page->GetDlgItemText(CPageDISA::IDC_RINGS), "DISA dopo il 2° squillo");
        EXPECT_TRUE(page->GetDlgItem(CPageDISA::IDC_WARNING)->isVisible()) << "answering machine mode";
        picture(sheet, "line-sheet-disa");
        click(*page, CPageDISA::IDC_JOLLY);
        // The tick swaps the groups: the six day, night and other lists go off and the two jolly
        // lists stay usable.
        EXPECT_EQ(enabled(*page, {1280, 1281, 1282, 1285, 1283, 1286, 1284, 1287}), "00000011");
        click(*page, CPageDISA::IDC_JOLLY);
        EXPECT_EQ(enabled(*page, {1280, 1281, 1282, 1285, 1283, 1286, 1284, 1287}), "11111111");
        // The third click leaves the box ticked, so parameter 283 ends as "1" and the jolly list
        // can be used.
        click(*page, CPageDISA::IDC_JOLLY);
        choose(page->GetDlgItem(CPageDISA::IDC_JOLLY2), 2);
        // Rings count from 1 and positions from 0, so position 4 is stored as "5".
        choose(page->GetDlgItem(CPageDISA::IDC_RINGS), 4);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(274), "32");
    EXPECT_EQ(param(283), "1");
    EXPECT_EQ(param(286), "5");
    // Still one digit: the empty second list does not pad the value, and disabling the lists does
    // not clear it.
    EXPECT_EQ(param(272), "4");
    EXPECT_EQ(modifiedParams(), QList<int>({274, 283, 286}));
    // The warning follows parameter 52 when the sheet is opened, so the change is made between the
    // two runs.
    theConfigModel().SetParam(52, "0");
    runLine(0, [&](CCustomPropertysheet &sheet) {
        EXPECT_FALSE(show<CPageDISA>(sheet, TabDisa)->GetDlgItem(CPageDISA::IDC_WARNING)->isVisible());
        cancel(sheet);
    });
}

// Phone text is translated on its way to the model: * is kept as A, P as B and # as C. The ten
// fields from 1812 to 1821 go to parameters 241 to 250 in the same order.
TEST_F(LineSheet, BlackListAndRoutingTravelAsText)
{
    setParams({{241, ""}, {70, "100"}, {73, "3"}, {74, ""}});
    const int result = runLine(0, [&](CCustomPropertysheet &sheet) {
        auto *list = show<CPageBlackListLine>(sheet, TabBlackList);
        type(list->GetDlgItem(1812), "0039*12#");
        // 27 digits, one over the limit, so the last is cut. The text typed next replaces it and
        // is the one saved as "B5".
        type(list->GetDlgItem(1821), "123456789012345678901234567");
        EXPECT_EQ(list->GetDlgItemText(1821).size(), 26) << "26 characters at most";
        type(list->GetDlgItem(1821), "P5");
        picture(sheet, "line-sheet-black-list");
        auto *routing = show<CPageRoutingAutomatico>(sheet, TabRouting);
        EXPECT_TRUE(checked(*routing, CPageRoutingAutomatico::IDC_ACTIVE));
        EXPECT_EQ(routing->GetDlgItemText(CPageRoutingAutomatico::IDC_PREFIX1), "3");
        picture(sheet, "line-sheet-routing");
        // Changes the third digit of parameter 70, from "100" to "101"; the first keeps routing
        // active.
        click(*routing, CPageRoutingAutomatico::IDC_TO_CELL);
        type(routing->GetDlgItem(CPageRoutingAutomatico::IDC_PREFIX2), "335");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(241), "0039A12C");
    EXPECT_EQ(param(250), "B5");
    EXPECT_EQ(param(70), "101");
    EXPECT_EQ(param(74), "335");
    EXPECT_EQ(modifiedParams(), QList<int>({70, 74, 241, 250}));
    // Opened again to prove the way back: the stored "0039A12C" must read as it was typed.
    runLine(0, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(show<CPageBlackListLine>(sheet, TabBlackList)->GetDlgItemText(1812), "0039*12#");
        cancel(sheet);
    });
}

// A step is twelve digits, one per extension, 1 for those that ring. Its ring count is a separate
// parameter: 79 goes with 97, and 83 with 101.
TEST_F(LineSheet, SequentialCallStepsAndRings)
{
    // Day step 1 of line 1: extensions 0, 1 and 11 ring, three times.
    setParams({{79, "110000000001"}, {97, "3"}, {82, "000000000000"}});
    // The numbers of the extensions start at index 11, so extension 5 is found at 16. The lists
    // show these texts, which is why rows are looked up by them.
    const QString e0 = theConfigModel().GetPncNumberText(11), e1 = theConfigModel().GetPncNumberText(12),
                  e11 = theConfigModel().GetPncNumberText(22), e5 = theConfigModel().GetPncNumberText(16);
    const int result = runLine(0, [&](CCustomPropertysheet &sheet) {
        auto *page = show<Seq>(sheet, TabSequential);
        EXPECT_EQ(page->GetDlgItemText(Seq::IDC_DAY_TITLE), "Step 1 giorno");
        EXPECT_EQ(page->GetDlgItemText(Seq::IDC_NIGHT_TITLE), "Step 1 notte");
        EXPECT_EQ(rows(*page, Seq::IDC_DAY_IN), QStringList({e0, e1, e11}));
        // The two lists share the twelve extensions: three ring, so nine are left.
        EXPECT_EQ(rows(*page, Seq::IDC_DAY_OUT).size(), 9);
        EXPECT_EQ(rows(*page, Seq::IDC_NIGHT_IN).size(), 0);
        EXPECT_EQ(page->GetDlgItemText(Seq::IDC_DAY_RINGS), "3");
        // At step 1 there is no way back, and without a selected row there is nothing to add or
        // remove.
        EXPECT_EQ(enabled(*page, {Seq::IDC_DAY_PREV, Seq::IDC_DAY_NEXT, Seq::IDC_DAY_ADD, Seq::IDC_DAY_REMOVE}),
                  "0100");
        picture(sheet, "line-sheet-chiamata-sequenziale");
        // One more ringing in day step 1, one out.
        select(*page, Seq::IDC_DAY_OUT, e5);
        EXPECT_EQ(enabled(*page, {Seq::IDC_DAY_ADD}), "1");
        page->SendCommand(Seq::IDC_DAY_ADD);
        select(*page, Seq::IDC_DAY_IN, e1);
        page->SendCommand(Seq::IDC_DAY_REMOVE);
        // The list stays in extension order: the one just added stands between 0 and 11, not at
        // the end.
        EXPECT_EQ(rows(*page, Seq::IDC_DAY_IN), QStringList({e0, e5, e11}));
        // Night step 2: extension 0, seven rings typed (five kept).
        page->SendCommand(Seq::IDC_NIGHT_NEXT);
        EXPECT_EQ(page->GetDlgItemText(Seq::IDC_NIGHT_TITLE), "Step 2 notte");
        // Goes one step too far on purpose to see that step 3 is the last, then returns to step 2
        // before changing it.
        page->SendCommand(Seq::IDC_NIGHT_NEXT);
        EXPECT_EQ(enabled(*page, {Seq::IDC_NIGHT_PREV, Seq::IDC_NIGHT_NEXT}), "10") << "step 3";
        page->SendCommand(Seq::IDC_NIGHT_PREV);
        select(*page, Seq::IDC_NIGHT_OUT, e0);
        page->SendCommand(Seq::IDC_NIGHT_ADD);
        auto *rings = page->Item<QLineEdit>(Seq::IDC_NIGHT_RINGS);
        rings->setText(QString());
        // setText() does not emit textEdited, so the signal is raised by hand to run the page's
        // handler. The field is emptied first, as it is when a user retypes the number.
        rings->textEdited(QString());
        rings->setText("7");
        rings->textEdited("7");
        EXPECT_EQ(rings->text(), "5");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    // Digits 0, 5 and 11 are set: extension 5 came in and extension 1 went out.
    EXPECT_EQ(param(79), "100001000001");
    EXPECT_EQ(param(83), "100000000000") << "night, step 2";
    EXPECT_EQ(param(101), "5");
    // The ring count in 97 and night step 1 in 82 were shown and left behind, yet stay unmarked.
    EXPECT_EQ(modifiedParams(), QList<int>({79, 83, 101}));
}

// One change on each of the five pages, so a page that wrote to the model before OK would alter
// the snapshot.
TEST_F(LineSheet, CancelAfterChangesOnEveryPageChangesNothing)
{
    const QStringList before = allParams();
    const int result = runLine(0, [&](CCustomPropertysheet &sheet) {
        choose(show<CPageAccessoLinea>(sheet, TabAccess)->GetDlgItem(CPageAccessoLinea::IDC_KIND), 2);
        click(*show<CPageDISA>(sheet, TabDisa), CPageDISA::IDC_JOLLY);
        type(show<CPageBlackListLine>(sheet, TabBlackList)->GetDlgItem(1815), "0612");
        click(*show<CPageRoutingAutomatico>(sheet, TabRouting), CPageRoutingAutomatico::IDC_ACTIVE);
        auto *seq = show<Seq>(sheet, TabSequential);
        select(*seq, Seq::IDC_DAY_OUT, theConfigModel().GetPncNumberText(13));
        seq->SendCommand(Seq::IDC_DAY_ADD);
        cancel(sheet);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(allParams(), before);
    EXPECT_TRUE(modifiedParams().isEmpty());
}

// Levels 2 and 4 may edit and levels 1 and 3 may not. Level 3 gets nothing here, though the
// intercom dialog still gives it the line and the bell.
TEST_F(LineSheet, EveryControlFollowsTheLogin)
{
    // Without the prefix the LCR box would be off even for a login with full rights.
    setParams({{1, "02"}});
    for (const auto &[level, editable] : {std::pair{1, false}, {2, true}, {3, false}, {4, true}}) {
        theConfigModel().SetAccessLevel(level);
        const QString on = editable ? "1" : "0";
        runLine(0, [&](CCustomPropertysheet &sheet) {
            auto *access = show<CPageAccessoLinea>(sheet, TabAccess);
            EXPECT_EQ(enabled(*access, {1407, 1409, 1415, 1411, 1412, 1267, 1190, 1192}), on.repeated(8)) << level;
            auto *disa = show<CPageDISA>(sheet, TabDisa);
            EXPECT_EQ(enabled(*disa, {1280, 1281, 1282, 1285, 1283, 1286, 1284, 1287, 1440, 1288}), on.repeated(10))
                << level;
            auto *list = show<CPageBlackListLine>(sheet, TabBlackList);
            EXPECT_EQ(enabled(*list, {1812, 1813, 1814, 1815, 1816, 1817, 1818, 1819, 1820, 1821}), on.repeated(10));
            auto *routing = show<CPageRoutingAutomatico>(sheet, TabRouting);
            EXPECT_EQ(enabled(*routing, {1560, 1562, 1561, 1222, 1223}), on.repeated(5)) << level;
            auto *seq = show<Seq>(sheet, TabSequential);
            // Selects a row first, so that a button found disabled is disabled by the login and
            // not for want of a selection.
            select(*seq, Seq::IDC_DAY_OUT, theConfigModel().GetPncNumberText(13));
            EXPECT_EQ(enabled(*seq, {1833, 1835, 1836, 1838, 1840, 1842, 1844, 1847, 1849}), on.repeated(9)) << level;
            if (level == 3)
                picture(sheet, "line-sheet-chiamata-sequenziale-extension-login");
            // OK is pressed at every level: disabled controls, too, must hand back their values
            // unchanged.
            confirm(sheet);
        });
        EXPECT_TRUE(modifiedParams().isEmpty()) << level;
    }
}
