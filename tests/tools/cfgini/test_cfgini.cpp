// cfgini on the settings file a user has: none, a sound one, one cut short (by
// coreutils' truncate, as a full disk or a killed writer leaves it), an empty one,
// and one whose folder cannot take a file.
#include "settings/CfgIniFile.h"
#include "settings/ServIniFile.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Ran {
    int code;
    QString out;
    QString err;
};

Ran cfgini(const QStringList &args)
{
    QProcess p;
    p.start(testsupport::binDir() + "/cfgini", args);
    EXPECT_TRUE(p.waitForFinished(testsupport::kUntilTheBound));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The server's language, as its Options keep it (empty: no setting): the run command
// and cfgini speak it.
void chooseServerLanguage(const QString &language)
{
    CServIniFile settings;
    const QString folder = QFileInfo(settings.GetFilePath()).absolutePath();
    if (QFileInfo(folder).isFile()) // as a case of a folder that cannot take a file left it
        QFile::remove(folder);
    QFile::remove(settings.GetFilePath());
    if (language.isEmpty())
        return;
    QDir().mkpath(folder);
    ASSERT_TRUE(settings.SetLanguage(language));
    ASSERT_EQ(settings.Save(), 1);
}

} // namespace

TEST(Cfgini, AFileThatIsNotSoundIsKeptBesideTheNewOneAndSaid)
{
    ASSERT_NO_FATAL_FAILURE(chooseServerLanguage(QStringLiteral("Inglese")));
    const QString path = CCfgIniFile::GetConfigFolder() + CCfgIniFile::kFileName;
    const QString kept = path + ".damaged";
    const struct {
        const char *name;
        qint64 truncateTo; // -1: no file; 0 and more: a sound file cut to that size
        bool said;
    } cases[] = {
        {"no file", -1, false},
        {"cut in a record", 200, true},
        {"cut in the title", 10, true},
        {"empty", 0, true},
    };
    for (const auto &c : cases) {
        QFile::remove(path);
        QFile::remove(kept);
        QByteArray before;
        if (c.truncateTo >= 0) {
            ASSERT_EQ(cfgini({"--server", "pbx.example", "--port", "1000"}).code, 0);
            ASSERT_GT(read(path).size(), c.truncateTo) << c.name;
            ASSERT_EQ(QProcess::execute("truncate", {"-s", QString::number(c.truncateTo), path}), 0) << c.name;
            before = read(path);
        }
        const Ran run = cfgini({"--server", "127.0.0.1", "--port", "34104"});
        EXPECT_EQ(run.code, 0) << c.name << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), path) << c.name;
        CCfgIniFile reread;
        ASSERT_EQ(reread.Load(), 1) << c.name;
        EXPECT_EQ(reread.GetServerAddress(), "127.0.0.1") << c.name;
        EXPECT_EQ(reread.serverPort, 34104) << c.name;
        if (c.said) {
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("cfgini: %1 is not a sound settings file (").arg(path)))
                << c.name << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("kept as %1; the new one starts from the defaults").arg(kept)))
                << c.name << run.err.toStdString();
            EXPECT_EQ(read(kept), before) << c.name;
            EXPECT_TRUE(QFile::exists(kept)) << c.name;
        } else {
            EXPECT_TRUE(run.err.isEmpty()) << c.name << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(kept)) << c.name;
        }
    }
}

// Cut right between two records, or right after the header: no length of the file
// hints at it, only its end. A second one is kept beside the first.
TEST(Cfgini, ACutBetweenRecordsIsKeptAndASecondBesideTheFirst)
{
    const QString path = CCfgIniFile::GetConfigFolder() + CCfgIniFile::kFileName;
    const struct {
        qint64 cutTo;
        const char *keptAs;
    } rounds[] = {
        {56 + 8 + 9, ".damaged"}, // the header and the language record
        {56, ".damaged.2"},       // the header alone
    };
    for (const auto &r : rounds) {
        ASSERT_EQ(cfgini({"--server", "pbx.example", "--port", "1000"}).code, 0);
        ASSERT_EQ(QProcess::execute("truncate", {"-s", QString::number(r.cutTo), path}), 0);
        const QByteArray cut = read(path);
        const Ran run = cfgini({"--port", "34104"});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(path + r.keptAs)) << run.err.toStdString();
        EXPECT_EQ(read(path + r.keptAs), cut);
    }
    EXPECT_EQ(read(path + ".damaged").size(), 56 + 8 + 9) << "the first copy stays";
    CCfgIniFile reread;
    ASSERT_EQ(reread.Load(), 1);
    EXPECT_EQ(reread.serverPort, 34104);
    EXPECT_EQ(reread.GetServerAddress(), "") << "the cut file's rest was not taken as sound";
}

// A damaged file is said in the run command's language: the server's (Italian until
// one is chosen), as the launcher that starts cfgini speaks.
TEST(Cfgini, ADamagedFileIsSaidInTheServersLanguage)
{
    const QString path = CCfgIniFile::GetConfigFolder() + CCfgIniFile::kFileName;
    const QString kept = path + ".damaged";
    const struct {
        QString language;
        QString says;
    } cases[] = {
        {"",
         "cfgini: %1 non è un file di impostazioni valido (%2): è conservato come %3; il nuovo parte dai valori "
         "predefiniti"},
        {"Spagnolo",
         "cfgini: %1 no es un archivo de configuración válido (%2): se conserva como %3; el nuevo parte "
         "de los valores predeterminados"},
        {"Inglese", "cfgini: %1 is not a sound settings file (%2): kept as %3; the new one starts from the defaults"},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(chooseServerLanguage(c.language));
        QFile::remove(kept);
        {
            QFile damaged(path);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write("not a settings file");
        }
        CCfgIniFile reader;
        reader.SetFilePath(path);
        ASSERT_NE(reader.Load(), 1);
        const Ran run = cfgini({"--port", "34104"});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.trimmed(), c.says.arg(path, reader.LastLoadError(), kept))
            << c.language.toStdString() << ": " << run.err.toStdString();
    }
}

TEST(Cfgini, AFileThatCannotBeWrittenIsSaidWithTheSystemsReason)
{
    // The settings file's folder is a file (the server's language kept there cannot be
    // read either: cfgini speaks Italian).
    const QString folder = CCfgIniFile::GetConfigFolder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Ran run = cfgini({"--port", "34104"});
    EXPECT_EQ(run.code, 1);
    const QString prefix = QStringLiteral("cfgini: %1 non può essere scritto: ").arg(folder + CCfgIniFile::kFileName);
    ASSERT_TRUE(run.err.startsWith(prefix)) << run.err.toStdString();
    EXPECT_GT(run.err.trimmed().size(), prefix.size()) << "a reason follows";
}
