// The main window over the core: start in the tray, connect, COM, lamps, client
// list, tray menu, help and closing.
#include "platform/core/ProcessWide.h"
#include "tests/server/windows/Fixture.h"

#include "platform/core/Locale.h"
#include "platform/core/Profile.h"
#include "platform/ui/AboutDialog.h"
#include "platform/core/SignalPipe.h"
#include "platform/ui/StandardDialogs.h"
#include "server/ServerApp.h"
#include "tests/common/UserInput.h"
#include "server/windows/ComDlg.h"
#include "server/windows/StatusLamp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

using namespace server;

using namespace platform;

namespace {
int profilePort()
{
    return Profile("Veldmark2").GetProfileInt("CONFIGURATION", "COMPORT", -1);
}

// The text of the real box opening opens, answered in its own loop by the key given, or
// by its "Sì" button; empty when none opened.
QString answerTheBox(const std::function<void()> &opening, std::optional<Qt::Key> key)
{
    QString asked;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            typist.stop();
            asked = box->text();
            if (key)
                userinput::key(box, *key);
            else
                userinput::clickInWindow(box->button(QMessageBox::Yes));
        }
    });
    typist.start(10);
    opening();
    EXPECT_TRUE(testsupport::waitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
    return asked;
}
} // namespace

TEST_F(ServerWindow, StartsHiddenInTheTrayWithItsTexts)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(testsupport::waitFor([&] { return !dlg->isVisible(); }));
    EXPECT_EQ(dlg->Tray().ToolTip(), "Veldmark2");
    EXPECT_EQ(dlg->windowTitle(), "Veldmark2");
    EXPECT_EQ(dlg->GetDlgItemText(1019), "Client attualmente collegati");
    EXPECT_EQ(dlg->Item<QGroupBox>(1017)->title(), "Client / Server");
    EXPECT_EQ(dlg->Item<QGroupBox>(1018)->title(), "PABX / Server");
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connetti");
    EXPECT_TRUE(dlg->GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
    const QList<QPair<int, QString>> lamps = {{1010, "RX"}, {1009, "TX"}, {1006, "RX"}, {1005, "TX"}};
    for (const auto &[id, caption] : lamps) {
        ASSERT_NE(dlg->Lamp(id), nullptr) << id;
        EXPECT_EQ(dlg->Lamp(id)->Caption(), caption) << id;
        EXPECT_EQ(dlg->Lamp(id)->Color(), CStatusLamp::IdleColor()) << id;
    }
    // The lamps sit in their groups.
    EXPECT_TRUE(dlg->Item<QGroupBox>(1018)->isAncestorOf(dlg->Lamp(1010)));
    EXPECT_TRUE(dlg->Item<QGroupBox>(1017)->isAncestorOf(dlg->Lamp(1005)));

    QStringList tray;
    for (QAction *a : dlg->TrayMenu().actions())
        tray << a->text();
    EXPECT_EQ(tray, (QStringList{"Com", "Connetti", "Show", "Chiudi"}));
    EXPECT_EQ(dlg->TrayMenu().defaultAction(), FindAction(&dlg->TrayMenu(), CServerDlg::ID_SHOW));
    for (int id : {int(CServerDlg::IDM_ABOUTBOX), int(CServerDlg::IDM_COM), int(CServerDlg::IDM_CONNECT),
                   int(CServerDlg::IDM_OPTIONS)})
        EXPECT_NE(FindAction(&dlg->SystemMenu(), id), nullptr) << id;
    EXPECT_EQ(FindAction(&dlg->SystemMenu(), CServerDlg::IDM_ABOUTBOX)->text(), "Informazioni su Veldmark2...");

    ASSERT_NO_FATAL_FAILURE(restore());
    addClient("PC-UFFICIO", "Configuratore");
    core.OnClientDetailsChanged();
    snapshot(*dlg, "CServerDlg");
}

// Without a notification area the window stays on screen, its notices seen; the user
// may minimise it, no further.
TEST_F(ServerWindow, WithoutANotificationAreaTheWindowStaysOnScreen)
{
    trayAvailable = 0;
    SetUp();
    ASSERT_NO_FATAL_FAILURE(open());
    // The start's posted "to the tray" is handled by now.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_FALSE(dlg->Tray().IsShown());
    host.ShowNotice("Impossibile salvare i dati del server");
    EXPECT_TRUE(dlg->GetDlgItem(CServerDlg::IDC_NOTICE)->isVisible());

    FindAction(&dlg->SystemMenu(), 0xF020)->trigger(); // "Riduci a icona"
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isMinimized(); }));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ServerWindow, ConnectButtonOpensAndClosesTheLinkAndLocksTheComButton)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    dlg->Item<QPushButton>(CServerDlg::IDC_CONNECT)->click();
    EXPECT_TRUE(link.open);
    endLineWait(); // the exchange's settling time before the identify
    ASSERT_FALSE(link.raw.isEmpty());
    EXPECT_EQ(link.raw.last(), QByteArray("\rATI0\r"));
    EXPECT_EQ(core.GetLinkState(), CServerCore::LinkConnecting);
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Disconnetti");
    EXPECT_FALSE(dlg->GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
    EXPECT_EQ(FindAction(&dlg->TrayMenu(), CServerDlg::ID_CONNECT)->text(), "Disconnetti");
    EXPECT_EQ(FindAction(&dlg->SystemMenu(), CServerDlg::IDM_CONNECT)->text(), "Disconnetti");

    // The tray menu's item does the same as the button.
    FindAction(&dlg->TrayMenu(), CServerDlg::ID_CONNECT)->trigger();
    EXPECT_FALSE(link.open);
    EXPECT_EQ(link.stops, 1);
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connetti");
    EXPECT_TRUE(dlg->GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
    EXPECT_EQ(FindAction(&dlg->TrayMenu(), CServerDlg::ID_CONNECT)->text(), "Connetti");

    // And the system menu's.
    FindAction(&dlg->SystemMenu(), CServerDlg::IDM_CONNECT)->trigger();
    EXPECT_TRUE(link.open);
    EXPECT_EQ(link.starts, 2);
}

TEST_F(ServerWindow, ComDialogChoosesThePortTheNextConnectUses)
{
    platform::ScopedHook<&CComDlg::SetPortProbeForTests> ports;
    struct Case {
        QList<int> ports;
        int stored;    // COMPORT before, -1 missing
        QString shown; // selected when the dialog opens
        QString chosen;
        bool confirm;
        int expected;  // COMPORT after, -1 missing
    };
    const QList<Case> cases = {
        {{1, 3}, 3, "COM3", "COM1", true, 1},
        {{1, 3}, 7, "COM1", "COM3", true, 3},  // COM7 gone: the first entry
        {{2, 3}, -1, "COM2", "COM3", true, 3}, // missing: COM1, not listed either
        {{1, 3}, 3, "COM3", "COM1", false, 3}, // Annulla
        {{}, 5, "", "", true, 5},              // nothing found: the old value stays
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString() + " stored " + std::to_string(c.stored));
        Profile profile("Veldmark2");
        if (c.stored < 0)
            profile.WriteProfileString("CONFIGURATION", "COMPORT", {});
        else
            profile.WriteProfileInt("CONFIGURATION", "COMPORT", c.stored);
        if (c.stored < 0) { // an empty value reads as missing
            EXPECT_EQ(Profile("Veldmark2").GetProfileInt("CONFIGURATION", "COMPORT", 1), 1);
        }
        CComDlg::SetPortProbeForTests([&] { return c.ports; });
        link.configured.clear();
        const int startsBefore = link.starts;
        QStringList listed;
        QString shown;
        answerNextDialogs([&](Dialog &d) {
            auto *com = dynamic_cast<CComDlg *>(&d);
            ASSERT_NE(com, nullptr);
            EXPECT_EQ(com->windowTitle(), "Configurazione seriale");
            auto *combo = com->Item<QComboBox>(CComDlg::IDC_PORTS);
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            shown = combo->currentText();
            if (!c.chosen.isEmpty())
                combo->setCurrentText(c.chosen);
            com->Item<QPushButton>(c.confirm ? IDOK : IDCANCEL)->click();
        });
        dlg->Item<QPushButton>(CServerDlg::IDC_COM)->click();
        QStringList expectedList;
        for (int n : c.ports)
            expectedList << QString("COM%1").arg(n);
        EXPECT_EQ(listed.join(','), expectedList.join(','));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Profile("Veldmark2").GetProfileInt("CONFIGURATION", "COMPORT", -1), c.expected);
        // (empty lists are compared by size: Qt's comparison of two empty lists trips UBSan)
        ASSERT_EQ(link.configured.size(), c.confirm ? 1 : 0);
        if (c.confirm) {
            EXPECT_EQ(link.configured.first(), c.expected);
        }
        EXPECT_EQ(link.starts, startsBefore); // not reopened
    }
}

TEST_F(ServerWindow, ComDialogOpensFromTheTrayAndWhenNoExchangeAnswers)
{
    platform::ScopedHook<&CComDlg::SetPortProbeForTests> portProbeForTests([] { return QList<int>{2}; });
    int opened = 0;
    answerNextDialogs([&](Dialog &d) {
        ASSERT_NE(dynamic_cast<CComDlg *>(&d), nullptr);
        ++opened;
        d.Item<QPushButton>(IDOK)->click();
    });
    ASSERT_NO_FATAL_FAILURE(open());
    FindAction(&dlg->TrayMenu(), CServerDlg::ID_COM)->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(profilePort(), 2);
}

// No exchange on any port (a server the lamp monitor started, say): the notice says
// so and marks the window, which stays where it was; the keyboard stays in the program
// the user types in, and the COM dialog opens once the user brings the window from the
// tray (on screen, from the COM button under the notice).
TEST_F(ServerWindow, NoExchangeIsANoticeAndTheComDialogWaitsForTheUser)
{
    platform::ScopedHook<&CComDlg::SetPortProbeForTests> portProbeForTests([] { return QList<int>{2}; });
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "in the tray" : "on screen, covered by the program the user types in");
        trayAvailable = tray ? 1 : 0;
        platform::TrayIcon::SetAvailableForTests(trayAvailable);
        testsupport::clearMessageBoxes();
        int opened = 0;
        answerNextDialogs([&](Dialog &d) {
            ASSERT_NE(dynamic_cast<CComDlg *>(&d), nullptr);
            ++opened;
            d.Item<QPushButton>(IDCANCEL)->click();
        });
        ASSERT_NO_FATAL_FAILURE(open());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(); // the start's "to the tray" is handled
        // Where nothing is drawn, the platform activates every window it shows.
        QWidget typing;
        if (!tray) {
            typing.setGeometry(dlg->frameGeometry());
            typing.show();
            typing.raise();
            typing.activateWindow();
            ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == &typing; }));
        }
        ASSERT_EQ(dlg->isVisible(), !tray);
        core.ReportNoPabx();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(testsupport::messageBoxes().isEmpty()) << testsupport::messageBoxTexts().join('|').toStdString();
        const QString notice = dlg->GetDlgItemText(CServerDlg::IDC_NOTICE);
        EXPECT_TRUE(notice.startsWith("Nessun centralino collegato alle porte seriali.")) << notice.toStdString();
        EXPECT_EQ(dlg->isVisible(), !tray);
        EXPECT_EQ(opened, 0);
        if (tray) {
            EXPECT_TRUE(testsupport::waitFor([&] { return dlg->Tray().ToolTip() == "Veldmark2\n" + notice; }))
                << dlg->Tray().ToolTip().toStdString();
            dlg->OnCommand(CServerDlg::ID_SHOW); // the user opens it from the tray
            EXPECT_TRUE(testsupport::waitFor([&] { return opened == 1; }))
                << "the COM dialog opened with the user there";
        } else {
            EXPECT_EQ(QApplication::activeWindow(), &typing);
            // Activated (by the user, or by a window manager): the notice is read,
            // and the COM button under it opens the dialog.
            dlg->activateWindow();
            ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isActiveWindow(); }));
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(opened, 0);
            dlg->Item<QPushButton>(CServerDlg::IDC_COM)->click();
            EXPECT_EQ(opened, 1);
        }
        dlg.reset();
    }
}

TEST_F(ServerWindow, LampsFlashWithTheTraffic)
{
    ASSERT_NO_FATAL_FAILURE(open());
    CStatusLamp *clientRx = dlg->Lamp(CServerDlg::IDC_CLIENT_RX);
    addClient("PC", "1");
    EXPECT_EQ(clientRx->Color(), CStatusLamp::FlashColor());
    EXPECT_EQ(clientRx->Timers().Interval(CStatusLamp::TimerFlash), 100);
    EXPECT_EQ(dlg->Lamp(CServerDlg::IDC_PABX_RX)->Color(), CStatusLamp::IdleColor());

    // The link's lamps: receive and send.
    host.FlashLamp(CServerCore::LampPabxRx);
    host.FlashLamp(CServerCore::LampPabxTx);
    EXPECT_EQ(dlg->Lamp(CServerDlg::IDC_PABX_RX)->Color(), CStatusLamp::FlashColor());
    EXPECT_EQ(dlg->Lamp(CServerDlg::IDC_PABX_TX)->Color(), CStatusLamp::FlashColor());
    EXPECT_EQ(dlg->Lamp(CServerDlg::IDC_CLIENT_TX)->Color(), CStatusLamp::IdleColor());

    ASSERT_TRUE(clientRx->Timers().Fire(CStatusLamp::TimerFlash));
    EXPECT_EQ(clientRx->Color(), CStatusLamp::IdleColor());
    EXPECT_FALSE(clientRx->Timers().IsSet(CStatusLamp::TimerFlash));
}

TEST_F(ServerWindow, ClientListFollowsTheCore)
{
    ASSERT_NO_FATAL_FAILURE(open());
    addClient("PC-UFFICIO", "Configuratore");
    FakeClient *second = addClient("", "Monitor");
    core.OnClientDetailsChanged();
    auto *list = dlg->Item<QListWidget>(CServerDlg::IDC_CLIENTS);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "PC-UFFICIO  Configuratore");
    EXPECT_EQ(list->item(1)->text(), "192.168.001.010  Monitor");

    second->SetClosed();
    core.OnClientClosed();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "PC-UFFICIO  Configuratore");
}

TEST_F(ServerWindow, AFullServerSaysSoUnderTheClientListUntilAnIdIsFree)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    auto *notice = dlg->Item<QLabel>(CServerDlg::IDC_NOTICE);
    ASSERT_TRUE(notice);
    FakeClient *first = addClient("PC1", "ADMIN");
    for (int k = 1; k < CServerCore::kMaxClientId; ++k)
        addClient("", "");
    EXPECT_FALSE(notice->isVisible());
    addClient("LATE", "");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              "Tutti i 254 collegamenti dei client sono occupati: le nuove connessioni sono rifiutate.");
    first->SetClosed();
    core.OnClientClosed();
    EXPECT_FALSE(notice->isVisible());
}

// A periodic save that fails stays said under the client list, beside a full server's
// notice, until a save succeeds again.
TEST_F(ServerWindow, AFailedSaveStaysUnderTheClientListUntilASaveSucceeds)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    auto *notice = dlg->Item<QLabel>(CServerDlg::IDC_NOTICE);
    ASSERT_TRUE(notice);
    // A file where the data file's folder should be: the save fails with a real reason.
    const QString blocked = testsupport::tempRoot() + "/blocked";
    {
        QFile in(blocked);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    }
    const QString path = blocked + "/DataServer358.dts";
    core.DataItems().SetFilePath(path);
    core.OnTimer(CServerCore::TimerSave);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    const QString failed = "Impossibile salvare i dati del server in " + path + ": " + reason;
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), failed);

    FakeClient *first = addClient("PC1", "ADMIN");
    for (int k = 1; k <= CServerCore::kMaxClientId; ++k)
        addClient("", "");
    EXPECT_EQ(notice->text(),
              "Tutti i 254 collegamenti dei client sono occupati: le nuove connessioni sono "
              "rifiutate.\n"
                  + failed);
    QCoreApplication::processEvents(); // the layout follows the notice's new height
    snapshot(*dlg, "CServerDlg-NotSaved");
    first->SetClosed();
    core.OnClientClosed();
    EXPECT_EQ(notice->text(), failed) << "an id free again takes only its own notice away";

    core.DataItems().SetFilePath(testsupport::tempRoot() + "/DataServer358.dts");
    core.OnTimer(CServerCore::TimerSave);
    EXPECT_FALSE(notice->isVisible());

    CLocale::SetProgramDefaults("Inglese", CServerDlg::kLocaleFile);
    core.DataItems().SetFilePath(path);
    core.OnTimer(CServerCore::TimerSave);
    EXPECT_EQ(notice->text(), "The server's data could not be saved to " + path + ": " + reason);
    QCoreApplication::processEvents();
    snapshot(*dlg, "CServerDlg-NotSaved-en");
    CLocale::SetProgramDefaults("Italiano", CServerDlg::kLocaleFile);
}

// A notice that tells of data lost or at risk (a save that failed, a damaged file at
// the start) leaves the window where the user put it: in the tray, minimised, covered by
// the program the user types in (the run command puts the client's exactly over it).
// It never takes the keyboard (Esc would ask to close it, Enter or "s" answer its
// question); the tray icon, where there is one, shows the notice until the window is
// looked at.
TEST_F(ServerWindow, ANoticeThatRisksDataLeavesTheWindowWhereItIsAndMarksTheTray)
{
    const QString blocked = testsupport::tempRoot() + "/blocked";
    {
        QFile in(blocked);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    }
    enum class Where { Tray, Minimised, Covered };
    struct Case {
        const char *what;
        Where where;
        bool damagedAtStart; // else a save that fails
    };
    const QList<Case> cases = {
        {"in the tray, a save fails", Where::Tray, false},
        {"in the tray, a damaged file at the start", Where::Tray, true},
        {"minimised without a notification area, a save fails", Where::Minimised, false},
        {"minimised without a notification area, a damaged file at the start", Where::Minimised, true},
        {"covered by the program the user types in", Where::Covered, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        trayAvailable = c.where == Where::Tray ? 1 : 0;
        platform::TrayIcon::SetAvailableForTests(trayAvailable);
        FakeLink caseLink;
        CServerCoreHost caseHost{[](int) {}};
        CServerCore caseCore{&caseLink, &caseHost};
        CServerCore *core = &caseCore;
        // The window goes before the core it shows, whatever stops the case.
        const auto closeWindow = qScopeGuard([this] { dlg.reset(); });
        const QString path = testsupport::tempRoot() + "/" + QString::number(&c - cases.data()) + ".dts";
        if (c.damagedAtStart) {
            QFile cut(path);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
            cut.write("cut");
        }
        core->DataItems().SetFilePath(path);
        dlg = std::make_unique<CServerDlg>(*core, caseLink);
        dlg->AttachHost(caseHost);
        dlg->Create();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(); // the start's "to the tray" is handled
        // Where nothing is drawn, the platform activates every window it shows: the
        // program the user types in is shown last, and holds the keyboard.
        QWidget typing;
        if (c.where == Where::Minimised) {
            dlg->showMinimized();
            ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isMinimized(); }));
        }
        if (c.where != Where::Tray) {
            typing.setGeometry(dlg->frameGeometry());
            typing.show();
            typing.raise();
            typing.activateWindow();
            ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == &typing; }));
        }
        const bool visible = dlg->isVisible();
        const bool minimised = dlg->isMinimized();
        ASSERT_EQ(visible, c.where != Where::Tray);
        ASSERT_EQ(minimised, c.where == Where::Minimised);
        ASSERT_TRUE(core->ReadItems());
        if (!c.damagedAtStart) {
            core->DataItems().SetFilePath(blocked + "/DataServer358.dts");
            core->OnTimer(CServerCore::TimerSave);
        }
        const QString notice = dlg->GetDlgItemText(CServerDlg::IDC_NOTICE);
        ASSERT_TRUE(notice.contains(c.damagedAtStart ? "danneggiato" : "Impossibile salvare")) << notice.toStdString();
        // The alert is queued: it has run once the tray's tip says the notice.
        if (c.where == Where::Tray) {
            EXPECT_TRUE(testsupport::waitFor([&] { return dlg->Tray().ToolTip() == "Veldmark2\n" + notice; }))
                << dlg->Tray().ToolTip().toStdString();
        }
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(dlg->isVisible(), visible);
        EXPECT_EQ(dlg->isMinimized(), minimised);
        if (c.where != Where::Tray) {
            EXPECT_EQ(QApplication::activeWindow(), &typing);
            EXPECT_TRUE(typing.isActiveWindow());
        }
        if (c.where == Where::Tray) {
            // Looked at: the tray icon is the program's own again.
            dlg->OnCommand(CServerDlg::ID_SHOW);
            EXPECT_TRUE(testsupport::waitFor([&] { return dlg->Tray().ToolTip() == "Veldmark2"; }))
                << dlg->Tray().ToolTip().toStdString();
        }
    }
}

// A minimised window is not grown for a notice however long (a window manager restores
// and activates a minimised window whose size changes): it is fitted once restored.
TEST_F(ServerWindow, ANoticeNeverResizesAMinimisedWindowAndShowsWholeOnceRestored)
{
    trayAvailable = 0;
    platform::TrayIcon::SetAvailableForTests(0);
    ASSERT_NO_FATAL_FAILURE(open());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(); // the start's "on screen" is handled
    dlg->showMinimized();
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isMinimized(); }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(dlg->isMinimized());
    const QSize before = dlg->size();
    // A file where a long data folder's path should be: the notice runs over many lines.
    const QString blocked = testsupport::tempRoot() + "/" + QString(60, 'n') + "/" + QString(60, 'o') + "/blocked";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
    {
        QFile in(blocked);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    }
    core.DataItems().SetFilePath(blocked + "/DataServer358.dts");
    core.OnTimer(CServerCore::TimerSave);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    auto *notice = dlg->Item<QLabel>(CServerDlg::IDC_NOTICE);
    ASSERT_TRUE(notice->text().startsWith("Impossibile salvare")) << notice->text().toStdString();
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_EQ(dlg->size(), before);

    dlg->showNormal();
    ASSERT_TRUE(testsupport::waitFor([&] { return !dlg->isMinimized(); }));
    ASSERT_TRUE(testsupport::waitFor([&] { return notice->isVisible(); }));
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
}

TEST_F(ServerWindow, MinimiseGoesToTheTrayAndTheTrayBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    dlg->showMinimized();
    ASSERT_TRUE(testsupport::waitFor([&] { return !dlg->isVisible(); }));
    EXPECT_TRUE(dlg->Tray().IsShown());

    dlg->Tray().Clicked(TrayIcon::Click::Double);
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->isVisible(); }));
    EXPECT_FALSE(dlg->isMinimized());

    // The system menu's minimise, then the tray menu's "Show".
    FindAction(&dlg->SystemMenu(), 0xF020)->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return !dlg->isVisible(); }));
    FindAction(&dlg->TrayMenu(), CServerDlg::ID_SHOW)->trigger();
    EXPECT_TRUE(dlg->isVisible());

    // The right button opens the tray menu.
    dlg->Tray().Clicked(TrayIcon::Click::Context);
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->TrayMenu().isVisible(); }));
    dlg->TrayMenu().close();
}

TEST_F(ServerWindow, ClosingAsksWhileClientsAreConnected)
{
    ASSERT_NO_FATAL_FAILURE(open());
    addClient("PC", "1");
    link.open = true;

    testsupport::answerMessageBoxes({IDNO});
    FindAction(&dlg->TrayMenu(), CServerDlg::ID_CLOSE)->trigger();
    ASSERT_TRUE(testsupport::waitFor([] { return testsupport::messageBoxes().size() == 1; }));
    EXPECT_EQ(testsupport::messageBoxes()[0].text,
              "1 utenti connessi! Vuoi chiudere ugualmente il server?");
    EXPECT_TRUE(dlg->IsRunning());
    EXPECT_TRUE(dlg->Tray().IsShown());
    EXPECT_EQ(core.ClientCount(), 1);
    EXPECT_TRUE(link.open);

    testsupport::answerMessageBoxes({IDYES});
    dlg->SendCommand(CServerDlg::ID_CLOSE);
    ASSERT_TRUE(testsupport::waitFor([&] { return !dlg->IsRunning(); }));
    EXPECT_EQ(dlg->Result(), IDCANCEL);
    EXPECT_FALSE(dlg->Tray().IsShown());
    EXPECT_FALSE(link.open);
    EXPECT_EQ(core.ClientCount(), 0);
}

// The close question's default answer keeps the server running: an Enter meant for
// another program never ends it.
TEST_F(ServerWindow, EnterOnTheCloseQuestionKeepsTheServerRunning)
{
    open();
    addClient("PC", "1");
    platform::ScopedHook<&platform::SetMessageBoxHandler> realBoxes(platform::ShowMessageBox);
    EXPECT_EQ(answerTheBox([&] { dlg->SendCommand(CServerDlg::ID_CLOSE); }, Qt::Key_Return),
              "1 utenti connessi! Vuoi chiudere ugualmente il server?");
    EXPECT_TRUE(dlg->IsRunning());
    EXPECT_EQ(core.ClientCount(), 1);
}

// SIGTERM while the close question is open closes the server as "Sì" would: the box's
// loop ends, the items are saved, the clients told, and the program ends saying the
// save succeeded. As the program runs it: its window over the server, the signal read
// by the main loop, the real box.
TEST_F(ServerWindow, ASignalWhileTheCloseQuestionIsOpenClosesAsYesWould)
{
    const QString path = testsupport::tempRoot() + "/signalled/DataServer358.dts";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    CServerApp app;
    app.Core().SetSaveDelay(600000); // only the closing save can write
    app.Core().DataItems().SetFilePath(path);
    ASSERT_TRUE(app.ReadItems());
    // What the client was sent, past the closing that deletes it.
    struct Watched : FakeClient {
        explicit Watched(QList<int> &sent) : FakeClient(0, ModeConfig), types(sent) {}
        bool SendRecord(const ServerMessage &m) override
        {
            types.append(m.type);
            return FakeClient::SendRecord(m);
        }
        QList<int> &types;
    };
    QList<int> sent;
    auto client = std::make_unique<Watched>(sent);
    FakeClient *a = client.get();
    ASSERT_TRUE(app.Core().AddClient(std::move(client)));
    app.Core().DataItems().Dispatch("*PARCL*acknowledged#", 0, a);

    CServerDlg window(app);
    QObject::connect(&window, &QDialog::finished, qApp, &QApplication::quit);
    window.Create();
    const platform::SignalPipe closing({SIGTERM}, [&](int) { app.QuitOnSignal(); });
    ASSERT_TRUE(closing.isActive());
    platform::ScopedHook<&platform::SetMessageBoxHandler> realBoxes(platform::ShowMessageBox);
    QString asked;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            signaller.stop();
            asked = box->text();
            ::raise(SIGTERM);
        }
    });
    signaller.start(10);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(60000);
    window.SendCommand(CServerDlg::ID_CLOSE);
    const int code = QApplication::exec();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(asked, "1 utenti connessi! Vuoi chiudere ugualmente il server?");
    EXPECT_TRUE(app.HasQuit());
    EXPECT_EQ(app.ExitCode(), server::kExitClosed);
    EXPECT_FALSE(window.IsRunning());
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), MSG_SERVER_EXIT);
    CDataServer reread;
    reread.SetFilePath(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Find("PARCL")->Value(), "acknowledged");
}

// Esc in the window may be a key meant for another program, and a server without
// clients may be the one a client just started for its login: Esc never ends the server
// without a question, whose default (Enter) keeps it running; "Sì" ends it. Enter alone
// does nothing. Alt+F4 and the title bar's close (the window manager's close, which
// reaches the window as a close event on its native window) ask the same. Typed into
// the window and the real box.
class ServerWindowClose : public ServerWindow
{
protected:
    void closeAsks(const std::function<void(QWidget *)> &close)
    {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(restore());
        platform::ScopedHook<&platform::SetMessageBoxHandler> realBoxes(platform::ShowMessageBox);
        userinput::key(dlg.get(), Qt::Key_Return);
        EXPECT_TRUE(dlg->IsRunning());
        // The box the close opens, answered by the key given, or by its "Sì" button.
        auto answered = [&](std::optional<Qt::Key> key) { return answerTheBox([&] { close(dlg.get()); }, key); };
        EXPECT_EQ(answered(Qt::Key_Return), "Vuoi chiudere il server?") << "no client connected";
        EXPECT_TRUE(dlg->IsRunning());
        EXPECT_TRUE(dlg->isVisible());
        addClient("PC", "1");
        EXPECT_EQ(answered(Qt::Key_Return), "1 utenti connessi! Vuoi chiudere ugualmente il server?");
        EXPECT_TRUE(dlg->IsRunning());
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(core.ClientCount(), 1);

        EXPECT_EQ(answered(std::nullopt), "1 utenti connessi! Vuoi chiudere ugualmente il server?");
        ASSERT_TRUE(testsupport::waitFor([&] { return !dlg->IsRunning(); }));
        EXPECT_EQ(core.ClientCount(), 0);
    }
};

TEST_F(ServerWindowClose, EscAsksBeforeEndingTheServerAndEnterOnTheQuestionKeepsIt)
{
    closeAsks([](QWidget *window) { userinput::key(window, Qt::Key_Escape); });
}

TEST_F(ServerWindowClose, TheWindowManagersCloseAsksAsEscDoes)
{
    closeAsks([](QWidget *window) {
        QCloseEvent event;
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    });
}

TEST_F(ServerWindow, HelpButtonOpensTheServerHelpOrSaysItIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    dlg->Item<QPushButton>(CServerDlg::IDC_HELP)->click();
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Impossibile trovare il file di help");
}

TEST_F(ServerWindow, AboutFromTheSystemMenu)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QString title;
    QString version;
    answerNextDialogs([&](Dialog &d) {
        title = d.windowTitle();
        version = d.GetDlgItemText(AboutDialog::IDC_VERSION);
        d.Item<QPushButton>(IDOK)->click();
    });
    FindAction(&dlg->SystemMenu(), CServerDlg::IDM_ABOUTBOX)->trigger();
    EXPECT_EQ(title, "Informazioni su Veldmark2");
    EXPECT_EQ(version, "Veldmark2 Versione 1.0");
    // The static text follows the server's language like every other text.
    CLocale::SetProgramDefaults("Inglese", "LocaleServ.loc");
    FindAction(&dlg->SystemMenu(), CServerDlg::IDM_ABOUTBOX)->trigger();
    CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc");
    EXPECT_EQ(title, "About Veldmark2");
    EXPECT_EQ(version, "Veldmark2 Version 1.0");
}
