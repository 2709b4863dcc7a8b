// The general sheet over the real model: each page's values in, a change, OK, the
// parameters and their modified flags; Cancel; help per page; editing rights.
#include "EditorsFixture.h"
#include "client/editors/PageAbilitazioniGenerali.h"
#include "client/editors/PageDataOra.h"
#include "client/editors/PageDerivatiGenerali.h"
#include "client/editors/PageNumeriGruppi.h"
#include "client/editors/PageVarie.h"
#include "client/link/ServerLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

namespace {
// Page positions as show and SetActivePage take them; they must follow the order of the tab titles
// checked in the first test.
enum Tab { TabGeneral, TabSpecial, TabClock, TabTimers, TabNumbering };

// Reads lists and edits alike through WindowText, so the tests compare what the user sees and not
// a list position or a stored code.
QString shown(QWidget *w)
{
    return platform::WindowText(w);
}

// Stands in for the user leaving an edit. The event goes straight to the widget and is handled
// before the call returns, so checks made on losing focus have run by then, with no need for real
// window focus.
void leave(QWidget *edit)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
}
} // namespace

// The risk covered is a page that normalises on OK: it would rewrite an odd but stored value that
// the user never touched.
TEST_F(Editors, GeneralSheetConfirmedWithoutAChangeWritesNothing)
{
    // Values the pages show differently from how they hold them: a one-digit DISA
    // timer (kept as two digits), a flash value out of its list, an empty seizure
    // code, an operator station with its switch on.
    CConfigModel &model = theConfigModel();
    // Each value would betray a careless write-back. The timer "5" would become "05", as typed
    // timers are stored with two digits, and "7" for parameter 0 lies beyond the five entries of
    // the music list.
    for (const auto &[n, value] : {std::pair{19, "5"}, {20, "7"}, {5, "9"}, {17, ""}, {21, "012"}, {22, "1"},
                                   {0, "7"}, {23, "05"}})
        model.SetParam(n, QString::fromUtf8(value));
    // Setting up the values must not count as a change, so both the flags and the global counter
    // are cleared before the sheet opens.
    model.SetAllModified(false);
    g_configModified = 0;
    QMap<int, QString> before;
    for (int n = 0; n < CConfigModel::kGeneralParams; ++n)
        before[n] = param(n);

    const int result = runGeneralSheet([&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Programmazioni generali del centralino");
        QStringList tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs << sheet.GetPage(i)->Title();
        EXPECT_EQ(tabs.join('|'), "Abilitazioni|Interni Speciali|Data e Ora|Timer|Numerazione Gruppi/Linee");
        // Every page is activated, so OK is tested with all five pages having shown their values,
        // and the help command reaches each page in turn.
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            sheet.SendCommand(platform::IDHELP);
        }
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList({"Abilitazioni.html", "InterniSpeciali.html", "DataEOra.html", "Timer.html",
                                      "NumerazioneGruppiLinee.html"}));
    // The stored timers are legal, so neither moving between the tabs nor OK may raise a
    // complaint.
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_TRUE(modifiedParams().isEmpty()) << modifiedParams().size();
    EXPECT_EQ(g_configModified, 0);
    for (int n = 0; n < CConfigModel::kGeneralParams; ++n)
        EXPECT_EQ(param(n), before[n]) << "parameter " << n;
}

TEST_F(Editors, GeneralSheetCancelledAfterChangesOnEveryPageChangesNothing)
{
    // Cleared beforehand so the last check proves something: the receiver can be the main window
    // again only if it was set while the sheet ran.
    theServerLink().SetReceiver(nullptr);
    // One change is made on each of the five pages before Cancel, covering a list, plain edits and
    // a check box, so a page that wrote to the model too early would be caught.
    const int result = runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *general = show<CPageAbilitazioniGenerali>(sheet, TabGeneral);
        choose(general->GetDlgItem(CPageAbilitazioniGenerali::IDC_MUSIC), 4);
        type(general->GetDlgItem(CPageAbilitazioniGenerali::IDC_PASSWORD), "9999");
        auto *special = show<CPageDerivatiGenerali>(sheet, TabSpecial);
        choose(special->GetDlgItem(CPageDerivatiGenerali::IDC_FAX), 3);
        auto *clock = show<CPageDataOra>(sheet, TabClock);
        clock->Item<QCheckBox>(CPageDataOra::IDC_DAYLIGHT_SAVING)->setChecked(false);
        auto *timers = show<CPageVarie>(sheet, TabTimers);
        type(timers->GetDlgItem(CPageVarie::IDC_DISA_TIMER1), "44");
        auto *numbering = show<CPageNumeriGruppi>(sheet, TabNumbering);
        type(numbering->GetDlgItem(1463), "Ufficio");
        cancel(sheet);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(modifiedParams().isEmpty());
    // These are the values from before the sheet: music "1", no fax role, DISA timer "25". They
    // are compared directly because the empty flag list alone would not show a value changed
    // without its flag.
    EXPECT_EQ(param(0), "1");
    EXPECT_EQ(param(25), "");
    EXPECT_EQ(param(19), "25");
    // The clock page took the server's replies: the main window has them again.
    EXPECT_EQ(theServerLink().GetReceiver(), &mainWindow);
}

TEST_F(Editors, AbilitazioniShowsAndTakesBackItsSettings)
{
    theConfigModel().SetParam(116, "1234");
    theConfigModel().SetAllModified(false);
    // The first run changes six settings and stores them; the second opens the sheet anew to see
    // them converted back for display.
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageAbilitazioniGenerali>(sheet, TabGeneral);
        QWidget *music = page->GetDlgItem(CPageAbilitazioniGenerali::IDC_MUSIC);
        EXPECT_EQ(listItems(music).join('|'), "Nessuna|Fabbrica|Ricevuta da PC|Esterna|Registrata da telefono");
        EXPECT_EQ(shown(music), "Fabbrica"); // the factory value "1"
        EXPECT_EQ(listItems(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_DISA_MODE)).join('|'), "Disa|Risponditore");
        auto *password = page->Item<QLineEdit>(CPageAbilitazioniGenerali::IDC_PASSWORD);
        // The password must be masked on screen while the edit still holds the real text "1234",
        // so leaving it alone keeps it unchanged.
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), "1234");
        EXPECT_EQ(shown(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_INTERNATIONAL_PREFIX)), "00");
        picture(sheet, "general-sheet-abilitazioni");

        // The music choice is stored as its list position: "Fabbrica" at 1 is the factory "1", and
        // entry 4, "Registrata da telefono", is stored as "4". Reordering the list would change
        // the meaning of saved configurations.
        choose(music, 4);
        type(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_OWN_PREFIX), "0*1");
        type(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_INTERNATIONAL_PREFIX), "00#");
        type(password, "9876");
        choose(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_DISA_MODE), 1);
        choose(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_PAGING), 1);
        confirm(sheet);
    });
    EXPECT_EQ(param(0), "4");
    // Prefixes are typed with keypad signs and stored with letters, '*' as A and '#' as C, so
    // "0*1" becomes "0A1" and "00#" becomes "00C".
    EXPECT_EQ(param(1), "0A1");
    // The model keeps the own prefix a second time in areaPrefix; both copies must change
    // together.
    EXPECT_EQ(theConfigModel().areaPrefix, "0A1");
    EXPECT_EQ(param(2), "00C");
    EXPECT_EQ(param(116), "9876");
    EXPECT_EQ(param(52), "1");
    EXPECT_EQ(param(38), "1");
    // The list is in parameter order, not in the order the controls were changed.
    EXPECT_EQ(modifiedParams(), QList<int>({0, 1, 2, 38, 52, 116}));

    // Shown again in display form.
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageAbilitazioniGenerali>(sheet, TabGeneral);
        EXPECT_EQ(shown(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_OWN_PREFIX)), "0*1");
        EXPECT_EQ(shown(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_INTERNATIONAL_PREFIX)), "00#");
        // A prefix of five characters cannot be typed.
        type(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_OWN_PREFIX), "01234");
        // The limit is four characters: the fifth is dropped while typing and no message is
        // needed.
        EXPECT_EQ(shown(page->GetDlgItem(CPageAbilitazioniGenerali::IDC_OWN_PREFIX)), "0123");
        cancel(sheet);
    });
}

TEST_F(Editors, AbilitazioniWarnsExactlyWhenTheAnsweringMachineBoardIsMissing)
{
    // The two values differ only in the last character, the answering machine board, so any
    // difference in the warning comes from that board alone.
    for (const char *hardware : {"1110111111111111100", "1110111111111111101"}) {
        theConfigModel().SetParam(125, hardware);
        const bool missing = QByteArray(hardware).endsWith('0');
        runGeneralSheet([&](CCustomPropertysheet &sheet) {
            auto *page = show<CPageAbilitazioniGenerali>(sheet, TabGeneral);
            QWidget *warning = page->GetDlgItem(CPageAbilitazioniGenerali::IDC_BOARD_WARNING);
            // isVisibleTo asks whether the label would appear once the page does, so the result
            // depends on the label's own hidden state and not on the window being on screen.
            EXPECT_EQ(warning->isVisibleTo(page), missing) << hardware;
            // The red colour is checked in both runs, so it must be set even while the warning is
            // hidden.
            EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            if (missing)
                picture(sheet, "general-sheet-abilitazioni-no-board");
            cancel(sheet);
        });
    }
}

// Roles are chosen by telephone number but stored as three-digit positions in the numbering plan,
// so a role follows the entry and not the number it has at the moment.
TEST_F(Editors, InterniSpecialiAssignsRolesByNumberingPlanEntry)
{
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageDerivatiGenerali>(sheet, TabSpecial);
        using P = CPageDerivatiGenerali;
        // A new configuration: nobody has a role but the extension to warn, entry 11.
        for (int id : {P::IDC_OPERATOR, P::IDC_VOICE_MAIL, P::IDC_FAX, P::IDC_INTERCOM1, P::IDC_INTERCOM2,
                       P::IDC_INTERCOM3})
            EXPECT_EQ(shown(page->GetDlgItem(id)), "Nessuno") << id;
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_WARN)), "41");
        // The switch has no meaning without an operator station, so it stays disabled until one is
        // chosen.
        EXPECT_FALSE(page->GetDlgItem(P::IDC_OPERATOR_ACTIVE)->isEnabled());
        // The operator station may be a call group; the other roles only an extension.
        const QStringList operators = listItems(page->GetDlgItem(P::IDC_OPERATOR));
        // "Nessuno", twelve extensions and seven call groups make 20 entries.
        EXPECT_EQ(operators.size(), 1 + 12 + 7);
        // Position 0 is "Nessuno" and 1 to 12 are extensions 41 to 52, so position 12 is 52, the
        // last extension, and the groups start at 13 with 731.
        EXPECT_EQ(operators.mid(12, 3), QStringList({"52", "731", "732"}));
        EXPECT_EQ(listItems(page->GetDlgItem(P::IDC_FAX)).size(), 1 + 12);
        // One entry fewer than the fax list: there must always be an extension to warn, so
        // "Nessuno" is not offered.
        EXPECT_EQ(listItems(page->GetDlgItem(P::IDC_WARN)).size(), 12);

        choose(page->GetDlgItem(P::IDC_FAX), 3);      // 43
        choose(page->GetDlgItem(P::IDC_OPERATOR), 14); // group 732
        EXPECT_TRUE(page->GetDlgItem(P::IDC_OPERATOR_ACTIVE)->isEnabled());
        page->Item<QCheckBox>(P::IDC_OPERATOR_ACTIVE)->setChecked(true);
        choose(page->GetDlgItem(P::IDC_INTERCOM2), 4); // 44
        picture(sheet, "general-sheet-interni-speciali");
        confirm(sheet);
    });
    // Extension 41 is entry 11, so 43 is entry 13, stored as "013", and 44 is "014". Group 732 is
    // stored the same way, as "025".
    EXPECT_EQ(param(25), "013");
    EXPECT_EQ(param(21), "025");
    EXPECT_EQ(param(22), "1");
    EXPECT_EQ(param(27), "014");
    EXPECT_EQ(modifiedParams(), QList<int>({21, 22, 25, 27}));

    // "Nessuno" for the operator empties the role and switches it off.
    theConfigModel().SetAllModified(false);
    // Starts from what the first run stored, which also checks that entry "025" is turned back
    // into the number 732.
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageDerivatiGenerali>(sheet, TabSpecial);
        EXPECT_EQ(shown(page->GetDlgItem(CPageDerivatiGenerali::IDC_OPERATOR)), "732");
        EXPECT_TRUE(page->Item<QCheckBox>(CPageDerivatiGenerali::IDC_OPERATOR_ACTIVE)->isChecked());
        // Emptying the operator role must do two things at once: clear the switch and disable it.
        // Otherwise the switch could stay on with no station behind it.
        page->SendCommand(CPageDerivatiGenerali::IDC_OPERATOR_NONE);
        page->SendCommand(CPageDerivatiGenerali::IDC_FAX_NONE);
        EXPECT_FALSE(page->Item<QCheckBox>(CPageDerivatiGenerali::IDC_OPERATOR_ACTIVE)->isChecked());
        EXPECT_FALSE(page->GetDlgItem(CPageDerivatiGenerali::IDC_OPERATOR_ACTIVE)->isEnabled());
        confirm(sheet);
    });
    EXPECT_EQ(param(21), "");
    // The switch is stored as "0" and not emptied, unlike the role itself. Intercom 2 was not
    // touched, so parameter 27 is missing from the list of changes.
    EXPECT_EQ(param(22), "0");
    EXPECT_EQ(param(25), "");
    EXPECT_EQ(modifiedParams(), QList<int>({21, 22, 25}));
}

TEST_F(Editors, InterniSpecialiRefusesANumberTheNumberingPlanLacks)
{
    // A list that offers a number no entry of the numbering plan holds.
    const QStringList numbers = {"41", "99"};
    // The page is built by hand here, since the regular sheet would offer only numbers from the
    // plan. The number list is passed by address and the page is added to the sheet by address, so
    // list, page and sheet are declared in that order and destroyed in reverse.
    CPageDerivatiGenerali page;
    page.SetExtensionList(&numbers);
    page.SetFax("41");
    CCustomPropertysheet sheet(QStringLiteral("Prova"), &mainWindow);
    sheet.AddPage(&page);
    sheet.Create();
    // With "Nessuno" at 0 and 41 at 1, position 2 is 99. The wrapper stops the test if choose
    // itself fails, because the OK that follows would then check nothing.
    ASSERT_NO_FATAL_FAILURE(choose(page.GetDlgItem(CPageDerivatiGenerali::IDC_FAX), 2));
    // The sheet was opened with Create and runs no modal loop, so commands are sent to it directly
    // and its state can be read right after.
    sheet.SendCommand(IDOK);
    EXPECT_EQ(sheet.Result(), 0) << "the sheet stays open";
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Il numero 99 non si trova nel piano di numerazione."});
    EXPECT_EQ(testsupport::messageBoxes().value(0).title, "Messaggio per l'utente");
    // The refused choice must not reach the page's value: the fax stays 41 although the list shows
    // 99.
    EXPECT_EQ(page.GetFax(), "41");
    sheet.SendCommand(IDCANCEL);

    // A role whose number no list offers is kept, not replaced by a number that
    // merely begins like it.
    CPageDerivatiGenerali other;
    const QStringList extensions = {"41", "42"};
    other.SetExtensionList(&extensions);
    other.SetVoiceMail("4");
    CCustomPropertysheet second(QStringLiteral("Prova"), &mainWindow);
    second.AddPage(&other);
    second.Create();
    // The value "4" is a prefix of both 41 and 42. Index -1 means nothing is selected, so the
    // lookup must compare whole numbers; a match by prefix would pick 41 and then store it on OK.
    EXPECT_EQ(other.Item<QComboBox>(CPageDerivatiGenerali::IDC_VOICE_MAIL)->currentIndex(), -1);
    second.SendCommand(IDOK);
    // OK with nothing selected keeps the old value, since an empty selection here means the number
    // is not listed and not that the user chose none.
    EXPECT_EQ(other.GetVoiceMail(), "4");
}

TEST_F(Editors, TimerChecksItsValues)
{
    CConfigModel &model = theConfigModel();
    // The two DISA timers start from odd lengths: one digit is shown as it is, while three
    // characters cannot be a two-digit timer and are shown as 0.
    model.SetParam(19, "5");
    model.SetParam(20, "123");
    model.SetAllModified(false);
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageVarie>(sheet, TabTimers);
        QWidget *parking = page->GetDlgItem(CPageVarie::IDC_PARKING);
        EXPECT_EQ(shown(parking), "90");
        EXPECT_EQ(shown(page->GetDlgItem(CPageVarie::IDC_DISA_TIMER1)), "5");
        EXPECT_EQ(shown(page->GetDlgItem(CPageVarie::IDC_DISA_TIMER2)), "0") << "more than two characters";
        EXPECT_EQ(shown(page->GetDlgItem(CPageVarie::IDC_PARKING_NOTE)),
                  "La durata è espressa in secondi \nValore compreso tra 0 e 300");
        picture(sheet, "general-sheet-timer");

        // The parking timer is checked when the edit is left.
        for (const char *value : {"301", "300", "0"}) {
            // Each value needs a fresh list of messages, or the complaint about 301 would still be
            // counted for 300 and 0.
            testsupport::clearMessageBoxes();
            type(parking, value);
            leave(parking);
            // Both ends of the range are allowed, so 300 and 0 are kept. 301 goes first because
            // the edit must then return to 90, the value shown when the page opened.
            const bool refused = QByteArray(value) == "301";
            EXPECT_EQ(testsupport::messageBoxTexts(),
                      refused ? QStringList{"Il timer di parcheggio deve avere un valore compreso tra 0 e 300"}
                              : QStringList())
                << value;
            EXPECT_EQ(shown(parking), refused ? "90" : value);
        }

        // A DISA timer read as 0 must be corrected before the page can be left.
        testsupport::clearMessageBoxes();
        // The second timer shows 0, which is outside 1 to 99, so the page refuses to be left even
        // though the user never typed that 0. Correcting it is what makes the later OK possible.
        EXPECT_FALSE(sheet.SetActivePage(TabGeneral));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Digitare un numero intero compreso tra 1 e 99."});
        type(page->GetDlgItem(CPageVarie::IDC_DISA_TIMER2), "30");
        type(page->GetDlgItem(CPageVarie::IDC_DISA_TIMER1), "6");
        type(page->GetDlgItem(CPageVarie::IDC_LINE_CALL), "12");
        confirm(sheet);
    });
    EXPECT_EQ(param(18), "0");
    // A typed "6" is filled up to two digits, "06". The untouched "5" in the first test of this
    // file stays as it is, because only a change is stored.
    EXPECT_EQ(param(19), "06");
    EXPECT_EQ(param(20), "30");
    EXPECT_EQ(param(237), "12");
    // Parameter 18 is listed because the last value left in the parking edit was 0, which is a
    // legal setting and not an empty one.
    EXPECT_EQ(modifiedParams(), QList<int>({18, 19, 20, 237}));
}

// Covers both directions: the group lists are built from the extensions' data, while names,
// seizure code and flash time are taken back from the page on OK.
TEST_F(Editors, NumberingShowsGroupsAndTakesBackNamesSeizureAndFlash)
{
    CConfigModel &model = theConfigModel();
    // The first extension, absent, belongs to groups 1 and 3; the second to group 1.
    CInternoData first = model.GetInterno(0);
    // This is a copy of the extension's record; nothing changes in the model until SetInterno puts
    // it back.
    first.SetName("Ufficio");
    // One character per call group, so "1010000" means groups 1 and 3 of the seven.
    first.SetGroups("1010000");
    // An absent extension must still appear among the group members, which the expected "41
    // Ufficio" below confirms.
    first.SetPresent(0);
    model.SetInterno(first, 0);
    CInternoData second = model.GetInterno(1);
    second.SetGroups("1000000");
    model.SetInterno(second, 1);
    model.SetParam(5, "3");
    model.SetAllModified(false);

    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageNumeriGruppi>(sheet, TabNumbering);
        using P = CPageNumeriGruppi;
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_GENERAL_CALL)), "40");
        EXPECT_EQ(shown(page->GetDlgItem(P::kNumberIds[0])), "731");
        EXPECT_EQ(shown(page->GetDlgItem(P::kNumberIds[6])), "737");
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_PRIVATE_LINE)), "80");
        // A member is shown as its number, a space and its name. The second extension has no name,
        // so its entry ends in the space.
        EXPECT_EQ(listItems(page->GetDlgItem(P::kMemberIds[0])), QStringList({"41 Ufficio", "42 "}));
        EXPECT_EQ(listItems(page->GetDlgItem(P::kMemberIds[2])), QStringList({"41 Ufficio"}));
        // An empty group shows the placeholder "Vuoto" and its list is disabled, so the
        // placeholder cannot be taken for a member.
        EXPECT_EQ(listItems(page->GetDlgItem(P::kMemberIds[1])), QStringList({"Vuoto"}));
        EXPECT_FALSE(page->GetDlgItem(P::kMemberIds[1])->isEnabled());
        EXPECT_TRUE(page->GetDlgItem(P::kMemberIds[0])->isEnabled());
        // The flash time is stored counting from 1 while the list counts from 0: stored "3" shows
        // as 600 ms., and choosing position 3 below is stored as "4".
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_FLASH)), "600 ms.");
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_FIRST_LINE)), "0");
        picture(sheet, "general-sheet-numerazione");

        choose(page->GetDlgItem(P::IDC_SEIZURE), 1);
        // The first-line number follows the seizure code as soon as it is chosen, before OK, so
        // the user sees the effect on the numbering.
        EXPECT_EQ(shown(page->GetDlgItem(P::IDC_FIRST_LINE)), "9") << "at once";
        choose(page->GetDlgItem(P::IDC_FLASH), 3);
        // A name of more than 20 characters cannot be typed.
        type(page->GetDlgItem(P::kNameIds[1]), QString(21, u'x'));
        // The text is cut at 20 characters while typing, so the stored name in parameter 168 is
        // already within the limit.
        EXPECT_EQ(shown(page->GetDlgItem(P::kNameIds[1])), QString(20, u'x'));
        type(page->GetDlgItem(P::kNameIds[0]), "Commerciale");
        confirm(sheet);
    });
    EXPECT_EQ(param(17), "9");
    // The code is held in two places, parameter 17 and entry 31 of the numbering plan; OK has to
    // update both or they would disagree.
    EXPECT_EQ(model.GetPncNumberText(31), "9") << "the first-free-line entry follows the code";
    EXPECT_EQ(param(5), "4");
    EXPECT_EQ(param(167), "Commerciale");
    EXPECT_EQ(param(168), QString(20, u'x'));
    EXPECT_EQ(modifiedParams(), QList<int>({5, 17, 167, 168}));
}

// Two things are checked at each level: which controls can be used, and that values stay visible
// and unwritten when they cannot.
TEST_F(Editors, GeneralSheetControlsFollowTheAccessLevel)
{
    using A = CPageAbilitazioniGenerali;
    using S = CPageDerivatiGenerali;
    using T = CPageVarie;
    using N = CPageNumeriGruppi;
    // Entry "011" is extension 41. With no operator station the switch is disabled at every level,
    // which would hide the one right that level 3 has.
    theConfigModel().SetParam(21, "011"); // an operator station, so its switch may be usable
    theConfigModel().SetAllModified(false);
    struct Row {
        int level;
        // One digit per control, in the order of the id lists passed to enabled below; a control
        // added there needs a digit in every row.
        QString general, special, timers, numbering;
    };
    // special: the seven lists, the six "Nessuno" buttons, the operator's switch.
    const Row rows[] = {
        {0, "111111", "11111111111111", "1111", "111111111"},
        {1, "000000", "00000000000000", "0000", "000000000"},
        {2, "111111", "11111111111111", "1111", "111111111"},
        {3, "000000", "00000000000001", "0000", "000000000"},
        {4, "111111", "11111111111111", "1111", "111111111"},
    };
    // Levels 0, 2 and 4 may edit everything checked here and level 1 nothing. Level 3 is the mixed
    // case: only the last digit of special, the operator's switch, is 1.
    for (const Row &row : rows) {
        // Set before the sheet is opened, so the pages are built with this level's rights.
        theConfigModel().SetAccessLevel(row.level);
        runGeneralSheet([&](CCustomPropertysheet &sheet) {
            auto *general = show<A>(sheet, TabGeneral);
            EXPECT_EQ(enabled(*general, {A::IDC_PASSWORD, A::IDC_MUSIC, A::IDC_OWN_PREFIX, A::IDC_INTERNATIONAL_PREFIX,
                                         A::IDC_DISA_MODE, A::IDC_PAGING}),
                      row.general)
                << "level " << row.level;
            auto *special = show<S>(sheet, TabSpecial);
            // Fourteen digits: seven lists, six "Nessuno" buttons and the switch. There is one
            // button fewer than lists because the extension to warn cannot be emptied.
            EXPECT_EQ(enabled(*special, {S::IDC_OPERATOR, S::IDC_VOICE_MAIL, S::IDC_FAX, S::IDC_WARN, S::IDC_INTERCOM1,
                                         S::IDC_INTERCOM2, S::IDC_INTERCOM3, S::IDC_OPERATOR_NONE,
                                         S::IDC_VOICE_MAIL_NONE, S::IDC_FAX_NONE, S::IDC_INTERCOM1_NONE,
                                         S::IDC_INTERCOM2_NONE, S::IDC_INTERCOM3_NONE, S::IDC_OPERATOR_ACTIVE}),
                      row.special)
                << "level " << row.level;
            auto *timers = show<T>(sheet, TabTimers);
            EXPECT_EQ(enabled(*timers, {T::IDC_PARKING, T::IDC_DISA_TIMER1, T::IDC_DISA_TIMER2, T::IDC_LINE_CALL}),
                      row.timers)
                << "level " << row.level;
            auto *numbering = show<N>(sheet, TabNumbering);
            // Seven of the nine controls are named by plain id, and not in rising order, so the
            // digits must be matched to this list and not to the numbers.
            EXPECT_EQ(enabled(*numbering, {N::IDC_SEIZURE, N::IDC_FLASH, 1463, 1465, 1467, 1469, 1464, 1466, 1468}),
                      row.numbering)
                << "level " << row.level;
            if (row.level == 3)
                picture(sheet, "general-sheet-numerazione-level3");
            // Disabled controls still show the values, and confirming writes nothing.
            EXPECT_EQ(shown(general->GetDlgItem(A::IDC_MUSIC)), "Fabbrica");
            confirm(sheet);
        });
        // The flags are cleared only once, before the loop, so a write at one level would also
        // fail the levels that follow; the first one reported is where to look.
        EXPECT_TRUE(modifiedParams().isEmpty()) << "level " << row.level;
    }
}
