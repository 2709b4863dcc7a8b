// The profiles the run command writes, put back byte for byte after a start that failed.
#include "tools/launcher/Profiles.h"
#include "tests/common/TestSupport.h"

#include "platform/core/Profile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace launcher;

namespace {
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(Profiles, AFailedStartPutsEveryProfileBackAsItWas)
{
    const QStringList paths = RunProfiles();
    ASSERT_EQ(paths.size(), 3);
    EXPECT_TRUE(paths[0].endsWith("/Velto Lirna/Veldmark2.ini"));
    EXPECT_TRUE(paths[1].endsWith("/Velto Lirna/Veldmark2Lamp.ini"));
    EXPECT_TRUE(paths[2].endsWith("/Config/CFGIniFile.cfg"));
    // The server's profile as a person left it (comments, its own order), the monitor's
    // missing, the client's settings file truncated.
    const QByteArray server = "; mine\r\n[CONFIGURATION]\r\nCOMPORT=3\r\nCHANNELAS=1000\r\nMAXFILESMB=9\r\n";
    const QByteArray client = QByteArray("\x01\x02\x03", 3);
    write(paths[0], server);
    write(paths[2], client);

    ProfileSnapshot snapshot;
    QString error;
    ASSERT_TRUE(snapshot.Take(paths, &error)) << error.toStdString();
    ASSERT_TRUE(WriteServerProfiles(34104, &error)) << error.toStdString();
    EXPECT_EQ(platform::Profile("Veldmark2").GetProfileInt("CONFIGURATION", "CHANNELAS", 0), 34104);
    EXPECT_EQ(platform::Profile("Veldmark2Lamp").GetProfileString("CONFIGURATION", "SERVERNAME"), "127.0.0.1");
    write(paths[2], "changed");

    ASSERT_TRUE(snapshot.Restore(&error)) << error.toStdString();
    EXPECT_EQ(read(paths[0]), server);
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_EQ(read(paths[2]), client);
}

TEST(Profiles, AProfileThatCannotBeReadStopsTheStartBeforeAnythingIsWritten)
{
    const QStringList paths = RunProfiles();
    QDir().mkpath(paths[1]); // a folder where the monitor's profile should be
    ProfileSnapshot snapshot;
    QString error;
    EXPECT_FALSE(snapshot.Take(paths, &error));
    EXPECT_TRUE(error.startsWith(paths[1])) << error.toStdString();
}
