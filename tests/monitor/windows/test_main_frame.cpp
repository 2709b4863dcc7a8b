#include "platform/core/Codec.h"
// The main window: first start, settings kept, the connection flow, status dumps,
// the small view and the end when the server goes away.
#include "platform/core/ProcessWide.h"
#include "tests/monitor/windows/Fixture.h"

#include "settings/CfgIniFile.h"
#include "monitor/windows/LampFieldBar.h"
#include "monitor/windows/LampView.h"
#include "monitor/windows/ReadDataDlg.h"
#include "monitor/windows/SettingsSheet.h"
#include "platform/ui/CloseOnSignals.h"
#include "tests/common/WindowInput.h"
#include "tests/monitor/MonitorTestSupport.h"
#include "platform/core/RegularFile.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <csignal>

using namespace monitor;

using monitortest::deviceStatus;
using platform::IDCANCEL;
using platform::IDOK;

namespace {
QString settingsPath()
{
    return CCfgIniFile::GetConfigFolder() + "CLAMPIniFile.cfg";
}
} // namespace

TEST_F(MonitorWindows, FirstStartShowsNoBarsAndGivingUpTheConnectionEndsWithoutSaving)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame(true));
    const CClampIniFile &s = monitor->settings;
    EXPECT_EQ(s.horizontal, 1);
    EXPECT_EQ(s.smallView, 0);
    EXPECT_EQ(s.alwaysOnTop, 0);
    EXPECT_EQ(s.smallWidth, 50);
    EXPECT_EQ(s.smallHeight, 95);
    EXPECT_FALSE(frame->LampBar()->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->windowTitle(), "Campo lampade - Veldmark2Lamp");
    EXPECT_EQ(frame->menuBar()->actions().size(), 0);
    EXPECT_EQ(monitor->link.GetStatusWindow(), frame.get());
    EXPECT_EQ(frame->LampBar()->windowTitle(), "Campo lampade");
    EXPECT_EQ(frame->CallsBar()->windowTitle(), "Pannello chiamate");

    // The posted start runs the flow; its first dialog left with "Annulla" ends it all.
    int modeDialogs = 0;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer(
        [&](platform::Dialog &d) { modeDialogs += dynamic_cast<CConnectModeDlg *>(&d) != nullptr; });
    ASSERT_TRUE(testsupport::waitFor([&] { return frame->WasDestroyed(); }));
    EXPECT_EQ(modeDialogs, 1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(MonitorWindows, CancelInTheServerDialogGoesBackToTheModeDialog)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    QStringList shown;
    EXPECT_EQ(RunFlow([&](platform::Dialog &d) {
                  if (dynamic_cast<CConnectModeDlg *>(&d)) {
                      shown << "mode";
                      if (shown.size() == 1)
                          d.SendCommand(IDOK);
                  } else if (dynamic_cast<CServerAddressDlg *>(&d)) {
                      shown << "server";
                      d.SendCommand(IDCANCEL);
                  }
              }),
              0);
    EXPECT_EQ(shown, (QStringList{"mode", "server", "mode"}));
    EXPECT_TRUE(frame->WasDestroyed());
}

// A close request (TERM, Ctrl+C) during the connection flow, through the close door:
// over the start-up choice or a server dialog nothing was typed into it ends the
// program at once, without a question; over a password typed, "Sì" ends it too (the
// mode dialog does not come back) and "No" leaves the password as typed.
TEST_F(MonitorWindows, ACloseRequestDuringTheConnectionEndsTheProgram)
{
    const struct {
        const char *name;
        bool atTheChoice;    // else in the server dialog
        const char *password; // typed there
        int answer;          // to the question, when one comes
        bool asked;
        bool ends;
    } cases[] = {
        {"start-up choice", true, "", platform::IDNO, false, true},
        {"server dialog untouched", false, "", platform::IDNO, false, true},
        {"password typed, Sì", false, "7482", platform::IDYES, true, true},
        {"password typed, No", false, "7482", platform::IDNO, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        monitor = std::make_unique<CLampMonitor>();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        int closed = 0;
        platform::CloseOnSignals door(
            "È stata chiesta la chiusura di Veldmark2Lamp, ma una finestra è ancora aperta. Chiuderla?", frame.get(),
            [&] { ++closed; });
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        QStringList shown;
        QString passwordLeft;
        const int result = RunFlow([&](platform::Dialog &d) {
            const bool mode = dynamic_cast<CConnectModeDlg *>(&d) != nullptr;
            shown << (mode ? "mode" : "server");
            if (shown.size() > 2) { // asked again: left, so the case ends
                d.SendCommand(IDCANCEL);
                return;
            }
            if (mode && !c.atTheChoice) {
                testsupport::clickThroughWindow(d.GetDlgItem(IDOK));
                return;
            }
            if (auto *serverDlg = dynamic_cast<CServerAddressDlg *>(&d))
                QTest::keyClicks(serverDlg->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD), c.password);
            ASSERT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(
                testsupport::waitFor([&] { return !d.isVisible() || !testsupport::messageBoxTexts().isEmpty(); },
                                     testsupport::kUntilTheBound))
                << "the close request was taken";
            if (auto *serverDlg = dynamic_cast<CServerAddressDlg *>(&d); serverDlg && d.isVisible()) {
                passwordLeft = serverDlg->GetPassword();
                d.SendCommand(IDCANCEL);
            }
        });
        EXPECT_EQ(testsupport::messageBoxTexts().size(), c.asked ? 1 : 0)
            << testsupport::messageBoxTexts().join('|').toStdString();
        if (c.ends) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(shown.size(), c.atTheChoice ? 1 : 2) << shown.join(',').toStdString()
                                                           << ": no connection dialog comes back";
            EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1 || frame->WasDestroyed(); }));
            EXPECT_FALSE(frame->isVisible());
        } else {
            EXPECT_EQ(passwordLeft, QString::fromLatin1(c.password));
            EXPECT_EQ(closed, 0);
        }
        EXPECT_TRUE(testsupport::waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
    }
}

// The close request comes while the search of the network says that no server
// answered: "Sì" ends the program; the server dialog that would follow the notice is
// not shown, nor the start-up choice again.
TEST_F(MonitorWindows, ACloseConfirmedOverTheSearchsNoticeEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    int closed = 0;
    platform::CloseOnSignals door("È stata chiesta la chiusura di Veldmark2Lamp. Chiuderla?", frame.get(),
                                  [&] { ++closed; });
    const QString notice = QStringLiteral("Nessun server attivo in rete");
    QStringList boxes;
    platform::ScopedHook<&platform::SetMessageBoxHandler> answer([&](const platform::MessageBoxRequest &box) {
        boxes << box.text;
        if (box.text != notice)
            return platform::IDYES; // the close question
        // The signal comes while the notice waits for its "OK".
        EXPECT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(testsupport::waitFor([] { return platform::CloseOnSignals::IsClosing(); }));
        return platform::IDOK;
    });
    QStringList shown;
    const int result = RunFlow([&](platform::Dialog &d) {
        const bool mode = dynamic_cast<CConnectModeDlg *>(&d) != nullptr;
        shown << (mode ? "mode" : "server");
        if (mode && shown.size() == 1) {
            testsupport::clickThroughWindow(d.GetDlgItem(CConnectModeDlg::IDC_LAN)); // another PC of the LAN
            testsupport::clickThroughWindow(d.GetDlgItem(IDOK));
            return;
        }
        d.SendCommand(IDCANCEL); // shown after the close: left, so the case ends
    });
    EXPECT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes.value(0), notice);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, QStringList{"mode"}) << "no connection dialog comes after the close";
    EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1 || frame->WasDestroyed(); }));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(testsupport::waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
}

TEST_F(MonitorWindows, AForeignSettingsFileIsIgnoredAndReplacedAtClose)
{
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(56, '\0');
        bytes.replace(4, 9, "Straniero");
        f.write(bytes + QByteArray("\x0b\0\0\0\x04\0\0\0\0\0\0\0", 12));
    }
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_EQ(monitor->settings.horizontal, 1);
    frame->LampBar()->show();
    frame->close();
    CClampIniFile read;
    ASSERT_EQ(read.Load(), 1);
    EXPECT_EQ(read.lampBarShown, 1);
    EXPECT_EQ(read.callsBarShown, 0);
}

// A settings file cut short (here right after its header) is said at start and kept
// beside, after an earlier copy; the file written at close is a new one.
TEST_F(MonitorWindows, ACutSettingsFileIsSaidAndKeptBesideAndANewOneWrittenAtClose)
{
    CClampIniFile sound;
    sound.smallWidth = 77;
    ASSERT_EQ(sound.Save(), 1);
    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cut = f.readAll().left(56);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cut);
    f.close();
    QFile earlier(settingsPath() + ".damaged");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier copy");
    earlier.close();

    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains(settingsPath() + ".damaged.2"))
        << testsupport::messageBoxes()[0].text.toStdString();
    EXPECT_EQ(monitor->settings.smallWidth, 50);
    QFile copy(settingsPath() + ".damaged.2");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), cut);
    frame->close();
    CClampIniFile read;
    EXPECT_EQ(read.Load(), 1);
}

TEST_F(MonitorWindows, ConnectingReadsTheParametersThenFollowsTheDumps)
{
    server.values["HW"] = "1110111111111111011";
    server.values["NAME*011"] = "Centralino";
    server.values["440*012"] = "00010102";
    server.values["PARCL"] = "21";
    server.values["501*011"] = "1000000";
    // A dump sent while the parameters are read never reaches the devices.
    server.afterHello = [this] { SendDump({deviceStatus(0xB3, 1, LAMP_GREEN, "presto")}); };
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(Connect("7482"));
    EXPECT_FALSE(frame->WasDestroyed());
    EXPECT_TRUE(server.textsOfType(MSG_PABX_TEXT).contains("*PWDP*7482#"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.textsOfType(MSG_SERVER_COMMAND).contains("*CMDSERV*ENDRX#"); }));
    EXPECT_EQ(server.textsOfType(MSG_PABX_TEXT).last(), "*EXIT#");
    EXPECT_EQ(monitor->link.GetReplyWindow(), frame.get());
    EXPECT_EQ(monitor->link.GetServerWindow(), frame.get());
    const CDeviceTable &t = monitor->table;
    EXPECT_EQ(t.Lookup(0xB1)->GetName(), "Centralino");
    EXPECT_EQ(t.Lookup(0xB2)->GetKind(), KIND_KTS_PHONE);
    EXPECT_TRUE(t.Lookup(0x83)->IsPresent());
    EXPECT_EQ(monitor->settings.callsPanelMode, 2);
    EXPECT_EQ(monitor->settings.callerDisplayDetail, 1);
    EXPECT_EQ(t.Lookup(0xB3)->GetLampState(), LAMP_IDLE);
    EXPECT_EQ(monitor->link.GetStatusCount(), 0);

    // Monitoring: a call between two extensions.
    const int ends = int(server.textsOfType(MSG_SERVER_COMMAND).count("*CMDSERV*ENDRX#"));
    SendDump({deviceStatus(0xB1, 4, LAMP_GREEN, "42", 0xB2), deviceStatus(0xB2, 4, LAMP_GREEN, "41", 0xB1)});
    ASSERT_TRUE(testsupport::waitFor([&] { return frame->View()->Panel().Tile(0).IsActive(); }));
    EXPECT_EQ(t.Lookup(0xB1)->GetLampState(), LAMP_GREEN);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return server.textsOfType(MSG_SERVER_COMMAND).count("*CMDSERV*ENDRX#") == ends + 1; }));
    EXPECT_EQ(frame->CallsBar()->List()->topLevelItemCount(), 2);
    EXPECT_EQ(frame->CallsBar()->List()->topLevelItem(0)->text(1), "**"); // mode 2 masks

    // A relayed change reaches the devices; the lamp field is refreshed a second later.
    const QString dnd = "Non disturbare per chiamate provenienti da interni";
    const platform::TooltipTools &tools = frame->LampBar()->Wnd()->Field().Tools();
    EXPECT_FALSE(tools.Find(0xB1)->text.contains(dnd));
    server.sendText(MSG_MONITORED_TEXT, "*500*011*1#");
    ASSERT_TRUE(testsupport::waitFor([&] { return t.Lookup(0xB1)->GetDndActive(); }));
    EXPECT_EQ(frame->Timers().Interval(CMonitorFeed::TimerRefresh), 1000);
    frame->Timers().Fire(CMonitorFeed::TimerRefresh);
    EXPECT_TRUE(tools.Find(0xB1)->text.contains(dnd));
}

TEST_F(MonitorWindows, AWrongPasswordIsSaidAndTheServerIsAskedForAnother)
{
    server.password = "7482";
    server.values["HW"] = "1110111111111111011";
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    QStringList typed{"1111", "7482"};
    int modeDialogs = 0;
    QStringList readingEnds;
    RunFlow([&](platform::Dialog &d) {
        if (dynamic_cast<CConnectModeDlg *>(&d)) {
            ++modeDialogs;
            testsupport::clickThroughWindow(d.GetDlgItem(IDOK));
            return;
        }
        if (auto *serverDlg = dynamic_cast<CServerAddressDlg *>(&d)) {
            auto *password = serverDlg->Item<QLineEdit>(CServerAddressDlg::IDC_PASSWORD);
            testsupport::clickThroughWindow(password);
            QTest::keyClicks(password, typed.takeFirst());
            testsupport::clickThroughWindow(d.GetDlgItem(IDOK));
            Ended(d);
            return;
        }
        if (auto *reading = dynamic_cast<CReadDataDlg *>(&d)) {
            Ended(d);
            readingEnds << reading->GetDlgItemText(CReadDataDlg::IDC_STATUS);
        }
    });
    // The refused password is said, the reading ends, and the user connects again.
    QList<QByteArray> logins;
    for (const QByteArray &t : server.textsOfType(MSG_PABX_TEXT)) {
        if (t.startsWith("*PWDP*"))
            logins << t;
    }
    EXPECT_EQ(logins, (QList<QByteArray>{"*PWDP*1111#", "*PWDP*7482#"}));
    ASSERT_EQ(readingEnds.size(), 2);
    EXPECT_EQ(readingEnds[0], "Password rifiutata dal centralino");
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Attenzione: il centralino ha rifiutato la password inserita. Inserire la password "
                          "corretta e ritentare."});
    EXPECT_EQ(modeDialogs, 2);
    // With the right one the devices are read and monitoring runs.
    EXPECT_TRUE(monitor->link.IsStatusAccepted());
    EXPECT_TRUE(monitor->table.Lookup(0xB1)->IsPresent());
}

TEST_F(MonitorWindows, ALostExchangeEndsTheCallsAndGreysTheLampsUntilTheNextDump)
{
    server.values["HW"] = "1110111111111111011";
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    frame->LampBar()->show();
    ASSERT_TRUE(Connect());
    const CDeviceTable &t = monitor->table;
    CLampFieldWnd *lamps = frame->LampBar()->Wnd();
    const QList<QByteArray> call = {deviceStatus(0xB1, 4, LAMP_GREEN, "42", 0xB2),
                                    deviceStatus(0xB2, 4, LAMP_GREEN, "41", 0xB1)};
    // The label band under a lamp, in the lamp field's pixels.
    auto labelColour = [&](unsigned char code) {
        const QRect r = t.Lookup(code)->GetLayoutRect(0);
        return lamps->Surface().pixelColor(r.left() + 1, r.top() + 21);
    };
    const QColor grey(192, 192, 192);

    // The server's two ways of saying the exchange is gone: it stopped answering the
    // poll, or its serial link was disconnected.
    const struct { int type; QByteArray text; } losses[] = {{MSG_NO_CONNECT, "NO_CONNECT"}, {MSG_PABX_DISCONNECT, {}}};
    for (const auto &loss : losses) {
        SendDump(call);
        ASSERT_TRUE(testsupport::waitFor([&] { return frame->View()->Panel().Tile(0).IsActive(); })) << loss.type;
        for (int s = 0; s < 5; ++s)
            frame->View()->Timers().Fire(CCallsPanel::TimerTick);
        EXPECT_EQ(t.Lookup(0xB1)->GetElapsedSeconds(), 5);
        EXPECT_EQ(frame->CallsBar()->List()->topLevelItemCount(), 2);
        EXPECT_NE(labelColour(0xB1), grey);

        server.send(loss.type, loss.text);
        ASSERT_TRUE(testsupport::waitFor([&] { return frame->IsExchangeLost(); })) << loss.type;
        QCoreApplication::processEvents(); // the posted end of the tiles
        EXPECT_EQ(frame->windowTitle(), "Campo lampade - Veldmark2Lamp - Centralino non collegato");
        EXPECT_FALSE(frame->View()->Panel().Tile(0).IsActive());
        EXPECT_EQ(frame->CallsBar()->List()->topLevelItemCount(), 0);
        // No call runs on, however long the silence lasts.
        for (int s = 0; s < 100; ++s)
            frame->View()->Timers().Fire(CCallsPanel::TimerTick);
        for (unsigned char code : {0xB1, 0xB2, 0x51, 0xA3}) {
            const CLampDevice *d = t.Lookup(code);
            EXPECT_EQ(d->GetLampState(), LAMP_IDLE) << int(code);
            EXPECT_FALSE(d->IsTimerRunning()) << int(code);
            EXPECT_EQ(d->GetCallSlot(), CLampDevice::kFree) << int(code);
            EXPECT_TRUE(d->GetStatusText().isEmpty()) << int(code);
            EXPECT_FALSE(d->IsStateKnown()) << int(code);
        }
        EXPECT_EQ(t.Lookup(0xB1)->GetElapsedSeconds(), 5);
        EXPECT_EQ(labelColour(0xB1), grey);
        EXPECT_EQ(labelColour(0x51), grey);
        EXPECT_TRUE(lamps->Field().Tools().Find(0xB1)->text.contains("Stato sconosciuto: centralino non collegato"));

        // The next whole dump tells every lamp again.
        SendDump({deviceStatus(0xB1, 2, LAMP_RED, "0612345")});
        ASSERT_TRUE(testsupport::waitFor([&] { return !frame->IsExchangeLost(); })) << loss.type;
        EXPECT_EQ(frame->windowTitle(), "Campo lampade - Veldmark2Lamp");
        EXPECT_TRUE(t.Lookup(0x51)->IsStateKnown());
        EXPECT_EQ(t.Lookup(0xB1)->GetLampState(), LAMP_RED);
        EXPECT_EQ(labelColour(0xB1), QColor(Qt::white));
        EXPECT_FALSE(lamps->Field().Tools().Find(0xB1)->text.contains("Stato sconosciuto"));
    }
}

TEST_F(MonitorWindows, ADumpThatStopsIsClosedAfterASecondWithoutItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(Connect());
    // The starts and ends of receptions: the reading's own, then the dumps'.
    auto commands = [&] {
        QStringList out;
        for (const QByteArray &text : server.textsOfType(MSG_SERVER_COMMAND))
            if (text == "*CMDSERV*STARTRX#" || text == "*CMDSERV*ENDRX#")
                out << QString::fromLatin1(text);
        return out;
    };
    const QStringList reading{"*CMDSERV*STARTRX#", "*CMDSERV*ENDRX#"};
    ASSERT_TRUE(testsupport::waitFor([&] { return commands().size() >= 2; }));
    ASSERT_EQ(commands(), reading);
    SendDump({deviceStatus(0xB1, 0, LAMP_GREEN, {}, 0xB2), deviceStatus(0xB2, 0, LAMP_GREEN, {}, 0xB1)}, false);
    ASSERT_TRUE(testsupport::waitFor([&] { return monitor->table.Lookup(0xB2)->GetLampState() == LAMP_GREEN; }));
    EXPECT_EQ(frame->Timers().Interval(CMonitorFeed::TimerDump), 1000);
    EXPECT_FALSE(frame->View()->Panel().Tile(0).IsActive());
    frame->Timers().Fire(CMonitorFeed::TimerDump);
    ASSERT_TRUE(testsupport::waitFor([&] { return frame->View()->Panel().Tile(0).IsActive(); }));
    // A whole dump afterwards: an end sent for the closed one would arrive before its start.
    SendDump({deviceStatus(0xB1, 0, LAMP_GREEN, {}, 0xB2)});
    ASSERT_TRUE(testsupport::waitFor([&] { return commands().size() >= 5; }));
    EXPECT_EQ(commands(), reading + QStringList({"*CMDSERV*STARTRX#", "*CMDSERV*STARTRX#", "*CMDSERV*ENDRX#"}));
}

TEST_F(MonitorWindows, TheSmallViewShrinksTheWindowAndKeepsTheNormalSize)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CClampIniFile &s = monitor->settings;
    frame->LampBar()->show();
    frame->resize(700, 500);
    QCoreApplication::processEvents();
    const QSize normal = frame->size();
    s.smallView = 1;
    frame->ApplyLayout();
    EXPECT_EQ(frame->LampBar()->IsCompact(), 1);
    EXPECT_EQ(frame->LampBar()->Thickness(), 70);
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->height(), qMax(95, frame->minimumSizeHint().height()));
    EXPECT_LT(frame->height(), normal.height() / 2);
    frame->resize(300, 95);
    frame->ApplyLayout(); // on twice: the first normal size stays
    EXPECT_EQ(frame->NormalRect().size(), normal);
    EXPECT_EQ(frame->width(), normal.width());

    s.smallView = 0;
    s.callsPanelMode = 1; // mode 1 keeps the calls bar hidden
    frame->ApplyLayout();
    EXPECT_EQ(frame->size(), normal);
    EXPECT_EQ(frame->LampBar()->Thickness(), 102);
    EXPECT_FALSE(frame->CallsBar()->isVisibleTo(frame.get()));
    s.callsPanelMode = 2;
    frame->ApplyLayout();
    EXPECT_TRUE(frame->CallsBar()->isVisibleTo(frame.get()));

    // Docked at a side the lamps form columns and the small view is narrow.
    frame->addDockWidget(Qt::LeftDockWidgetArea, frame->LampBar());
    frame->LampBar()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.horizontal, 0);
    EXPECT_EQ(frame->LampBar()->Thickness(), 109);
    s.smallView = 1;
    frame->ApplyLayout();
    // As narrow as asked, but never narrower than the column of lamps it holds.
    EXPECT_EQ(frame->width(), qMax(50, frame->minimumSizeHint().width()));
    EXPECT_LT(frame->width(), normal.width() / 2);
}

static std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Sizes no screen has room for, from a settings file edited by hand or damaged, with
// the window where the user left it: the small view and "Impostazioni" opened from it
// are wholly on the screen.
TEST_F(MonitorWindows, SmallViewSizesFromTheFileStayOnTheScreen)
{
    {
        CClampIniFile edited;
        edited.smallView = 1;
        edited.smallWidth = 100000;
        edited.smallHeight = 100000;
        edited.lampBarShown = 1;
        ASSERT_EQ(edited.Save(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CClampIniFile &s = monitor->settings;
    ASSERT_EQ(s.smallHeight, 100000);
    QCoreApplication::processEvents();
    const QRect screen = frame->screen()->availableGeometry();
    QRect sheet;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        if (dynamic_cast<CCustomPropertysheet *>(&d))
            sheet = d.frameGeometry();
    });
    const struct {
        const char *name;
        int horizontal;
        QPoint placed;
    } cases[] = {
        {"horizontal, low", 1, screen.topLeft() + QPoint(40, screen.height() / 2)},
        {"horizontal, right", 1, screen.topLeft() + QPoint(screen.width() - 100, 0)},
        {"vertical, right", 0, screen.topLeft() + QPoint(screen.width() / 2, 60)},
        {"vertical, low", 0, screen.topLeft() + QPoint(0, screen.height() - 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s.smallView = 0;
        frame->ApplyLayout();
        s.horizontal = c.horizontal;
        frame->move(c.placed);
        s.smallView = 1;
        frame->ApplyLayout();
        QCoreApplication::processEvents();
        const QRect placed = frame->frameGeometry();
        EXPECT_TRUE(screen.contains(placed)) << rectText(placed);
        // As large as the screen has room for.
        EXPECT_EQ(c.horizontal ? placed.height() : placed.width(), c.horizontal ? screen.height() : screen.width());

        sheet = QRect();
        QTest::mouseDClick(frame->LampBar()->Wnd(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitFor([&] { return sheet.isValid(); }));
        EXPECT_TRUE(screen.contains(sheet)) << rectText(sheet);
    }
    QFile::remove(settingsPath()); // the next test starts without it
}

// The desktop placed the window with its lower edge (or its right one) past the
// screen: once connected it comes back inside it.
TEST_F(MonitorWindows, TheWindowComesBackInsideTheScreenOnceConnected)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    QCoreApplication::processEvents();
    const QRect screen = frame->screen()->availableGeometry();
    const QSize size = frame->frameGeometry().size();
    ASSERT_LT(size.height(), screen.height());
    frame->move(screen.right() + 1 - size.width() + 40, screen.bottom() + 1 - size.height() + 60);
    QCoreApplication::processEvents();
    ASSERT_FALSE(screen.contains(frame->frameGeometry())) << rectText(frame->frameGeometry());
    ASSERT_TRUE(Connect("7482"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.contains(frame->frameGeometry())) << rectText(frame->frameGeometry());
    EXPECT_EQ(frame->frameGeometry().size(), size);
}

TEST_F(MonitorWindows, CallerDisplayShowsTheCallsBarOnlyWhenBothAllowIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    CClampIniFile &s = monitor->settings;
    const struct {
        int shown, mode, wparam;
        bool visible;
    } cases[] = {{1, 2, 1, true}, {0, 2, 1, false}, {1, 0, 1, false}, {1, 2, 0, false}};
    for (const auto &c : cases) {
        frame->CallsBar()->hide();
        s.callsBarShown = c.shown;
        s.callsPanelMode = c.mode;
        frame->OnCallerDisplay(c.wparam);
        EXPECT_EQ(frame->CallsBar()->isVisibleTo(frame.get()), c.visible) << c.shown << c.mode << c.wparam;
    }
}

// A server that cuts this PC off says why as it closes: that is shown, not that the
// server was closed.
TEST_F(MonitorWindows, AServerThatSaysWhyItClosedTheConnectionIsShownWithItsReason)
{
    OpenFrame();
    ASSERT_TRUE(Connect());
    const QString reason = QStringLiteral("Il server ha chiuso questa connessione: troppi avvisi per gli altri client "
                                          "da questo indirizzo, rifiutato per 60 s.");
    server.send(MSG_SERVER_BUSY, platform::toCp1252(reason));
    server.peer()->flush();
    server.peer()->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return !frame->isVisible(); }));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, reason);
}

TEST_F(MonitorWindows, AClosedServerIsSaidAndTheMonitorClosesKeepingItsSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(Connect());
    frame->CallsBar()->show();
    server.peer()->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return !frame->isVisible(); }));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "ATTENZIONE: Il server è stato chiuso!");
    EXPECT_EQ(testsupport::messageBoxes()[0].title, "Messaggio per l'utente");
    CClampIniFile read;
    ASSERT_EQ(read.Load(), 1);
    EXPECT_EQ(read.callsBarShown, 1);
}

// Settings the file cannot take are said at close with the system's reason.
TEST_F(MonitorWindows, SettingsThatCannotBeWrittenAreSaidAtClose)
{
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const QString blocker = testsupport::tempRoot() + "/not-a-folder";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/CLAMPIniFile.cfg";
    monitor->settings.SetFilePath(path);
    testsupport::clearMessageBoxes();
    frame->close();
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file %1: %2.").arg(path, platform::SystemReason(ENOTDIR))});
    QFile::remove(blocker);
}
