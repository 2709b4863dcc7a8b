// A download job through the real Veldmark2 and the substitute exchange on a line
// paced at 115200 baud: a firmware file and a voice message arrive byte for byte,
// the exchange restarts, the server is released; the same with a damaged packet,
// and with an exchange that falls silent.
#include "tests/client/shell/download/TestFiles.h"
#include "platform/widgets/XListCtrl.h"
#include "client/shell/DownloadDlg.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "tests/client/shell/e2e/ClientE2E.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

using namespace net;

using namespace testfiles;
using testsupport::waitFor;

namespace {

// Each case starts the programs, logs in over the shared server link, queues files in a download
// dialog and waits for it to return to idle. The fixture then looks from outside: it reads the
// files the simulated exchange kept and lets a second client try to reserve the server. Login has
// to follow the start, and the link is closed before the base fixture is torn down.
class DownloadE2E : public e2e::ClientE2E
{
protected:
    void SetUp() override
    {
        e2e::ClientE2E::SetUp();
        g_answeringMachinePresent = 1;
    }
    void TearDown() override
    {
        theServerLink().Close();
        e2e::ClientE2E::TearDown();
    }
    // Takes the options by value and overrides just the baud rate, so the faults a case has set
    // are kept.
    void Start(pabxsim::SimOptions options = {})
    {
        options.baud = 115200;
        StartAll(options);
    }
    bool Login() { return LogInLink("7482") == "*PRIMARY#"; }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        // A non-fatal check, because the fatal kind needs a void function; a failed write marks
        // the test failed but the path is still returned.
        EXPECT_TRUE(Write(path, bytes));
        return path;
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // An unreadable file gives empty bytes, which padding leaves empty, so the comparison with
        // received data fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray padded(const QByteArray &data)
    {
        // Fills the last block with 0xFF up to a multiple of 1024: 1500 bytes leave 476 over, so
        // 548 are added to make 2048. The outer modulo keeps an exact multiple such as 2048 from
        // gaining a whole extra block.
        return data + QByteArray((1024 - data.size() % 1024) % 1024, char(0xFF));
    }
    QList<pabxsim::ReceivedFile> files()
    {
        QList<pabxsim::ReceivedFile> out;
        sim->Simulator().WithConsole([&](pabxsim::SimConsole &c) { out = c.Files(); });
        return out;
    }
    // Another client can reserve the server: nobody holds it.
    bool ServerFree()
    {
        auto other = NewClient();
        other->SendType(MSG_RESERV_SERVER);
        if (!other->WaitFor(MSG_RESERV_SERVER))
            return false;
        const bool free = other->TextsOfType(MSG_RESERV_SERVER).value(0) == "OK";
        // Gives the reservation back, so the probe does not itself keep the server held.
        other->SendType(MSG_RELEASE_SERVER);
        EXPECT_TRUE(other->WaitFor(MSG_RELEASE_SERVER)) << "the release answered";
        return free;
    }

    // Outlives TearDown, so the files are still there when the link closes.
    QTemporaryDir dir;
};

} // namespace

TEST_F(DownloadE2E, FirmwareAndVoiceMessageArriveAndTheExchangeRestarts)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Login());
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    const QString fw = file("fw.big", WithHeader(Header(38, "4850 v", "02.40"), 5000));
    ASSERT_TRUE(dlg.AddFileOfKind(1, fw));
    ASSERT_TRUE(dlg.AddFileOfKind(3, file("tone.wav", Wav(1, 8000, 16, Tone16(8000, 1000, 8000)))));
    // Row 1 is the voice message. The bytes received are checked against the file this row names,
    // not against tone.wav.
    const QString voice = dlg.FileList()->GetItemText(1, CDownloadDlg::ColName);
    // Leaves only boxes raised by the job itself to be counted below.
    testsupport::clearMessageBoxes();
    dlg.OnDownload();
    ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CDownloadDlg::Idle; }, testsupport::kUntilTheBound));
    // Idle follows a failed job too, so the status text is what proves success.
    EXPECT_EQ(dlg.StatusText(), "Download eseguito correttamente");
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1); // the firmware warning
    const auto received = files();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].target, "firmware");
    EXPECT_EQ(received[0].data, padded(contents(fw)));
    EXPECT_EQ(received[1].target, "0x200000"); // MusicPC
    EXPECT_EQ(received[1].data, padded(contents(voice)));
    // Released: the server frames the exchange again and another client may reserve it.
    EXPECT_TRUE(ServerFree());
    auto other = NewClient();
    EXPECT_EQ(other->AskPabx("*PWDP*7482#"), "*PRIMARY#");
}

TEST_F(DownloadE2E, ADamagedPacketIsSentAgain)
{
    pabxsim::SimOptions options;
    options.faults.console.damagePacket = 3;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_TRUE(Login());
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    const QString ph = file("ph.fra", WithHeader(Header(36, "4850 F", "01.07"), 6000));
    ASSERT_TRUE(dlg.AddFileOfKind(4, ph));
    dlg.OnDownload();
    ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CDownloadDlg::Idle; }, testsupport::kUntilTheBound));
    EXPECT_EQ(dlg.StatusText(), "Download eseguito correttamente");
    int naks = 0;
    sim->Simulator().WithConsole([&](pabxsim::SimConsole &c) { naks = c.Naks(); });
    // One damaged packet costs exactly one refusal; more would mean good packets were being
    // rejected too.
    EXPECT_EQ(naks, 1);
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(files()[0].data, padded(contents(ph)));
    // The list was not cleared beforehand, so adding the file must be silent as well as the
    // repeat.
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_TRUE(ServerFree());
}

TEST_F(DownloadE2E, AnExchangeGoneSilentEndsTheJobWithAMessageAndReleasesTheServer)
{
    pabxsim::SimOptions options;
    options.faults.console.silentAfter = 2;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_TRUE(Login());
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    ASSERT_TRUE(dlg.AddFileOfKind(4, file("ph.fra", WithHeader(Header(36, "4850 F", "01.07"), 8000))));
    dlg.OnDownload();
    ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CDownloadDlg::Idle; }, testsupport::kUntilTheBound));
    // Comparing the whole list also proves the user is told once, not once per retry.
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Si sono verificati troppi errori di ritrasmissione, il download non è riuscito "
                          "correttamente!"});
    EXPECT_EQ(dlg.StatusText(), "Download non riuscito");
    EXPECT_TRUE(ServerFree());
}
