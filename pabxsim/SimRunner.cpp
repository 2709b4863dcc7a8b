/*
 * Connects a simulated exchange to a pseudo-terminal and controls the life of that connection.
 * Start opens the line, then hands the master descriptor either to an infrared exchange or to a
 * thread in run(), where the line loop passes incoming bytes to Input and sends back the
 * simulator's answers. DropLine and ReturnLine replace the terminal under the same runner,
 * serialised by m_lineLock, while m_inputLock guards the recorded input. The thread is joined
 * before another thread closes the line, because the loop works on its descriptor.
 */
#include "pabxsim/SimRunner.h"

#include "platform/core/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pabxsim {

qint64 PacingMicros(qsizetype bytes, int baud)
{
    return LinePacer(baud).LineMicros(bytes);
}

PtyLine::~PtyLine()
{
    Close();
}

bool PtyLine::Open(QString *error)
{
    Close();
    // The message is built before Close, whose own system calls could overwrite errno.
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        Close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    // Raw from the start: no echo or line editing by the terminal layer before the
    // server has set the line up.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    return true;
}

bool PtyLine::WaitUntilRead(int timeoutMs)
{
    // Written bytes reach the other side's queue a moment later: first see them arrive
    // (or give them a short while), then wait until they were read.
    auto pending = [this] {
        int n = 0;
        return ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : 0;
    };
    // waited runs on through both loops, so the time spent on arrival counts towards timeoutMs.
    // With 1000, bytes that show up after 50 ms leave 950 ms for reading. If nothing shows up
    // within 200 ms, the second loop finds the queue empty and returns true at once.
    int waited = 0;
    for (; m_slave >= 0 && waited < 200 && pending() == 0; waited += 5)
        ::usleep(5000);
    for (; m_slave >= 0 && waited < timeoutMs; waited += 5) {
        if (pending() == 0)
            return true;
        ::usleep(5000);
    }
    return false;
}

void PtyLine::Close()
{
    RemoveLink();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

bool PtyLine::MakeLink(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice a
    // link left over from a line that is gone.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            if (error)
                *error = QStringLiteral("%1 exists and is not a symbolic link").arg(path);
            return false;
        }
        platform::RemoveFile(path);
    }
    if (::symlink(QFile::encodeName(m_slavePath).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Remembered only after success, so RemoveLink does not go after a path where linking failed.
    m_link = path;
    return true;
}

void PtyLine::CloseKeepingLink()
{
    const QString link = m_link;
    // With m_link empty, the RemoveLink inside Close has nothing to delete.
    m_link.clear();
    Close();
    m_link = link; // removed by the next Close, replaced by the next MakeLink
}

void PtyLine::RemoveLink()
{
    if (!m_link.isEmpty() && QFileInfo(m_link).isSymLink())
        platform::RemoveFile(m_link);
    m_link.clear();
}

SimRunner::SimRunner(const SimOptions &options) : m_options(options), m_sim(options), m_loop(options.baud) {}

SimRunner::~SimRunner()
{
    Stop();
}

bool SimRunner::Start(QString *error)
{
    Stop();
    if (!m_loop.Ready(error) || !m_line.Open(error))
        return false;
    if (!m_options.linkPath.isEmpty() && !m_line.MakeLink(m_options.linkPath, error)) {
        m_line.Close();
        return false;
    }
    // The flags are set before the thread starts, since run() changes both on a hang-up and a
    // later assignment here could undo that.
    m_closed = false;
    m_lineUp = true;
    if (m_options.mode == QLatin1String("ir")) {
        ir::IrOptions irOptions;
        irOptions.password = m_options.irPassword;
        irOptions.baud = m_options.baud;
        m_ir = std::make_unique<ir::IrExchange>(m_line.MasterFd(), irOptions);
        m_ir->start();
        return true;
    }
    m_loop.Resume();
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimRunner::Inject(const QByteArray &bytes)
{
    m_loop.Send(bytes);
}

void SimRunner::BroadcastCallRecord(const SimCallRecord &record)
{
    Inject(m_sim.BroadcastCallRecord(record));
}

void SimRunner::DropLine()
{
    // The runner's thread may be writing: stop it, close, and start it again.
    std::lock_guard<std::mutex> lineLock(m_lineLock);
    m_loop.Stop();
    if (m_thread.joinable())
        m_thread.join();
    // The link stays, pointing nowhere, as the device name of a pulled adapter would.
    m_line.CloseKeepingLink();
    m_loop.DropSends();
    m_lineUp = false;
}

bool SimRunner::ReturnLine(QString *error)
{
    std::lock_guard<std::mutex> lineLock(m_lineLock);
    if (m_lineUp)
        return true;
    // After a hang-up run() has ended by itself but its thread is still joinable, and assigning a
    // new std::thread over it would terminate the program. The join also waits until run() has
    // closed the old line.
    if (m_thread.joinable())
        m_thread.join();
    if (!m_line.Open(error))
        return false;
    if (!m_options.linkPath.isEmpty() && !m_line.MakeLink(m_options.linkPath, error)) {
        m_line.Close();
        return false;
    }
    m_sim.Restart();
    m_loop.Resume();
    m_closed = false;
    m_lineUp = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimRunner::Stop()
{
    m_loop.Stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ir) {
        m_ir->stop();
        m_ir.reset();
    }
    m_line.Close();
}

void SimRunner::SetRecordingInput(bool on)
{
    std::lock_guard<std::mutex> lock(m_inputLock);
    m_recordingInput = on;
    m_input.clear();
}

QByteArray SimRunner::TakeInput()
{
    QByteArray input;
    for (const TakenPiece &piece : TakeInputPieces())
        input += piece.bytes;
    return input;
}

QList<SimRunner::TakenPiece> SimRunner::TakeInputPieces()
{
    std::lock_guard<std::mutex> lock(m_inputLock);
    // Swapping in an empty list under the lock hands each piece out once, and recording goes on if
    // it was on.
    return std::exchange(m_input, {});
}

QByteArray SimRunner::Input(const QByteArray &bytes)
{
    {
        // The lock covers only the recording, so TakeInputPieces need not wait while the simulator
        // works out its answer.
        std::lock_guard<std::mutex> lock(m_inputLock);
        if (m_recordingInput) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            m_input.append({std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), bytes});
        }
    }
    return m_sim.Input(bytes);
}

void SimRunner::run()
{
    // Only a hang-up closes the line here. After another end it stays open for Stop or DropLine to
    // close.
    if (m_loop.Run(m_line.MasterFd(), *this) != LineLoop::End::HungUp)
        return;
    // Give the server its last bytes (a hang-up discards what it has not read), then
    // the line is gone.
    m_line.WaitUntilRead(1000);
    m_closed = true;
    m_lineUp = false;
    m_line.Close();
}

} // namespace pabxsim
