// The main window's connection flow, renewed login and saved-configuration
// commands, each dialog answered by control id as a user would.
#include "platform/core/ProcessWide.h"
#include "tests/common/ModalGuard.h"
#include "ConnectionFixture.h"
#include "client/shell/CloseRequest.h"
#include "platform/ui/CloseOnSignals.h"
#include "client/shell/ConfigFile.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/Settled.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/UnreadableFile.h"
#include "tests/client/shell/app/CloseStatusPair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include "platform/widgets/DockingBar.h"
#include "platform/ui/Controls.h"
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <QDialog>
#include <QApplication>
#include <cerrno>
#include <csignal>

using namespace net;

using testsupport::waitFor;

namespace {

class ConnectionFlow : public ClientFixture
{
protected:
    // Answers the flow's dialogs: the mode dialog with `choice` (a radio id, 0:
    // cancel), the login with the password, the configuration mode with `row`.
    void answer(int choice, const QString &password = "1234", bool load = false, int row = 0)
    {
        platform::Dialog::SetModalResponder([=, this](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                ++modeDialogs;
                const int pick = modeDialogs == 1 ? choice : nextChoice;
                if (!pick) {
                    d.SendCommand(platform::IDCANCEL);
                    return;
                }
                d.Item<QRadioButton>(pick)->setChecked(true);
                d.SendCommand(platform::IDOK);
            } else if (auto *login = dynamic_cast<CConnectDlg *>(&d)) {
                if (cancelLogin) {
                    d.SendCommand(platform::IDCANCEL);
                    return;
                }
                login->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
                login->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText(password);
                login->Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(load);
                d.SendCommand(platform::IDOK);
                EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound)) << "the login ended";
            } else if (dynamic_cast<CConfigModeDlg *>(&d)) {
                d.Item<QComboBox>(CConfigModeDlg::IDC_CHOICE)->setCurrentIndex(row);
                d.SendCommand(platform::IDOK);
            } else {
                d.SendCommand(platform::IDCANCEL);
            }
        });
    }
    QString saved(const QString &name)
    {
        const QString path = testsupport::tempRoot() + "/" + name;
        platform::SetFileDialogHandler([path](const platform::FileDialogRequest &) { return QStringList{path}; });
        return path;
    }

    // A menu command as a user picks it: a click on its menu in the bar, then on
    // the item in the menu that opened.
    void clickMenuItem(int id)
    {
        pump(); // a menu built again after the last command
        QMenuBar *bar = frame->GetMenu();
        QAction *item = platform::FindAction(bar, id);
        ASSERT_NE(item, nullptr) << id;
        auto *menu = qobject_cast<QMenu *>(item->parent());
        ASSERT_NE(menu, nullptr);
        const QPoint title = bar->mapTo(frame, bar->actionGeometry(menu->menuAction()).center());
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, title);
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); })) << id;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    // Delivers what is posted (window messages, deferred work and deletions).
    static void pump()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    int modeDialogs = 0;
    int nextChoice = 0;
    bool cancelLogin = false;
};

} // namespace

TEST_F(ConnectionFlow, LeavingTheFirstModeDialogEndsTheProgramLaterOnlyReappliesTheLevel)
{
    frame->show();
    answer(0);
    EXPECT_EQ(frame->ConnectionFlow(), 0);
    EXPECT_TRUE(frame->isHidden()) << "the program ends";

    frame->show();
    frame->SetFirstStart(false);
    theConfigModel().SetAccessLevel(2);
    modeDialogs = 0;
    EXPECT_EQ(frame->ConnectionFlow(), 0);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_TRUE(frame->Flags().canSaveLoad);
}

TEST_F(ConnectionFlow, ALoginIdentifiesTheClientAfterItsNameAndAddress)
{
    const struct {
        const char *answer;
        const char *identity;
        int level;
    } cases[] = {{"*NO PASSWORD#", "*IDCL*NOPASS#", 1}, {"*PRIMARY#", "*IDCL*ADMIN#", 2}};
    for (const auto &c : cases) {
        server->received.clear();
        server->loginAnswer = c.answer;
        modeDialogs = 0;
        answer(CConnectModeDlg::IDC_MANUAL_SEARCH, "1234", false);
        EXPECT_EQ(frame->ConnectionFlow(), 1);
        ASSERT_TRUE(waitFor([&] { return server->Texts().contains(c.identity); }))
            << c.identity << server->Texts().join(' ').toStdString()
            << testsupport::messageBoxTexts().join('\n').toStdString();
        const QStringList texts = server->Texts();
        const qsizetype login = texts.indexOf("*PWDP*1234#");
        ASSERT_GE(login, 0);
        ASSERT_EQ(texts.size(), login + 4) << texts.join(' ').toStdString();
        EXPECT_TRUE(texts.at(login + 1).startsWith("*CMDSERV*NAMECLIENT*"));
        EXPECT_TRUE(texts.at(login + 2).startsWith("*CMDSERV*IPADDRCLIENT*"));
        EXPECT_EQ(texts.at(login + 3), c.identity);
        EXPECT_EQ(theConfigModel().GetAccessLevel(), c.level);
        EXPECT_EQ(theServerLink().GetReceiver(), frame);
        EXPECT_FALSE(frame->IsFirstStart());
        EXPECT_EQ(frame->StatusPanes()->PaneIconId(CMainFrame::PANE_CONNECTION), CMainFrame::IDI_LOGGED_IN);
    }
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Flags().canReceive);
    EXPECT_TRUE(frame->Flags().canSend);
}

TEST_F(ConnectionFlow, CancellingTheLoginShowsTheModeDialogAgain)
{
    cancelLogin = true;
    nextChoice = CConnectModeDlg::IDC_NEW_OFFLINE;
    answer(CConnectModeDlg::IDC_MANUAL_SEARCH);
    EXPECT_EQ(frame->ConnectionFlow(), 1);
    EXPECT_EQ(modeDialogs, 2);
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2) << "the second pass made a new configuration";
}

// A close request (the run command's Ctrl+C) while the login asks, answered "Sì":
// the login ends and so does the flow, as its mode dialog's Annulla ends it; the
// mode dialog does not come again and the close is not kept for a later window.
TEST_F(ConnectionFlow, ACloseConfirmedOverTheLoginEndsTheFlow)
{
    const struct {
        bool firstStart;
        bool windowCloses; // else the program ends (the first start's mode dialog left)
    } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        const QString name = c.firstStart ? "first start" : "later pass";
        CloseStatusPair status;
        int closed = 0;
        platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
        onSignal.ReportTo(status.fds[1]);
        ASSERT_EQ(status.Read(), "ready\n");
        frame->show();
        frame->SetFirstStart(c.firstStart);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDYES});
        modeDialogs = 0;
        int logins = 0;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                if (++modeDialogs > 1) { // asked again: left, so the case ends
                    d.SendCommand(platform::IDCANCEL);
                    return;
                }
                d.Item<QRadioButton>(CConnectModeDlg::IDC_MANUAL_SEARCH)->setChecked(true);
                d.SendCommand(platform::IDOK);
            } else if (auto *login = dynamic_cast<CConnectDlg *>(&d)) {
                ++logins;
                login->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("7482");
                ASSERT_EQ(::raise(SIGTERM), 0);
                ASSERT_TRUE(waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); })) << name.toStdString();
                EXPECT_FALSE(login->isVisible()) << name.toStdString() << ": the login ended as its Annulla ends it";
            } else {
                ADD_FAILURE() << name.toStdString() << ": " << d.objectName().toStdString() << " opened";
                d.SendCommand(platform::IDCANCEL);
            }
        });
        EXPECT_EQ(frame->ConnectionFlow(), 0) << name.toStdString();
        EXPECT_EQ(modeDialogs, 1) << name.toStdString() << ": the mode dialog is not asked again";
        EXPECT_EQ(logins, 1) << name.toStdString();
        if (c.windowCloses)
            EXPECT_TRUE(waitFor([&] { return closed == 1; })) << name.toStdString();
        else
            EXPECT_TRUE(frame->isHidden()) << name.toStdString() << ": the program ends";
        EXPECT_TRUE(waitFor([] { return !platform::CloseOnSignals::IsClosing(); })) << name.toStdString();
        EXPECT_EQ(testsupport::messageBoxTexts().size(), 1) << name.toStdString() << ": only whether to close";
        EXPECT_EQ(status.Read(), "") << name.toStdString() << ": nothing kept it";
        platform::Dialog::SetModalResponder(nullptr);
    }
}

// A close request (the run command's Ctrl+C) while the login waits for its answer or
// while the reception that follows it runs, answered "Sì": the program closes with
// that one request. The login answered while the question was open starts no
// reception; a reception cancelled ends once its goodbyes went, and is waited for.
TEST_F(ConnectionFlow, ACloseConfirmedDuringTheLoginOrTheReceptionClosesWithOneRequest)
{
    enum class When { LoginAnswer, Reception };
    for (const When when : {When::LoginAnswer, When::Reception}) {
        for (const bool firstStart : {true, false}) {
            SCOPED_TRACE(testing::Message() << (when == When::LoginAnswer ? "login answer" : "reception")
                                            << (firstStart ? ", first start" : ", later pass"));
            theServerLink().Close();
            theServerLink().SetLoggedIn(false);
            CloseStatusPair status;
            int closed = 0;
            platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
            onSignal.ReportTo(status.fds[1]);
            ASSERT_EQ(status.Read(), "ready\n");
            frame->show();
            frame->SetFirstStart(firstStart);
            testsupport::clearMessageBoxes();
            server->received.clear();
            QPointer<platform::Dialog> login;
            int questions = 0;
            // The question's own loop runs meanwhile: the login's answer may come in it.
            platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
                ++questions;
                EXPECT_TRUE(r.text.startsWith("È stata chiesta la chiusura di Veldmark2Net")) << r.text.toStdString();
                if (when == When::LoginAnswer) {
                    EXPECT_TRUE(waitFor([&] { return !login || login->Result() != 0; })) << "the login was answered";
                }
                return int(platform::IDYES);
            });
            int transfers = 0;
            modeDialogs = 0;
            platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
                if (dynamic_cast<CConnectModeDlg *>(&d)) {
                    if (++modeDialogs > 1) {
                        ADD_FAILURE() << "the mode dialog was asked again";
                        d.SendCommand(platform::IDCANCEL);
                        return;
                    }
                    d.Item<QRadioButton>(CConnectModeDlg::IDC_MANUAL_SEARCH)->setChecked(true);
                    d.SendCommand(platform::IDOK);
                } else if (auto *connect = dynamic_cast<CConnectDlg *>(&d)) {
                    login = &d;
                    connect->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
                    connect->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
                    connect->Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(true);
                    d.SendCommand(platform::IDOK);
                    if (when == When::LoginAnswer) {
                        ASSERT_EQ(::raise(SIGTERM), 0);
                    }
                    EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound))
                        << "the login ended";
                } else if (dynamic_cast<CTransferDlg *>(&d)) {
                    ++transfers;
                    if (when != When::Reception)
                        return; // left open: ended by the responder's return
                    ASSERT_EQ(::raise(SIGTERM), 0);
                    ASSERT_TRUE(waitFor([&] { return questions == 1; }));
                    // Cancelled: its goodbyes go step by step, then it ends by itself.
                    EXPECT_TRUE(waitFor([&] {
                        d.Timers().Fire(CTransferDlg::kCancelTimer);
                        return d.Result() != 0;
                    }));
                } else {
                    ADD_FAILURE() << d.objectName().toStdString() << " opened";
                    d.SendCommand(platform::IDCANCEL);
                }
            });
            frame->ConnectionFlow();
            EXPECT_EQ(questions, 1);
            EXPECT_EQ(transfers, when == When::Reception ? 1 : 0) << "a reception starts only when none was asked";
            EXPECT_TRUE(waitFor([&] { return closed == 1; })) << "the window's close followed";
            EXPECT_TRUE(waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
            EXPECT_EQ(status.Read(), "") << "nothing kept it";
            platform::Dialog::SetModalResponder(nullptr);
        }
    }
}

// A close request (a session's end, kill) at the choice of connection, which holds
// nothing typed: the choice ends at once, without a question, and so does the first
// start; a later pass leaves the window's own close, which asks about its work.
TEST_F(ConnectionFlow, ACloseRequestAtTheConnectionChoiceEndsItWithoutAQuestion)
{
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "later pass");
        int closed = 0;
        platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
        frame->show();
        frame->SetFirstStart(firstStart);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDNO});
        modeDialogs = 0;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            ASSERT_NE(dynamic_cast<CConnectModeDlg *>(&d), nullptr) << d.objectName().toStdString();
            if (++modeDialogs > 1) { // asked again: left, so the case ends
                d.SendCommand(platform::IDCANCEL);
                return;
            }
            ASSERT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(waitFor([&] { return !d.isVisible() || !testsupport::messageBoxTexts().isEmpty(); },
                                testsupport::kUntilTheBound))
                << "the close request was taken";
        });
        EXPECT_EQ(frame->ConnectionFlow(), 0);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('|').toStdString();
        EXPECT_EQ(modeDialogs, 1);
        if (firstStart)
            EXPECT_TRUE(frame->isHidden()) << "the program ends";
        else
            EXPECT_TRUE(waitFor([&] { return closed == 1; })) << "the window's close followed";
        EXPECT_TRUE(waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
        platform::Dialog::SetModalResponder(nullptr);
    }
}

TEST_F(ConnectionFlow, ANewOfflineConfigurationAsTheSecondExtension)
{
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    ASSERT_EQ(g_configModified, 1);
    testsupport::answerMessageBoxes({platform::IDNO}); // the unsaved change is not kept
    answer(CConnectModeDlg::IDC_NEW_OFFLINE, {}, false, 2);
    EXPECT_EQ(frame->ConnectionFlow(), 1);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Vuoi salvare la configurazione del centralino prima di sostituirla?"});
    CConfigModel &model = theConfigModel();
    EXPECT_EQ(model.GetAccessLevel(), 3);
    EXPECT_EQ(model.GetLoginExtension(), "012");
    EXPECT_EQ(model.GetParam(18).GetValue(), "90") << "the factory configuration";
    EXPECT_EQ(theCfgIniFile().offlineMode, 2);
    EXPECT_EQ(g_configModified, 0);
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_FALSE(frame->IsBarVisible(frame->PrintBar()));
    // Its saved file carries the extension's entry.
    EXPECT_EQ(configfile::SessionExtensionEntry(model), 12);
}

TEST_F(ConnectionFlow, ASavedConfigurationOpensOfflineAndAllItHoldsIsToBeSent)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(18, "45"));
    model.SetAccessLevel(2);
    const QString path = saved("office.lir");
    ASSERT_TRUE(configfile::WriteFile(path, configfile::Build(model)));
    SetUp(); // a fresh start
    saved("office.lir");
    answer(CConnectModeDlg::IDC_OPEN_SAVED);
    EXPECT_EQ(frame->ConnectionFlow(), 1);
    EXPECT_EQ(theConfigModel().GetParam(18).GetValue(), "45");
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - office.lir");
    EXPECT_EQ(g_configModified, 0);
    // A following send transmits the whole file. What no record holds (the phone book,
    // the night-service state) has only its factory value here: it is not sent.
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        const bool held = item->GetSectionMask() != 0x1 && item->GetCode() != "764";
        EXPECT_EQ(item->IsModified(), held) << item->GetCode().toStdString();
        EXPECT_EQ(theConfigModel().WasNotReceived(item), !held) << item->GetCode().toStdString();
    }
}

// A file opened is the whole session: a partial one opened after a whole one, by the
// connection flow or by "Carica configurazione", keeps its own unknowns (shown not known,
// left out of a send, its mark saved back), never the other file's values.
TEST_F(ConnectionFlow, APartialFileOpenedAfterAWholeOneKeepsItsOwnUnknowns)
{
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(2);
    CProgParam *name = nullptr;
    for (CProgParam *item : model.GetParamVector())
        if (item->GetCode() == "NAME" && item->CommandIndex() == "013")
            name = item;
    ASSERT_NE(name, nullptr);
    // B: a receive that did not bring extension 43's name.
    model.NoteReceived(model.GetParamVector(), {name});
    const QString partial = testsupport::tempRoot() + "/partial.lir";
    int marks = 0;
    ASSERT_TRUE(configfile::WriteFile(partial, configfile::Build(model, &marks)));
    ASSERT_EQ(marks, 1);
    // A: everything, extension 43 named "Rossi".
    CInternoData ext = model.GetInterno(2);
    ASSERT_TRUE(ext.SetName("Rossi"));
    model.SetInterno(ext, 2);
    model.NoteReceived(model.GetParamVector(), {});
    const QString whole = testsupport::tempRoot() + "/whole.lir";
    ASSERT_TRUE(configfile::WriteFile(whole, configfile::Build(model)));

    for (const bool fromTheMenu : {false, true}) {
        SCOPED_TRACE(fromTheMenu ? "Carica configurazione" : "Apri configurazione salvata");
        SetUp(); // a fresh start
        frame->SetFirstStart(false);
        saved("whole.lir");
        modeDialogs = 0;
        answer(CConnectModeDlg::IDC_OPEN_SAVED);
        ASSERT_EQ(frame->ConnectionFlow(), 1);
        ASSERT_EQ(name->GetValueText(), "Rossi");
        saved("partial.lir");
        if (fromTheMenu) {
            ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
        } else {
            modeDialogs = 0;
            answer(CConnectModeDlg::IDC_OPEN_SAVED);
            ASSERT_EQ(frame->ConnectionFlow(), 1);
        }
        EXPECT_TRUE(frame->windowTitle().startsWith("Veldmark2Net - partial.lir"))
            << frame->windowTitle().toStdString();
        EXPECT_TRUE(theConfigModel().IsValueUnknown("NAME", "013"));
        EXPECT_NE(name->GetValueText(), "Rossi");
        EXPECT_FALSE(name->IsModified()) << "a send leaves it out";
        int again = 0;
        configfile::Build(theConfigModel(), &again);
        EXPECT_EQ(again, 1) << "its mark saved back";
    }
}

TEST_F(ConnectionFlow, SaveAndLoadCommandsRefuseADamagedFileAndReportAFailedSave)
{
    frame->SetFirstStart(false);
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(2);
    frame->ApplyAccessLevel(2);
    const QString factory19 = model.GetParam(19).GetValue();
    ASSERT_TRUE(model.SetParam(18, "45"));
    const QString path = saved("mine.lir");
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    EXPECT_EQ(frame->windowTitle(), "Veldmark2Net - mine.lir");
    EXPECT_EQ(g_configModified, 0);

    // A damaged copy: cut in its last record.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const QString damaged = testsupport::tempRoot() + "/damaged.lir";
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(good.left(good.size() - 50));
    out.close();
    ASSERT_TRUE(model.SetParam(19, "33"));
    g_configModified = 0;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [damaged](const platform::FileDialogRequest &) { return QStringList{damaged}; });
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_EQ(testsupport::messageBoxTexts().last(),
              "Il file di configurazione è danneggiato: non è stato caricato nulla.");
    EXPECT_EQ(model.GetParam(19).GetValue(), "33") << "the model is as it was";
    EXPECT_EQ(model.GetParam(18).GetValue(), "45");

    // A good copy the user may not read: the system's reason, and nothing loaded.
    const QString locked = testsupport::tempRoot() + "/locked.lir";
    ASSERT_TRUE(QFile::copy(path, locked));
    {
        testsupport::UnreadableFile unreadable(locked);
        fileDialogs.Set([locked](const platform::FileDialogRequest &) { return QStringList{locked}; });
        testsupport::clearMessageBoxes();
        ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason())});
        EXPECT_EQ(model.GetParam(19).GetValue(), "33");
    }

    // A save that cannot be written says so, and the question before closing keeps the window.
    ASSERT_TRUE(model.SetParam(20, "12"));
    saved("no-such-folder/x.lir");
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    EXPECT_FALSE(frame->QuerySaveConfiguration("Vuoi salvare la configurazione del centralino prima di uscire dall'applicativo?"));
    EXPECT_EQ(testsupport::messageBoxTexts().last(),
              QStringLiteral("Impossibile scrivere il file %1: %2.")
                  .arg(testsupport::tempRoot() + "/no-such-folder/x.lir", platform::SystemReason(ENOENT)));
    EXPECT_EQ(g_configModified, 1);

    // The good file loads.
    saved("mine.lir");
    testsupport::answerMessageBoxes({platform::IDNO});
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_EQ(model.GetParam(19).GetValue(), factory19) << "as the file holds it";
    EXPECT_EQ(model.GetParam(18).GetValue(), "45");
    EXPECT_EQ(g_configModified, 0);
}

TEST_F(ConnectionFlow, TheConfigurationFilesFilterSpeaksTheProgramsLanguage)
{
    frame->SetFirstStart(false);
    QString filter;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const platform::FileDialogRequest &r) {
        filter = r.filter;
        return QStringList();
    });
    const struct {
        const char *language;
        const char *filter;
    } languages[] = {
        {"Italiano", "File di configurazione Lirna (*.lir)|*.lir||"},
        {"Inglese", "Lirna configuration file (*.lir)|*.lir||"},
        {"Spagnolo", "Archivo de configuración Lirna (*.lir)|*.lir||"},
        {"Francese", "Fichier de configuration Lirna (*.lir)|*.lir||"},
    };
    for (const auto &l : languages) {
        CLocale::SetProgramDefaults(QString::fromLatin1(l.language), QStringLiteral("LocaleCfg.loc"));
        filter.clear();
        ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
        EXPECT_EQ(filter, QString::fromUtf8(l.filter)) << l.language;
    }
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}

TEST_F(ConnectionFlow, AFifoNamedLikeASavedConfigurationIsRefusedBeforeItIsOpened)
{
    frame->SetFirstStart(false);
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(2);
    frame->ApplyAccessLevel(2);
    ASSERT_TRUE(model.SetParam(18, "45"));
    g_configModified = 0;
    testsupport::FifoWatch fifo(saved("pipe.lir"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_FALSE(fifo.OpenedForReading());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Tipo di file errato"});
    EXPECT_EQ(model.GetParam(18).GetValue(), "45");
}

TEST_F(ConnectionFlow, ARenewedLoginSendsTheNameAndAddressButNoIdentity)
{
    theCfgIniFile().SetComputerName("ufficio");
    theCfgIniFile().SetLocalAddress("192.168.001.010");
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    theServerLink().SetReceiver(frame);
    answer(0);
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answerHook([](platform::Dialog &d) {
        d.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
        d.SendCommand(platform::IDOK);
        EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound)) << "the login ended";
    });
    EXPECT_EQ(frame->ReLogin(), 2);
    ASSERT_TRUE(waitFor([&] { return server->Texts().contains("*CMDSERV*IPADDRCLIENT*192.168.001.010#"); }));
    EXPECT_TRUE(server->Texts().contains("*CMDSERV*NAMECLIENT*ufficio#"));
    EXPECT_TRUE(server->Texts().filter("*IDCL*").isEmpty());

    answerHook.Set([](platform::Dialog &d) { d.SendCommand(platform::IDCANCEL); });
    EXPECT_EQ(frame->ReLogin(), 4);
}

TEST_F(ConnectionFlow, ReconnectingFromTheMenuRebuildsNoMenuWhileItsCommandRuns)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    answer(CConnectModeDlg::IDC_MANUAL_SEARCH, "1234", false);
    ASSERT_EQ(frame->ConnectionFlow(), 1);
    // Two reports and the continuous print, from the menu.
    ASSERT_NO_FATAL_FAILURE(clickMenuItem(ID_REPORT_GENERALE));
    ASSERT_NO_FATAL_FAILURE(clickMenuItem(ID_REPORT_INTERNI));
    ASSERT_NO_FATAL_FAILURE(clickMenuItem(ID_PRINT_CONTINUOUS));
    pump();
    ASSERT_EQ(frame->MDIChildren().size(), 2);
    // The server ends; its message is confirmed.
    server->CloseClient();
    ASSERT_TRUE(
        waitFor([&] { return testsupport::messageBoxTexts().contains("ATTENZIONE: Il server è stato chiuso!"); }));
    pump();
    EXPECT_FALSE(theServerLink().IsConnected());

    // "Connetti al centralino" from the menu: the flow closes the active report,
    // whose window asks for the menu again while the flow's dialogs run.
    QPointer<QMenuBar> bar = frame->GetMenu();
    QPointer<QAction> connect = platform::FindAction(bar, ID_CONNECT);
    QPointer<QMenu> menu = qobject_cast<QMenu *>(connect->parent());
    QList<bool> alive;
    bool reloadWaits = false;
    bool refillWaits = false;
    answer(CConnectModeDlg::IDC_MANUAL_SEARCH, "1234", false);
    platform::ScopedHook<&platform::Dialog::SetModalResponder> watch([&](platform::Dialog &d) {
        if (dynamic_cast<CConnectModeDlg *>(&d)) {
            // A hardware change meanwhile (WM_APP+3): the model takes it at once,
            // the navigator's items are refilled after the command.
            ASSERT_TRUE(theConfigModel().SetParam(125, "1000100000000000000"));
        }
        watch.Former()(d);
        pump(); // the closed report's notice, the model's, and whatever they asked for
        alive << (!bar.isNull() && !menu.isNull() && !connect.isNull());
        reloadWaits = reloadWaits || platform::IsWaitingToSettle(frame, "mainMenu");
        refillWaits = refillWaits || platform::IsWaitingToSettle(frame, "navigator");
    });
    modeDialogs = 0;
    ASSERT_NO_FATAL_FAILURE(clickMenuItem(ID_CONNECT));
    ASSERT_TRUE(waitFor([&] { return modeDialogs == 1 && theServerLink().IsLoggedIn(); }));
    EXPECT_EQ(alive, (QList<bool>{true, true})) << "the mode and the login dialog ran over the whole menu";
    EXPECT_TRUE(reloadWaits) << "the closed report's menu reload waits for the command's end";
    EXPECT_TRUE(refillWaits) << "so does the navigator's refill";
    EXPECT_TRUE(theConfigModel().IsLinePresent(0));
    EXPECT_EQ(frame->MDIChildren().size(), 1);

    // Afterwards the menu is built again, whole and translated.
    pump();
    EXPECT_FALSE(platform::IsWaitingToSettle(frame, "navigator"));
    EXPECT_TRUE(bar.isNull());
    ASSERT_NE(frame->GetMenu(), nullptr);
    QAction *again = platform::FindAction(frame->GetMenu(), ID_CONNECT);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "&Connetti al centralino");
    EXPECT_TRUE(again->isEnabled());
}

TEST_F(ConnectionFlow, AConnectPassAsksBeforeItReplacesUnsavedChangesAndForgetsNone)
{
    frame->SetFirstStart(false);
    // The exchange holds the factory programming, the international prefix "00" among it.
    ProgParamList items;
    theConfigModel().SelectItems(items, 2, 1, QString(), 0xFFFFFFFFu);
    for (CProgParam *item : items) {
        QString read;
        item->BuildReadCommand(read);
        auto *general = dynamic_cast<CGeneralParam *>(item);
        server->store.insert(read, general ? general->GetValue() : item->GetValueText());
    }
    ASSERT_EQ(server->store.value("*351#"), "00");
    const QString question = "Vuoi salvare la configurazione del centralino prima di sostituirla?";
    const struct {
        bool load;
        int answerToQuestion; // 0: no question expected
        bool saveWritten;
        bool received;
    } cases[] = {
        {true, platform::IDCANCEL, false, false}, // kept, nothing received
        {true, platform::IDYES, false, false},    // the save was cancelled: kept too
        {true, platform::IDYES, true, true},      // saved, then replaced
        {true, platform::IDNO, false, true},      // replaced without a save
        {false, 0, false, false},                 // nothing replaced: still unsaved
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "load " << c.load << " answer " << c.answerToQuestion << " save "
                                        << c.saveWritten);
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        CConfigModel &model = theConfigModel();
        ASSERT_TRUE(model.SetParam(2, "001"));
        ASSERT_TRUE(CMainFrame::HasUnsavedConfiguration());
        testsupport::clearMessageBoxes();
        if (c.answerToQuestion)
            testsupport::answerMessageBoxes({c.answerToQuestion});
        const QString path = testsupport::tempRoot() + "/before-reception.lir";
        QFile::remove(path);
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) {
            return c.saveWritten ? QStringList{path} : QStringList{};
        });
        server->received.clear();
        answer(CConnectModeDlg::IDC_MANUAL_SEARCH, "1234", c.load);
        platform::ScopedHook<&platform::Dialog::SetModalResponder> watch([&](platform::Dialog &d) {
            if (dynamic_cast<CTransferDlg *>(&d)) // the reception runs by itself
                EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound))
                    << "the reception ended";
            else
                watch.Former()(d);
        });
        modeDialogs = 0;
        ASSERT_EQ(frame->ConnectionFlow(), 1);
        ASSERT_TRUE(waitFor([&] { return server->Count("*IDCL*ADMIN#") == 1; })) << "the pass ended";
        EXPECT_EQ(testsupport::messageBoxTexts(), c.answerToQuestion ? QStringList{question} : QStringList{});
        EXPECT_EQ(server->Count("*351#") == 1, c.received);
        EXPECT_EQ(model.GetParam(2).GetValue(), c.received ? "00" : "001");
        EXPECT_EQ(CMainFrame::HasUnsavedConfiguration(), !c.received)
            << "only what replaced or saved the change clears the flag";
        EXPECT_EQ(QFile::exists(path), c.saveWritten);
    }

    // "Ricevi dati di programmazione" asks the same; Cancel keeps the change and opens nothing.
    ASSERT_TRUE(theConfigModel().SetParam(2, "001"));
    frame->ApplyAccessLevel(2);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    bool opened = false;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answerHook([&](platform::Dialog &d) {
        opened = true;
        d.SendCommand(platform::IDCANCEL);
    });
    ASSERT_TRUE(frame->RouteCommand(ID_RECEIVE_PROGRAM_DATA));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{question});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(CMainFrame::HasUnsavedConfiguration());
}

// "Apri configurazione salvata", Conferma: the real "Apri" file dialog is open when
// Ctrl+C or TERM comes, and "Sì" to closing it ends the dialog, the flow and the
// window, with the run command's socket (told nothing kept) and without it.
TEST_F(ConnectionFlow, ACloseConfirmedOverTheOpenFileDialogEndsItAndTheProgram)
{
    const QString asked =
        "È stata chiesta la chiusura di Veldmark2Net, ma una finestra è ancora aperta. Chiuderla, "
        "annullando le modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)";
    for (const bool runCommand : {true, false}) {
        SCOPED_TRACE(runCommand ? "under the run command" : "alone");
        CloseStatusPair status;
        int closed = 0;
        platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
        if (runCommand) {
            onSignal.ReportTo(status.fds[1]);
            ASSERT_EQ(status.Read(), "ready\n");
        }
        frame->show();
        frame->SetFirstStart(false);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({platform::IDYES});
        modeDialogs = 0;
        answer(CConnectModeDlg::IDC_OPEN_SAVED);
        QString fileDialog; // the window that was open when the signal came
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &r) {
            QTimer::singleShot(0, frame, [&] {
                QWidget *open = QApplication::activeModalWidget();
                fileDialog = open && open->isVisible() ? QString::fromLatin1(open->metaObject()->className()) : "";
                ASSERT_EQ(::raise(SIGTERM), 0);
            });
            return platform::ShowFileDialog(r);
        });
        const testsupport::ModalGuard guard(20000);
        EXPECT_EQ(frame->ConnectionFlow(), 1);
        EXPECT_EQ(fileDialog, "QFileDialog");
        EXPECT_EQ(modeDialogs, 1) << "the mode dialog is not asked again";
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
        EXPECT_TRUE(waitFor([&] { return closed == 1; })) << "the window's close followed";
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
        if (runCommand) {
            EXPECT_EQ(status.Read(), "") << "nothing kept it";
        }
        platform::Dialog::SetModalResponder(nullptr);
    }
}
