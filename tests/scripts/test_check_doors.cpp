// scripts/check-doors.sh: the tree passes, on its sources and on its objects, and each
// rule finds the bypasses planted for it (tests/scripts/doors/<rule>[.<spelling>].cpp,
// whose first line names where it is planted) in their source or in their object.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

namespace {

const QString kSource = QStringLiteral(VELDMARK_SOURCE_DIR);

struct Checked {
    int code = -1;
    QString out;
};

Checked checkDoors(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", QStringList{kSource + "/scripts/check-doors.sh"} + arguments);
    // Named by the case's bound should it never end.
    if (!testsupport::waitFor([&] { return p.state() == QProcess::NotRunning; }, testsupport::kUntilTheBound))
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
    const Checked sources = checkDoors({kSource});
    EXPECT_EQ(sources.code, 0) << sources.out.toStdString();
    EXPECT_TRUE(sources.out.contains("no call goes round a door")) << sources.out.toStdString();
}

// The objects of the build, a part of the tree at a time: nm reads every object of the
// build, which on a busy machine takes minutes. The parts cover the tree, each object in
// one of them.
class CheckDoorsObjects : public ::testing::TestWithParam<QStringList>
{};

TEST_P(CheckDoorsObjects, TheObjectsOfThePartTakeNoCallRoundADoor)
{
    const Checked objects = checkDoors(QStringList{"--objects", QStringLiteral(VELDMARK_BUILD_DIR)} + GetParam());
    EXPECT_EQ(objects.code, 0) << objects.out.toStdString();
    EXPECT_TRUE(objects.out.contains("no object takes a call round a door")) << objects.out.toStdString();
}

// The parts, by name (a macro's arguments: each list in parentheses).
const QList<QPair<std::string, QStringList>> kObjectParts = {
    {"TestsOfTheClient", {"--under", "tests/client"}},
    {"OtherTests", {"--under", "tests", "--not-under", "tests/client"}},
    {"TheClient", {"--under", "client"}},
    {"TheRest", {"--not-under", "tests", "--not-under", "client"}},
};

INSTANTIATE_TEST_SUITE_P(Parts, CheckDoorsObjects,
                         ::testing::Values(kObjectParts[0].second, kObjectParts[1].second, kObjectParts[2].second,
                                           kObjectParts[3].second),
                         [](const ::testing::TestParamInfo<QStringList> &info) {
                             return kObjectParts[int(info.index)].first;
                         });

// The planted bypasses' objects (tests/scripts/CMakeLists.txt compiles them), by file name.
QMap<QString, QString> plantedObjects()
{
    QMap<QString, QString> objects;
    QFile list(QStringLiteral(VELDMARK_PLANTED_OBJECTS));
    if (!list.open(QIODevice::ReadOnly))
        return objects;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) {
            const QString object = QString::fromUtf8(line.trimmed());
            objects.insert(QFileInfo(object).fileName().chopped(2), object);
        }
    return objects;
}

// The rules a check's output names a planted file in: each "check-doors: <rule>:" line
// begins a rule's list, whose lines begin with the file's path.
QStringList rulesNaming(const QString &out, const QString &where)
{
    QStringList named;
    QString rule;
    for (const QString &line : out.split('\n')) {
        if (line.startsWith("check-doors: "))
            rule = line.mid(13).section(':', 0, 0);
        else if (line.startsWith("  " + where + ":") && !named.contains(rule))
            named << rule;
    }
    return named;
}

// tests/scripts/doors/<rule>.cpp and <rule>.<spelling>.cpp: each spelling of a road
// round the rule's door that a developer would plausibly write. All are planted at
// once, each below a folder of its own, and checked in their sources and their objects;
// one whose second line says "found: in its source and in its object" by each alone.
TEST(CheckDoors, EachRuleFindsTheBypassesPlantedForItAndNoOtherRuleDoes)
{
    const QStringList names = rules();
    const QMap<QString, QString> objects = plantedObjects();
    QStringList unplanted = names;
    const QFileInfoList plantedFiles =
        QDir(kSource + "/tests/scripts/doors").entryInfoList({"*.cpp"}, QDir::Files, QDir::Name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct Plant {
        QString file;
        QString rule;
        QString where;
        bool bothWays;
    };
    QList<Plant> plants;
    QStringList objectArguments{"--object"};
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
        const QString where = QStringLiteral("p%1/").arg(plants.size()) + QString::fromUtf8(first.mid(12)).trimmed();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(where)).path()));
        QFile copy(root.filePath(where));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text);
        copy.close();
        ASSERT_TRUE(objects.contains(file.fileName())) << "not compiled";
        objectArguments << where << objects.value(file.fileName());
        plants.append({file.fileName(), rule, where, text.contains("\n// found: in its source and in its object\n")});
    }
    const Checked source = checkDoors({root.path()});
    const Checked object = checkDoors(objectArguments);
    EXPECT_EQ(source.code, 1) << source.out.toStdString();
    EXPECT_EQ(object.code, 1) << object.out.toStdString();
    for (const Plant &plant : plants) {
        SCOPED_TRACE(plant.file.toStdString());
        const QStringList inSource = rulesNaming(source.out, plant.where);
        const QStringList inObject = rulesNaming(object.out, plant.where);
        if (plant.bothWays) {
            EXPECT_EQ(inSource, QStringList{plant.rule}) << "in its source\n" << source.out.toStdString();
            EXPECT_EQ(inObject, QStringList{plant.rule}) << "in its object\n" << object.out.toStdString();
        }
        QStringList found = inSource;
        for (const QString &rule : inObject)
            if (!found.contains(rule))
                found << rule;
        // Found by one way at least, and by this rule alone either way.
        EXPECT_EQ(found, QStringList{plant.rule}) << source.out.toStdString() << object.out.toStdString();
    }
    EXPECT_TRUE(unplanted.isEmpty()) << "rules without a planted bypass: " << unplanted.join(' ').toStdString();
}

} // namespace
