// A part of a program in a process of its own: it keeps only its standard streams and
// its end of the pair, ends with its code, ends when the program's process ends however
// that ends, and passes the closing signals it gets on to the program.
#include "platform/core/ForkedPart.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/SingleInstance.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Orphans.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool readLine(int fd, QByteArray *line, int timeoutMs)
{
    line->clear();
    return testsupport::waitFor(
        [&] {
            char c = 0;
            while (::read(fd, &c, 1) == 1) {
                if (c == '\n')
                    return true;
                *line += c;
            }
            return false;
        },
        timeoutMs);
}

std::atomic<int> g_usr1{0};
std::atomic<int> g_usr2{0};

} // namespace

TEST(ForkedPart, ThePartKeepsOnlyItsStreamsAndItsEndAndEndsWithItsCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile held(dir.filePath("held"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    const int heldFd = held.handle();
    platform::ForkedPart part;
    ASSERT_TRUE(part.Start([heldFd](int fd) {
        const QByteArray said = ::fcntl(heldFd, F_GETFD) < 0 ? "closed\n" : "open\n";
        if (::write(fd, said.constData(), size_t(said.size())) != ssize_t(said.size()))
            return 9;
        return 7;
    })) << std::strerror(part.Error());
    const int fd = part.TakeDescriptor();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(part.TakeDescriptor(), -1) << "taken once";
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    QByteArray line;
    EXPECT_TRUE(readLine(fd, &line, testsupport::kUntilTheBound));
    EXPECT_EQ(line, "closed") << "what the program held is not the part's";
    const std::optional<int> status = part.WaitForEnd(testsupport::kUntilTheBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7) << *status;
    EXPECT_FALSE(part.Signal(SIGTERM)) << "ended and waited for";
    ::close(fd);
}

namespace {
// Reads fd (non-blocking) until it ends, or holds text; what was read.
QByteArray readUntilEndOr(int fd, const QByteArray &text)
{
    QByteArray read;
    const bool ended = testsupport::waitFor(
        [&] {
            char piece[64];
            for (;;) {
                const ssize_t n = ::read(fd, piece, sizeof piece);
                if (n == 0)
                    return true;
                if (n < 0)
                    return false;
                read.append(piece, n);
                if (read.contains(text))
                    return true;
            }
        },
        testsupport::kUntilTheBound);
    return ended ? read : read + "(no end)";
}

// The part's first step waits until its program is gone: the program was killed before
// its part ran.
void untilTheProgramIsGone(pid_t program)
{
    for (int waited = 0; ::getppid() == program && waited < 60000; ++waited)
        ::usleep(1000);
}

bool sayLine(int fd, const QByteArray &line)
{
    return ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
}

// A program (a copy of this process) whose part says partSays() on fd and waits; when
// sayPart, the program says its part's process on fd first.
[[noreturn]] void runProgram(int fd, QByteArray (*partSays)(), bool sayPart)
{
    platform::ForkedPart part;
    if (!part.Start(
            [&](int) {
                if (!sayLine(fd, partSays()))
                    return 7;
                ::pause();
                return 0;
            },
            [&] { return std::vector<int>{fd}; }))
        ::_exit(6);
    if (sayPart && !sayLine(fd, QByteArray::number(part.Pid()) + '\n'))
        ::_exit(7);
    ::pause();
    ::_exit(8);
}
} // namespace

// The program's process killed outright (no handler, no destructor) once its part runs:
// its part ends too.
TEST(ForkedPart, ThePartEndsWhenTheProgramsProcessIsKilled)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    testsupport::ForkedChild program([&] {
        runProgram(
            pipe[1], [] { return QByteArray::number(::getpid()) + '\n'; }, false);
    });
    ASSERT_TRUE(program.started());
    ::close(pipe[1]);
    QByteArray line;
    ASSERT_TRUE(readLine(pipe[0], &line, testsupport::kUntilTheBound)) << "the part said it runs";
    ::close(pipe[0]);
    const qint64 partPid = line.toLongLong();
    ASSERT_GT(partPid, 0);
    EXPECT_TRUE(testsupport::ProcessRuns(partPid));
    ASSERT_EQ(::kill(program.pid(), SIGKILL), 0);
    ASSERT_TRUE(program.WaitForEnd(testsupport::kUntilTheBound).has_value());
    EXPECT_TRUE(testsupport::waitFor([&] { return !testsupport::ProcessRuns(partPid); }, testsupport::kUntilTheBound))
        << "the part outlived its program";
}

// The program killed at the worst moment, its part made but not yet run: the part never
// runs (it would hold what the program gave it, with nobody to end it).
TEST(ForkedPart, APartWhoseProgramWasKilledBeforeItRanNeverRuns)
{
    platform::ScopedHook<&platform::SetPartFirstCall> first(untilTheProgramIsGone);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    testsupport::ForkedChild program([&] {
        runProgram(
            pipe[1], [] { return QByteArray("ran\n"); }, true);
    });
    ASSERT_TRUE(program.started());
    ::close(pipe[1]);
    QByteArray line;
    ASSERT_TRUE(readLine(pipe[0], &line, testsupport::kUntilTheBound));
    const pid_t partPid = pid_t(line.toLongLong());
    ASSERT_GT(partPid, 0);
    ASSERT_EQ(::kill(program.pid(), SIGKILL), 0);
    ASSERT_TRUE(program.WaitForEnd(testsupport::kUntilTheBound).has_value());
    // The pipe ends once the part has ended too (it holds the last copy).
    const QByteArray said = readUntilEndOr(pipe[0], "ran");
    ::close(pipe[0]);
    EXPECT_EQ(said, "") << "the part ran after its program was killed";
    if (said.contains("ran"))
        ::kill(partPid, SIGKILL); // not ours to leave behind
    EXPECT_TRUE(testsupport::waitFor([&] { return !testsupport::ProcessRuns(partPid); }, testsupport::kUntilTheBound));
}

// A closing signal sent to the part's process (a terminal's, a user's kill of the wrong
// process) reaches the program; one the program's start had ignored stays ignored.
TEST(ForkedPart, TheClosingSignalsThePartGetsArePassedOnToTheProgram)
{
    struct sigaction counting {};
    counting.sa_handler = [](int sig) { (sig == SIGUSR1 ? g_usr1 : g_usr2)++; };
    sigemptyset(&counting.sa_mask);
    struct sigaction before1 {};
    struct sigaction before2 {};
    ASSERT_EQ(::sigaction(SIGUSR1, &counting, &before1), 0);
    ASSERT_EQ(::sigaction(SIGUSR2, &counting, &before2), 0);
    g_usr1 = 0;
    g_usr2 = 0;
    const pid_t program = ::getpid();
    platform::ForkedPart part;
    ASSERT_TRUE(part.Start([program](int) {
        ::signal(SIGUSR1, SIG_IGN); // as nohup leaves HUP
        platform::PassSignalsToProgram({SIGUSR1, SIGUSR2}, program);
        ::raise(SIGUSR1);
        ::raise(SIGUSR2);
        return 0;
    }));
    EXPECT_TRUE(part.WaitForEnd(testsupport::kUntilTheBound).has_value());
    EXPECT_TRUE(testsupport::waitFor([] { return g_usr2.load() == 1; }));
    testsupport::runEventsFor(100);
    EXPECT_EQ(g_usr2.load(), 1);
    EXPECT_EQ(g_usr1.load(), 0) << "ignored at the part's start";
    ::sigaction(SIGUSR1, &before1, nullptr);
    ::sigaction(SIGUSR2, &before2, nullptr);
}

// A part forked from the writer of a data folder writes the writer's files where the
// folder held is now (renamed under it), through a descriptor of its own: the guard's
// lock on the folder is the program's, never held by the part.
TEST(ForkedPart, APartOfTheWriterWritesIntoTheFolderHeldAndHoldsNoneOfItsLocks)
{
    const QString data = platform::SingleInstance::DataFolder();
    platform::SingleInstance holder("Veldmark2", data, platform::SingleInstance::Hold::DataFolderToo);
    ASSERT_TRUE(holder.isFirst()) << holder.error().toStdString();
    const QString moved = data + ".moved";
    ASSERT_TRUE(QDir().rename(data, moved));
    platform::ForkedPart part;
    ASSERT_TRUE(part.Start(
        [&](int) {
            const QString where = platform::SingleInstance::WrittenWhere(data + "/SERVIniFile.cfg");
            if (where != QFileInfo(moved).canonicalFilePath() + "/SERVIniFile.cfg")
                return 5;
            // The folder's lock is the program's: a descriptor of the folder sharing it
            // would take it. The part has one of its own.
            const int own = ::open(QFile::encodeName(moved).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int folders = 0;
            for (int fd = 3; fd < 1024; ++fd) {
                struct stat st {};
                if (fd == own || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
                    continue;
                ++folders;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                    return 6;
            }
            if (folders != 1)
                return 7;
            return 0;
        },
        [] { return std::vector<int>{platform::SingleInstance::ReopenWriterFolder()}; }));
    const std::optional<int> status = part.WaitForEnd(testsupport::kUntilTheBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "code " << WEXITSTATUS(*status);
    ASSERT_TRUE(QDir().rename(moved, data));
}
