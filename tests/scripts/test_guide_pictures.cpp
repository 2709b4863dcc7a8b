// scripts/guide-pictures.sh in a copy of the clone, with stand-ins for cmake, ctest and
// dpkg-query on the PATH: on a fresh clone it sets the test build up itself.
#include "tests/common/TestSupport.h"
#include "tests/scripts/StandInTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test too. The clone's scripts folder must exist before the call.
void copyScript(const QString &name, const QString &clone)
{
    const QString to = clone + "/scripts/" + name;
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELDMARK_SOURCE_DIR "/scripts/") + name, to)) << name.toStdString();
}

} // namespace

TEST(GuidePicturesScript, AFreshCloneGetsItsTestBuildSetUpAndAnExistingOneIsBuilt)
{
    const QString root = testsupport::tempRoot() + "/guide-pictures";
    const QString clone = root + "/clone", tools = root + "/tools", log = root + "/calls.log";
    ASSERT_TRUE(QDir().mkpath(clone + "/scripts"));
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_NO_FATAL_FAILURE(copyScript("guide-pictures.sh", clone));
    ASSERT_NO_FATAL_FAILURE(copyScript("setup.sh", clone));
    const QByteArray logged = "echo \"$(basename \"$0\") $*\" >>'" + QFile::encodeName(log) + "'\n";
    // cmake makes the build folder it configures, as the real one does.
    ASSERT_NO_FATAL_FAILURE(writeTool(
        tools + "/cmake", logged + "if [ \"$1\" = -S ]; then mkdir -p \"$4\"; touch \"$4/CMakeCache.txt\"; fi\n"));
    writeTool(tools + "/dpkg-query", "echo 'install ok installed'\n"); // every package is there
    // ctest's cases write the pictures the script asks for.
    writeTool(tools + "/ctest",
              logged + "sed -n '/^pictures=(/,/^)/s/^  \\([^:]*\\):.*/\\1/p' '" + QFile::encodeName(clone)
                  + "/scripts/guide-pictures.sh' |\n"
                    "  while read -r p; do echo png >\"$VELDMARK_SNAPSHOT_DIR/$p.png\"; done\n");

    const struct {
        const char *name;
        bool setUp;     // the test build exists already
        int configured; // cmake -S . -B build-test calls expected
    } cases[] = {{"fresh clone", false, 1}, {"test build set up", true, 0}};
    for (const auto &c : cases) {
        // The fresh case leaves a cache, pictures and an appended log behind; carried over, they
        // would change what the next case finds and counts.
        QDir(clone + "/build-test").removeRecursively();
        QDir(clone + "/docs").removeRecursively();
        QFile::remove(log);
        if (c.setUp) {
            ASSERT_TRUE(QDir().mkpath(clone + "/build-test"));
            // Opening it for writing creates it. It stays empty: its presence alone must make the
            // script skip the configure call.
            QFile cache(clone + "/build-test/CMakeCache.txt");
            ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", tools + ':' + env.value("PATH"));
        QProcess script;
        script.setProcessEnvironment(env);
        script.start("bash", {clone + "/scripts/guide-pictures.sh"});
        ASSERT_TRUE(script.waitForFinished(testsupport::kUntilTheBound)) << c.name;
        const QString out = QString::fromLocal8Bit(script.readAllStandardOutput() + script.readAllStandardError());
        EXPECT_EQ(script.exitCode(), 0) << c.name << ": " << out.toStdString();

        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        const QStringList calls = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
        const QStringList configures = calls.filter(QRegularExpression("^cmake -S \\. -B build-test "));
        EXPECT_EQ(configures.size(), c.configured) << c.name << ": " << calls.join(" | ").toStdString();
        // Checks nothing where no configure is expected. Splitting compares whole words, so an
        // option that merely begins with the wanted text does not pass.
        for (const QString &call : configures) {
            for (const char *option : {"-DVELDMARK_TESTS=ON", "-DVELDMARK_SANITIZE=ON", "-DCMAKE_BUILD_TYPE=Debug"})
                EXPECT_TRUE(call.split(' ').contains(option)) << option << " in " << call.toStdString();
        }
        const QStringList builds = calls.filter(QRegularExpression("^cmake --build build-test "));
        // Fatal because builds[0] is read next; it also guarantees that calls.last() below has an
        // element.
        ASSERT_EQ(builds.size(), 1) << c.name << ": " << calls.join(" | ").toStdString();
        EXPECT_TRUE(builds[0].contains("--target client_shell_connection_tests")) << builds[0].toStdString();
        EXPECT_FALSE(builds[0].contains("--target Veldmark2 ")) << "only what the pictures need";
        EXPECT_EQ(calls.filter(QRegularExpression("^ctest ")).size(), 1) << c.name;
        EXPECT_EQ(calls.last().section(' ', 0, 0), "ctest") << "the cases run once built";
        const QStringList pictures = QDir(clone + "/docs/guide").entryList({"*.png"}, QDir::Files);
        EXPECT_TRUE(pictures.contains("login.png")) << c.name << ": " << pictures.join(' ').toStdString();
        EXPECT_TRUE(pictures.contains("monitor.png")) << c.name;
    }
}
