// "Impostazioni": the tile size, the panels shown, the language, the legend and the
// product page, and what the main window does after "Conferma".
#include "platform/core/ProcessWide.h"
#include "tests/monitor/windows/Fixture.h"

#include "platform/widgets/LinkLabel.h"
#include "monitor/windows/LampApp.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/SettingsSheet.h"
#include "tests/common/WindowInput.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace monitor;

using platform::IDOK;

namespace {
// Opens the sheet from the main window; fn fills the first page before "Conferma".
void RunSheet(CMainFrame &frame, const std::function<void(CCustomPropertysheet &, CPageDimIcon &)> &fn,
              bool confirm = true)
{
    // The responder plays the user while the sheet is open. Its ASSERTs return only from this
    // lambda, so with a wrong dialog or page fn is skipped and RunSheet still goes on to its end.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
        ASSERT_NE(sheet, nullptr);
        auto *page = dynamic_cast<CPageDimIcon *>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        fn(*sheet, *page);
        if (confirm)
            sheet->SendCommand(IDOK);
    });
    frame.ShowSettings(&frame);
    // Posted messages run only when events are processed; without this the callers would read tile
    // positions and bar visibility from before the new layout.
    QCoreApplication::processEvents(); // the posted layout and calls-bar messages
}
} // namespace

TEST_F(MonitorWindows, TheTileSizeShowsInThePreviewAndLaysTheTilesOut)
{
    // A fatal failure inside OpenFrame returns only from OpenFrame; the wrapper ends the test too,
    // before frame is used.
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    frame->resize(900, 600);
    QCoreApplication::processEvents();
    RunSheet(*frame, [&](CCustomPropertysheet &sheet, CPageDimIcon &page) {
        EXPECT_EQ(sheet.windowTitle(), "Impostazioni");
        EXPECT_EQ(sheet.GetDlgItemText(IDOK), "Conferma");
        EXPECT_EQ(sheet.GetDlgItemText(platform::IDCANCEL), "Annulla");
        QSlider *slider = page.Item<QSlider>(CPageDimIcon::IDC_TILE_SIZE);
        EXPECT_EQ(slider->minimum(), 50);
        EXPECT_EQ(slider->maximum(), 200);
        EXPECT_EQ(slider->value(), 100);
        // setValue emits the slider's change signal, so the preview has to follow at once, while
        // the sheet is open and nothing is confirmed.
        slider->setValue(200);
        auto *preview = static_cast<CPreviewStatic *>(page.GetDlgItem(CPageDimIcon::IDC_PREVIEW));
        EXPECT_EQ(preview->PictureRect().size(), QSize(66, 66));
        snapshot(sheet, "Impostazioni-Visualizzazione");
        // Enter does not close the sheet.
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible());
    });
    EXPECT_EQ(monitor->settings.tileWidth, 200);
    EXPECT_EQ(monitor->settings.tileHeight, 200);
    // x is the new tile width: the layout ran again with 200 instead of 100.
    EXPECT_EQ(frame->View()->Panel().Tile(1).Geometry().topLeft(), QPoint(200, 20));
}

TEST_F(MonitorWindows, CancelChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    // The bar's starting state is read, not assumed, and the box is then set to its opposite; a
    // fixed value might equal the start and prove nothing. isVisibleTo leaves aside whether the
    // frame itself is on screen.
    const bool shown = frame->LampBar()->isVisibleTo(frame.get());
    RunSheet(
        *frame,
        [&](CCustomPropertysheet &, CPageDimIcon &page) {
            page.Item<QSlider>(CPageDimIcon::IDC_TILE_SIZE)->setValue(150);
            page.Item<QCheckBox>(CPageDimIcon::IDC_LAMP_PANEL)->setChecked(!shown);
        },
        false);
    EXPECT_EQ(monitor->settings.tileWidth, 100);
    EXPECT_EQ(frame->LampBar()->isVisibleTo(frame.get()), shown);
}

TEST_F(MonitorWindows, ThePanelsShownFollowTheChecksAsTheCallsPanelModeAllows)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        // Mode 0: no calls panel to choose.
        EXPECT_FALSE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_PANEL)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_LABEL)->isEnabled());
        page.Item<QCheckBox>(CPageDimIcon::IDC_LAMP_PANEL)->setChecked(true);
        page.Item<QCheckBox>(CPageDimIcon::IDC_SMALL_VIEW)->setChecked(true);
        // A disabled check box ignores the mouse but still takes setChecked, so the wish can be
        // saved even in mode 0.
        page.Item<QCheckBox>(CPageDimIcon::IDC_CALLS_PANEL)->setChecked(true);
    });
    EXPECT_TRUE(frame->LampBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(monitor->settings.lampBarShown, 1);
    EXPECT_EQ(monitor->settings.smallView, 1);
    EXPECT_EQ(monitor->settings.smallViewApplied, 1); // the layout was applied
    EXPECT_EQ(frame->LampBar()->IsCompact(), 1);
    EXPECT_EQ(monitor->settings.callsBarShown, 1);
    // The wish is saved as 1, yet the bar stays hidden. Mode 0 and the small view both hold here;
    // the next test separates them by using mode 2.
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));

    monitor->settings.callsPanelMode = 2;
    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        EXPECT_TRUE(page.GetDlgItem(CPageDimIcon::IDC_CALLS_PANEL)->isEnabled());
        EXPECT_TRUE(page.Item<QCheckBox>(CPageDimIcon::IDC_SMALL_VIEW)->isChecked());
        page.Item<QCheckBox>(CPageDimIcon::IDC_SMALL_VIEW)->setChecked(false);
        page.Item<QCheckBox>(CPageDimIcon::IDC_CALLS_PANEL)->setChecked(true);
    });
    EXPECT_TRUE(frame->CallsBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->LampBar()->IsCompact(), 0);
}

TEST_F(MonitorWindows, TheSmallViewKeepsTheCallsListHiddenWhateverAsksForIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    // Whatever an earlier run saved: the normal view without the calls list.
    monitor->settings.callsPanelMode = 2;
    monitor->settings.smallView = 0;
    monitor->settings.callsBarShown = 0;
    // Setting the fields moves no window, so the bar is hidden by hand to agree with callsBarShown
    // 0.
    frame->CallsBar()->hide();
    // The user ticks both boxes on the page, by mouse.
    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        for (int id : {CPageDimIcon::IDC_SMALL_VIEW, CPageDimIcon::IDC_CALLS_PANEL}) {
            // Unlike setChecked, a click through the window takes effect only on an enabled box,
            // hence mode 2 above. The small view is ticked first, so the calls box must stay
            // usable after it.
            testsupport::clickThroughWindow(page.GetDlgItem(id));
            EXPECT_TRUE(page.Item<QCheckBox>(id)->isChecked()) << id;
        }
    });
    EXPECT_EQ(monitor->settings.smallView, 1);
    EXPECT_EQ(monitor->settings.callsBarShown, 1);
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));
    // A caller-display reply from the exchange does not bring it back either.
    frame->OnCallerDisplay(1);
    // callsBarShown is still 1, so the small view is what holds the list back.
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));
    // Back in the normal view the list the user asked for is there.
    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        // The box opens ticked, as saved, so one click clears it. The calls box is not touched:
        // its saved 1 brings the list back.
        testsupport::clickThroughWindow(page.GetDlgItem(CPageDimIcon::IDC_SMALL_VIEW));
    });
    EXPECT_EQ(monitor->settings.smallView, 0);
    EXPECT_TRUE(frame->CallsBar()->isVisibleTo(frame.get()));
}

TEST_F(MonitorWindows, AnotherLanguageRetranslatesTitleColumnsAndMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        QComboBox *combo = page.Item<QComboBox>(CPageDimIcon::IDC_LANGUAGE);
        EXPECT_EQ(combo->currentText(), "Italiano");
        EXPECT_GE(combo->findText("Francese"), 0);
        // Choosing the current entry again emits no change signal, and Conferma must then leave
        // the Italian texts alone.
        combo->setCurrentIndex(combo->findText("Italiano")); // the same one
    });
    EXPECT_EQ(frame->windowTitle(), "Campo lampade - Veldmark2Lamp");

    RunSheet(*frame, [](CCustomPropertysheet &, CPageDimIcon &page) {
        QComboBox *combo = page.Item<QComboBox>(CPageDimIcon::IDC_LANGUAGE);
        // The entries carry Italian names, so English is found as Inglese. findText gives -1 for a
        // missing name, which would clear the selection.
        combo->setCurrentIndex(combo->findText("Inglese"));
    });
    const CClampIniFile &s = monitor->settings;
    // The working language stays as it was; the chosen one changes, and the previous one already
    // equals it once the sheet is done.
    EXPECT_EQ(s.GetWorkingLanguage(), "Italiano");
    EXPECT_EQ(s.GetLanguage(), "Inglese");
    EXPECT_EQ(s.GetPreviousLanguage(), "Inglese");
    EXPECT_EQ(frame->windowTitle(), "Lamp field - Veldmark2Lamp");
    EXPECT_EQ(frame->CallsBar()->List()->headerItem()->text(0), "Dev.");
    EXPECT_EQ(frame->CallsBar()->List()->headerItem()->text(1), "Number");
    EXPECT_EQ(platform::FindAction(&frame->SystemMenu(), CMainFrame::SC_CLOSE)->text(), "Close");

    // The sheet itself now speaks English.
    RunSheet(*frame, [](CCustomPropertysheet &sheet, CPageDimIcon &page) {
        EXPECT_EQ(sheet.windowTitle(), "Settings");
        EXPECT_EQ(page.GetDlgItemText(1033), "Small lamp field");
        snapshot(sheet, "Impostazioni-Visualizzazione-Inglese");
    });
}

TEST_F(MonitorWindows, TheLegendAndTheProductPage)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    RunSheet(*frame, [](CCustomPropertysheet &sheet, CPageDimIcon &) {
        // Fatal, because the page indexes 1 and 2 below depend on it. It returns only from this
        // lambda, and RunSheet then still confirms the sheet.
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.GetPage(1)->Title(), "Dispositivi");
        EXPECT_EQ(sheet.GetPage(2)->Title(), "Informazioni");
        ASSERT_TRUE(sheet.SetActivePage(1));
        // The anchored pattern counts only labels whose object name begins with "picture", so
        // other labels on the page are left out.
        const QList<QLabel *> pictures = sheet.GetPage(1)->findChildren<QLabel *>(QRegularExpression("^picture"));
        EXPECT_EQ(pictures.size(), 10);
        for (QLabel *l : pictures)
            EXPECT_FALSE(l->pixmap().isNull()) << l->objectName().toStdString();
        snapshot(sheet, "Impostazioni-Dispositivi");
        ASSERT_TRUE(sheet.SetActivePage(2));
        auto *info = dynamic_cast<CDialInfo *>(sheet.GetPage(2));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetDlgItemText(CDialInfo::IDC_VERSION), "Veldmark2Lamp Versione: 02.31");
        EXPECT_EQ(info->m_productLink->text(), "Velto Lirna");
        EXPECT_EQ(info->m_developerLink->GetUnderline(), -1);
        EXPECT_EQ(info->m_developerLink->CurrentColour(), controls::RGB(0, 0, 255));
        snapshot(sheet, "Impostazioni-Informazioni");
    });
}

TEST_F(MonitorWindows, DoubleClicksOpenTheSheetAndTheWindowMenuHasAbout)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    frame->LampBar()->show();
    int sheets = 0;
    // This responder only counts: a settings sheet adds 1, another dialog adds 0, and no command
    // is sent.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [&](platform::Dialog &d) { sheets += dynamic_cast<CCustomPropertysheet *>(&d) != nullptr; });
    QTest::mouseDClick(frame->View(), Qt::LeftButton);
    EXPECT_EQ(sheets, 1);
    QTest::mouseDClick(frame->LampBar()->Wnd(), Qt::LeftButton);
    // The bar's sheet is awaited, as it need not have opened when mouseDClick returns; the view's
    // sheet must have.
    ASSERT_TRUE(testsupport::waitFor([&] { return sheets == 2; }));

    QString aboutText;
    // Set replaces the counting responder. The text is kept outside the lambda, so if no CAboutDlg
    // opens it stays empty and the check below fails.
    answer.Set([&](platform::Dialog &d) {
        if (auto *about = dynamic_cast<CAboutDlg *>(&d)) {
            aboutText = about->GetDlgItemText(CAboutDlg::IDC_VERSION);
            EXPECT_EQ(about->windowTitle(), "Informazioni su Veldmark2Lamp");
            snapshot(*about, "CAboutDlg");
        }
    });
    platform::FindAction(&frame->SystemMenu(), CMainFrame::ID_APP_ABOUT)->trigger();
    EXPECT_EQ(aboutText, "Veldmark2Lamp Versione 1.0");
    QStringList items;
    for (QAction *a : frame->SystemMenu().actions())
        items << a->text();
    // A separator has no text and shows up as the empty entry. The parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(items, (QStringList{"Riduci a icona", "Chiudi", "", "Informazioni su Veldmark2Lamp..."}));
}
