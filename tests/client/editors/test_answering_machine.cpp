// The four answering-machine dialogs over the real model: values in, a change,
// OK and Cancel; the edit right; the time-band grid's checks and marks.
#include "EditorsFixture.h"
#include "client/editors/RispAbilitazioniDlg.h"
#include "client/editors/RispFasceDlg.h"
#include "client/editors/RispMessaggiDlg.h"
#include "client/editors/RispSelezioneDlg.h"
#include "client/editors/TimeSlotStrip.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTest>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

// Base for the tests below. Each one opens a dialog through its launcher in CConfigEditors, drives
// it from a callback, then checks param() values and the list from modifiedParams(), so those
// flags must be clear before a dialog opens.
class AnsweringMachine : public EditorsWithFiles
{
protected:
    void SetUp() override
    {
        EditorsWithFiles::SetUp();
        // The dialogs take edits only with param 52 at "1". It is set before the flags and
        // g_configModified are cleared, so that this set-up is not counted as something a dialog
        // wrote.
        theConfigModel().SetParam(52, "1");
        theConfigModel().SetAllModified(false);
        g_configModified = 0;
    }
    // D must be named at the call, as it cannot be deduced from a lambda. The result is the
    // dialog's own, IDOK or IDCANCEL, so fn has to end the dialog with a command it accepts.
    template <class D>
    int runRisp(int (CConfigEditors::*launcher)(), const std::function<void(D &)> &fn)
    {
        return run<D>([this, launcher] { return (editors.get()->*launcher)(); }, fn);
    }
    // Text holds two characters for each strip, in the order start hour, start minute, end hour,
    // end minute, for band 1 and then band 2. A short text empties the rest: "0800    " fills
    // strips 0 and 1, and mid() past the end gives nothing for strips 4 to 7.
    static void setDay(CRispFasceDlg &dlg, int day, const QString &text)
    {
        for (int f = 0; f < 8; ++f) {
            const QString piece = text.mid(2 * f, 2).trimmed();
            if (piece.isEmpty()) {
                // Emptied as a user would: Delete twice.
                CTimeSlotStrip *s = dlg.Strip(day, f);
                // Puts a known character in first, so that Delete has something to remove even
                // where the strip was already empty.
                s->SetText(QStringLiteral("0"), false);
                s->setFocus();
                QTest::keyClick(s, Qt::Key_Delete);
                QTest::keyClick(s, Qt::Key_Delete);
            } else {
                dlg.Strip(day, f)->SetText(piece, true);
            }
        }
        // Handled here, before the caller reads the marks or the OK button, which would otherwise
        // still reflect the grid before these edits.
        QCoreApplication::processEvents(); // the strips' notices
    }
    // The marks of a day's eight strips: '.' none, 'E' error, 'M' missing; 'r' read-only.
    static QString marks(CRispFasceDlg &dlg, int day)
    {
        QString out;
        for (int f = 0; f < 8; ++f) {
            CTimeSlotStrip *s = dlg.Strip(day, f);
            // The first match wins, so 'r' stands for a read-only strip that has neither mark.
            out += s->HasErrorMark() ? u'E' : s->HasMissingMark() ? u'M' : s->IsReadOnly() ? u'r' : u'.';
        }
        return out;
    }
};

TEST_F(AnsweringMachine, EveryDialogIsReadOnlyOutsideAnsweringMachineModeOrForAnExtensionLogin)
{
    // The first row has the wrong mode with an access level that may edit; the other two have the
    // right mode with levels that may not. Only the wrong mode turns the warning red.
    const struct {
        const char *mode;
        int level;
        bool red;
    } rows[] = {{"0", 2, true}, {"1", 3, false}, {"1", 1, false}};
    for (const auto &row : rows) {
        theConfigModel().SetParam(52, row.mode);
        theConfigModel().SetAccessLevel(row.level);
        theConfigModel().SetAllModified(false);
        const auto check = [&](platform::Dialog &dlg, int warningId, QList<int> inputs, const char *name) {
            EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled()) << name;
            QWidget *warning = dlg.GetDlgItem(warningId);
            EXPECT_TRUE(warning->isVisibleTo(&dlg)) << name;
            // Compares two truth values, so a red warning in a row that expects none fails as
            // well.
            EXPECT_EQ(warning->palette().color(QPalette::WindowText) == QColor(255, 0, 0), row.red) << name;
            for (int id : inputs)
                EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << name << " " << id;
            if (row.level == 2)
                picture(dlg, QStringLiteral("answering-%1-read-only").arg(name));
            // The command is sent straight to the dialog, past the disabled button, so the handler
            // itself must refuse it. Result 0 means still open, which is why Cancel has to follow.
            dlg.SendCommand(IDOK);
            EXPECT_EQ(dlg.Result(), 0) << "OK does nothing";
            dlg.SendCommand(IDCANCEL);
        };
        using A = CRispAbilitazioniDlg;
        runRisp<A>(&CConfigEditors::OnRispAbilitazioni, [&](A &d) {
            check(d, A::IDC_WARNING, {A::IDC_REPEATS, A::IDC_DTMF, A::IDC_ANSWER, A::IDC_FAX}, "abilitazioni");
        });
        runRisp<CRispFasceDlg>(&CConfigEditors::OnRispFasce, [&](CRispFasceDlg &d) {
            // No input ids are passed because the grid's 56 strips, eight for each of seven days,
            // are made read-only rather than disabled; the loop checks them instead.
            check(d, CRispFasceDlg::IDC_WARNING, {}, "fasce");
            for (int day = 0; day < 7; ++day)
                for (int f = 0; f < 8; ++f)
                    EXPECT_TRUE(d.Strip(day, f)->IsReadOnly());
        });
        runRisp<CRispMessaggiDlg>(&CConfigEditors::OnRispMessaggi, [&](CRispMessaggiDlg &d) {
            check(d, CRispMessaggiDlg::IDC_WARNING, {1916, 1917, 1918, 1920, 1922}, "messaggi");
        });
        using S = CRispSelezioneDlg;
        runRisp<S>(&CConfigEditors::OnRispSelezione, [&](S &d) {
            check(d, S::IDC_WARNING, {S::IDC_DIGIT0, S::IDC_DIGIT0 + 9, S::IDC_NO_SELECTION, S::IDC_NIGHT}, "selezione");
        });
    }
    EXPECT_TRUE(modifiedParams().isEmpty());

    // Editable: the warning is hidden.
    theConfigModel().SetParam(52, "1");
    // The loop's last row left the level at 1, which would keep the dialog read-only.
    theConfigModel().SetAccessLevel(2);
    runRisp<CRispMessaggiDlg>(&CConfigEditors::OnRispMessaggi, [&](CRispMessaggiDlg &d) {
        EXPECT_FALSE(d.GetDlgItem(CRispMessaggiDlg::IDC_WARNING)->isVisibleTo(&d));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        d.SendCommand(IDCANCEL);
    });
}

TEST_F(AnsweringMachine, AbilitazioniTakesEachLinesFlagsAndChecksTheRepeatsFirst)
{
    using A = CRispAbilitazioniDlg;
    theConfigModel().SetParam(65, "1");
    theConfigModel().SetAllModified(false);
    g_configModified = 0;
    // A repeat count of 0 is refused before anything is written; Cancel then leaves the model.
    int result = runRisp<A>(&CConfigEditors::OnRispAbilitazioni, [&](A &d) {
        EXPECT_EQ(d.windowTitle(), "Abilitazioni");
        QStringList tabs;
        for (int i = 0; i < d.Item<QTabBar>(A::IDC_TABS)->count(); ++i)
            tabs << d.Item<QTabBar>(A::IDC_TABS)->tabText(i);
        EXPECT_EQ(tabs, QStringList({"Linea 1", "Linea 2", "Linea 3"}));
        EXPECT_EQ(d.GetDlgItemText(A::IDC_REPEATS), "20");
        EXPECT_FALSE(d.Item<QCheckBox>(A::IDC_ANSWER)->isChecked());
        d.SelectTab(1);
        EXPECT_TRUE(d.Item<QCheckBox>(A::IDC_ANSWER)->isChecked()) << "line 2 answers";
        // Flags are changed on two tabs before the bad repeat count, so that a dialog which wrote
        // them ahead of its check would show up in modifiedParams().
        d.Item<QCheckBox>(A::IDC_FAX)->click();
        d.SelectTab(2);
        d.Item<QCheckBox>(A::IDC_ANSWER)->click();
        d.Item<QCheckBox>(A::IDC_DTMF)->click();
        picture(d, "answering-abilitazioni");
        type(d.GetDlgItem(A::IDC_REPEATS), "0");
        d.SendCommand(IDOK);
        EXPECT_EQ(d.Result(), 0) << "stays open";
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Digitare un numero intero compreso tra 1 e 99."});
        EXPECT_TRUE(modifiedParams().isEmpty()) << "nothing written before the check";
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_EQ(g_configModified, 0);

    result = runRisp<A>(&CConfigEditors::OnRispAbilitazioni, [&](A &d) {
        d.SelectTab(1);
        d.Item<QCheckBox>(A::IDC_FAX)->click();
        d.SelectTab(2);
        d.Item<QCheckBox>(A::IDC_ANSWER)->click();
        d.Item<QCheckBox>(A::IDC_DTMF)->click();
        type(d.GetDlgItem(A::IDC_REPEATS), "7");
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(39), "7");
    EXPECT_EQ(param(53), "1");
    EXPECT_EQ(param(66), "1");
    EXPECT_EQ(param(68), "1");
    EXPECT_EQ(modifiedParams(), QList<int>({39, 53, 66, 68}));

    // Confirmed without a change: nothing marked.
    theConfigModel().SetAllModified(false);
    g_configModified = 0;
    // OK must compare with the model rather than write everything back, or this confirmation would
    // flag parameters to be sent for nothing.
    runRisp<A>(&CConfigEditors::OnRispAbilitazioni, [&](A &d) { d.SendCommand(IDOK); });
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_EQ(g_configModified, 0);
}

TEST_F(AnsweringMachine, AbilitazioniWithoutALineBoardWritesOnlyTheRepeats)
{
    using A = CRispAbilitazioniDlg;
    // With this hardware string the dialog finds no line board, and its single tab carries the
    // notice instead of a line's name.
    hardware("0000111111111111100");
    theConfigModel().SetAllModified(false);
    runRisp<A>(&CConfigEditors::OnRispAbilitazioni, [&](A &d) {
        QTabBar *tabs = d.Item<QTabBar>(A::IDC_TABS);
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), "Nessuna scheda urbana montata sul PABX");
        // One character for each id in the order given: answer and fax are disabled, DTMF is still
        // enabled.
        EXPECT_EQ(enabled(d, {A::IDC_ANSWER, A::IDC_FAX, A::IDC_DTMF}), "001");
        // The box can be clicked, but its change is not stored: only param 39 is flagged below.
        d.Item<QCheckBox>(A::IDC_DTMF)->click();
        type(d.GetDlgItem(A::IDC_REPEATS), "25");
        picture(d, "answering-abilitazioni-no-line");
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(modifiedParams(), QList<int>{39});
    EXPECT_EQ(param(39), "25");
}

TEST_F(AnsweringMachine, TimeBandsAreCheckedMarkedAndStored)
{
    // Marks has one character for each strip, band 1 in the first four and band 2 in the last
    // four. In "0800150011001300" band 1 ends at 15:00, after band 2's start and end, so all three
    // times are marked; with 08:00-13:00 and 12:00-18:00 only the end and the start that cross
    // are. Band 2 is read-only where it is empty and band 1 is incomplete. "Valid" is its own
    // column because band 2 alone is refused without a mark.
    const struct {
        const char *day; // eight fields of two digits, "  " empty
        bool valid;
        const char *marks;
    } rows[] = {
        {"0800123014301800", true, "........"},
        {"1230080014001800", false, "EEEE...."},  // band 1 ends before it starts
        {"12300800        ", false, "EEEE...."},
        {"0800130012001800", false, "..EEEE.."},  // band 1 runs into band 2
        {"0800150011001300", false, "..EEEEEE"},  // and past its end
        {"1000120008000900", false, "EEEEEEEE"},  // band 2 before band 1
        {"0800    14301800", false, "EEMM...."},  // band 1's end missing
        {"08      14301800", false, "EMMM...."},
        {"0800    ", false, "EEMMrrrr"},          // band 2 waits for band 1
        {"2500120014001800", false, "EEEE...."},  // an hour above 23
        {"0860120014001800", false, "EEEE...."},  // a minute above 59
        {"        14001800", false, "........"},  // band 2 alone
        {"                ", true, "....rrrr"},
        {"08001200", true, "........"},
        {"0800120012001800", true, "........"},   // touching bands are fine
    };
    for (const auto &row : rows) {
        runRisp<CRispFasceDlg>(&CConfigEditors::OnRispFasce, [&](CRispFasceDlg &d) {
            // Only this day is replaced; the other six keep the model's bands, which must be valid
            // for a row to expect true. Cancel and a new dialog give each row the same start.
            setDay(d, 2, QString::fromLatin1(row.day));
            EXPECT_EQ(d.ValidateGrid(), row.valid) << row.day;
            EXPECT_EQ(d.GetDlgItem(IDOK)->isEnabled(), row.valid) << row.day;
            EXPECT_EQ(marks(d, 2), QString::fromLatin1(row.marks)) << row.day;
            d.SendCommand(IDCANCEL);
        });
    }
    EXPECT_TRUE(modifiedParams().isEmpty()) << "Cancel writes nothing";
}

TEST_F(AnsweringMachine, TimeBandsShowTheModelAndStoreOnlyChangedDays)
{
    CConfigModel &model = theConfigModel();
    // Day d is kept in param 45 + d, so this is day 1. Its nine characters split into 08, 00, 12,
    // 30 and a single "1", which fills no strip.
    model.SetParam(46, "080012301"); // a lone last character is not shown
    model.SetAllModified(false);
    g_configModified = 0;
    runRisp<CRispFasceDlg>(&CConfigEditors::OnRispFasce, [&](CRispFasceDlg &d) {
        EXPECT_EQ(d.Strip(0, 0)->GetText(), "08");
        EXPECT_EQ(d.Strip(0, 7)->GetText(), "00");
        EXPECT_EQ(d.Strip(1, 3)->GetText(), "30");
        EXPECT_EQ(d.Strip(1, 4)->GetText(), "");
        EXPECT_EQ(d.Strip(5, 0)->GetText(), "") << "Saturday is empty";
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        d.SendCommand(IDOK);
    });
    // The unshown last character must not make the day look changed, or a plain OK would cut it
    // from the stored value.
    EXPECT_TRUE(modifiedParams().isEmpty()) << "confirmed without a change";
    EXPECT_EQ(param(46), "080012301");
    EXPECT_EQ(g_configModified, 0);

    // Typed with the keyboard: Saturday morning; Friday emptied.
    const int result = runRisp<CRispFasceDlg>(&CConfigEditors::OnRispFasce, [&](CRispFasceDlg &d) {
        // Two digits go to each strip: f = 2 takes the characters from position 4, "12".
        for (int f = 0; f < 4; ++f) {
            d.Strip(5, f)->setFocus();
            QTest::keyClicks(d.Strip(5, f), QStringLiteral("09001230").mid(f * 2, 2));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(marks(d, 5), "........") << "band 1 complete: band 2 may be typed";
        setDay(d, 4, "                ");
        d.Strip(0, 1)->setFocus();
        picture(d, "answering-fasce");
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(50), "09001230");
    // An emptied day is stored as an empty string, not as blanks.
    EXPECT_EQ(param(49), "");
    EXPECT_EQ(modifiedParams(), QList<int>({49, 50}));
}

TEST_F(AnsweringMachine, TimeBandGridPicturedWithItsMarks)
{
    // Four days in different states for one picture: bands out of order, an end missing, bands
    // overlapping, and a half-filled band 1 that keeps band 2 read-only.
    runRisp<CRispFasceDlg>(&CConfigEditors::OnRispFasce, [&](CRispFasceDlg &d) {
        setDay(d, 1, "1230080014001800");
        setDay(d, 2, "0800    14301800");
        setDay(d, 3, "0800130012001800");
        setDay(d, 4, "0800    ");
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        picture(d, "answering-fasce-marks");
        d.SendCommand(IDCANCEL);
    });
}

TEST_F(AnsweringMachine, MessagesShowAndTakeTheirNumbers)
{
    CConfigModel &model = theConfigModel();
    // Messages are stored counting from 1 while the list counts from 0, so "3" selects index 2.
    model.SetParam(42, "3");
    model.SetParam(44, "");
    model.SetAllModified(false);
    runRisp<CRispMessaggiDlg>(&CConfigEditors::OnRispMessaggi, [&](CRispMessaggiDlg &d) {
        EXPECT_EQ(listItems(d.GetDlgItem(1918)), QStringList({"Messaggio 1", "Messaggio 2", "Messaggio 3", "Messaggio 4", "Messaggio 5"}));
        EXPECT_EQ(d.Item<QComboBox>(1918)->currentIndex(), 2);
        EXPECT_EQ(d.Item<QComboBox>(1922)->currentIndex(), 0) << "an empty value shows the first";
        picture(d, "answering-messaggi");
        d.SendCommand(IDOK);
    });
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_EQ(param(44), "") << "not taken for a change";

    runRisp<CRispMessaggiDlg>(&CConfigEditors::OnRispMessaggi, [&](CRispMessaggiDlg &d) {
        choose(d.GetDlgItem(1916), 4);
        // Chooses what is already stored, index 2 for "3", so param 42 must stay unflagged.
        choose(d.GetDlgItem(1918), 2);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(param(40), "5");
    EXPECT_EQ(param(42), "3");
    EXPECT_EQ(modifiedParams(), QList<int>{40});

    model.SetAllModified(false);
    runRisp<CRispMessaggiDlg>(&CConfigEditors::OnRispMessaggi, [&](CRispMessaggiDlg &d) {
        choose(d.GetDlgItem(1917), 3);
        d.SendCommand(IDCANCEL);
    });
    EXPECT_TRUE(modifiedParams().isEmpty());
}

TEST_F(AnsweringMachine, ExternalSelectionRoutesToAllEndOrANumber)
{
    using S = CRispSelezioneDlg;
    CConfigModel &model = theConfigModel();
    // Digit n is kept in param 54 + n; params 36 and 37 hold the no-selection and night choices.
    model.SetParam(54, "");    // digit 0: empty shows "Tutti"
    model.SetParam(55, "99");  // digit 1: end of call
    model.SetParam(56, "012"); // digit 2: the second extension
    model.SetParam(36, "025"); // a call group
    model.SetAllModified(false);
    runRisp<S>(&CConfigEditors::OnRispSelezione, [&](S &d) {
        const QStringList all = listItems(d.GetDlgItem(S::IDC_DIGIT0));
        // Two fixed entries, twelve extensions and seven call groups make 21.
        EXPECT_EQ(all.size(), 2 + 12 + 7) << "the general call's own number is left out";
        EXPECT_EQ(all.mid(0, 3), QStringList({"Tutti", "Termina conversazione", "41"}));
        EXPECT_FALSE(all.contains("40"));
        EXPECT_EQ(d.GetDlgItemText(S::IDC_DIGIT0), "Tutti");
        EXPECT_EQ(d.GetDlgItemText(S::IDC_DIGIT0 + 1), "Termina conversazione");
        EXPECT_EQ(d.GetDlgItemText(S::IDC_DIGIT0 + 2), "42");
        EXPECT_EQ(d.GetDlgItemText(S::IDC_NO_SELECTION), "732");
        picture(d, "answering-selezione");
        d.SendCommand(IDOK);
    });
    EXPECT_TRUE(modifiedParams().isEmpty()) << "the empty digit is not taken for a change";
    EXPECT_EQ(param(54), "");

    runRisp<S>(&CConfigEditors::OnRispSelezione, [&](S &d) {
        choose(d.GetDlgItem(S::IDC_DIGIT0), 1);
        // Choosing "Tutti" stores "023", whereas a digit left empty shows the same text and stays
        // empty.
        choose(d.GetDlgItem(S::IDC_DIGIT0 + 1), 0);
        choose(d.GetDlgItem(S::IDC_DIGIT0 + 3), 5); // 44
        // The groups start at index 2 + 12 = 14, so 16 is the third, 733. It is stored as "026",
        // one above the "025" shown earlier as 732.
        choose(d.GetDlgItem(S::IDC_NIGHT), 16);     // group 733
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(param(54), "99");
    EXPECT_EQ(param(55), "023");
    EXPECT_EQ(param(57), "014");
    EXPECT_EQ(param(37), "026");
    // The list comes in ascending parameter order, not in the order of the choices.
    EXPECT_EQ(modifiedParams(), QList<int>({37, 54, 55, 57}));
}
