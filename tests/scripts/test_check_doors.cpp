// scripts/check-doors.sh: the tree passes, and each rule finds the bypasses planted for
// it (tests/scripts/doors/<rule>[.<spelling>].cpp, whose first line names where it is
// planted).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(VELDMARK_SOURCE_DIR);

struct Checked {
    int code = -1;
    QString out;
};

Checked checkDoors(const QString &root)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", {kSource + "/scripts/check-doors.sh", root});
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

QStringList rules()
{
    QStringList names;
    for (const QFileInfo &f : QDir(kSource + "/scripts/doors").entryInfoList({"*.sh"}, QDir::Files, QDir::Name))
        if (f.fileName() != "lib.sh")
            names << f.completeBaseName();
    return names;
}

TEST(CheckDoors, TheTreeGoesThroughEveryDoor)
{
    ASSERT_FALSE(rules().isEmpty());
    const Checked c = checkDoors(kSource);
    EXPECT_EQ(c.code, 0) << c.out.toStdString();
}

// tests/scripts/doors/<rule>.cpp and <rule>.<spelling>.cpp: each spelling of a road
// round the rule's door that a developer would plausibly write.
TEST(CheckDoors, EachRuleFindsTheBypassesPlantedForItAndNoOtherRuleDoes)
{
    const QStringList names = rules();
    QStringList unplanted = names;
    const QFileInfoList plantedFiles =
        QDir(kSource + "/tests/scripts/doors").entryInfoList({"*.cpp"}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : plantedFiles) {
        SCOPED_TRACE(file.fileName().toStdString());
        const QString rule = file.fileName().section('.', 0, 0);
        ASSERT_TRUE(names.contains(rule)) << "planted for no rule";
        unplanted.removeAll(rule);
        QFile planted(file.filePath());
        ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
        const QByteArray text = planted.readAll();
        const QByteArray first = text.left(text.indexOf('\n'));
        ASSERT_TRUE(first.startsWith("// planted: ")) << first.toStdString();
        const QString where = QString::fromUtf8(first.mid(12)).trimmed();
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(where)).path()));
        QFile copy(root.filePath(where));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text);
        copy.close();
        const Checked c = checkDoors(root.path());
        EXPECT_EQ(c.code, 1) << c.out.toStdString();
        EXPECT_TRUE(c.out.contains("check-doors: " + rule + ":")) << c.out.toStdString();
        EXPECT_TRUE(c.out.contains(where + ":")) << c.out.toStdString();
        EXPECT_EQ(c.out.count("check-doors: ") - c.out.count("check-doors: the calls"), 1) << c.out.toStdString();
    }
    EXPECT_TRUE(unplanted.isEmpty()) << "rules without a planted bypass: " << unplanted.join(' ').toStdString();
}

} // namespace
