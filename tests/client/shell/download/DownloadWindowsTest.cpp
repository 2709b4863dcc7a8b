// The download dialog during a job, the reset dialog and the relay panel: every
// text they show has its translations, each is pictured in every language, and the
// main window's download command opens the dialog.
#include "platform/core/ProcessWide.h"
#include "SimServer.h"
#include "TestFiles.h"
#include "platform/widgets/XListCtrl.h"
#include "client/shell/DownloadDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/RelayPanelDlg.h"
#include "client/shell/ResetDlg.h"
#include "client/link/ServerLink.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ConfigModel.h"
#include "model/SectionData.h"
#include "platform/core/Locale.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

using namespace testfiles;
using testsupport::waitFor;

// The program's pictures, as the application object loads them.
static void loadPictures()
{
    // Stands at file scope, ahead of the unnamed namespace, because Q_INIT_RESOURCE cannot be used
    // inside a namespace.
    Q_INIT_RESOURCE(Veldmark2Net);
    platform::SetIconResourcePrefix(QStringLiteral(":/Veldmark2Net/icons/"));
}

namespace {

// Gathers group-box titles and button captions from the whole widget tree, since findChildren
// searches recursively. Labels, list headers and menu entries are not covered, so a caller that
// wants those adds them itself.
QStringList fixedTexts(QWidget &window)
{
    QStringList out;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->property(platform::kTransparentProperty).toBool())
            continue;
        QString text;
        if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        // The emptiness test has to come first, as front() needs at least one character. A caption
        // such as "800 ms." is dropped for its leading digit, while "Attiva" is kept.
        if (!text.isEmpty() && text != "?" && !text.front().isDigit()) // numbers and times are composed
            out << text;
    }
    return out;
}

// Drives the three windows against a simulated exchange. The link, the configuration model and the
// program language are process-wide, so SetUp gives them known values and TearDown closes the link
// and puts the language back. The three helpers each build their own server and dialog, and append
// to a text list when given one.
class DownloadWindows : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void SetUp() override
    {
        loadPictures();
        // With manual timers a timeout happens when a case fires it, so a slow machine cannot push
        // a dialog past the state to be pictured.
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        theConfigModel().SetLoginCommand("*PWDP*7482#");
        // At level 2 the reset dialog enables its check boxes and both reset buttons, which
        // resetAfterASequence relies on.
        theConfigModel().SetAccessLevel(2);
        g_answeringMachinePresent = 1;
    }
    void TearDown() override
    {
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        // The translation case ends in French; without this the next case would inherit that
        // language.
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
    }
    // A failed ASSERT leaves this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void connect(SimServer &server)
    {
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
        theServerLink().SetLoggedIn(true);
        // The login goes straight into the simulated exchange and not over the link, so it does
        // not count among server.texts.
        server.sim.Input(pabxsim::EncodeFrame(1, 1, "*PWDP*7482#"));
    }
    static void picture(QWidget &w, const QString &name)
    {
        w.show();
        // Lets the pending show and layout events run before the snapshot is taken.
        QCoreApplication::processEvents();
        snapshot(w, name);
    }
    // A download dialog stopped in the middle of its second file, and its texts.
    void downloadInAJob(const QString &language, QStringList *texts)
    {
        pabxsim::SimOptions o;
        o.faults.console.silentAfter = 8; // the music's 4 packets, then 4 of the phrases' 9
        SimServer server(o);
        ASSERT_NO_FATAL_FAILURE(connect(server));
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        // The files are added as phrases, tariffs, music, but the music goes out first. It
        // therefore sits in row 2 of the list although it is the first one finished.
        ASSERT_TRUE(dlg.AddFileOfKind(4, file("Frasario_4850_it.fra", WithHeader(Header(36, "4850 F", "01.07"), 9000))));
        ASSERT_TRUE(dlg.AddFileOfKind(5, file("Tariffe_LCR_2026.lcr", WithHeader(Header(36, "4850 LCR"), 9000))));
        ASSERT_TRUE(dlg.AddFileOfKind(3, file("attesa.wav", Wav(1, 8000, 16, Tone16(8000, 440, 8000)))));
        dlg.OnDownload();
        // The music is sent; the phrases wait for an acknowledgement.
        const bool stopped = waitFor([&] {
            // The wait drives the job as well as watching it: the pause timer is manual, so the
            // job would stand still unless it is fired here.
            if (dlg.Timers().IsSet(CDownloadDlg::kPauseTimer))
                dlg.Timers().Fire(CDownloadDlg::kPauseTimer);
            int packets = 0;
            server.sim.WithConsole([&](pabxsim::SimConsole &c) { packets = c.PacketsReceived(); });
            // The console falls silent after 8 packets. A ninth received means the phrases' fifth
            // packet is out and will get no acknowledgement, so the dialog stays in SendingFile
            // while it is pictured.
            return packets >= 9 && dlg.GetState() == CDownloadDlg::SendingFile;
        });
        ASSERT_TRUE(stopped) << int(dlg.GetState());
        EXPECT_EQ(dlg.FileList()->GetItemText(2, CDownloadDlg::ColSize), "OK");
        // The texts are collected in the Italian round; the other languages pass a null pointer
        // and just take the picture.
        if (texts) {
            *texts << fixedTexts(dlg);
            // Column headings and menu actions are not button or group-box widgets, so fixedTexts
            // does not find them.
            for (int c = 0; c < 4; ++c)
                *texts << dlg.FileList()->headerItem()->text(c);
            for (QAction *a : dlg.AddFileMenu()->actions())
                *texts << a->text();
        }
        picture(dlg, "download-dialog-" + language);
        // Ends the unfinished job while the dialog and the server both still exist.
        dlg.OnCancel();
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because the function returns a value and a fatal assertion needs
        // a void one.
        EXPECT_TRUE(Write(path, bytes));
        return path;
    }
    void resetAfterASequence(const QString &language, QStringList *texts)
    {
        SimServer server;
        ASSERT_NO_FATAL_FAILURE(connect(server));
        CResetDlg dlg;
        dlg.EnsureInitialized();
        dlg.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(true);
        dlg.Item<QCheckBox>(CResetDlg::IDC_BLACK_LIST)->setChecked(true);
        testsupport::answerMessageBoxes({platform::IDYES});
        dlg.SendCommand(CResetDlg::IDC_RESET_PABX);
        // The four texts are the login, two reset commands and "*EXIT#". Both conditions are
        // needed: the dialog can be finished before the server has read the last text.
        ASSERT_TRUE(waitFor([&] { return !dlg.IsRunning() && server.texts.size() == 4; }));
        // Adds the application reset's lines to the log, so that the picture shows the results of
        // both kinds of reset.
        dlg.SendCommand(CResetDlg::IDC_RESET_APPLICATION);
        if (texts)
            *texts << fixedTexts(dlg);
        picture(dlg, "reset-dialog-" + language);
    }
    void relayPanelWithPower(const QString &language, QStringList *texts)
    {
        // The application reset of the reset dialog's picture gave the intercom its defaults.
        g_intercomInterface = 1;
        // The settings are changed in a local object and handed back before the panel is built.
        // Modes are addressed by relay number, timers from zero for relay 2, so these two timers
        // belong to relays 2 and 3.
        CCitofonoData intercom = theConfigModel().GetCitofono();
        intercom.SetRelayMode("1", 1);
        intercom.SetRelayMode("1", 4);
        intercom.SetRelayTimer("3", 0);
        intercom.SetRelayTimer("5", 1);
        theConfigModel().SetCitofono(intercom);
        SimServer server;
        ASSERT_NO_FATAL_FAILURE(connect(server));
        CRelayPanelDlg dlg;
        dlg.EnsureInitialized();
        for (int id : {CRelayPanelDlg::IDC_POWER12, CRelayPanelDlg::IDC_POWER24, CRelayPanelDlg::IDC_POWER230}) {
            dlg.SendCommand(id);
            // Waiting for the button to be enabled lets one request finish before the next is
            // sent.
            ASSERT_TRUE(waitFor([&] { return dlg.GetDlgItem(id)->isEnabled(); }));
        }
        if (texts)
            *texts << fixedTexts(dlg);
        picture(dlg, "relay-panel-" + language);
    }

    // Holds the files the jobs send and is removed with the fixture; each language writes the same
    // names again.
    QTemporaryDir dir;
};

} // namespace

TEST_F(DownloadWindows, EveryTextHasItsTranslationsAndEachWindowIsPictured)
{
    QStringList texts;
    ASSERT_NO_FATAL_FAILURE(downloadInAJob("Italiano", &texts));
    ASSERT_NO_FATAL_FAILURE(resetAfterASequence("Italiano", &texts));
    ASSERT_NO_FATAL_FAILURE(relayPanelWithPower("Italiano", &texts));
    // What the windows say as they work.
    for (const char *t : {"Download eseguito correttamente", "Download non riuscito", "Preparazione al download in corso",
                          "Errore in fase di lettura indirizzi di Download!", "Attendere", "Conversione file in corso",
                          "Il PABX non ha risposto correttamente al comando di reset!", "Esito Reset",
                          "Le programmazioni selezionate del PABX verranno cancellate. Continuare?",
                          "Comando ricevuto correttamente: ", "Reset di Sistema Applicativo  -->  OK",
                          "Reset Black list Applicativo  -->  OK", " [4+n]", " [Dispositivo non presente]", "sec.",
                          " Presente", " Assente", "Messaggio sgancio", "Frasario", "Firmware",
                          "E' necessario selezionare un file prima di avviare il download!"})
        texts << QString::fromUtf8(t);
    // Duplicates go first so that the count below is of distinct texts. The lower bound keeps a
    // collector that finds nearly nothing from passing the translation check on a short list.
    texts.removeDuplicates();
    EXPECT_GT(texts.size(), 50);
    EXPECT_TRUE(testsupport::allTranslated(texts));
    for (const char *language : {"Inglese", "Spagnolo", "Francese"}) {
        // The language is switched before the windows are built, so that they are created with its
        // texts.
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        ASSERT_NO_FATAL_FAILURE(downloadInAJob(QString::fromLatin1(language), nullptr));
        ASSERT_NO_FATAL_FAILURE(resetAfterASequence(QString::fromLatin1(language), nullptr));
        ASSERT_NO_FATAL_FAILURE(relayPanelWithPower(QString::fromLatin1(language), nullptr));
    }
}

TEST_F(DownloadWindows, TheMainWindowsDownloadCommandOpensTheDialog)
{
    auto app = std::make_unique<CVeldmark2NetApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    CMainFrame *frame = app->GetMainFrame();
    QStringList opened;
    // Stands in for the user while the dialog is modal. It has to close the dialog with IDCANCEL,
    // so that RouteCommand can return.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        opened << d.windowTitle();
        // The open dialog receives the link's messages in place of the main frame; the last check
        // of the case shows that the frame gets them back.
        EXPECT_EQ(theServerLink().GetReceiver(), &d);
        d.SendCommand(platform::IDCANCEL);
    });
    EXPECT_TRUE(frame->RouteCommand(ID_DOWNLOAD));
    EXPECT_EQ(opened, QStringList{"Veldmark2Net - Download file"});
    EXPECT_EQ(theServerLink().GetReceiver(), frame);
}
