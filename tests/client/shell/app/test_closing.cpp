// Closing the main window with work not yet saved or sent, and what a reception
// leaves of it.
#include "platform/core/ProcessWide.h"
#include "tests/common/ModalGuard.h"
#include "Fixture.h"
#include "tests/client/shell/app/CloseStatusPair.h"

#include "client/shell/CloseRequest.h"
#include "platform/ui/CloseOnSignals.h"
#include "settings/CfgIniFile.h"
#include "client/shell/MainMenu.h"
#include "model/ProgParam.h"
#include "client/shell/AboutDlg.h"
#include "platform/ui/Settled.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/PrintDialog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"

#include <QApplication>
#include <QEventLoop>
#include <QDialog>
#include <QFontDialog>
#include <QPointer>
#include <QPrinter>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>

using namespace net;

using namespace platform;

namespace {
const QString kConfigQuestion = "Vuoi salvare la configurazione del centralino prima di uscire dall'applicativo?";
const QString kTariffQuestion = "Vuoi salvare la configurazione delle tariffazioni prima di uscire dall'applicativo?";
} // namespace

TEST_F(NetApp, ClosingWithoutChangesAsksNothingAndWritesTheSettings)
{
    const QString settings = theCfgIniFile().GetFilePath();
    QFile::remove(settings);
    ASSERT_EQ(g_configModified, 0);
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(settings));
}

TEST_F(NetApp, ClosingWithUnsavedChangesAsksAndOnlyNoOrASaveLetItClose)
{
    theConfigModel().SetParam(118, "Ditta Rossi");
    ASSERT_EQ(g_configModified, 1);
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(session(2, true));

    // Cancel: the window stays, nothing else happens.
    testsupport::answerMessageBoxes({IDCANCEL});
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kConfigQuestion});
    EXPECT_EQ(testsupport::messageBoxes()[0].flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(theServerLink().IsConnected());

    // Yes, and the save does not happen (cancelled, failed): the window stays too.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES});
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(theServerLink().IsConnected());

    // Unsaved tariffs are asked about next; Cancel there keeps the window as well.
    theConfigModel().tariffSaved = 0;
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO, IDCANCEL});
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{kConfigQuestion, kTariffQuestion}));
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO, IDYES}); // a tariff file that was not written
    EXPECT_FALSE(frame->close());

    // No to both: settings written, goodbye sent, session closed.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO, IDNO});
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_TRUE(testsupport::waitFor([&] {
        return !server->received.isEmpty() && server->received.last().type == MSG_GOODBYE;
    }));
}

TEST_F(NetApp, AReceptionKeepsChangesThatWereNotSentUnsaved)
{
    CConfigModel &model = theConfigModel();
    // An edit, then a reception of other settings: the edit still waits to be sent.
    model.SetParam(118, "Ditta Rossi");
    EXPECT_EQ(model.ParseReply("*HEAD2*Via Roma 1#"), 1);
    EXPECT_EQ(model.GetParam(119).GetValue(), "Via Roma 1");
    frame->AfterReception();
    EXPECT_EQ(g_configModified, 1);
    testsupport::answerMessageBoxes({IDCANCEL});
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kConfigQuestion});

    // Once every changed item was answered by the exchange, nothing is left unsaved.
    for (CProgParam *item : model.GetParamVector())
        item->SetModified(false);
    frame->AfterReception();
    EXPECT_EQ(g_configModified, 0);
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(NetApp, ExitAndConnectGoThroughTheirQuestions)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(session(2, true));
    // "Connetti al centralino" while connected, answered with Cancel: the session stays.
    testsupport::answerMessageBoxes({IDCANCEL});
    ASSERT_TRUE(frame->RouteCommand(ID_CONNECT));
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(
        testsupport::messageBoxTexts()[0].startsWith("Connessione in corso con il server 127.0.0.1.\nPremere OK"));
    EXPECT_TRUE(theServerLink().IsConnected());
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 2);
    // OK: the old session goes with a goodbye, then the connection flow asks how to
    // go on (left here with "Annulla").
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDOK});
    int modeDialogs = 0;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        modeDialogs += d.objectName() == "CConnectModeDlg" ? 1 : 0;
        d.SendCommand(IDCANCEL);
    });
    frame->SetFirstStart(false);
    frame->RouteCommand(ID_CONNECT);
    EXPECT_EQ(modeDialogs, 1);
    EXPECT_FALSE(theServerLink().IsConnected());
    EXPECT_EQ(theConfigModel().GetAccessLevel(), 4);

    // "Esci" closes the window like its close button.
    frame->show();
    ASSERT_TRUE(frame->RouteCommand(ID_APP_EXIT));
    EXPECT_FALSE(frame->isVisible());
}

// SIGTERM, SIGINT (the run command's Ctrl+C) and SIGHUP (the terminal closing) take
// the window's road: with unsaved work the question comes, and Cancel keeps the
// program and tells the run command ("kept"); without, it closes.
TEST_F(NetApp, ASignalClosesAsTheWindowDoesAndAsksAboutUnsavedWork)
{
    // As from a terminal: in the background of a shell the test has INT ignored, and a
    // signal ignored at the start stays ignored.
    const auto before = ::signal(SIGINT, SIG_DFL);
    const auto beforeHup = ::signal(SIGHUP, SIG_DFL); // the terminal closing
    const auto restore = qScopeGuard([before, beforeHup] {
        ::signal(SIGINT, before);
        ::signal(SIGHUP, beforeHup);
    });
    int closed = 0;
    CloseStatusPair status;
    platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
    onSignal.ReportTo(status.fds[1]);
    EXPECT_EQ(status.Read(), "ready\n");
    frame->show();
    theConfigModel().SetParam(118, "Ditta Bianchi"); // the model outlives a test: a value of its own
    ASSERT_EQ(g_configModified, 1);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction taken {};
        ASSERT_EQ(::sigaction(sig, nullptr, &taken), 0);
        ASSERT_NE(taken.sa_handler, SIG_DFL) << sig << ": its default would end the program with the work";
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({IDCANCEL});
        ASSERT_EQ(::raise(sig), 0);
        ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); })) << sig;
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kConfigQuestion}) << sig;
        EXPECT_TRUE(frame->isVisible()) << sig;
        EXPECT_EQ(closed, 0) << sig;
        EXPECT_EQ(status.Read(), "kept\n") << sig;
    }
    // "No" to the question: the window closes and the program is told to end.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO});
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return closed == 1; }));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(status.Read(), "") << "nothing kept it";
}

// A close request (the run command's Ctrl+C) at the very first window, a notice at
// start (a settings file cut short): the door is open already (the run command was
// told "ready"), "Sì" ends the notice, no choice of connection follows, and the
// window's close ends the program.
TEST_F(NetApp, ACloseRequestAtTheFirstWindowClosesTheProgram)
{
    app.reset();
    CCfgIniFile sound;
    ASSERT_EQ(sound.Save(), 1);
    const QString path = sound.GetFilePath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cut = f.readAll().left(56 + 8 + 9);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cut);
    f.close();
    theCfgIniFile() = CCfgIniFile();

    CloseStatusPair status;
    platform::CloseOnSignals onSignal(kCloseRequestQuestion);
    onSignal.ReportTo(status.fds[1]);
    QStringList asked;
    bool readyAtTheNotice = false;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
        asked << r.text;
        if (asked.size() > 1)
            return int(platform::IDYES); // whether to close the notice
        const platform::BusyScope open;  // as the box's own loop
        readyAtTheNotice = status.Read() == "ready\n";
        if (readyAtTheNotice) {
            EXPECT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(testsupport::waitFor([&] { return asked.size() == 2; }));
        }
        return int(platform::IDOK);
    });
    int modeDialogs = 0;
    platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
        ++modeDialogs;
        d.SendCommand(platform::IDCANCEL);
    });
    int closed = 0;
    app = std::make_unique<CVeldmark2NetApp>();
    ASSERT_TRUE(app->InitInstance({}, true, [&](CMainFrame *created) { onSignal.Watch(created, [&] { ++closed; }); }));
    frame = app->GetMainFrame();
    EXPECT_TRUE(readyAtTheNotice) << "the door opened before the first window";
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].contains(path + ".damaged")) << asked[0].toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << "the window's close followed";
    EXPECT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    EXPECT_EQ(modeDialogs, 0) << "the choice of connection is not asked";
    EXPECT_TRUE(testsupport::waitFor([] { return !platform::CloseOnSignals::IsClosing(); }));
    EXPECT_EQ(status.Read(), "") << "nothing kept it";
}

// A signal while the question is open leaves it open (the run command decides what a
// second Ctrl+C does); once it was answered, the next signal asks again.
TEST_F(NetApp, ASignalWhileTheQuestionIsOpenLeavesItOpen)
{
    CloseStatusPair status;
    platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [] {});
    onSignal.ReportTo(status.fds[1]);
    EXPECT_EQ(status.Read(), "ready\n");
    frame->show();
    theConfigModel().SetParam(118, "Ditta Verdi");
    QStringList asked;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
        asked << r.text;
        // The question is open: another signal comes and is taken.
        ::raise(SIGTERM);
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        return int(IDCANCEL);
    });
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return status.Read() == "kept\n"; }));
    EXPECT_EQ(asked, QStringList{kConfigQuestion}) << "one question for both signals";
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return asked.size() == 2; })) << "asked again";
}

// "Sì" to the question a signal brings over a dialog ends the dialog; should another
// window open in its place before the program is back in its own loop, the close is
// dropped and the run command told "kept": it never closes the program later, over
// a window the user is answering.
TEST_F(NetApp, ACloseIsDroppedWhenAnotherWindowOpensInPlaceOfTheOneItEnded)
{
    CloseStatusPair status;
    int closed = 0;
    platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
    onSignal.ReportTo(status.fds[1]);
    ASSERT_EQ(status.Read(), "ready\n");
    frame->show();
    testsupport::answerMessageBoxes({IDYES});
    int opened = 0;
    bool keptWhileAsking = false;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        if (++opened == 1) {
            ASSERT_EQ(::raise(SIGTERM), 0);
            ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); }));
            EXPECT_FALSE(d.isVisible());
            return;
        }
        // The second window waits for its user in a loop of its own, as a dialog does.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            keptWhileAsking = keptWhileAsking || status.Read() == "kept\n";
            if (keptWhileAsking)
                loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        poll.start(10);
        loop.exec();
        d.SendCommand(IDOK);
    });
    {
        CAboutDlg first(frame);
        EXPECT_EQ(first.DoModal(), IDCANCEL);
        CAboutDlg second(frame); // what the first one's end opened
        EXPECT_EQ(second.DoModal(), IDOK);
    }
    EXPECT_TRUE(keptWhileAsking) << "the run command was told while the second window asked";
    EXPECT_EQ(opened, 2);
    // Back in the program's own loop: the waiting work has had its turn, and closed nothing.
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(testsupport::waitFor([&] { return !platform::CloseOnSignals::IsClosing(); }));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(platform::CloseOnSignals::IsClosing());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

// "Sì" to the question a signal brings over any window running modally ends that
// window as its Escape would, Qt's own dialogs as the project's, and the close
// follows; with the run command (told nothing kept) and without it. A box ended so
// answers as its Escape would, never as its default "Sì".
TEST_F(NetApp, ACloseConfirmedOverQtsOwnDialogsEndsThemAndTheProgram)
{
    const QString asked =
        "È stata chiesta la chiusura di Veldmark2Net, ma una finestra è ancora aperta. Chiuderla, "
        "annullando le modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)";
    const struct {
        const char *name;
        std::function<QString(QWidget *)> run; // runs the window modally; what it returned
        QString cancelled;
    } kinds[] = {
        {"file dialog",
         [](QWidget *parent) {
             platform::FileDialogRequest r;
             r.parent = parent;
             r.filter = QStringLiteral("File di configurazione Lirna (*.lir)|*.lir||");
             return platform::ShowFileDialog(r).join('|');
         },
         ""},
        {"message box",
         [](QWidget *) {
             return QString::number(
                 platform::ShowMessageBox({QStringLiteral("Sovrascrivere il file?"), {}, MB_YESNO | MB_ICONQUESTION}));
         },
         QString::number(IDNO)},
        {"colour dialog", [](QWidget *parent) { return platform::ShowColourDialog(Qt::red, parent).name(); },
         QColor().name()},
        {"font dialog",
         [](QWidget *parent) {
             bool ok = true;
             QFontDialog::getFont(&ok, parent);
             return QString::number(ok);
         },
         "0"},
        {"print dialog",
         [](QWidget *parent) {
             QPrinter printer;
             return QString::number(platform::ShowPrintDialog(printer, parent));
         },
         "0"},
    };
    for (const auto &kind : kinds) {
        for (const bool runCommand : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (runCommand ? " under the run command" : " alone"));
            CloseStatusPair status;
            int closed = 0;
            platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
            if (runCommand) {
                onSignal.ReportTo(status.fds[1]);
                ASSERT_EQ(status.Read(), "ready\n");
            }
            frame->show();
            QStringList questions;
            platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
                questions << r.text;
                return int(IDYES);
            });
            QPointer<QWidget> window;
            bool wasOpen = false;
            QTimer::singleShot(0, frame, [&] {
                // In the window's own loop: it is open and modal.
                window = QApplication::activeModalWidget();
                wasOpen = window && window->isVisible();
                ASSERT_EQ(::raise(SIGTERM), 0);
            });
            const testsupport::ModalGuard guard(20000);
            const QString returned = kind.run(frame);
            EXPECT_TRUE(wasOpen) << "the window was open when the signal came";
            EXPECT_EQ(returned, kind.cancelled) << "it ended as its Escape ends it";
            EXPECT_EQ(questions, QStringList{asked});
            EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << "the program goes on to its close";
            EXPECT_FALSE(frame->isVisible());
            EXPECT_FALSE(window && window->isVisible());
            if (runCommand) {
                EXPECT_EQ(status.Read(), "") << "nothing kept it";
            }
        }
    }
}

namespace {
// The continuous print's page as the close sees it: it may hold calls unwritten.
class KeptCalls : public CCallRecordSink
{
public:
    void AddCallRecord(const ServerMessage &) override {}
    bool QueryCloseWithUnwritten() override
    {
        ++asked;
        return mayClose;
    }
    int asked = 0;
    bool mayClose = false;
};
} // namespace

// The close asks the continuous print first about calls it could not write: a "No"
// there keeps the program open, and nothing else is asked or done.
TEST_F(NetApp, ClosingAsksAboutKeptLogCallsFirst)
{
    KeptCalls kept;
    CCallRecordSink *former = theServerLink().ContinuousPrintPage();
    theServerLink().SetContinuousPrintPage(&kept);
    const auto putBack = qScopeGuard([&] { theServerLink().SetContinuousPrintPage(former); });
    theConfigModel().SetParam(118, "Ditta Rossi");
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(kept.asked, 1);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());

    kept.mayClose = true;
    testsupport::answerMessageBoxes({IDNO});
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(kept.asked, 2);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kConfigQuestion});
}

// Settings the file cannot take are said at close with the system's reason.
TEST_F(NetApp, SettingsThatCannotBeWrittenAreSaidAtClose)
{
    CCfgIniFile &cfg = theCfgIniFile();
    const QString kept = cfg.GetFilePath();
    const auto putBack = qScopeGuard([&] { cfg.SetFilePath(kept); });
    const QString blocker = testsupport::tempRoot() + "/not-a-folder";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/CFGIniFile.cfg";
    cfg.SetFilePath(path);
    cfg.printToLogFile = 0;
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file %1: %2.").arg(path, platform::SystemReason(ENOTDIR))});
    QFile::remove(blocker);
}
