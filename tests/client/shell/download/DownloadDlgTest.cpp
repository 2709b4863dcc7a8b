// The "Download file" dialog: its file checks and list, and its engine against a
// stand-in server whose exchange is the substitute's engine: whole jobs, every
// fault of the line, and the server released whichever way a job ends.
#include "platform/core/ProcessWide.h"
#include "SimServer.h"
#include "TestFiles.h"
#include "platform/widgets/XListCtrl.h"
#include <QListWidget>
#include "client/shell/AudioConverter.h"
#include "client/shell/DownloadDlg.h"
#include "client/link/ServerLink.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/FullDisk.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"
#include "tests/common/RoundTrip.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

using namespace testfiles;
using testsupport::waitFor;

namespace {

const char *const kSuccess = "Download eseguito correttamente";
const char *const kFailed = "Download non riuscito";
const char *const kRetransmission =
    "Si sono verificati troppi errori di ritrasmissione, il download non è riuscito correttamente!";

class DownloadTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

protected:
    void SetUp() override { platform::WindowTimers::SetManual(true); }
    void TearDown() override
    {
        theServerLink().Close();
        testsupport::answerMessageBoxes({});
    }
    void connectTo(SimServer &server)
    {
        testsupport::clearMessageBoxes();
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(waitFor([&] { return server.HasClient(); }));
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Write(path, bytes));
        return path;
    }
    QString firmware(int size) { return file("fw.big", WithHeader(Header(38, "4850 v", "02.32"), size)); }
    QString phrases(int size, const QString &name = "ph.fra")
    {
        return file(name, WithHeader(Header(36, "4850 F", "01.07"), size));
    }
    QString lcr(int size) { return file("table.lcr", WithHeader(Header(36, "4850 LCR"), size)); }
    // Runs the job to its end, pressing on through the pauses between files;
    // timeouts: how many times timer 4 is fired when a packet waits for an answer that
    // will not come (a round trip went by and the dialog sent nothing meanwhile).
    bool run(SimServer &server, CDownloadDlg &dlg, int timeouts = 0)
    {
        dlg.OnDownload();
        for (int guard = 0; guard < 2000 && dlg.GetState() != CDownloadDlg::Idle; ++guard) {
            const qsizetype sent = server.types.size();
            if (!testsupport::roundTrip(theServerLink()))
                return false;
            if (dlg.GetState() == CDownloadDlg::Idle || server.types.size() != sent)
                continue; // under way: look again
            const CDownloadDlg::State now = dlg.GetState();
            const bool sending = now == CDownloadDlg::SendingFile || now == CDownloadDlg::SendingFirmware;
            if (dlg.Timers().IsSet(CDownloadDlg::kPauseTimer)) {
                dlg.Timers().Fire(CDownloadDlg::kPauseTimer);
            } else if (timeouts > 0 && sending && dlg.Timers().IsSet(CDownloadDlg::kTimer)) {
                --timeouts;
                dlg.Timers().Fire(CDownloadDlg::kTimer);
            }
        }
        return dlg.GetState() == CDownloadDlg::Idle;
    }
    // The exchange answers the first packet and then nothing: a job waits mid-file.
    static pabxsim::SimOptions silentAfterFirstPacket()
    {
        pabxsim::SimOptions o;
        o.faults.console.silentAfter = 1;
        return o;
    }
    // A job of one phrase file of size bytes, under way.
    void startWaitingJob(CDownloadDlg &dlg, int size = 30000)
    {
        dlg.EnsureInitialized();
        ASSERT_TRUE(dlg.AddFileOfKind(4, phrases(size)));
        dlg.OnDownload();
        ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CDownloadDlg::SendingFile; }));
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What the exchange kept of a file: the bytes and the last block's padding.
    static QByteArray padded(const QByteArray &data)
    {
        return data + QByteArray((1024 - data.size() % 1024) % 1024, char(0xFF));
    }

    QTemporaryDir dir;
};

} // namespace

TEST(DownloadParts, PromptAndRestartLineAcrossRecords)
{
    PromptMatcher m;
    QString seen;
    for (char c : QByteArray("xx48"))
        EXPECT_FALSE(m.Feed(c));
    bool done = false;
    for (char c : QByteArray("50>"))
        done = m.Feed(c);
    EXPECT_TRUE(done); // split over two records
    // The second 4 breaks the match and is not compared again with the first.
    PromptMatcher n;
    bool any = false;
    for (char c : QByteArray("44850>"))
        any = n.Feed(c) || any;
    EXPECT_FALSE(any);

    RestartLineMatcher r;
    any = false;
    for (char c : QByteArray("boot\r\nCRC=1A2B EF=0000 EC=00"))
        any = r.Feed(c) || any;
    EXPECT_FALSE(any);
    EXPECT_TRUE(r.Feed('0') || r.Feed('0'));
    RestartLineMatcher broken;
    any = false;
    for (char c : QByteArray("CRC=1A2B EX=0000 EC=0000"))
        any = broken.Feed(c) || any;
    EXPECT_FALSE(any);
}

TEST(DownloadParts, AddressReply)
{
    const QByteArray full = "\r\ngetaddr\r\nFwVer=02.31\r\nxxFrasi=0x0C0000\r\nMusicPC=0x220000\r\nDisaPC=0x200000\r\n"
                            "LCR=0x0E0000\r\nRispoMsg2=0x240000\r\n";
    struct Case { const char *name; QByteArray reply; bool ok; };
    const Case cases[] = {
        {"full", full, true},
        {"FwVer without =", QByteArray(full).replace("FwVer=", "FwVer "), false},
        {"LCR missing", QByteArray(full).replace("LCR=", "LXR="), false},
        {"last line without CR", full.left(full.indexOf("LCR=")) + "LCR=0x0E0000", false},
    };
    for (const Case &c : cases) {
        std::array<QString, CDownloadDlg::kSlots> a;
        qint64 area = -1;
        EXPECT_EQ(CDownloadDlg::ParseAddressReply(c.reply, a, &area), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(a[3], "0x0C0000");
            EXPECT_EQ(a[1], "0x220000");
            EXPECT_EQ(a[4], "0x0E0000");
            EXPECT_EQ(a[6], "0x240000");
            EXPECT_EQ(a[5], "");
            EXPECT_EQ(area, 131072);
        }
    }
    // "Frasi" without '=' counts as found and keeps the address it had.
    std::array<QString, CDownloadDlg::kSlots> a;
    a[3] = "0x111111";
    qint64 area = -1;
    EXPECT_TRUE(CDownloadDlg::ParseAddressReply(QByteArray(full).replace("Frasi=0x0C0000", "Frasi"), a, &area));
    EXPECT_EQ(a[3], "0x111111");
    // MusicPC not above DisaPC: no area.
    EXPECT_TRUE(CDownloadDlg::ParseAddressReply(QByteArray(full).replace("MusicPC=0x220000", "MusicPC=0x100000"), a, &area));
    EXPECT_EQ(area, 0);
}

TEST_F(DownloadTest, FileChecksAndTheList)
{
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    testsupport::clearMessageBoxes();
    CXListCtrl *list = dlg.FileList();
    EXPECT_TRUE(dlg.AddFileOfKind(1, phrases(3000))); // the header decides: a phrase file
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, CDownloadDlg::ColType), "Frasario");
    EXPECT_EQ(list->GetItemText(0, CDownloadDlg::ColVersion), "01.07");
    EXPECT_EQ(list->GetItemText(0, CDownloadDlg::ColSize), "3000 byte");
    EXPECT_TRUE(dlg.AddFileOfKind(4, phrases(2000, "other.fra"))); // replaces the phrase row
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, CDownloadDlg::ColSize), "2000 byte");
    EXPECT_TRUE(dlg.AddFileOfKind(5, lcr(700)));
    EXPECT_EQ(list->GetItemText(1, CDownloadDlg::ColVersion), "");
    EXPECT_TRUE(dlg.AddFileOfKind(1, firmware(5000)));
    EXPECT_EQ(list->GetItemText(2, CDownloadDlg::ColVersion), "02.32");
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());

    struct Bad { const char *name; QByteArray bytes; };
    const Bad bad[] = {{"no tag", Header(36, "4850 X")},
                       {"no maker", QByteArray("VELTO Srl") + Header(38, "4850 v").mid(9)},
                       {"tag beyond a short file", Header(38, "4850 v").left(40)}};
    for (const Bad &b : bad) {
        testsupport::clearMessageBoxes();
        EXPECT_FALSE(dlg.AddFileOfKind(1, file("bad.big", b.bytes))) << b.name;
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Tipo di file errato"}) << b.name;
    }
    EXPECT_EQ(list->topLevelItemCount(), 3);

    // Delete removes the selected row; without a selection nothing.
    list->clearSelection();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    list->topLevelItem(1)->setSelected(true);
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1, CDownloadDlg::ColType), "Firmware");
}

TEST_F(DownloadTest, AddFileMenuFollowsTheAnsweringMachineAndVoiceFilesAreConverted)
{
    g_answeringMachinePresent = 0;
    {
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        EXPECT_EQ(dlg.AddFileMenu()->actions().size(), 5);
    }
    g_answeringMachinePresent = 1;
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    EXPECT_EQ(dlg.AddFileMenu()->actions().size(), 10);
    // Two messages from files of one name must not share an output file.
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    const QByteArray wav = Wav(1, 8000, 16, Tone16(8000, 440, 4000));
    ASSERT_TRUE(dlg.AddFileOfKind(6, file("a/hello.wav", wav)));
    ASSERT_TRUE(dlg.AddFileOfKind(7, file("b/hello.wav", wav)));
    CXListCtrl *list = dlg.FileList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, CDownloadDlg::ColType), "Accoglienza giorno/aperto");
    EXPECT_EQ(list->GetItemText(1, CDownloadDlg::ColType), "Attesa giorno/aperto");
    EXPECT_NE(list->GetItemText(0, 0), list->GetItemText(1, 0));
    EXPECT_TRUE(QFile::exists(list->GetItemText(0, 0)));
    EXPECT_TRUE(QFile::exists(list->GetItemText(1, 0)));
    EXPECT_TRUE(list->GetItemText(0, 0).startsWith(CUtility::GetToolsFolder()));
    // The same kind again takes its own row's file back.
    ASSERT_TRUE(dlg.AddFileOfKind(6, file("a/hello.wav", wav)));
    EXPECT_EQ(list->GetItemText(0, 0), dlg.VoiceOutputPath("hello.wav", "Accoglienza giorno/aperto"));
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(dlg.AddFileOfKind(2, file("bad.wav", "RIFF....")));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Tipo di file errato"});
}

// A voice file the Tools folder cannot take (a full disk) is said with the system's
// reason, not as a wrong type; the voice file made before stays whole and no row is added.
TEST_F(DownloadTest, AVoiceFileTheDiskCannotTakeIsSaidWithTheSystemsReason)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no file system of the test's own can be mounted (needs root)";
    // The Tools folder on the small disk for the length of the case.
    struct ToolsOnDisk {
        QString tools = QDir::cleanPath(CUtility::GetToolsFolder());
        QString aside = tools + ".aside";
        bool moved = false;
        explicit ToolsOnDisk(const QString &target)
        {
            moved = QDir().rename(tools, aside) && QFile::link(target, tools);
        }
        ~ToolsOnDisk()
        {
            QFile::remove(tools);
            QDir().rename(aside, tools);
        }
    } onDisk(QFileInfo(disk.Path("x")).path());
    ASSERT_TRUE(onDisk.moved);
    g_answeringMachinePresent = 1;
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    const QString wav = file("hello.wav", Wav(1, 8000, 16, Tone16(8000, 440, 4000)));
    const QString voice = dlg.VoiceOutputPath(wav, CLocale::Tr(CDownloadDlg::SlotTypeName(5)));
    ASSERT_TRUE(Write(voice, "held"));
    ASSERT_TRUE(disk.Fill());
    testsupport::clearMessageBoxes();
    EXPECT_FALSE(dlg.AddFileOfKind(6, wav));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{platform::CannotWriteText(voice, platform::SystemReason(ENOSPC))});
    EXPECT_EQ(dlg.FileList()->topLevelItemCount(), 0);
    EXPECT_EQ(contents(voice), "held");
}

TEST_F(DownloadTest, OnlyRegularFilesOfTheirFormatsSizeAreTakenFromTheFileDialog)
{
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    CXListCtrl *list = dlg.FileList();
    const QByteArray wav = Wav(1, 8000, 16, Tone16(8000, 440, 4000));
    // Each kind of file the menu adds, a real file of it, and the size past which
    // no file of its kind can be: a wave file's sizes are 32 bits.
    const struct {
        int command;
        const char *extension;
        QByteArray good;
        qint64 limit;
    } roads[] = {
        {CDownloadDlg::ID_ADD_FIRMWARE, "big", WithHeader(Header(38, "4850 v", "02.32"), 3000),
         CDownloadDlg::kMaxFileBytes},
        {CDownloadDlg::ID_ADD_PHRASES, "fra", WithHeader(Header(36, "4850 F", "01.07"), 2000),
         CDownloadDlg::kMaxFileBytes},
        {CDownloadDlg::ID_ADD_LCR, "lcr", WithHeader(Header(36, "4850 LCR"), 700), CDownloadDlg::kMaxFileBytes},
        {CDownloadDlg::ID_ADD_MUSIC, "wav", wav, CAudioConverter::kMaxSourceFileBytes},
        {CDownloadDlg::ID_ADD_DISA, "mp3", SilentMp3(40), CAudioConverter::kMaxSourceFileBytes},
    };
    QString picked;
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) { return QStringList{picked}; });
    for (const auto &road : roads) {
        SCOPED_TRACE(road.extension);
        const QString fifoPath = dir.filePath(QStringLiteral("pipe.%1").arg(road.extension));
        testsupport::FifoWatch fifo(fifoPath);
        ASSERT_TRUE(fifo.Made());
        // A real file's beginning, then nothing written up to one byte past the limit.
        const QString big = file(QStringLiteral("big.%1").arg(road.extension), road.good);
        ASSERT_TRUE(QFile::resize(big, road.limit + 1));
        const int rows = list->topLevelItemCount();
        for (const QString &path : {fifoPath, big}) {
            testsupport::clearMessageBoxes();
            picked = path;
            dlg.SendCommand(road.command);
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Tipo di file errato"}) << path.toStdString();
            EXPECT_EQ(list->topLevelItemCount(), rows);
        }
        EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";
        // A file that holds nothing, or one whose reading the system refuses, is no
        // wrong type either: said so, with the system's reason.
        const QString empty = file(QStringLiteral("empty.%1").arg(road.extension), QByteArray());
        const QString memory = dir.filePath(QStringLiteral("memory.%1").arg(road.extension));
        ASSERT_TRUE(QFile::link("/proc/self/mem", memory));
        const struct {
            QString path, said;
        } unread[] = {
            {empty, QStringLiteral("Il file %1 è vuoto.").arg(empty)},
            {memory, QStringLiteral("Impossibile leggere il file %1: %2.").arg(memory, platform::SystemReason(EIO))},
        };
        for (const auto &u : unread) {
            testsupport::clearMessageBoxes();
            picked = u.path;
            dlg.SendCommand(road.command);
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{u.said});
            EXPECT_EQ(list->topLevelItemCount(), rows);
        }
        // A good file the user may not read is no wrong type: the system's reason is said.
        {
            picked = file(QStringLiteral("locked.%1").arg(road.extension), road.good);
            testsupport::UnreadableFile unreadable(picked);
            testsupport::clearMessageBoxes();
            dlg.SendCommand(road.command);
            EXPECT_EQ(
                testsupport::messageBoxTexts(),
                QStringList{QStringLiteral("Impossibile aprire il file %1: %2.").arg(picked, unreadable.Reason())});
            EXPECT_EQ(list->topLevelItemCount(), rows);
        }
        testsupport::clearMessageBoxes();
        picked = file(QStringLiteral("good.%1").arg(road.extension), road.good);
        dlg.SendCommand(road.command);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
        EXPECT_EQ(list->topLevelItemCount(), rows + 1);
    }
    platform::SetFileDialogHandler({});
}

TEST_F(DownloadTest, EachKindOfFileIsPickedInTheFolderItWasLastPickedIn)
{
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    testsupport::FileDialogProbe probe;
    const struct {
        int command;
        QString file;
        QByteArray bytes;
    } pickers[] = {
        {CDownloadDlg::ID_ADD_FIRMWARE, "firmware/fw.big", WithHeader(Header(38, "4850 v", "02.32"), 3000)},
        {CDownloadDlg::ID_ADD_PHRASES, "frasi/ph.fra", WithHeader(Header(36, "4850 F", "01.07"), 2000)},
        {CDownloadDlg::ID_ADD_LCR, "lcr/table.lcr", WithHeader(Header(36, "4850 LCR"), 700)},
        {CDownloadDlg::ID_ADD_MUSIC, "voce/attesa.wav", Wav(1, 8000, 16, Tone16(8000, 440, 4000))},
    };
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.file.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(p.file)).path()));
        probe.answer = file(p.file, p.bytes);
        dlg.SendCommand(p.command);
        probe.answer.clear();
        dlg.SendCommand(p.command);
        EXPECT_EQ(probe.offered, QFileInfo(dir.filePath(p.file)).path());
    }
    // Voice messages share one folder: the greeting is offered the music's.
    dlg.SendCommand(CDownloadDlg::ID_ADD_DISA);
    EXPECT_EQ(probe.offered, dir.filePath("voce"));
    dlg.SendCommand(CDownloadDlg::ID_ADD_FIRMWARE);
    EXPECT_EQ(probe.offered, dir.filePath("firmware"));
}

TEST_F(DownloadTest, FirmwareAndPhrasesGoThroughTheConsoleAndTheServerIsReleased)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    theCfgIniFile().voiceAreaSize = 120000;
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    const QString fw = firmware(5000);
    const QString ph = phrases(2500);
    ASSERT_TRUE(dlg.AddFileOfKind(1, ph));
    ASSERT_TRUE(dlg.AddFileOfKind(1, fw));
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(run(server, dlg));
    // The firmware warning was asked first (its first button: OK).
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts().at(0).startsWith("ATTENZIONE: Durante la procedura"));
    EXPECT_EQ(dlg.StatusText(), kSuccess);
    EXPECT_FALSE(dlg.JobFailed());
    EXPECT_EQ(server.reservations, 1);
    EXPECT_EQ(server.releases, 1);
    EXPECT_FALSE(server.reserved);
    EXPECT_EQ(server.Commands(), QStringList({"\ratd debug\r", "\rgetaddr\r", "c\r", "\ratd debug\r", "\rgetaddr\r",
                                              "xmodem 0x0C0000\r", "\rq\r"}));
    const auto files = server.Files();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].target, "firmware");
    EXPECT_EQ(files[0].data, padded(contents(fw)));
    EXPECT_EQ(files[1].target, "0x0C0000");
    EXPECT_EQ(files[1].data, padded(contents(ph)));
    EXPECT_EQ(dlg.FileList()->GetItemText(0, CDownloadDlg::ColSize), "OK");
    EXPECT_EQ(dlg.FileList()->GetItemText(1, CDownloadDlg::ColSize), "OK");
    // MusicPC - DisaPC of the exchange's addresses.
    EXPECT_EQ(theCfgIniFile().voiceAreaSize, 0x20000);
    EXPECT_FALSE(dlg.IsBusy());
    EXPECT_TRUE(dlg.GetDlgItem(CDownloadDlg::IDC_DOWNLOAD)->isEnabled());
}

TEST_F(DownloadTest, TwoFilesWithoutFirmwareShareOneConsole)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    ASSERT_TRUE(dlg.AddFileOfKind(4, phrases(1500)));
    ASSERT_TRUE(dlg.AddFileOfKind(5, lcr(300)));
    ASSERT_TRUE(run(server, dlg));
    EXPECT_EQ(server.Commands(), QStringList({"\ratd debug\r", "\rgetaddr\r", "xmodem 0x0C0000\r", "xmodem 0x0E0000\r",
                                              "\rq\r"}));
    EXPECT_EQ(dlg.StatusText(), kSuccess);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(DownloadTest, LineFaultsAreRepairedByResending)
{
    struct Case { const char *name; pabxsim::ConsoleFaults faults; int timeouts; };
    pabxsim::ConsoleFaults damaged, lost, refused;
    damaged.damagePacket = 2;
    lost.dropPacket = 3;
    refused.nakPacket = 1;
    const Case cases[] = {{"damaged", damaged, 0}, {"lost", lost, 1}, {"refused", refused, 0}};
    for (const Case &c : cases) {
        pabxsim::SimOptions o;
        o.faults.console = c.faults;
        SimServer server(o);
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        const QString ph = phrases(4000);
        ASSERT_TRUE(dlg.AddFileOfKind(4, ph));
        ASSERT_TRUE(run(server, dlg, c.timeouts)) << c.name;
        EXPECT_EQ(dlg.StatusText(), kSuccess) << c.name;
        ASSERT_EQ(server.Files().size(), 1) << c.name;
        EXPECT_EQ(server.Files()[0].data, padded(contents(ph))) << c.name;
        EXPECT_EQ(server.releases, 1) << c.name;
        theServerLink().Close();
    }
}

TEST_F(DownloadTest, AFailedJobReleasesTheServerAndNeverReportsSuccess)
{
    // Six NAKs for one packet (the exchange answers nothing else after the first).
    {
        SimServer server(silentAfterFirstPacket());
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        CDownloadDlg dlg;
        ASSERT_NO_FATAL_FAILURE(startWaitingJob(dlg, 3000));
        for (int i = 0; i < 6; ++i)
            server.SendRecord(MSG_PABX_RAW, QByteArray(1, 0x15));
        ASSERT_TRUE(waitFor([&] { return dlg.GetState() == CDownloadDlg::Idle; }));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kRetransmission});
        EXPECT_EQ(dlg.StatusText(), kFailed);
        // The quit and the release cross a socket.
        ASSERT_TRUE(waitFor([&] { return server.releases >= 1; }));
        EXPECT_EQ(server.releases, 1);
        EXPECT_FALSE(server.reserved);
        ASSERT_FALSE(server.Commands().isEmpty());
        EXPECT_EQ(server.Commands().last(), "\rq\r");
    }
    theServerLink().Close();
    // The exchange falls silent in the middle of a file: five re-sends, then the end.
    {
        SimServer server(silentAfterFirstPacket());
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        ASSERT_TRUE(dlg.AddFileOfKind(4, phrases(3000)));
        ASSERT_TRUE(run(server, dlg, 6));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kRetransmission});
        EXPECT_EQ(dlg.StatusText(), kFailed);
        EXPECT_EQ(server.releases, 1);
        EXPECT_FALSE(server.reserved);
    }
    theServerLink().Close();
    // Another client holds the server: "KO", nothing to release.
    {
        SimServer server;
        server.reserveAnswer = "KO";
        ASSERT_NO_FATAL_FAILURE(connectTo(server));
        CDownloadDlg dlg;
        dlg.EnsureInitialized();
        ASSERT_TRUE(dlg.AddFileOfKind(4, phrases(3000)));
        ASSERT_TRUE(run(server, dlg));
        EXPECT_EQ(testsupport::messageBoxTexts().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxTexts().at(0).startsWith("Il server è stato momentaneamente riservato"));
        EXPECT_EQ(server.releases, 0);
        EXPECT_NE(dlg.StatusText(), kSuccess);
    }
}

TEST_F(DownloadTest, AFailureReleasesTheServerBeforeItsBoxAndASecondOneOpensNoBox)
{
    SimServer server(silentAfterFirstPacket());
    server.answerRelease = false; // the release goes unanswered: a second failure
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    CDownloadDlg dlg;
    ASSERT_NO_FATAL_FAILURE(startWaitingJob(dlg, 3000));

    QStringList shown;
    bool releasedWhileOpen = false;
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes([&](const platform::MessageBoxRequest &r) {
        shown.append(r.text);
        if (shown.size() == 1) {
            // The box stays open while the rest of the suite goes on: the server is
            // released meanwhile, so the other clients are not kept waiting.
            releasedWhileOpen = waitFor([&] {
                return server.releases == 1 && !server.Commands().isEmpty() && server.Commands().last() == "\rq\r";
            });
            // The release is never answered: its retries run out while the box is open.
            for (int i = 0; i < 6 && dlg.Timers().IsSet(CDownloadDlg::kTimer); ++i)
                dlg.Timers().Fire(CDownloadDlg::kTimer);
        }
        return platform::IDOK;
    });
    for (int i = 0; i < 6; ++i)
        server.SendRecord(MSG_PABX_RAW, QByteArray(1, 0x15));
    const bool ended = waitFor([&] { return dlg.GetState() == CDownloadDlg::Idle; });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(releasedWhileOpen);
    EXPECT_EQ(shown, QStringList{kRetransmission}) << "one box for both failures";
    EXPECT_EQ(dlg.StatusText(), kFailed);
    // The retries cross a socket: the stand-in server counts them as they arrive.
    EXPECT_TRUE(waitFor([&] { return server.releases > 1; })) << "the release was sent again meanwhile";
}

TEST_F(DownloadTest, ClosingTheDialogDuringAJobReleasesTheServer)
{
    SimServer server(silentAfterFirstPacket());
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    {
        CDownloadDlg dlg;
        ASSERT_NO_FATAL_FAILURE(startWaitingJob(dlg));
        dlg.OnCancel();
        EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    ASSERT_TRUE(waitFor([&] { return server.releases == 1; }));
    EXPECT_FALSE(server.reserved);
    EXPECT_TRUE(server.Commands().contains("\rq\r"));
}

TEST_F(DownloadTest, AServerThatClosesEndsTheJobAtOnce)
{
    SimServer server(silentAfterFirstPacket());
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    CDownloadDlg dlg;
    ASSERT_NO_FATAL_FAILURE(startWaitingJob(dlg));
    server.CloseClient();
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
    EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    EXPECT_EQ(dlg.GetState(), CDownloadDlg::Idle);
    EXPECT_EQ(dlg.StatusText(), kFailed);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"ATTENZIONE: Il server è stato chiuso!"});
    EXPECT_FALSE(dlg.IsBusy());
}

TEST_F(DownloadTest, NoFileNoJob)
{
    SimServer server;
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    CDownloadDlg dlg;
    dlg.EnsureInitialized();
    dlg.OnDownload();
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"E' necessario selezionare un file prima di avviare il download!"});
    EXPECT_EQ(dlg.GetState(), CDownloadDlg::Idle);
    // Cancelling the firmware warning starts nothing either.
    ASSERT_TRUE(dlg.AddFileOfKind(1, firmware(2000)));
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    dlg.OnDownload();
    EXPECT_EQ(dlg.GetState(), CDownloadDlg::Idle);
    ASSERT_TRUE(testsupport::roundTrip(theServerLink())); // a reservation would arrive first
    EXPECT_EQ(server.reservations, 0);
}
