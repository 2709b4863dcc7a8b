// Pictures of the monitor's windows in their main states, for a person to look at:
// the lamp field as a row and as a column with every lamp state, the calls panel
// with several calls, and the reading of the parameters; and the tooltips of lamps
// and tiles while another program is active.
#include "tests/monitor/windows/Fixture.h"

#include "platform/widgets/GradientPainter.h"
#include "monitor/MonitorMessages.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/ReadDataDlg.h"
#include "platform/ui/HtmlTooltip.h"

#include <QLabel>
#include <QTest>
#include <QToolTip>

using namespace monitor;

namespace {
struct Call {
    int code, slot, state;
    const char *status;
    int connected;
};

void Apply(CLampMonitor &m, const QList<Call> &calls)
{
    for (const Call &c : calls) {
        CLampDevice *d = m.table.Lookup(static_cast<unsigned char>(c.code));
        d->SetCallSlot(static_cast<unsigned char>(c.slot));
        d->SetState(static_cast<unsigned char>(c.state));
        d->SetStatusText(QString::fromLatin1(c.status));
        d->SetValue(static_cast<unsigned char>(c.connected));
    }
}

// An exchange with every kind of device and every lamp state.
void Populate(CLampMonitor &m)
{
    m.store.Parse("*HW*1110111111111111011#");
    m.store.Parse("*650*016#");
    m.store.Parse("*640*017#");
    m.store.Parse("*630*018#");
    m.store.Parse("*440*019*00010101#");
    m.store.Parse("*440*020*00010102#");
    m.store.Parse("*NAME*011*Reception#");
    m.store.Parse("*NAME*012*Magazzino#");
    m.store.Parse("*NAME*014*Ufficio tecnico#");
    m.store.Parse("*452*100111#"); // a private line
    Apply(m, {{0x51, 1, LAMP_RED_TIMED, "0612345678", 0xFF},
              {0xB3, 1, LAMP_RED_TIMED, "0612345678", 0xFF},
              {0xB1, 0, LAMP_GREEN, "42", 0xB2},
              {0xB2, 0, LAMP_GREEN, "41", 0xB1},
              {0x52, 2, LAMP_GREEN, "3356789012", 0xB4},
              {0xB4, 2, LAMP_GREEN, "82", 0x52},
              {0xB5, 2, LAMP_GREEN, "82", 0xB4},
              {0xB6, 0xFF, LAMP_BLINKING, "", 0xFF},
              {0xB7, 0xFF, LAMP_RED, "", 0xFF},
              {0x80, 3, LAMP_GREEN, "", 0xBA},
              {0xBA, 3, LAMP_GREEN, "34", 0x80},
              {0xA3, 0xFF, LAMP_RED, "", 0xFF}});
    m.table.Lookup(0xB4)->AddWaiting(0xB8);
}

// The populated exchange in the window: both bars shown, the tiles drawn after the dump.
void ShowCalls(CMainFrame &frame, CLampMonitor &m)
{
    m.settings.callsPanelMode = 2;
    Populate(m);
    frame.resize(760, 560);
    frame.LampBar()->show();
    frame.CallsBar()->show();
    frame.LampBar()->Relayout();
    frame.LampBar()->RebuildTooltips();
    QCoreApplication::processEvents();
    platform::PostAppMessage(frame.View(), monitor::WM_DUMP_END);
    QCoreApplication::processEvents();
}
} // namespace

// Kept for the pictures they write.
class MonitorPictures : public MonitorWindows
{
};

TEST_F(MonitorPictures, LampFieldInEveryState)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    Populate(*monitor);
    frame->resize(760, 560);
    frame->LampBar()->show();
    frame->LampBar()->Relayout();
    frame->LampBar()->RebuildTooltips();
    QCoreApplication::processEvents();
    CLampFieldWnd *wnd = frame->LampBar()->Wnd();
    EXPECT_EQ(monitor->settings.horizontal, 1);
    // Every present device is drawn inside the window.
    for (const CLampDevice *d : monitor->table.GetDeviceList()) {
        ASSERT_TRUE(d->IsPresent()) << int(d->GetCode());
        EXPECT_TRUE(wnd->rect().contains(d->GetLayoutRect(0))) << int(d->GetCode());
    }
    snapshot(*frame->LampBar(), "LampField-row");
    wnd->Timers().Fire(CLampField::kBlinkTimer); // the dark phase, then the lit one
    wnd->Timers().Fire(CLampField::kBlinkTimer);
    snapshot(*frame->LampBar(), "LampField-row-blink");
    EXPECT_TRUE(wnd->Tooltip()->TextAt(monitor->table.Lookup(0x52)->GetLayoutRect(0).center()).contains("Linea privata"));

    frame->LampBar()->SetCompact(1);
    QCoreApplication::processEvents();
    snapshot(*frame->LampBar(), "LampField-row-small");
    frame->LampBar()->SetCompact(0);

    frame->addDockWidget(Qt::LeftDockWidgetArea, frame->LampBar());
    frame->LampBar()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor->settings.horizontal, 0);
    for (const CLampDevice *d : monitor->table.GetDeviceList())
        EXPECT_TRUE(wnd->rect().contains(d->GetLayoutRect(2))) << int(d->GetCode());
    snapshot(*frame->LampBar(), "LampField-column");
}

// The monitor sits beside other programs: resting the pointer on a lamp or a tile
// shows its tooltip though another window is the active one.
TEST_F(MonitorWindows, LampsAndTilesShowTooltipsWhileAnotherWindowIsActive)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ShowCalls(*frame, *monitor);
    QWidget other; // the program the user works in
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return other.isActiveWindow(); }));
    ASSERT_FALSE(frame->isActiveWindow());

    CLampFieldWnd *lamps = frame->LampBar()->Wnd();
    CCallsPanel &panel = frame->View()->Panel();
    ASSERT_EQ(panel.Tile(2).GetPartyCount(), 3);
    const struct {
        QWidget *window;
        QPoint at;
        const char *shows;
    } cases[] = {{lamps, monitor->table.Lookup(0x52)->GetLayoutRect(0).center(), "Linea privata"},
                 {frame->View(), panel.Tile(2).PartyCell(1).center(), "48 in attesa"}};
    for (const auto &c : cases) {
        QToolTip::hideText();
        ASSERT_TRUE(testsupport::waitFor([] { return !QToolTip::isVisible(); }));
        // As the window system delivers it: the pointer moves over the monitor's window.
        QTest::mouseMove(frame->windowHandle(), c.window->mapTo(frame.get(), c.at));
        EXPECT_TRUE(testsupport::waitFor([&] { return QToolTip::isVisible() && QToolTip::text().contains(c.shows); }))
            << c.shows;
    }
    QToolTip::hideText();
}

TEST_F(MonitorPictures, CallsPanel)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ShowCalls(*frame, *monitor);
    CCallsPanel &panel = frame->View()->Panel();
    ASSERT_EQ(panel.Tile(0).GetPartyCount(), 2);
    ASSERT_EQ(panel.Tile(1).GetPartyCount(), 2);
    ASSERT_EQ(panel.Tile(2).GetPartyCount(), 3);
    EXPECT_EQ(panel.Tile(3).GetPartyCount(), 2);
    for (int i = 0; i < 5; ++i) {
        frame->View()->Timers().Fire(CCallsPanel::TimerTick);
        frame->View()->Timers().Fire(CCallsPanel::TimerAnimate);
    }
    EXPECT_EQ(frame->CallsBar()->List()->topLevelItemCount(), 8);
    EXPECT_TRUE(frame->View()->Tooltip()->TextAt(panel.Tile(2).PartyCell(1).center()).contains("48 in attesa"));
    snapshot(*frame, "Veldmark2Lamp");
    snapshot(*frame->View(), "CallsPanel");
}

TEST_F(MonitorWindows, PictureOfTheReading)
{
    server.answerLimit = 20;
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    bool seen = false;
    RunFlow([&](platform::Dialog &d) {
        if (dynamic_cast<CConnectModeDlg *>(&d)) {
            d.SendCommand(platform::IDOK);
        } else if (dynamic_cast<CServerAddressDlg *>(&d)) {
            d.SendCommand(platform::IDOK);
            Ended(d);
        } else if (auto *read = dynamic_cast<CReadDataDlg *>(&d)) {
            ASSERT_TRUE(testsupport::waitFor([&] { return read->Progress()->GetPos() == 500 + 21; }));
            EXPECT_EQ(read->GetDlgItemText(CReadDataDlg::IDC_STATUS), "Lettura dati : Parametri supplementari");
            EXPECT_EQ(read->Progress()->FormatText(), "Lettura dati : 37%");
            snapshot(*read, "CReadDataDlg");
            seen = true;
            read->SendCommand(platform::IDCANCEL); // the monitor goes on all the same
        }
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(monitor->link.IsStatusAccepted());
}
