// The programs with a window, run for real: Ctrl+C (INT), TERM and the terminal closing
// (HUP) each end the program through its window's close, as its close button does (a
// clean end, code 0), never by the signal's default death.
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The program's end of the socket it says "ready" on once its signals are taken.
class StatusSocket
{
public:
    StatusSocket() { m_ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) == 0; }
    ~StatusSocket()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    StatusSocket(const StatusSocket &) = delete;
    StatusSocket &operator=(const StatusSocket &) = delete;

    bool ok() const { return m_ok; }
    int programEnd() const { return m_fds[1]; }
    // The first line the program wrote within ms ("" when none came).
    QByteArray readLine(int ms)
    {
        QByteArray line;
        while (!line.endsWith('\n')) {
            pollfd p{m_fds[0], POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                break;
            char c;
            if (::read(m_fds[0], &c, 1) != 1)
                break;
            line.append(c);
        }
        return line;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

} // namespace

TEST(ProgramsOnSignals, EachSignalClosesTheProgramThroughItsWindow)
{
    const char *const programs[] = {"Veldmark2LCR", "Pocketprog"};
    const struct {
        int sig;
        const char *name;
    } kinds[] = {{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}};
    for (const char *program : programs) {
        for (const auto &s : kinds) {
            SCOPED_TRACE(std::string(program) + " " + s.name);
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            StatusSocket status;
            ASSERT_TRUE(status.ok());
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("HOME", home.path());
            env.insert("VELDMARK_CLOSE_STATUS_FD", QString::number(status.programEnd()));
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(home.path());
            const int keep = status.programEnd();
            p.setChildProcessModifier([keep] {
                ::fcntl(keep, F_SETFD, 0);
                // As from a terminal, whatever the test runner ignores.
                for (int sig : {SIGINT, SIGTERM, SIGHUP})
                    ::signal(sig, SIG_DFL);
            });
            p.start(testsupport::binDir() + '/' + program, {});
            ASSERT_TRUE(p.waitForStarted(testsupport::kUntilTheBound)) << p.errorString().toStdString();
            const QByteArray ready = status.readLine(testsupport::kUntilTheBound);
            EXPECT_EQ(ready, "ready\n") << p.readAllStandardError().toStdString();
            if (ready == "ready\n") {
                ASSERT_TRUE(testsupport::signalProcess(p, s.sig));
            }
            const bool ended = p.waitForFinished(testsupport::kUntilTheBound);
            if (!ended) {
                testsupport::signalProcess(p, SIGKILL);
                p.waitForFinished(10000);
            }
            EXPECT_TRUE(ended) << "it closed";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "not ended by the signal itself";
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
    }
}
