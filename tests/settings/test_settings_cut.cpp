// Every program's settings file cut at every length (as a full disk, a killed copy or
// a truncated backup leaves it): each reader refuses the cut, keeps it beside under a
// numbered name and writes nothing over it; the whole file still reads, and a reader
// that follows the old loop reads the new files as ever.
#include "lcr/LcrIniFile.h"
#include "monitor/ClampIniFile.h"
#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"
#include "settings/ServIniFile.h"
#include "tests/common/Files.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::readAll;
using testsupport::writeAll;

// One program's reader and writer, each run on a fresh settings object.
struct Program {
    const char *name;
    QString path;
    const char *title;
    int titleAt;                                     // 4 after a version field, 0 without
    std::function<bool()> writeChanged;              // saves non-default values
    std::function<int(IniFile::DamagedFile *)> load; // 1 read; the object's damaged-file state copied out
    std::function<bool()> changedReadBack;           // a load now gives the saved values
    std::function<int()> saveAfterLoad;              // what saving gives right after a load
};

QList<Program> programs()
{
    return {
        {"Veldmark2Net", CCfgIniFile::GetConfigFolder() + CCfgIniFile::kFileName, CCfgIniFile::kTitle, 4,
         [] {
             CCfgIniFile s;
             s.SetLanguage("Inglese");
             s.SetServerAddress("pbx.example");
             s.serverPort = 34104;
             s.SetLastFolder("lir", "/home/u/configurazioni");
             return s.Save() == 1;
         },
         [](IniFile::DamagedFile *d) {
             CCfgIniFile s;
             const int read = s.Load();
             *d = s.Damaged();
             return read;
         },
         [] {
             CCfgIniFile s;
             return s.Load() == 1 && s.GetLanguage() == "Inglese" && s.serverPort == 34104
                 && s.GetLastFolder("lir") == "/home/u/configurazioni";
         },
         [] {
             CCfgIniFile s;
             s.Load();
             return s.Save();
         }},
        {"Veldmark2", CCfgIniFile::GetConfigFolder() + CServIniFile::kFileName, CServIniFile::kTitle, 4,
         [] {
             CServIniFile s;
             s.SetLanguage("Spagnolo");
             return s.Save() == 1;
         },
         [](IniFile::DamagedFile *d) {
             CServIniFile s;
             const int read = s.Load();
             *d = s.Damaged();
             return read;
         },
         [] {
             CServIniFile s;
             return s.Load() == 1 && s.GetLanguage() == "Spagnolo";
         },
         [] {
             CServIniFile s;
             s.Load();
             return s.Save();
         }},
        {"Veldmark2Lamp", CCfgIniFile::GetConfigFolder() + CClampIniFile::kFileName, CClampIniFile::kTitle, 4,
         [] {
             CClampIniFile s;
             s.SetLanguage("Francese");
             s.smallWidth = 77;
             return s.Save() == 1;
         },
         [](IniFile::DamagedFile *d) {
             CClampIniFile s;
             const int read = s.Load();
             *d = s.Damaged();
             return read;
         },
         [] {
             CClampIniFile s;
             return s.Load() == 1 && s.GetLanguage() == "Francese" && s.smallWidth == 77;
         },
         [] {
             CClampIniFile s;
             s.Load();
             return s.Save();
         }},
        {"Veldmark2LCR", CCfgIniFile::GetConfigFolder() + CLcrIniFile::kFileName, CLcrIniFile::kTitle, 0,
         [] {
             CLcrIniFile s;
             s.language = "Inglese";
             s.lastFolders.insert("lcc", "/home/u/tariffe");
             return s.Write() == 1;
         },
         [](IniFile::DamagedFile *d) {
             CLcrIniFile s;
             const int read = s.Read();
             *d = s.damaged;
             return read;
         },
         [] {
             CLcrIniFile s;
             return s.Read() == 1 && s.language == "Inglese" && s.lastFolders.value("lcc") == "/home/u/tariffe";
         },
         [] {
             CLcrIniFile s;
             s.Read();
             return s.Write();
         }},
    };
}

// The tags a reader finds when it reads as the format always was read: the title up
// to its NUL, then records while eight bytes are left, unknown tags skipped.
QList<quint16> tagsAsEverRead(const QByteArray &file, int titleAt, int titleSize, const QByteArray &title)
{
    if (file.size() < titleAt + titleSize || QByteArray(file.constData() + titleAt) != title)
        return {};
    QList<quint16> tags;
    for (qsizetype pos = titleAt + titleSize; file.size() - pos >= 8;) {
        tags.append(qFromLittleEndian<quint32>(file.constData() + pos) & 0xFFFF);
        pos += 8 + qFromLittleEndian<qint32>(file.constData() + pos + 4);
    }
    return tags;
}

} // namespace

TEST(SettingsFileCut, EveryReaderRefusesEveryCutOfAFileItsProgramWrote)
{
    for (const Program &p : programs()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.writeChanged());
        const QByteArray whole = readAll(p.path);
        ASSERT_GT(whole.size(), 60);
        ASSERT_TRUE(p.changedReadBack());

        for (qsizetype length = 0; length < whole.size(); ++length) {
            ASSERT_NO_FATAL_FAILURE(writeAll(p.path, whole.left(length)));
            IniFile::DamagedFile damaged;
            const int read = p.load(&damaged);
            EXPECT_TRUE(read == 0 && damaged.IsFound())
                << "cut at " << length << " of " << whole.size() << " taken as sound";
            // Until it is kept, nothing is written over it.
            EXPECT_EQ(p.saveAfterLoad(), 0) << "cut at " << length;
            EXPECT_EQ(readAll(p.path), whole.left(length)) << "cut at " << length;
        }

        // Bytes past the end record are no file this program wrote either.
        ASSERT_NO_FATAL_FAILURE(writeAll(p.path, whole + QByteArray(8, '\0')));
        IniFile::DamagedFile damaged;
        EXPECT_EQ(p.load(&damaged), 0);
        EXPECT_TRUE(damaged.IsFound());

        ASSERT_NO_FATAL_FAILURE(writeAll(p.path, whole));
        EXPECT_TRUE(p.changedReadBack());
        EXPECT_EQ(p.load(&damaged), 1);
        EXPECT_FALSE(damaged.IsFound());
    }
}

TEST(SettingsFileCut, AReaderOfTheFormatAsEverReadsTheNewFilesAndOldFilesReadAsEver)
{
    for (const Program &p : programs()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.writeChanged());
        const QByteArray whole = readAll(p.path);
        const int titleSize = p.titleAt ? 52 : 50;
        const QList<quint16> tags = tagsAsEverRead(whole, p.titleAt, titleSize, p.title);
        ASSERT_GE(tags.size(), 2);
        EXPECT_EQ(tags.last(), IniFile::kTagEnd) << "the end record comes last";
        EXPECT_EQ(tags.count(IniFile::kTagEnd), 1);

        // The same file as written before the end mark: no mark in the title field, no
        // end record. It reads as ever, a header alone included.
        QByteArray old = whole.left(whole.size() - 12);
        old.replace(p.titleAt + titleSize - 4, 4, QByteArray(4, '\0'));
        ASSERT_NO_FATAL_FAILURE(writeAll(p.path, old));
        EXPECT_TRUE(p.changedReadBack());
        IniFile::DamagedFile damaged;
        ASSERT_NO_FATAL_FAILURE(writeAll(p.path, old.left(p.titleAt + titleSize)));
        EXPECT_EQ(p.load(&damaged), 1);
        EXPECT_FALSE(damaged.IsFound());
    }
}

// What the programs do at start with a file found damaged: it is renamed to the first
// free numbered name, said, and the new file is written only once it is kept.
TEST(SettingsFileCut, ADamagedFileIsKeptUnderTheFirstFreeNameAndNotWrittenOverUntilThen)
{
    for (const Program &p : programs()) {
        SCOPED_TRACE(p.name);
        QFile::remove(p.path + ".damaged");
        QFile::remove(p.path + ".damaged.2");
        QList<QByteArray> cuts;
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(p.writeChanged());
            cuts.append(readAll(p.path).left(70 + round));
            ASSERT_NO_FATAL_FAILURE(writeAll(p.path, cuts.last()));
            IniFile::DamagedFile damaged;
            ASSERT_EQ(p.load(&damaged), 0);
            ASSERT_TRUE(damaged.IsFound());
            const QString said = damaged.KeepAndSay(p.path);
            const QString kept = p.path + (round == 0 ? ".damaged" : ".damaged.2");
            EXPECT_TRUE(said.contains(kept)) << said.toStdString();
            EXPECT_FALSE(damaged.IsFound());
            EXPECT_FALSE(QFile::exists(p.path)) << "renamed: the program begins a new one";
        }
        EXPECT_EQ(readAll(p.path + ".damaged"), cuts[0]) << "the earlier copy is not replaced";
        EXPECT_EQ(readAll(p.path + ".damaged.2"), cuts[1]);
    }
}
