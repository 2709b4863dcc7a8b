// The test desktop: a start a busy machine loses (its window manager cannot open the
// display, its X server ends) is tried afresh; one that never comes up says why.
#include "tests/common/TestSupport.h"
#include "tests/common/XDesktop.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Programs found first on the PATH while it lives.
class FirstOnPath
{
public:
    // The folder goes in front of the old PATH, not in its place: a script added here is found
    // before an installed program of that name, while sh and sleep are still found further on.
    FirstOnPath() : m_path(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path); }
    // Runs before m_dir removes its folder, so PATH does not name a folder already gone.
    ~FirstOnPath() { qputenv("PATH", m_path); }
    bool Add(const QString &name, const QByteArray &script)
    {
        QFile file(m_dir.filePath(name));
        // A short write counts as failure. The file is closed on return, before a start can run
        // it: Linux refuses to execute a file still open for writing.
        return file.open(QIODevice::WriteOnly) && file.write(script) == script.size()
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace

TEST(XDesktop, AWindowManagerThatCouldNotOpenTheDisplayIsStartedAfresh)
{
    // Looked up before FirstOnPath changes PATH: later the search would find the script itself,
    // which would then exec itself without end.
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb (package xvfb) and openbox (package openbox) are needed";
    FirstOnPath first;
    // The script's memory between runs: missing, the script creates it and exits with 1; present,
    // it execs the real openbox with the same arguments.
    const QString failed = first.Path("failed-once");
    // As a busy machine's first start went: the display not opened.
    ASSERT_TRUE(first.Add("openbox",
                          "#!/bin/sh\n"
                          "if [ ! -e '"
                              + failed.toLocal8Bit() + "' ]; then\n  : > '" + failed.toLocal8Bit()
                              + "'\n  echo 'Openbox-Message: Failed to open the display from the DISPLAY "
                                "environment variable.' >&2\n  exit 1\nfi\nexec '"
                              + openbox.toLocal8Bit() + "' \"$@\"\n"));
    testsupport::XDesktop desktop;
    ASSERT_TRUE(desktop.Start({640, 480})) << desktop.Said().toStdString();
    EXPECT_TRUE(QFile::exists(failed)) << "the first start was lost";
    EXPECT_TRUE(desktop.WorkArea().isValid()) << "managed";
}

TEST(XDesktop, ADesktopThatNeverComesUpSaysWhatItsXServerSaidAndTheDisplayItGave)
{
    FirstOnPath first;
    // Gives a display number, then stays a second before ending with code 3, so the number comes
    // from a process still running.
    ASSERT_TRUE(first.Add("Xvfb",
                          "#!/bin/sh\n"
                          "echo 65001\n"
                          "echo 'Xvfb of the test: the screen cannot be made' >&2\n"
                          "sleep 1\n"
                          "exit 3\n"));
    testsupport::XDesktop desktop;
    ASSERT_FALSE(desktop.Start({640, 480}));
    const QString said = desktop.Said();
    // Three of each line: one for each start tried, all kept in what Said() returns.
    EXPECT_EQ(said.count("Xvfb of the test: the screen cannot be made"), 3) << said.toStdString();
    EXPECT_EQ(said.count(":65001 (never answered)"), 3) << said.toStdString();
    EXPECT_EQ(said.count("ended with code 3"), 3) << said.toStdString();
    EXPECT_EQ(said.count("openbox (package openbox) not started"), 3) << said.toStdString();
}
