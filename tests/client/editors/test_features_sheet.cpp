// The features sheet over the real model: day and night service, the private-line
// services with their device lists, the hot line; OK, Cancel, rights.
#include "EditorsFixture.h"
#include "platform/widgets/BitmapComboBox.h"
#include "client/editors/PageAltre.h"
#include "client/editors/PageLineaPrivata.h"
#include "client/editors/PageSerNotte.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimeEdit>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

namespace {
// The values are page positions: the tests pass them to show and SetActivePage, so the order must
// match the tab titles "Servizio notte|Linea privata|Varie" expected in the first test.
enum Tab { TabNight, TabPrivateLine, TabOther };

// Gives a null QTime when the id is not a QTimeEdit of the page, so a comparison with a real time
// such as 22:00 fails as an ordinary expectation instead of dereferencing a null pointer.
QTime pickerTime(const platform::Dialog &page, int id)
{
    auto *t = page.Item<QTimeEdit>(id);
    return t ? t->time() : QTime();
}

// Every test here sets parameters first, then drives the sheet from a callback and reads the model
// once the sheet has closed. The callback must therefore end with confirm or cancel.
class FeaturesSheet : public Editors
{
protected:
    // Opens the sheet through the same editor entry point the program has, OnFeaturesSheet, and
    // hands the open sheet to fn. The return value is the one the sheet closed with, IDOK or
    // IDCANCEL.
    int runFeatures(const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run([this] { return editors->OnFeaturesSheet(); }, fn);
    }
};
} // namespace

// Guards the rule that OK writes only what the user changed. A page that wrote back what it
// displays would damage each value here that it cannot display faithfully.
TEST_F(FeaturesSheet, ConfirmedWithoutAChangeWritesNothing)
{
    // Values the pages cannot show as stored: times out of range, a line that is not
    // listed, automatic mode without a command while the night is on.
    setParams({{30, "2"}, {31, "1"}, {33, "25000630"}, {32, "2200"}, {4, "0"}, {14, "3"}, {24, ""},
               {6, "0612*"}, {15, "12"}, {13, "0039A12C"}, {7, "5"}});
    // The command is held apart from the numbered parameters, so the allParams comparison would
    // miss a change to it; it gets its own check at the end.
    theConfigModel().SetNightServiceCommand(0);
    const QStringList before = allParams();
    const int result = runFeatures([&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Prestazioni");
        EXPECT_EQ(tabs(sheet), "Servizio notte|Linea privata|Varie");
        auto *night = show<CPageSerNotte>(sheet, TabNight);
        // "25000630" reads as on at 25:00, off at 06:30. Hour 25 is no valid time, so the whole
        // pair counts as not set and the box stays clear, while the stored text must survive OK.
        EXPECT_FALSE(checked(*night, CPageSerNotte::IDC_WEEKDAY_SET)) << "hour 25";
        EXPECT_FALSE(checked(*night, CPageSerNotte::IDC_NIGHT));
        EXPECT_FALSE(checked(*night, CPageSerNotte::IDC_DAY));
        // The answer has to be queued before the next show, because moving to another tab is what
        // makes the night page ask about automatic mode without times.
        testsupport::answerMessageBoxes({IDOK}); // automatic without times: go on
        auto *privateLine = show<CPageLineaPrivata>(sheet, TabPrivateLine);
        // Parameter 4 holds "0", the first free private line, a choice the list offers only when a
        // private line exists. The page falls back to "Nessuna" without that counting as a change.
        EXPECT_EQ(privateLine->GetDlgItemText(CPageLineaPrivata::IDC_TRANSFER_LINE), "Nessuna");
        // This number is stored with a plain '*'. Turning it into the form used for typed numbers
        // would give "0612A", so an untouched field must not be converted and written on OK.
        EXPECT_EQ(privateLine->GetDlgItemText(CPageLineaPrivata::IDC_TRANSFER_NUMBER), "0612*");
        show<CPageAltre>(sheet, TabOther);
        // Help is sent to whichever page is active, so each page is activated first; the three
        // help files are expected in tab order.
        for (int i = 0; i < 3; ++i) {
            sheet.SetActivePage(i);
            sheet.SendCommand(platform::IDHELP);
        }
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList({"ServizioNotte.html", "LineaPrivata.html", "Varie.html"}));
    // Four separate traces of a write are checked: the modified flags, the global counter, the
    // parameter values, and the command. Values alone would not reveal a parameter rewritten with
    // its own content.
    EXPECT_TRUE(modifiedParams().isEmpty()) << modifiedParams().size();
    EXPECT_EQ(g_configModified, 0);
    EXPECT_EQ(allParams(), before);
    EXPECT_EQ(theConfigModel().GetNightServiceCommand(), 0);
}

TEST_F(FeaturesSheet, NightServiceTimesAndTheDayNightCommand)
{
    // Parameter 33 packs the weekday on and off times as HHMMHHMM, so "22000630" is 22:00 to
    // 06:30. Parameter 32 does the same for the weekend, and empty means no times.
    setParams({{30, "2"}, {31, "0"}, {33, "22000630"}, {32, ""}, {34, "1"}});
    theConfigModel().SetNightServiceCommand(0);
    const int result = runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageSerNotte>(sheet, TabNight);
        EXPECT_EQ(page->GetDlgItemText(CPageSerNotte::IDC_MODE), "Automatico");
        EXPECT_TRUE(checked(*page, CPageSerNotte::IDC_WEEKDAY_SET));
        EXPECT_EQ(pickerTime(*page, CPageSerNotte::IDC_WEEKDAY_ON), QTime(22, 0));
        EXPECT_EQ(pickerTime(*page, CPageSerNotte::IDC_WEEKDAY_OFF), QTime(6, 30));
        EXPECT_FALSE(checked(*page, CPageSerNotte::IDC_WEEKEND_SET));
        // enabled gives one digit per id in the order listed: "10" says the weekday time can be
        // edited while the weekend time cannot, since the weekend box is clear.
        EXPECT_EQ(enabled(*page, {CPageSerNotte::IDC_WEEKDAY_ON, CPageSerNotte::IDC_WEEKEND_ON}), "10");
        // Pending command 0: neither box shows a state.
        EXPECT_FALSE(checked(*page, CPageSerNotte::IDC_NIGHT));
        EXPECT_FALSE(checked(*page, CPageSerNotte::IDC_DAY));
        picture(sheet, "features-sheet-servizio-notte");
        // Ticking the night box while the command is 0 makes the command 1 and parameter 31 "1" on
        // OK, and must leave the day box clear.
        click(*page, CPageSerNotte::IDC_NIGHT);
        EXPECT_FALSE(checked(*page, CPageSerNotte::IDC_DAY));
        click(*page, CPageSerNotte::IDC_WEEKEND_SET);
        EXPECT_EQ(enabled(*page, {CPageSerNotte::IDC_WEEKEND_ON, CPageSerNotte::IDC_WEEKEND_OFF}), "11");
        page->Item<QTimeEdit>(CPageSerNotte::IDC_WEEKEND_ON)->setTime(QTime(13, 5));
        page->Item<QTimeEdit>(CPageSerNotte::IDC_WEEKEND_OFF)->setTime(QTime(8, 0));
        // Only the on time changes here. The stored result must join the new 21:15 with the
        // untouched 06:30, giving "21150630"; the weekend pair 13:05 and 08:00 becomes "13050800".
        page->Item<QTimeEdit>(CPageSerNotte::IDC_WEEKDAY_ON)->setTime(QTime(21, 15));
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(33), "21150630");
    EXPECT_EQ(param(32), "13050800");
    EXPECT_EQ(param(31), "1");
    EXPECT_EQ(theConfigModel().GetNightServiceCommand(), 1);
    // Mode and short code, parameters 30 and 34, were on the page too but not altered, so they
    // must be absent from this list.
    EXPECT_EQ(modifiedParams(), QList<int>({31, 32, 33}));
}

TEST_F(FeaturesSheet, ModesEnableTheirControls)
{
    setParams({{30, "1"}, {31, "1"}, {33, "22000630"}, {32, ""}});
    runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageSerNotte>(sheet, TabNight);
        // Read afresh after every mode change. The digits stand for short code, weekday box, night
        // box, weekday on time and weekend on time; the last stays 0 throughout because no weekend
        // times are set.
        const auto state = [&] {
            return enabled(*page, {CPageSerNotte::IDC_SHORT_CODE, CPageSerNotte::IDC_WEEKDAY_SET,
                                   CPageSerNotte::IDC_NIGHT, CPageSerNotte::IDC_WEEKDAY_ON,
                                   CPageSerNotte::IDC_WEEKEND_ON});
        };
        // Manual: the boxes show the night state.
        EXPECT_EQ(state(), "11110");
        EXPECT_TRUE(checked(*page, CPageSerNotte::IDC_NIGHT));
        EXPECT_FALSE(checked(*page, CPageSerNotte::IDC_DAY));
        // The mode constants double as list positions in choose, so they must keep the order of
        // the list entries.
        choose(page->GetDlgItem(CPageSerNotte::IDC_MODE), CPageSerNotte::ExternalSwitch);
        EXPECT_EQ(state(), "00000");
        choose(page->GetDlgItem(CPageSerNotte::IDC_MODE), CPageSerNotte::Automatic);
        EXPECT_EQ(state(), "11110");
        // The weekend has no times from the start, so clearing the weekday box leaves automatic
        // mode with nothing to switch on, which is the condition for the warning.
        click(*page, CPageSerNotte::IDC_WEEKDAY_SET); // no times at all now
        // Leaving the page asks; Cancel stays, OK goes on.
        testsupport::answerMessageBoxes({IDCANCEL});
        // A refused page change returns false and keeps the active index. Answering OK to the same
        // question further down lets the change through, so the warning does not block the user
        // for good.
        EXPECT_FALSE(sheet.SetActivePage(TabOther));
        EXPECT_EQ(sheet.GetActiveIndex(), TabNight);
        // A fatal check, because front() on an empty list is undefined behaviour.
        ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxTexts().front().startsWith("Attenzione dovete scegliere gli orari"));
        testsupport::answerMessageBoxes({IDOK});
        EXPECT_TRUE(sheet.SetActivePage(TabOther));
        confirm(sheet);
    });
    EXPECT_EQ(param(30), "2");
    // Clearing the box erases the old "22000630" instead of leaving it beside the new mode.
    EXPECT_EQ(param(33), "");
}

TEST_F(FeaturesSheet, DeviceListsOfferThePrivateLinesAndTheStoredOne)
{
    // No private line (every line "Urbana"): "Nessuna" and the stored line only.
    setParams({{14, "2"}, {4, ""}, {15, "33"}, {6, "44"}, {24, "012"}});
    runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageLineaPrivata>(sheet, TabPrivateLine);
        EXPECT_EQ(listItems(page->GetDlgItem(CPageLineaPrivata::IDC_TRANSFER_LINE)), QStringList{"Nessuna"});
        EXPECT_EQ(listItems(page->GetDlgItem(CPageLineaPrivata::IDC_NOTICE_LINE)),
                  QStringList({"Nessuna", "Linea 2 (82)"}));
        EXPECT_EQ(page->GetDlgItemText(CPageLineaPrivata::IDC_NOTICE_LINE), "Linea 2 (82)");
        EXPECT_EQ(page->NoticeLines().ListedBitmaps(), QList<int>({348, 346}));
        cancel(sheet);
    });
    // Line 2 private, line 3 missing but every device shown.
    setParams({{239, "00011010"}});
    hardware("1100111111111111100");
    theConfigModel().SetShowAllDevices(1);
    const int result = runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageLineaPrivata>(sheet, TabPrivateLine);
        QWidget *list = page->GetDlgItem(CPageLineaPrivata::IDC_TRANSFER_LINE);
        EXPECT_EQ(listItems(list), QStringList({"Nessuna", "Prima linea privata libera", "Linea 1 (81)",
                                                "Linea 2 (82)", "Linea 3 (83)"}));
        EXPECT_EQ(page->TransferLines().ListedBitmaps(), QList<int>({348, 350, 346, 347, 349}));
        picture(sheet, "features-sheet-linea-privata");
        choose(list, 1);
        confirm(sheet);
    });
    // The setting belongs to the shared model and not to the sheet, so it is put back as soon as
    // the sheet closes.
    theConfigModel().SetShowAllDevices(0);
    EXPECT_EQ(result, IDOK);
    // Position 1, "Prima linea privata libera", is stored as "0", not as the list position.
    // Parameter 14 still holds the "2" set before the first run, as the notice line was never
    // touched.
    EXPECT_EQ(param(4), "0");
    EXPECT_EQ(param(14), "2");
}

// Parameter 24 is left empty, so no voice mail extension is configured and the notice cannot be
// enabled whatever the user types.
TEST_F(FeaturesSheet, NoticeNeedsTheVoiceMailExtension)
{
    setParams({{24, ""}, {15, ""}, {6, ""}});
    runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageLineaPrivata>(sheet, TabPrivateLine);
        EXPECT_EQ(enabled(*page, {CPageLineaPrivata::IDC_TRANSFER_LINE, CPageLineaPrivata::IDC_NOTICE_LINE}), "00");
        type(page->GetDlgItem(CPageLineaPrivata::IDC_TRANSFER_NUMBER), "0612");
        type(page->GetDlgItem(CPageLineaPrivata::IDC_NOTICE_NUMBER), "55");
        // Typing a transfer number is enough to enable its line list. The notice list stays
        // disabled despite its number "55", because it also needs the voice mail extension.
        EXPECT_EQ(enabled(*page, {CPageLineaPrivata::IDC_TRANSFER_LINE, CPageLineaPrivata::IDC_NOTICE_LINE}), "10");
        // The warning comes when the edit loses focus. sendEvent delivers the event directly and
        // returns after it is handled, so the message can be checked on the next line and the
        // window needs no real focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(page->GetDlgItem(CPageLineaPrivata::IDC_NOTICE_NUMBER), &out);
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{"Per poter attivare questa prestazione è necessario prima configurare il "
                              "derivato segreteria!"});
        cancel(sheet);
    });
}

TEST_F(FeaturesSheet, NumbersTravelInPabxFormAndCancelKeepsEverything)
{
    setParams({{13, ""}, {6, ""}});
    const QStringList before = allParams();
    // Changes are made on two different pages before Cancel, so the comparison shows that the
    // whole sheet is dropped, not just the page in front.
    EXPECT_EQ(runFeatures([&](CCustomPropertysheet &sheet) {
                  type(show<CPageAltre>(sheet, TabOther)->GetDlgItem(CPageAltre::IDC_NUMBER), "0039*12#");
                  type(show<CPageLineaPrivata>(sheet, TabPrivateLine)->GetDlgItem(CPageLineaPrivata::IDC_TRANSFER_NOTE),
                       "Ufficio");
                  cancel(sheet);
              }),
              IDCANCEL);
    EXPECT_EQ(allParams(), before);
    EXPECT_TRUE(modifiedParams().isEmpty());

    runFeatures([&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageAltre>(sheet, TabOther);
        type(page->GetDlgItem(CPageAltre::IDC_NUMBER), "0039*12#");
        type(page->GetDlgItem(CPageAltre::IDC_NOTE), "Portineria");
        picture(sheet, "features-sheet-varie");
        confirm(sheet);
    });
    // The keypad signs are stored as letters, '*' as A and '#' as C, so "0039*12#" becomes
    // "0039A12C". The note is free text and is stored as typed.
    EXPECT_EQ(param(13), "0039A12C");
    EXPECT_EQ(param(122), "Portineria");
    EXPECT_EQ(modifiedParams(), QList<int>({13, 122}));
    // Opens the sheet once more to check the way back: the stored letters must be displayed as '*'
    // and '#'.
    runFeatures([&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(show<CPageAltre>(sheet, TabOther)->GetDlgItemText(CPageAltre::IDC_NUMBER), "0039*12#");
        cancel(sheet);
    });
}

TEST_F(FeaturesSheet, ControlsFollowTheLogin)
{
    // Manual mode with the short code on: an extension login may switch day and night.
    setParams({{30, "1"}, {34, "1"}, {6, "0612"}, {15, "55"}, {24, "012"}});
    // Each string has one digit per control, 1 for enabled, in the order of the id list handed to
    // enabled further down. Adding a control means extending both.
    struct Case {
        int level;
        const char *night;   // mode, short code, weekday box, weekday time, night, day
        const char *privateLine; // 1171 1172 1184 1948 1177 1182 1180
        const char *other;
    };
    // Levels 2 and 4 get the same rights and level 1 gets none. Level 3 keeps the night and day
    // boxes plus two private-line controls, 1184 and 1180. The weekday time stays 0 even with full
    // rights, since it also depends on the weekday box.
    for (const Case &c : {Case{1, "000000", "0000000", "00"}, Case{2, "111011", "1111111", "11"},
                          Case{3, "000011", "0010001", "00"}, Case{4, "111011", "1111111", "11"}}) {
        // The level is set before the sheet opens, so each pass sees pages built for that login.
        theConfigModel().SetAccessLevel(c.level);
        runFeatures([&](CCustomPropertysheet &sheet) {
            auto *night = show<CPageSerNotte>(sheet, TabNight);
            EXPECT_EQ(enabled(*night, {CPageSerNotte::IDC_MODE, CPageSerNotte::IDC_SHORT_CODE,
                                       CPageSerNotte::IDC_WEEKDAY_SET, CPageSerNotte::IDC_WEEKDAY_ON,
                                       CPageSerNotte::IDC_NIGHT, CPageSerNotte::IDC_DAY}),
                      c.night)
                << "level " << c.level;
            auto *privateLine = show<CPageLineaPrivata>(sheet, TabPrivateLine);
            EXPECT_EQ(enabled(*privateLine, {1171, 1172, 1184, 1948, 1177, 1182, 1180}), c.privateLine)
                << "level " << c.level;
            if (c.level == 3)
                picture(sheet, "features-sheet-linea-privata-extension-login");
            auto *other = show<CPageAltre>(sheet, TabOther);
            EXPECT_EQ(enabled(*other, {CPageAltre::IDC_NUMBER, CPageAltre::IDC_NOTE}), c.other) << c.level;
            confirm(sheet);
        });
        // The flags are not cleared between levels, so a write at one level would also show in the
        // passes after it. Disabled controls must not be taken for changes on OK.
        EXPECT_TRUE(modifiedParams().isEmpty()) << c.level;
    }
}
