// The profiles the run command writes, put back byte for byte after a start that failed.
#include "tools/launcher/Profiles.h"
#include "tests/common/TestSupport.h"

#include "platform/core/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace launcher;

namespace {
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
// Makes the folder first: section drops the last part, so /a/b/c.ini gives /a/b. A failed ASSERT
// leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
// well.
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
    // The order matters, since the tests pick by index: 0 is the server's profile, 1 the
    // monitor's, 2 the client's settings.
    ASSERT_EQ(paths.size(), 3);
    EXPECT_TRUE(paths[0].endsWith("/Velto Lirna/Veldmark2.ini"));
    EXPECT_TRUE(paths[1].endsWith("/Velto Lirna/Veldmark2Lamp.ini"));
    EXPECT_TRUE(paths[2].endsWith("/Config/CFGIniFile.cfg"));
    // The server's profile as a person left it (comments, its own order), the monitor's
    // missing, the client's settings file truncated.
    const QByteArray server = "; mine\r\n[CONFIGURATION]\r\nCOMPORT=3\r\nCHANNELAS=1000\r\nMAXFILESMB=9\r\n";
    const QByteArray client = QByteArray("\x01\x02\x03", 3);
    ASSERT_NO_FATAL_FAILURE(write(paths[0], server));
    ASSERT_NO_FATAL_FAILURE(write(paths[2], client));

    ProfileSnapshot snapshot;
    QString error;
    // The snapshot has to be taken before WriteServerProfiles runs, or Restore would put the new
    // contents back.
    ASSERT_TRUE(snapshot.Take(paths, &error)) << error.toStdString();
    QString note;
    ASSERT_TRUE(WriteServerProfiles(34104, &note, &error)) << error.toStdString();
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    EXPECT_EQ(platform::Profile("Veldmark2").GetProfileInt("CONFIGURATION", "CHANNELAS", 0), 34104);
    EXPECT_EQ(platform::Profile("Veldmark2Lamp").GetProfileString("CONFIGURATION", "SERVERNAME"), "127.0.0.1");
    // Changed by hand so that Restore has something to undo in the third file too.
    ASSERT_NO_FATAL_FAILURE(write(paths[2], "changed"));

    ASSERT_TRUE(snapshot.Restore(&error)) << error.toStdString();
    EXPECT_EQ(read(paths[0]), server);
    // The monitor's profile did not exist when the snapshot was taken, so putting it back means
    // removing the one written since.
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_EQ(read(paths[2]), client);
}

TEST(Profiles, AProfileThatCannotBeReadStopsTheStartBeforeAnythingIsWritten)
{
    const QStringList paths = RunProfiles();
    // A folder exists but cannot be opened as a file, which Take must report as an error and not
    // treat as a missing profile.
    QDir().mkpath(paths[1]); // a folder where the monitor's profile should be
    ProfileSnapshot snapshot;
    QString error;
    EXPECT_FALSE(snapshot.Take(paths, &error));
    EXPECT_TRUE(error.startsWith(paths[1])) << error.toStdString();
}

// A profile that cannot be read as one would refuse every write: it is kept beside as
// .damaged, said, and a new one begun; put back as it was when the start fails.
TEST(Profiles, ADamagedProfileIsKeptAsDamagedAndANewOneBegun)
{
    // The same bytes on every run: 13 first, then 7932 % 256 = 252. As 7919 is odd, each of the
    // 256 byte values turns up twice in the 512, zero included.
    QByteArray noise(512, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 256);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a value and a heading no parser takes", "[CONFIGURATION]\nCHANNELAS=abc\n\xff\xfe[x]\n"},
        {"bytes of no text", noise},
    };
    const QStringList paths = RunProfiles();
    for (const auto &c : cases) {
        for (const QString &path : {paths[0], paths[1]}) {
            // Leftover copies from the round before would push the new one to another name, and
            // the note is expected to say plain .damaged.
            QFile::remove(paths[0] + ".damaged");
            QFile::remove(paths[1] + ".damaged");
            // Sets up a readable server profile and no monitor profile, then damages the one under
            // test. The damaged bytes must be written last, as path is one of these two.
            ASSERT_NO_FATAL_FAILURE(write(paths[0], "[CONFIGURATION]\nCOMPORT=2\n"));
            QFile::remove(paths[1]);
            ASSERT_NO_FATAL_FAILURE(write(path, c.bytes));
            ProfileSnapshot snapshot;
            QString note, error;
            ASSERT_TRUE(snapshot.Take(paths, &error)) << c.name;
            ASSERT_TRUE(WriteServerProfiles(34104, &note, &error)) << c.name << ": " << error.toStdString();
            EXPECT_TRUE(
                note.contains(path + " non poteva essere letto come profilo: è conservato come " + path + ".damaged"))
                << c.name << ": " << note.toStdString();
            EXPECT_EQ(read(path + ".damaged"), c.bytes) << c.name;
            EXPECT_TRUE(read(path).contains("CHANNELAS=34104")) << c.name;
            ASSERT_TRUE(snapshot.Restore(&error)) << c.name;
            // The start is undone to the damaged bytes themselves, not to the new profile that
            // replaced them.
            EXPECT_EQ(read(path), c.bytes) << c.name << ": put back";
        }
    }
}

// A second damaged profile, a start later, is kept beside the first: no copy is replaced.
TEST(Profiles, TwoDamagedProfilesInARowKeepBothCopies)
{
    const QStringList paths = RunProfiles();
    for (const QString &path : {paths[0], paths[1]}) {
        // The two contents differ, so a copy overwritten or kept under the wrong name shows in the
        // comparisons at the end.
        const QByteArray damaged[] = {"[CONFIGURATION]\nCHANNELAS=1\n\xff\xfe[x]\n",
                                      "[CONFIGURATION]\nCOMPORT=2\n\xfe\xff[y]\n"};
        const QString kept[] = {path + ".damaged", path + ".damaged.2"};
        for (int round = 0; round < 2; ++round) {
            ASSERT_NO_FATAL_FAILURE(write(path, damaged[round]));
            QString note, error;
            ASSERT_TRUE(WriteServerProfiles(34104, &note, &error)) << error.toStdString();
            // The comma after the name matters: without it, .damaged would also match a note that
            // says .damaged.2.
            EXPECT_TRUE(
                note.contains(path + " non poteva essere letto come profilo: è conservato come " + kept[round] + ","))
                << note.toStdString();
            EXPECT_TRUE(read(path).contains("CHANNELAS=34104"));
        }
        EXPECT_EQ(read(kept[0]), damaged[0]) << path.toStdString();
        EXPECT_EQ(read(kept[1]), damaged[1]) << path.toStdString();
    }
}

// A profile that cannot be written says the system's reason.
TEST(Profiles, AWriteThatFailsGivesTheSystemsReason)
{
    const QStringList paths = RunProfiles();
    const QString folder = QFileInfo(paths[0]).absolutePath();
    // A plain file takes the folder's place, so opening a profile below it fails with "Not a
    // directory". Unlike a folder without write permission, this fails for root as well.
    QDir(folder).removeRecursively();
    ASSERT_NO_FATAL_FAILURE(write(folder, "a file where the profiles' folder should be"));
    QString note, error;
    EXPECT_FALSE(WriteServerProfiles(34104, &note, &error));
    EXPECT_EQ(error, paths[0] + " non può essere scritto (Not a directory)");
    // Removes the file again, because the profiles' folder cannot be made while it stands there.
    QFile::remove(folder);
}
