// The data items' file as the real Veldmark2 meets it: damaged, unreadable, or cut off
// by a kill before any close.
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"

#include "pabxsim/ServerProcess.h"
#include "platform/core/DamagedCopy.h"
#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"
#include "server/DataItems.h"
#include "server/ExitCode.h"
#include "settings/CfgIniFile.h"
#include "settings/ServIniFile.h"
#include "settings/Utility.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

class DataFile : public ServerE2E
{
protected:
    static QString Path() { return CUtility::GetDataFolder("Config") + "DataServer358.dts"; }
    static QByteArray Command(TestClient &c, const QByteArray &text)
    {
        const int before = c.Count(MSG_SERVER_COMMAND);
        c.SendText(MSG_SERVER_COMMAND, text);
        return c.WaitFor(MSG_SERVER_COMMAND, before + 1) ? c.TextsOfType(MSG_SERVER_COMMAND).last() : "<none>";
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QString MovedText(const QString &file, const QString &movedFile)
    {
        return QStringLiteral("La cartella dei dati è stata spostata: i dati del server previsti in %1 sono salvati "
                              "in %2.")
            .arg(file, movedFile);
    }
    // Ends the server as the desktop's logout does, once its window is up (it says its
    // platform then): the window writes the server's settings at its end, and one not yet
    // up is ended at once, with nothing of its own to write. out holds what the case read
    // of the server since its start; what it says from now on is added.
    void CloseServer(QString *out = nullptr)
    {
        QString said = out ? *out : QString();
        const qsizetype before = said.size();
        EXPECT_TRUE(WaitForWindowUp(said)) << said.toStdString();
        testsupport::signalProcess(server, SIGTERM);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return server.state() == QProcess::NotRunning; }, testsupport::kUntilTheBound));
        if (out)
            *out += said.mid(before) + QString::fromLocal8Bit(server.readAllStandardError());
    }
    struct RenamedFolder {
        QString file;      // the data file where the server opened it
        QString folder;    // its folder
        QString moved;     // the folder's new name
        QString movedFile; // the data file there
    };
    // The server started on the exchange and a set saved through client a (made here),
    // then the data folder renamed under it, suffix added to its name.
    void SaveThenRenameTheFolder(const QString &suffix, std::unique_ptr<TestClient> &a, RenamedFolder &r)
    {
        ASSERT_NO_FATAL_FAILURE(StartExchange());
        ASSERT_NO_FATAL_FAILURE(Restart());
        // Path() makes the folder when it is missing: taken once, before the rename.
        r.file = Path();
        a = NewClient();
        ASSERT_EQ(Command(*a, "*PARCL*before#"), "*PARCL*before#");
        ASSERT_TRUE(
            testsupport::waitFor([&] { return ReadAll(r.file).contains("before"); }, testsupport::kUntilTheBound));
        r.folder = QFileInfo(r.file).path();
        r.moved = r.folder + suffix;
        ASSERT_TRUE(QDir().rename(r.folder, r.moved));
        r.movedFile = QFileInfo(r.moved).canonicalFilePath() + "/DataServer358.dts";
    }
    // Starts the server again on the running exchange, its standard error kept apart.
    void Restart()
    {
        server.setProcessChannelMode(QProcess::SeparateChannels);
        QString error;
        ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), linkPath, port, &error)) << error.toStdString();
    }
};

// Cut 100 bytes off the file: the start says so (standard error, the log) with the
// path, the whole records are read, the bytes go to a copy of their own beside an
// earlier one, which stays; the file written back is sound at the next start.
TEST_F(DataFile, ADamagedFileIsSaidAtTheStartItsWholeRecordsKeptAndNoCopyReplaced)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    {
        auto a = NewClient();
        ASSERT_EQ(Command(*a, "*NTRASF*kept#"), "*NTRASF*kept#");
        ASSERT_EQ(Command(*a, "*PARCL*last#"), "*PARCL*last#");
        a->Close();
    }
    ASSERT_TRUE(StopServer());
    const QByteArray whole = ReadAll(Path());
    ASSERT_EQ(whole.size(), (CDataServer::kItemCount - 2) * CDataServer::kRecordSize);
    const QByteArray cut = whole.left(whole.size() - 100);
    ASSERT_NO_FATAL_FAILURE(Write(Path(), cut));
    ASSERT_NO_FATAL_FAILURE(Write(Path() + ".damaged", "from an earlier start"));

    ASSERT_NO_FATAL_FAILURE(Restart());
    auto b = NewClient();
    EXPECT_EQ(Command(*b, "*NTRASF#"), "*NTRASF*kept#");
    EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*#") << "the record cut in half";
    const QString said = QString::fromLocal8Bit(server.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Il file dei dati del server %1 era danneggiato: letti %2 record interi. "
                                             "Una copia del file è in %1.damaged.2.")
                                  .arg(Path())
                                  .arg(CDataServer::kItemCount - 3)))
        << said.toStdString();
    EXPECT_EQ(ReadAll(Path() + ".damaged"), "from an earlier start");
    EXPECT_EQ(ReadAll(Path() + ".damaged.2"), cut);
    b->Close();
    ASSERT_TRUE(StopServer());

    ASSERT_NO_FATAL_FAILURE(Restart());
    auto c = NewClient();
    EXPECT_EQ(Command(*c, "*NTRASF#"), "*NTRASF*kept#");
    EXPECT_FALSE(QString::fromLocal8Bit(server.readAllStandardError()).contains("danneggiato"));
    EXPECT_FALSE(QFileInfo::exists(Path() + ".damaged.3"));
}

// A damaged file that cannot be kept aside (every name of the copies' row taken, a full
// file system) would be lost at the first save: the start is refused with the file's
// path, the copy's and the system's reason, before any client is served, and the file
// stays as it was.
TEST_F(DataFile, ADamagedFileThatCannotBeKeptAsideRefusesTheStart)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    {
        auto a = NewClient();
        ASSERT_EQ(Command(*a, "*PARCL*before-the-cut#"), "*PARCL*before-the-cut#");
        a->Close();
    }
    ASSERT_TRUE(StopServer());
    const QByteArray whole = ReadAll(Path());
    const QByteArray cut = whole.left(whole.size() - 100);
    const int records = int(cut.size() / CDataServer::kRecordSize);
    const QString folder = QFileInfo(Path()).path();
    const bool namespaces = QProcess::execute("unshare", {"-rm", "true"}) == 0;
    struct Case {
        const char *what;
        bool needsNamespace;
        QString copy;
        QString reason;
    };
    const QList<Case> cases = {
        {"every name taken", false, Path() + ".damaged",
         QStringLiteral("sono già conservate 9999 copie danneggiate, il massimo: spostarne o cancellarne alcune")},
        {"a full file system", true, Path() + ".damaged", platform::SystemReason(ENOSPC)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNamespace && !namespaces)
            continue; // no mount namespace for a file system of its own here
        QProcess start;
        start.setProcessEnvironment(ServerEnvironment());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NO_FATAL_FAILURE(Write(Path(), cut));
        if (c.needsNamespace) {
            // A file system just large enough for the file, then filled.
            const QString script =
                QStringLiteral("cp \"$1/DataServer358.dts\" \"$1/../cut\" && mount -t tmpfs -o size=%1 none \"$1\" && "
                               "cp \"$1/../cut\" \"$1/DataServer358.dts\" && rm \"$1/../cut\" && "
                               "(dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null; true) && exec \"$2\"")
                    .arg(cut.size() + 64 * 1024);
            start.start("unshare", {"-rm", "sh", "-c", script, "sh", folder, ServerBinary()});
        } else {
            for (int n = 1; n <= platform::kMaxDamagedCopies; ++n)
                Write(Path() + ".damaged" + (n > 1 ? "." + QString::number(n) : QString()), "earlier");
            start.start(ServerBinary(), {});
        }
        ASSERT_TRUE(start.waitForFinished(testsupport::kUntilTheBound)) << "ends at once";
        const QString said = QString::fromLocal8Bit(start.readAllStandardError());
        EXPECT_EQ(start.exitCode(), server::kExitDataUnreadable) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Il file dei dati del server %1 era danneggiato: letti %2 record "
                                                 "interi. Non è stato possibile copiarlo: %3: %4. Veldmark2 non si "
                                                 "avvia, perché non potrebbe salvare le modifiche dei client.")
                                      .arg(Path())
                                      .arg(records)
                                      .arg(c.copy, c.reason)))
            << said.toStdString();
        EXPECT_FALSE(said.contains("Centralino")) << said.toStdString();
        if (!c.needsNamespace) {
            EXPECT_EQ(ReadAll(Path()), cut);
            EXPECT_EQ(ReadAll(Path() + ".damaged"), "earlier");
        }
    }
}

// A file the server could not have written (0 bytes: what a crash of the file system
// leaves; shorter than a record; cut at a record's end; zeros) is said and kept as a cut
// one is, never taken as a sound one that the next save would make final.
TEST_F(DataFile, AFileTheServerCouldNotHaveWrittenIsSaidAndKept)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    {
        auto a = NewClient();
        ASSERT_EQ(Command(*a, "*NTRASF*kept#"), "*NTRASF*kept#");
        ASSERT_EQ(Command(*a, "*PARCL*lost#"), "*PARCL*lost#");
        a->Close();
    }
    ASSERT_TRUE(StopServer());
    const QByteArray whole = ReadAll(Path());
    constexpr int kRecord = CDataServer::kRecordSize;
    struct Case {
        const char *what;
        QByteArray bytes;
        int records;       // whole records read
        QByteArray ntrasf; // read afterwards
    };
    const QList<Case> cases = {
        {"0 bytes", {}, 0, ""},
        {"shorter than a record", QByteArray(kRecord - 1, 'x'), 0, ""},
        {"cut at a record's end", whole.left(whole.size() - 3 * kRecord), CDataServer::kItemCount - 5, "kept"},
        {"zeros", QByteArray(whole.size(), '\0'), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QFileInfo(Path()).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
        ASSERT_NO_FATAL_FAILURE(Write(Path(), c.bytes));
        ASSERT_NO_FATAL_FAILURE(Restart());
        const QString expected = QStringLiteral("Il file dei dati del server %1 era danneggiato: letti %2 record "
                                                "interi. Una copia del file è in %1.damaged.")
                                     .arg(Path())
                                     .arg(c.records);
        QString said;
        EXPECT_TRUE(testsupport::waitForSaid(server, said, expected));
        EXPECT_EQ(ReadAll(Path() + ".damaged"), c.bytes) << said.toStdString();
        auto b = NewClient();
        EXPECT_EQ(Command(*b, "*NTRASF#"), "*NTRASF*" + c.ntrasf + "#");
        EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*#");
        b->Close();
        ASSERT_TRUE(StopServer());
    }
}

// A save that fails (a folder in the file's place: rename cannot replace it) is said and
// tried again within seconds: once the place is free the acknowledged value is on disk,
// and that is said too. The first delay is the test's own; the retries are the server's.
TEST_F(DataFile, AFailedSaveIsTriedAgainUntilTheValueIsOnDisk)
{
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    ASSERT_NO_FATAL_FAILURE(StartAll());
    server.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(StopServer());
    ASSERT_NO_FATAL_FAILURE(Restart());
    auto a = NewClient();
    ASSERT_EQ(Command(*a, "*PARCL*first#"), "*PARCL*first#");
    ASSERT_TRUE(testsupport::waitFor([] { return ReadAll(Path()).contains("first"); }, testsupport::kUntilTheBound));
    ASSERT_TRUE(QFile::remove(Path()));
    ASSERT_TRUE(QDir().mkpath(Path() + "/in the way"));
    ASSERT_EQ(Command(*a, "*PARCL*acknowledged#"), "*PARCL*acknowledged#");
    QString said;
    const QString failed = QStringLiteral("Impossibile salvare i dati del server in %1").arg(Path());
    ASSERT_TRUE(testsupport::waitForSaid(server, said, failed));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    ASSERT_TRUE(QDir(Path()).removeRecursively());
    // At a retry, within seconds: not at the next change or the periodic save (ten
    // minutes). The retries come 1 s after the failure, then twice as late each time,
    // so the next one after the place was freed comes at most as long after as the
    // failure was before, and a second: a clock of the check's own, from the freeing.
    const qint64 freedAfter = sinceFailure.elapsed();
    EXPECT_TRUE(testsupport::waitFor([] { return ReadAll(Path()).contains("acknowledged"); },
                                     testsupport::withinPromise(int(freedAfter) + 1000)))
        << "not tried again within seconds";
    EXPECT_TRUE(
        testsupport::waitForSaid(server, said, QStringLiteral("Dati del server salvati di nuovo in %1.").arg(Path())));
    a->Close();
    qunsetenv("VELDMARK_SAVE_DELAY_MS");
}

// The data folder moved aside under a running server and a copy of it put back (a
// restore, a sync): a second server started without the first one's runtime folder
// (cron, su) is refused and says which process runs; the first saves nowhere, says so
// naming both folders, and neither file is written: nobody rolls back what the other
// acknowledged, and the closing save's failure is the exit code.
TEST_F(DataFile, ADataFolderReplacedByACopyUnderTheServerLetsNoSecondServerRollItsFileBack)
{
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = testsupport::tempRoot() + "/desktop";
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    ASSERT_NO_FATAL_FAILURE(Restart());
    auto a = NewClient();
    ASSERT_EQ(Command(*a, "*PARCL*A-first#"), "*PARCL*A-first#");
    ASSERT_TRUE(testsupport::waitFor([] { return ReadAll(Path()).contains("A-first"); }, testsupport::kUntilTheBound));

    const QString folder = QFileInfo(Path()).path();
    const QString aside = folder + ".aside";
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_EQ(QProcess::execute("cp", {"-a", aside, folder}), 0);

    QProcess second;
    QProcessEnvironment env = ServerEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(ServerBinary(), {});
    if (!second.waitForFinished(testsupport::kUntilTheBound)) {
        ADD_FAILURE() << "a second server runs on the copy of the data folder";
        testsupport::signalProcess(second, SIGTERM);
        second.waitForFinished(20000);
    }
    const QString refused = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), server::kExitAlreadyRunning) << refused.toStdString();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, porta TCP %2.\n")
                                       .arg(server.processId())
                                       .arg(port)))
        << refused.toStdString();

    ASSERT_EQ(Command(*a, "*PARCL*A-second#"), "*PARCL*A-second#");
    const QString notSaved =
        QStringLiteral("Impossibile salvare i dati del server in %1: %2 non è più la cartella dei dati aperta "
                       "all'avvio, che ora è %3")
            .arg(Path(), folder, QFileInfo(aside).canonicalFilePath());
    QString said;
    EXPECT_TRUE(testsupport::waitForSaid(server, said, notSaved));
    a->Close();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&said));
    EXPECT_EQ(server.exitCode(), server::kExitNotSaved);
    for (const QString &file : {Path(), aside + "/DataServer358.dts"}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = ReadAll(file);
        EXPECT_TRUE(bytes.contains("A-first"));
        EXPECT_FALSE(bytes.contains("A-second"));
    }
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
    qunsetenv("VELDMARK_SAVE_DELAY_MS");
}

// The data folder renamed under a running server, nothing put in its place: the same
// folder, and the server saves into it wherever it is now, says so once with the file's
// new path, and keeps every acknowledged set there at its close, which ends with code 0.
TEST_F(DataFile, ADataFolderRenamedUnderTheServerKeepsEveryAcknowledgedSetInTheMovedFile)
{
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    std::unique_ptr<TestClient> a;
    RenamedFolder r;
    ASSERT_NO_FATAL_FAILURE(SaveThenRenameTheFolder(".old", a, r));
    const QString &file = r.file, &folder = r.folder, &moved = r.moved, &movedFile = r.movedFile;
    ASSERT_EQ(Command(*a, "*PARCL*after#"), "*PARCL*after#");
    const QString said = MovedText(file, movedFile);
    QString out;
    EXPECT_TRUE(testsupport::waitForSaid(server, out, said));
    // A save of the exchange's own changes may say it first: the set follows.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return ReadAll(movedFile).contains("after"); }, testsupport::kUntilTheBound));
    // Acknowledged just before the close: in the closing save.
    ASSERT_EQ(Command(*a, "*NTRASF*last#"), "*NTRASF*last#");
    ASSERT_EQ(Command(*a, "*NDEV01*at-the-close#"), "*NDEV01*at-the-close#");
    a->Close();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.count(said), 1) << out.toStdString();
    EXPECT_FALSE(out.contains("Impossibile salvare")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing made in its place";
    EXPECT_TRUE(QFileInfo(moved + "/" + CServIniFile::kFileName).isFile()) << "its settings beside its data";
    CDataServer kept;
    kept.SetFilePath(movedFile);
    ASSERT_EQ(kept.Read(), CDataServer::LoadRead);
    EXPECT_EQ(kept.Find("PARCL")->Value(), "after");
    EXPECT_EQ(kept.Find("NTRASF")->Value(), "last");
    EXPECT_EQ(kept.Find("NDEV01")->Value(), "at-the-close");
    qunsetenv("VELDMARK_SAVE_DELAY_MS");
}

// The data folder renamed under the running server, then the suite's other programs
// started as a desktop starts them: cfgini (what the run command points the client
// with), "Veldmark2 --if-not-running" (the client's and the lamp monitor's "this PC"), a
// second Veldmark2 and Veldmark2Net. Each may make a folder of its own at the old path,
// none makes a second server write: every set acknowledged after them is saved in the
// folder the server holds, where it says it is, and the close ends with code 0 and the
// last set there.
TEST_F(DataFile, ARenamedDataFolderKeepsEverySetWhateverProgramsOfTheSuiteStartMeanwhile)
{
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    const auto unset = qScopeGuard([] { qunsetenv("VELDMARK_SAVE_DELAY_MS"); });
    std::unique_ptr<TestClient> a;
    RenamedFolder r;
    ASSERT_NO_FATAL_FAILURE(SaveThenRenameTheFolder(".moved", a, r));
    const QString &file = r.file, &folder = r.folder, &moved = r.moved, &movedFile = r.movedFile;

    // Runs a program of the suite to its end (a window's program: until its window is
    // up, then closed as the desktop's logout closes it); its code, and what it said.
    auto run = [&](const QString &program, const QStringList &args, bool window, QString *said) {
        QProcess p;
        QProcessEnvironment env = ServerEnvironment();
        int status[2] = {-1, -1};
        if (window) {
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, status), 0);
            env.insert("VELDMARK_CLOSE_STATUS_FD", QString::number(status[1]));
            const int keep = status[1];
            p.setChildProcessModifier([keep] { ::fcntl(keep, F_SETFD, 0); });
        }
        const auto closeStatus = qScopeGuard([&] {
            for (int fd : status)
                if (fd >= 0)
                    ::close(fd);
        });
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(testsupport::binDir() + "/" + program, args);
        EXPECT_TRUE(p.waitForStarted(testsupport::kUntilTheBound)) << program.toStdString();
        if (window) {
            char ready[6] = {};
            const bool up = testsupport::waitFor(
                [&] {
                    pollfd in{status[0], POLLIN, 0};
                    return ::poll(&in, 1, 0) > 0 && ::read(status[0], ready, 5) > 0;
                },
                testsupport::kUntilTheBound);
            EXPECT_TRUE(up) << program.toStdString() << " " << p.readAllStandardError().toStdString();
            testsupport::signalProcess(p, SIGTERM);
        }
        if (!testsupport::waitFor([&] { return p.state() == QProcess::NotRunning; }, testsupport::kUntilTheBound)) {
            ADD_FAILURE() << program.toStdString() << " did not end";
            testsupport::signalProcess(p, SIGKILL);
            p.waitForFinished(20000);
        }
        if (said)
            *said = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString said;
    EXPECT_EQ(run("cfgini", {"--server", "127.0.0.1", "--port", QString::number(port)}, false, &said), 0)
        << said.toStdString();
    EXPECT_EQ(run("Veldmark2", {"--if-not-running"}, false, &said), server::kExitClosed) << said.toStdString();
    EXPECT_EQ(run("Veldmark2", {}, false, &said), server::kExitAlreadyRunning);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Veldmark2 è già in esecuzione. Processo %1, porta TCP %2.\n")
                                    .arg(server.processId())
                                    .arg(port)))
        << said.toStdString();
    EXPECT_EQ(run("Veldmark2Net", {}, true, &said), 0) << said.toStdString();

    ASSERT_EQ(Command(*a, "*PARCL*after#"), "*PARCL*after#");
    // The save that follows says where it went, or that it failed.
    const QString movedText = MovedText(file, movedFile);
    QString out;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            out += QString::fromLocal8Bit(server.readAllStandardError());
            return out.contains(movedText) || out.contains("Impossibile salvare");
        },
        testsupport::kUntilTheBound))
        << out.toStdString();
    ASSERT_TRUE(out.contains(movedText)) << out.toStdString();
    EXPECT_TRUE(
        testsupport::waitFor([&] { return ReadAll(movedFile).contains("after"); }, testsupport::kUntilTheBound));
    ASSERT_EQ(Command(*a, "*NDEV01*at-the-close#"), "*NDEV01*at-the-close#");
    a->Close();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), server::kExitClosed) << out.toStdString();
    EXPECT_FALSE(out.contains("Impossibile salvare")) << out.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/" + CCfgIniFile::kFileName).isFile()) << "cfgini wrote its settings";
    EXPECT_FALSE(QFileInfo::exists(file)) << "no data file in what the others made";
    EXPECT_TRUE(QFileInfo(moved + "/" + CServIniFile::kFileName).isFile()) << "its settings beside its data";
    CDataServer kept;
    kept.SetFilePath(movedFile);
    ASSERT_EQ(kept.Read(), CDataServer::LoadRead);
    EXPECT_EQ(kept.Find("PARCL")->Value(), "after");
    EXPECT_EQ(kept.Find("NDEV01")->Value(), "at-the-close");
}

// The data folder renamed under the server, another program's folder made at the old
// path (cfgini's settings), the server closed with its last set in the renamed folder:
// the next start finds no data file and says so on its first lines, naming where the
// last save is and how to put it back. Put back as it says, the set is read again and
// nothing more is said.
TEST_F(DataFile, TheNextStartAfterARenameSaysWhereTheDataIsAndHowToPutItBack)
{
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    const auto unset = qScopeGuard([] { qunsetenv("VELDMARK_SAVE_DELAY_MS"); });
    std::unique_ptr<TestClient> a;
    RenamedFolder r;
    ASSERT_NO_FATAL_FAILURE(SaveThenRenameTheFolder(".moved", a, r));
    QProcess cfgini;
    cfgini.setProcessEnvironment(ServerEnvironment());
    cfgini.start(testsupport::binDir() + "/cfgini", {"--server", "127.0.0.1", "--port", QString::number(port)});
    ASSERT_TRUE(cfgini.waitForFinished(testsupport::kUntilTheBound));
    ASSERT_EQ(cfgini.exitCode(), 0) << cfgini.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo(r.folder).isDir()) << "cfgini made its folder at the old path";
    ASSERT_EQ(Command(*a, "*PARCL*last-set#"), "*PARCL*last-set#");
    QString out;
    ASSERT_TRUE(testsupport::waitForSaid(server, out, MovedText(r.file, r.movedFile)));
    a->Close();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    ASSERT_EQ(server.exitCode(), server::kExitClosed) << out.toStdString();

    const QString folder = QDir::toNativeSeparators(r.folder);
    const QString said = QStringLiteral("La cartella dei dati %1 non contiene il file dei dati del server: l'ultimo "
                                        "salvataggio è in %2. Per riprenderlo chiudere Veldmark2, togliere la "
                                        "cartella %1 (o spostarla altrove) e rinominare %3 in %1.")
                             .arg(folder, QDir::toNativeSeparators(r.movedFile),
                                  QDir::toNativeSeparators(QFileInfo(r.movedFile).path()));
    // Said as the start reads the data, before it listens: all of it is there at the close.
    ASSERT_NO_FATAL_FAILURE(Restart());
    out.clear();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    EXPECT_EQ(out.count(said), 1) << out.toStdString();

    // As it says: the folder at the path goes, the renamed one takes its name.
    ASSERT_TRUE(QDir(r.folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(r.moved, r.folder));
    ASSERT_NO_FATAL_FAILURE(Restart());
    auto b = NewClient();
    EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*last-set#");
    b->Close();
    out.clear();
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    EXPECT_FALSE(out.contains("non contiene il file dei dati")) << out.toStdString();
}

// A save of the server's settings cut off before its rename (the window's process ended
// at its close on a slow disk, or killed) leaves its temporary file beside them: the
// next start removes it. One a save under way holds (another program of the suite
// writing the same settings) stays, the user's own copies beside them stay, and the
// close leaves nothing beside them.
TEST_F(DataFile, WhatACutSettingsSaveLeftIsRemovedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    const QString settings = CServIniFile().GetFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const QString left = settings + ".veldmark2-save.Xy12Zw";
    ASSERT_NO_FATAL_FAILURE(Write(left, "cut off"));
    // Six letters or digits after the name, as an earlier release's save left them too;
    // one as long as a save's name.
    QStringList kept = {settings + ".backup", settings + ".old123", settings + ".Ab12Cd",
                        settings + ".copy-before-v2.Ab12Cd"};
    for (const QString &copy : kept)
        ASSERT_NO_FATAL_FAILURE(Write(copy, "the user's"));
    platform::BesideFile underWay(settings);
    ASSERT_EQ(underWay.Open(), 0);
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FALSE(QFileInfo::exists(left)) << "left by a save cut off";
    EXPECT_TRUE(QFileInfo::exists(underWay.BesidePath())) << "a save under way";
    QString out;
    ASSERT_NO_FATAL_FAILURE(CloseServer(&out));
    EXPECT_EQ(server.exitCode(), server::kExitClosed) << out.toStdString();
    EXPECT_TRUE(QFileInfo(settings).isFile()) << "written at the window's end";
    for (const QString &copy : kept) {
        QFile read(copy);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly) && read.readAll() == "the user's") << copy.toStdString();
    }
    kept.append(underWay.BesidePath());
    QStringList names;
    for (const QString &path : std::as_const(kept))
        names.append(QFileInfo(path).fileName());
    names.sort();
    EXPECT_EQ(QDir(QFileInfo(settings).path()).entryList({CServIniFile::kFileName + QStringLiteral(".*")}, QDir::Files),
              names);
}

// Killed between a save's temporary file and its rename: the whole file beside the
// data file holds the newest items and is taken at the next start (and said); a cut one
// is set aside and said, never read. A user's own copies beside it (whole and newer, the
// earlier release's naming included) are no save of the server's and stay as they are.
TEST_F(DataFile, ASaveCutOffBeforeItsRenameIsTakenAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    {
        auto a = NewClient();
        ASSERT_EQ(Command(*a, "*PARCL*older#"), "*PARCL*older#");
        a->Close();
    }
    ASSERT_TRUE(StopServer());
    CDataServer newest;
    newest.Find("PARCL")->SetValue("newest");
    newest.Find("NDEV01")->SetValue("also");
    const QByteArray image = newest.Serialize();
    CDataServer backup;
    backup.Find("PARCL")->SetValue("backup");
    const QStringList backups = {Path() + ".backup", Path() + ".161226", Path() + ".Ab12Cd"};
    for (const QString &b : backups)
        Write(b, backup.Serialize());
    const QString left = QFileInfo(Path()).path() + "/" + CDataServer::SaveNamePrefix(Path()) + "Ab12Cd";
    struct Case {
        const char *what;
        QByteArray left;
        QByteArray parcl;
        QString said;
    };
    const QList<Case> cases = {
        {"whole", image, "newest",
         QStringLiteral("Il salvataggio più recente dei dati del server, interrotto prima di finire, è stato ripreso "
                        "da %1.")
             .arg(left)},
        {"cut", image.left(image.size() - 300), "newest",
         QStringLiteral("Un salvataggio dei dati del server non concluso è stato messo da parte in %1.")
             .arg(Path() + ".damaged")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Write(left, c.left));
        ASSERT_NO_FATAL_FAILURE(Restart());
        auto b = NewClient();
        EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*" + c.parcl + "#");
        const QString said = QString::fromLocal8Bit(server.readAllStandardError());
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(left));
        b->Close();
        ASSERT_TRUE(StopServer());
    }
    EXPECT_EQ(ReadAll(Path() + ".damaged"), image.left(image.size() - 300));
    EXPECT_FALSE(QFileInfo::exists(Path() + ".damaged.2"));
    for (const QString &b : backups)
        EXPECT_EQ(ReadAll(b), backup.Serialize()) << b.toStdString();
}

// A file that exists and cannot be read: the server says so with the path and the
// system's reason and ends with its own code before it listens, so no client is told
// a change is done that would be lost; the file stays as it was. Nothing waits on a FIFO.
TEST_F(DataFile, AFileThatCannotBeReadIsSaidAndTheServerDoesNotStart)
{
    struct Case {
        const char *what;
        std::function<bool()> make;
        QString reason;
    };
    QList<Case> cases = {
        {"a folder", [] { return QDir().mkpath(Path()); }, platform::SystemReason(EISDIR)},
        {"a FIFO", [] { return ::mkfifo(QFile::encodeName(Path()).constData(), 0600) == 0; }, "non è un file regolare"},
    };
    // The superuser reads a file of mode 0000: this row needs a user's run.
    if (::geteuid() != 0) {
        cases.append({"no read permission",
                      [] {
                          QFile f(Path());
                          return f.open(QIODevice::WriteOnly) && f.write("x") == 1
                              && ::chmod(QFile::encodeName(Path()).constData(), 0) == 0;
                      },
                      platform::SystemReason(EACCES)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Path()).removeRecursively();
        QFile::remove(Path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
        ASSERT_TRUE(c.make());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(Path()).constData(), &before), 0);
        QProcess start;
        start.setProcessEnvironment(ServerEnvironment());
        start.start(ServerBinary(), {});
        ASSERT_TRUE(start.waitForFinished(testsupport::kUntilTheBound)) << "ends at once";
        const QString said = QString::fromLocal8Bit(start.readAllStandardError());
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), server::kExitDataUnreadable) << said.toStdString();
        EXPECT_TRUE(
            said.contains(QStringLiteral("Impossibile leggere i dati del server da %1: %2.").arg(Path(), c.reason)))
            << said.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(Path()).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    QFile::remove(Path());
}

// Killed without a close (SIGKILL, a power cut): a change acknowledged is on disk a
// moment later, so it is read back after the restart. The delay is a test's own.
TEST_F(DataFile, AChangeAcknowledgedBeforeAKillIsReadBackAfterTheRestart)
{
    qputenv("VELDMARK_SAVE_DELAY_MS", "100");
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto a = NewClient();
    ASSERT_EQ(Command(*a, "*PARCL*acknowledged#"), "*PARCL*acknowledged#");
    ASSERT_EQ(Command(*a, "*AGS007*second#"), "*AGS007*second#");
    // Killed once both changes are on disk (each saved 100 ms after it), not before the second.
    ASSERT_TRUE(testsupport::waitFor([] {
        const QByteArray file = ReadAll(Path());
        return file.contains("acknowledged") && file.contains("second");
    }));
    testsupport::signalProcess(server, SIGKILL);
    ASSERT_TRUE(server.waitForFinished(testsupport::kUntilTheBound));
    a->Close();

    ASSERT_NO_FATAL_FAILURE(Restart());
    auto b = NewClient();
    EXPECT_EQ(Command(*b, "*PARCL#"), "*PARCL*acknowledged#");
    EXPECT_EQ(Command(*b, "*AGS007#"), "*AGS007*second#");
    qunsetenv("VELDMARK_SAVE_DELAY_MS");
}

} // namespace
