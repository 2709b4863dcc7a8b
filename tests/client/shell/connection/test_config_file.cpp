// Saved configurations: the bytes written for known values, what each session may
// keep and open, and damaged or foreign files refused with the model unchanged.
#include "client/shell/ConfigFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "model/SectionData.h"
#include "platform/core/Codec.h"
#include "platform/core/RegularFile.h"
#include "tests/common/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace net;

namespace {

using configfile::Check;

QStringList records(const QByteArray &file)
{
    QStringList out;
    for (qsizetype at = configfile::kHeaderSize; at + configfile::kRecordSize <= file.size(); at += configfile::kRecordSize)
        out << platform::fromCp1252Field(file.constData() + at, configfile::kRecordSize);
    return out;
}

// The file loaded into the model and armed for a send, as "Carica configurazione" does:
// the items a send leaves out are then `missing`.
void expectLoadMarks(const QByteArray &file, const QSet<const CProgParam *> &missing)
{
    CConfigModel &model = theConfigModel();
    configfile::Contents contents;
    ASSERT_EQ(configfile::Parse(file, model, contents), Check::Ok) << contents.fault.toStdString();
    configfile::Apply(model, contents);
    configfile::ArmLoadedForSend(model, contents);
    for (const CProgParam *item : model.GetParamVector())
        EXPECT_EQ(model.WasNotReceived(item), missing.contains(item)) << item->GetCode().toStdString();
}

// The header check of every reader before the marks: a file whose header text does not
// begin with a zero is not a saved configuration ("Tipo di file errato").
bool acceptedByReadersWithoutMarks(const QByteArray &file)
{
    return file.size() >= configfile::kHeaderSize && file.at(4) == '\0';
}

CProgParam *itemOf(const QString &code, const QString &index = {})
{
    for (CProgParam *item : theConfigModel().GetParamVector())
        if (item->GetCode() == code && item->CommandIndex() == index)
            return item;
    return nullptr;
}

// The items of the model no record of a file holds.
QSet<const CProgParam *> notHeldBy(const QByteArray &file)
{
    const QStringList held = records(file);
    QSet<const CProgParam *> out;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        QString read;
        item->BuildReadCommand(read);
        read.chop(1);
        bool found = false;
        for (const QString &r : held)
            found = found || (r.startsWith(read + u'*') && !r.mid(read.size() + 1).chopped(1).contains(u'*'));
        if (!found)
            out.insert(item);
    }
    return out;
}

// Everything of the model a load could change: each item's value and modified flag.
QStringList modelState()
{
    QStringList out;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        QString read;
        item->BuildReadCommand(read);
        const auto *g = dynamic_cast<CGeneralParam *>(item);
        out << read + u'=' + (g ? g->GetValue() : item->GetValueText()) + (item->IsModified() ? u'M' : u'-');
    }
    return out;
}

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigModel &model = theConfigModel();
        model.RestoreSavedValues(0xFFFFFFFFu);
        model.SetAllModified(false);
        model.SetAccessLevel(2);
        model.SetLoginExtension(QString());
        g_configModified = 0;
    }
    void TearDown() override { SetUp(); }

    QString path(const QString &name) const { return testsupport::tempRoot() + "/" + name; }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Check read(const QString &name, configfile::Contents &contents) const
    {
        return configfile::ReadFile(path(name), theConfigModel(), contents);
    }
};

} // namespace

TEST_F(ConfigFileTest, AnAdministratorsFileHasTheGoldenBytesOfItsValues)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));   // "340"
    ASSERT_TRUE(model.SetParam(18, "45")); // "610"
    CInternoData ext = model.GetInterno(2);
    ASSERT_TRUE(ext.SetName(QString::fromUtf8("Città")));
    model.SetInterno(ext, 2);

    const QByteArray file = configfile::Build(model);
    ASSERT_EQ((file.size() - configfile::kHeaderSize) % configfile::kRecordSize, 0);
    // Header: version 1, 132 zero bytes, extension entry 0.
    EXPECT_EQ(file.left(8).toHex(), "0100000000000000");
    EXPECT_EQ(file.mid(4, 132), QByteArray(132, '\0'));
    EXPECT_EQ(file.mid(136, 4).toHex(), "00000000");

    const QStringList texts = records(file);
    // Records in the model's order, each byte for byte: the command, its end, zeros
    // to the field's end.
    EXPECT_EQ(file.mid(configfile::kHeaderSize, configfile::kRecordSize),
              QByteArray("*663*4#").leftJustified(configfile::kRecordSize, '\0'));
    const qsizetype changed = texts.indexOf("*340*0#");
    ASSERT_GE(changed, 0);
    EXPECT_EQ(file.mid(configfile::kHeaderSize + changed * configfile::kRecordSize, configfile::kRecordSize),
              QByteArray("*340*0#").leftJustified(configfile::kRecordSize, '\0'));
    EXPECT_TRUE(texts.contains("*610*45#"));
    // A name in the file's single-byte code page.
    const qsizetype at = texts.indexOf(QString::fromUtf8("*NAME*013*Città#"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.mid(configfile::kHeaderSize + at * configfile::kRecordSize, 17), QByteArray("*NAME*013*Citt\xe0#\0", 17));
    // The exchange's own data go with an administrator's file; the night-service
    // state and the system phone book never do.
    EXPECT_EQ(texts.filter(QRegularExpression("^\\*910\\*")).size(), 1);
    EXPECT_EQ(texts.filter(QRegularExpression("^\\*920\\*")).size(), 1);
    EXPECT_EQ(texts.filter(QRegularExpression("^\\*HW\\*")).size(), 1);
    EXPECT_TRUE(texts.filter(QRegularExpression("^\\*764\\*")).isEmpty());
    for (CProgParam *item : model.GetParamVector()) {
        if (item->GetSectionMask() != section::PhoneBook)
            continue;
        QString read;
        item->BuildReadCommand(read);
        read.chop(1);
        for (const QString &t : texts)
            EXPECT_FALSE(t.startsWith(read + "*")) << t.toStdString();
    }
    // The same values give the same file.
    EXPECT_EQ(QCryptographicHash::hash(configfile::Build(model), QCryptographicHash::Sha256),
              QCryptographicHash::hash(file, QCryptographicHash::Sha256));
}

TEST_F(ConfigFileTest, EveryValueComesBackAndTheRestIsFactory)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));
    ASSERT_TRUE(model.SetParam(150, "0039"));
    CInternoData ext = model.GetInterno(4);
    ASSERT_TRUE(ext.SetName("Rossi"));
    ASSERT_TRUE(ext.SetClass("1234"));
    model.SetInterno(ext, 4);
    const QByteArray file = configfile::Build(model);
    const QStringList saved = modelState();

    SetUp(); // factory
    ASSERT_TRUE(model.SetParam(18, "45")); // a change the file does not carry
    configfile::Contents contents;
    ASSERT_EQ(configfile::Parse(file, model, contents), Check::Ok) << contents.fault.toStdString();
    configfile::Apply(model, contents);
    // Value for value as saved (the modified flags are the loader's business).
    QStringList now = modelState(), before = saved;
    for (QString &s : now)
        s.chop(1);
    for (QString &s : before)
        s.chop(1);
    EXPECT_EQ(now, before);
    EXPECT_EQ(model.GetParam(18).GetValue(), "90") << "an item the file holds at its factory value is factory again";
}

// Items a cut receive did not bring keep their mark in the file, after their record's
// end: the commands are those of the same file unmarked (what every reader reads, up to
// each record's end), and a load here notes exactly those items as not received.
TEST_F(ConfigFileTest, ItemsNotReceivedKeepTheirMarkAfterTheirRecordsEnd)
{
    CConfigModel &model = theConfigModel();
    CInternoData ext = model.GetInterno(2);
    ASSERT_TRUE(ext.SetName("Magazzino"));
    model.SetInterno(ext, 2);
    model.SetAllModified(false); // a value of an earlier receive, not an edit
    const ProgParamList &items = model.GetParamVector();
    const QByteArray unmarked = configfile::Build(model);

    // Every other item of the first sixty the file carries did not come, and the name of
    // extension 13.
    const QStringList carried = records(unmarked);
    QSet<const CProgParam *> missing;
    for (size_t i = 0; i < 60; i += 2) {
        QString command;
        items[i]->BuildWriteCommand(command);
        if (carried.contains(command))
            missing.insert(items[i]);
    }
    ASSERT_GE(missing.size(), 25);
    for (const CProgParam *item : items)
        if (item->GetCode() == "NAME" && item->CommandIndex() == "013")
            missing.insert(item);
    model.NoteReceived(items, missing);
    const QByteArray marked = configfile::Build(model);
    ASSERT_EQ(marked.size(), unmarked.size());
    EXPECT_EQ(records(marked), records(unmarked));
    int marks = 0;
    for (qsizetype at = configfile::kHeaderSize; at < marked.size(); at += configfile::kRecordSize) {
        const QByteArray field = marked.mid(at, configfile::kRecordSize);
        const qsizetype end = field.indexOf('\0');
        if (field.mid(end + 1, 4) == QByteArray("\x01NR\x01", 4)) {
            ++marks;
            EXPECT_EQ(field.mid(end + 5), QByteArray(configfile::kRecordSize - end - 5, '\0'));
        } else {
            EXPECT_EQ(field.mid(end), QByteArray(configfile::kRecordSize - end, '\0'));
        }
    }
    EXPECT_EQ(marks, missing.size());
    // The header says so; a file without marks has the header it always had.
    EXPECT_EQ(marked.left(4), unmarked.left(4));
    EXPECT_EQ(marked.mid(4, configfile::kTextSize),
              QByteArray("\x01NR\x01", 4).leftJustified(configfile::kTextSize, '\0'));
    EXPECT_EQ(unmarked.mid(4, configfile::kTextSize), QByteArray(configfile::kTextSize, '\0'));
    EXPECT_EQ(marked.mid(4 + configfile::kTextSize, 4), unmarked.mid(4 + configfile::kTextSize, 4));
    const qsizetype name = records(marked).indexOf("*NAME*013*Magazzino#");
    ASSERT_GE(name, 0);
    EXPECT_EQ(marked.mid(configfile::kHeaderSize + name * configfile::kRecordSize, 25),
              QByteArray("*NAME*013*Magazzino#\0\x01NR\x01", 25));

    // A session that holds none of those values (factory; a receive that missed them).
    SetUp();
    model.NoteReceived(items, missing);
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(marked, missing));
    EXPECT_EQ(model.NotReceivedCount(), missing.size());
    EXPECT_EQ(model.GetInterno(2).GetName().GetStringValue(), "Magazzino");

    // The unmarked file settles them all.
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(unmarked, {}));
    EXPECT_FALSE(model.IsReceivedInPart());

    // A session that received everything keeps the exchange's values, and the user's
    // change: a marked record replaces neither, and arms nothing for a send.
    SetUp();
    model.NoteReceived(items, {});
    ext = model.GetInterno(2);
    ASSERT_TRUE(ext.SetName("Rossi"));
    model.SetInterno(ext, 2);
    model.SetAllModified(false); // as received
    // The first item, marked in the file, changed by the user since.
    ASSERT_TRUE(missing.contains(items[0]));
    const QString edited = items[0]->GetValueText() == "7" ? "8" : "7";
    items[0]->UpdateString(edited);
    ASSERT_TRUE(items[0]->IsModified());
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(marked, {}));
    EXPECT_EQ(model.GetInterno(2).GetName().GetStringValue(), "Rossi");
    EXPECT_EQ(items[0]->GetValueText(), edited);
    for (const CProgParam *item : missing)
        EXPECT_EQ(item->IsModified(), item == items[0]) << item->GetCode().toStdString();
}

// The phone book travels in files of its own: a configuration file cannot vouch for it.
// Entries a cut receive did not bring stay marked through the load of a file, marked or
// not, and the next send leaves them out; the items the file carries are its own.
TEST_F(ConfigFileTest, ItemsNoRecordCarriesKeepTheirMarkThroughALoad)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList &items = model.GetParamVector();
    const QByteArray unmarked = configfile::Build(model);
    const QStringList carried = records(unmarked);
    QSet<const CProgParam *> phoneBook;
    CProgParam *kept = nullptr; // an item the file carries
    for (CProgParam *item : items) {
        QString command;
        item->BuildWriteCommand(command);
        if (item->GetSectionMask() == section::PhoneBook)
            phoneBook.insert(item);
        else if (!kept && carried.contains(command))
            kept = item;
    }
    ASSERT_GE(phoneBook.size(), 2);
    ASSERT_NE(kept, nullptr);
    QSet<const CProgParam *> missing = phoneBook;
    missing.insert(kept);
    model.NoteReceived(items, missing);
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(configfile::Build(model), missing));

    // A file without marks settles what it carries, and only that.
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(unmarked, phoneBook));
    EXPECT_TRUE(kept->IsModified());
    for (const CProgParam *item : phoneBook)
        EXPECT_FALSE(item->IsModified()) << item->GetCode().toStdString();
}

// What no record holds (the phone book, the night-service state) is not the file's to
// replace: a load leaves the exchange's value and any change not yet sent as they are, and
// a model that never had the exchange's value (a new start) marks it, so that no send
// writes an empty or factory value over the exchange's.
TEST_F(ConfigFileTest, WhatNoRecordHoldsKeepsTheExchangesValueOrIsLeftOutOfASend)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList &items = model.GetParamVector();
    CProgParam *number = itemOf("000"), *note = itemOf("AGS000"), *other = itemOf("001"), *night = itemOf("764");
    CProgParam *held = itemOf("610");
    ASSERT_TRUE(number && note && other && night && held);
    // A whole receive brings the exchange's phone book and night service; the user
    // changes a value the file holds.
    const auto receive = [&] {
        for (const char *reply : {"*000*0612345678#", "*AGS000*Rossi#", "*764*1#"})
            ASSERT_EQ(model.ParseReply(QString::fromLatin1(reply)), 1) << reply;
        model.NoteReceived(items, {});
        model.SetAllModified(false);
    };
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_EQ(number->GetValueText(), "0612345678");
    ASSERT_EQ(note->GetValueText(), "Rossi");
    ASSERT_EQ(model.GetParam(35).GetValue(), "1");
    ASSERT_TRUE(model.SetParam(18, "45"));
    const QByteArray file = configfile::Build(model);
    const QSet<const CProgParam *> notHeld = notHeldBy(file);
    ASSERT_TRUE(notHeld.contains(number) && notHeld.contains(note) && notHeld.contains(night));
    ASSERT_FALSE(notHeld.contains(held));

    const struct {
        const char *name;
        bool restart;       // the program started again: nothing received since
        bool pendingChange; // a phone-book entry changed and not sent yet
    } cases[] = {
        {"in the same session", false, false},
        {"with a phone-book change not yet sent", false, true},
        {"after a restart", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.restart) {
            ASSERT_NO_FATAL_FAILURE(receive());
        }
        if (c.pendingChange)
            other->UpdateString("0298765432");
        ASSERT_NO_FATAL_FAILURE(expectLoadMarks(file, c.restart ? notHeld : QSet<const CProgParam *>{}));
        EXPECT_EQ(model.GetParam(18).GetValue(), "45");
        EXPECT_TRUE(held->IsModified()) << "what the file holds is to be sent";
        if (c.restart) {
            // Factory values nothing vouches for: marked, so no send writes them; no
            // receive was cut, and none is said to be.
            for (const CProgParam *item : notHeld)
                EXPECT_FALSE(item->IsModified()) << item->GetCode().toStdString();
            EXPECT_FALSE(model.IsReceivedInPart());
            continue;
        }
        EXPECT_EQ(number->GetValueText(), "0612345678");
        EXPECT_EQ(note->GetValueText(), "Rossi");
        EXPECT_EQ(model.GetParam(35).GetValue(), "1");
        EXPECT_FALSE(number->IsModified());
        EXPECT_FALSE(note->IsModified());
        EXPECT_FALSE(night->IsModified());
        EXPECT_EQ(other->GetValueText(), c.pendingChange ? "0298765432" : "");
        EXPECT_EQ(other->IsModified(), c.pendingChange) << "a change not yet sent stays one";
    }
}

// An item the cut receive did not bring and the user edited since holds the user's value:
// the file keeps it without the mark, so a load sends it. The save says as many marks as
// the file keeps (the phone book that did not come is in no record).
TEST_F(ConfigFileTest, AnEditToAnItemNotReceivedIsSavedAsTheUsersValue)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList &items = model.GetParamVector();
    CProgParam *name = itemOf("NAME", "013"), *untouched = itemOf("NAME", "014"), *general = itemOf("610");
    ASSERT_TRUE(name && untouched && general);
    QSet<const CProgParam *> missing{name, untouched, general};
    for (CProgParam *item : items)
        if (item->GetSectionMask() == section::PhoneBook)
            missing.insert(item);
    model.NoteReceived(items, missing);
    CInternoData ext = model.GetInterno(2);
    ASSERT_EQ(ext.GetName().CommandIndex(), "013");
    ASSERT_TRUE(ext.SetName("Bianchi"));
    model.SetInterno(ext, 2);
    ASSERT_TRUE(name->IsModified());

    int marks = -1;
    const QByteArray file = configfile::Build(model, &marks);
    EXPECT_EQ(marks, 2);
    int inFile = 0;
    for (qsizetype at = configfile::kHeaderSize; at < file.size(); at += configfile::kRecordSize) {
        const QByteArray field = file.mid(at, configfile::kRecordSize);
        const bool marked = field.mid(field.indexOf('\0') + 1, 4) == QByteArray("\x01NR\x01", 4);
        inFile += marked ? 1 : 0;
        if (field.startsWith("*NAME*013*")) {
            EXPECT_FALSE(marked) << "the user's value";
        }
        if (field.startsWith("*NAME*014*") || field.startsWith("*610*")) {
            EXPECT_TRUE(marked) << field.constData();
        }
    }
    EXPECT_EQ(inFile, marks);

    // Loaded after a restart: the edit is to be sent, the rest that did not come is not.
    SetUp();
    QSet<const CProgParam *> expected = notHeldBy(file);
    expected.insert(untouched);
    expected.insert(general);
    ASSERT_NO_FATAL_FAILURE(expectLoadMarks(file, expected));
    EXPECT_EQ(name->GetValueText(), "Bianchi");
    EXPECT_TRUE(name->IsModified());
    EXPECT_FALSE(untouched->IsModified());
    EXPECT_FALSE(general->IsModified());
}

// A file opened is the whole session: nothing of a file opened before stays. File A holds
// extension 43's name "Rossi"; file B, of a cut receive, marks it. B loaded after A shows
// it not known, saves its mark back and leaves it out of a send; values A alone held go
// back to being known to nobody. What the user typed after A, and what the exchange gave,
// a marked record of B never replaces; nor, after a restart, a name the user typed.
TEST_F(ConfigFileTest, AFileLoadedAfterAnotherKeepsItsOwnUnknowns)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList &items = model.GetParamVector();
    CProgParam *rossi = itemOf("NAME", "013"), *typed = itemOf("NAME", "014"), *parking = itemOf("610");
    ASSERT_TRUE(rossi && typed && parking);
    const auto name = [&](int p, const QString &value) {
        CInternoData ext = model.GetInterno(p);
        ASSERT_TRUE(ext.SetName(value));
        model.SetInterno(ext, p);
    };
    const auto load = [&](const QByteArray &file) {
        configfile::Contents contents;
        ASSERT_EQ(configfile::Parse(file, model, contents), Check::Ok) << contents.fault.toStdString();
        configfile::Apply(model, contents);
        configfile::ArmLoadedForSend(model, contents);
    };
    // B: a receive cut before the two names; the general parameters left out of its records.
    QByteArray b;
    {
        model.NoteReceived(items, {rossi, typed});
        int marks = 0;
        b = configfile::Build(model, &marks);
        ASSERT_EQ(marks, 2);
        QStringList kept;
        for (const QString &record : records(b))
            if (!record.startsWith("*610*"))
                kept << record;
        ASSERT_LT(kept.size(), records(b).size());
        // Records are fixed fields: the file without 610's keeps the others as they were.
        QByteArray without = b.left(configfile::kHeaderSize);
        for (qsizetype at = configfile::kHeaderSize; at < b.size(); at += configfile::kRecordSize)
            if (!b.mid(at, 5).startsWith("*610*"))
                without += b.mid(at, configfile::kRecordSize);
        b = without;
    }
    // A: everything received, extension 43 named "Rossi", the parking timer 45.
    SetUp();
    ASSERT_NO_FATAL_FAILURE(name(2, "Rossi"));
    ASSERT_TRUE(model.SetParam(18, "45"));
    model.SetAllModified(false);
    model.NoteReceived(items, {});
    const QByteArray a = configfile::Build(model);

    const struct {
        const char *name;
        bool typedAfterA; // extension 44's name typed after A was loaded
        bool restart;     // no A: a name typed after a new start
    } cases[] = {
        {"B after A", false, false},
        {"B after A and a name typed since", true, false},
        {"B after a restart and a name typed", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.restart) {
            ASSERT_NO_FATAL_FAILURE(load(a));
            ASSERT_EQ(rossi->GetValueText(), "Rossi");
            ASSERT_FALSE(model.IsValueUnknown("NAME", "013"));
        }
        if (c.typedAfterA) {
            ASSERT_NO_FATAL_FAILURE(name(3, "Bianchi"));
        }
        ASSERT_NO_FATAL_FAILURE(load(b));

        EXPECT_TRUE(model.IsValueUnknown("NAME", "013")) << "B's own mark";
        EXPECT_FALSE(rossi->IsModified()) << "a send leaves it out";
        EXPECT_NE(rossi->GetValueText(), "Rossi");
        EXPECT_TRUE(model.IsValueUnknown("610", {})) << "A's value, no record of B";
        EXPECT_FALSE(parking->IsModified());
        EXPECT_NE(model.GetParam(18).GetValue(), "45");
        if (c.typedAfterA) {
            EXPECT_EQ(typed->GetValueText(), "Bianchi") << "the user's value";
            EXPECT_TRUE(typed->IsModified());
            EXPECT_FALSE(model.IsValueUnknown("NAME", "014"));
        } else {
            EXPECT_TRUE(model.IsValueUnknown("NAME", "014"));
        }
        // "Salva" writes B's mark back.
        int marks = 0;
        const QByteArray saved = configfile::Build(model, &marks);
        const QStringList savedRecords = records(saved);
        const qsizetype at = savedRecords.indexOf(QStringLiteral("*NAME*013*#"));
        ASSERT_GE(at, 0) << savedRecords.filter("*NAME*013*").join(", ").toStdString();
        EXPECT_EQ(saved.mid(configfile::kHeaderSize + at * configfile::kRecordSize + 11, 5),
                  QByteArray("\0\x01NR\x01", 5));
    }
}

// Readers that do not know the marks would read a marked record as a value and send it:
// a file with marks has a header they refuse, and one without is as it always was.
TEST_F(ConfigFileTest, AFileWithMarksIsRefusedByReadersThatDoNotKnowThem)
{
    CConfigModel &model = theConfigModel();
    const ProgParamList &items = model.GetParamVector();
    model.NoteReceived(items, {});
    const QByteArray whole = configfile::Build(model);
    QSet<const CProgParam *> phoneBook;
    for (CProgParam *item : items)
        if (item->GetSectionMask() == section::PhoneBook)
            phoneBook.insert(item);
    model.NoteReceived(items, phoneBook);
    const QByteArray phoneBookMissing = configfile::Build(model);
    QSet<const CProgParam *> missing = phoneBook;
    missing.insert(itemOf("NAME", "013"));
    model.NoteReceived(items, missing);
    const QByteArray marked = configfile::Build(model);
    // A file the release before wrote: its records marked, its header empty.
    QByteArray earlier = marked;
    earlier.replace(4, configfile::kTextSize, QByteArray(configfile::kTextSize, '\0'));
    QByteArray otherText = marked;
    otherText[4 + 5] = 'x';

    EXPECT_EQ(phoneBookMissing, whole) << "no record marked: the file has the bytes it always had";
    const struct {
        const char *name;
        QByteArray bytes;
        bool readBefore;
        Check check;
        int marks;
    } cases[] = {
        {"without marks", whole, true, Check::Ok, 0},
        {"with marks", marked, false, Check::Ok, 1},
        {"marked by the release before", earlier, true, Check::Ok, 1},
        {"the mark and more in the header", otherText, false, Check::Foreign, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(acceptedByReadersWithoutMarks(c.bytes), c.readBefore) << c.name;
        configfile::Contents contents;
        EXPECT_EQ(configfile::Parse(c.bytes, model, contents), c.check) << c.name;
        EXPECT_EQ(contents.notReceived.count(true), c.marks) << c.name;
    }
}

TEST_F(ConfigFileTest, AnExtensionKeepsOnlyItsOwnItemsAndOpensOnlyItsOwnFile)
{
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(3);
    model.SetLoginExtension("41"); // numbering-plan entry 11 in a new model
    ASSERT_EQ(configfile::SessionExtensionEntry(model), 11);
    const QByteArray file = configfile::Build(model);
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 136), 11);
    const QStringList texts = records(file);
    ASSERT_FALSE(texts.isEmpty());
    for (CProgParam *item : model.GetParamVector()) {
        QString write;
        item->BuildWriteCommand(write);
        if (write.isEmpty() || !texts.contains(write))
            continue;
        QString index;
        item->CopyIndex(index);
        EXPECT_EQ(item->GetPasswordLevel(), 1) << write.toStdString();
        EXPECT_TRUE(index.isEmpty() || index == "011") << write.toStdString();
    }
    EXPECT_TRUE(texts.filter(QRegularExpression("^\\*HW\\*")).isEmpty());
    ASSERT_NO_FATAL_FAILURE(write("ext41.lir", file));

    configfile::Contents contents;
    EXPECT_EQ(read("ext41.lir", contents), Check::Ok);
    model.SetLoginExtension("42");
    EXPECT_EQ(read("ext41.lir", contents), Check::OtherExtension);
    // Offline as the first extension: the same entry.
    model.SetLoginExtension("011");
    EXPECT_EQ(read("ext41.lir", contents), Check::Ok);
    // A session without password opens no file; the administrator opens it.
    model.SetAccessLevel(1);
    EXPECT_EQ(read("ext41.lir", contents), Check::OtherExtension);
    model.SetAccessLevel(2);
    EXPECT_EQ(read("ext41.lir", contents), Check::Ok);
}

TEST_F(ConfigFileTest, AnAdministratorsFileIsRefusedToAnExtension)
{
    ASSERT_NO_FATAL_FAILURE(write("admin.lir", configfile::Build(theConfigModel())));
    theConfigModel().SetAccessLevel(3);
    theConfigModel().SetLoginExtension("41");
    configfile::Contents contents;
    EXPECT_EQ(read("admin.lir", contents), Check::OtherExtension);
}

TEST_F(ConfigFileTest, DamagedAndForeignFilesAreRefusedWithTheModelUnchanged)
{
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(18, "45"));
    const QByteArray good = configfile::Build(model);
    const QStringList before = modelState();
    const int modifiedBefore = g_configModified;

    auto withRecord = [&](int r, const QByteArray &text) {
        QByteArray b = good;
        b.replace(configfile::kHeaderSize + r * configfile::kRecordSize, configfile::kRecordSize,
                  text.leftJustified(configfile::kRecordSize, '\0', true));
        return b;
    };
    QByteArray foreign = good;
    foreign.replace(4, 10, "Rubrica   ");
    QByteArray noEnd = good;
    noEnd.replace(configfile::kHeaderSize, configfile::kRecordSize, QByteArray(configfile::kRecordSize, 'A'));
    const struct {
        const char *name;
        QByteArray bytes;
        Check expected;
    } cases[] = {
        {"empty", QByteArray(), Check::Foreign},
        {"short header", good.left(100), Check::Foreign},
        {"foreign header text", foreign, Check::Foreign},
        {"cut inside a record", good.left(good.size() - 40), Check::Damaged},
        {"record without its end", noEnd, Check::Damaged},
        {"more records than items", good + good.mid(configfile::kHeaderSize), Check::Damaged},
        {"star inside a value", withRecord(3, "*610*4*5#"), Check::Damaged},
        {"hash inside a value", withRecord(3, "*610*4#5#"), Check::Damaged},
        {"unknown command", withRecord(3, "*ZZZ*1#"), Check::Damaged},
        {"no command at all", withRecord(3, "hello"), Check::Damaged},
        {"control character", withRecord(3, "*610*4\r5#"), Check::Damaged},
        {"empty record", withRecord(3, ""), Check::Damaged},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(write("bad.lir", c.bytes));
        configfile::Contents contents;
        EXPECT_EQ(configfile::ReadFile(path("bad.lir"), model, contents), c.expected) << c.name;
        EXPECT_TRUE(contents.records.isEmpty()) << c.name;
        EXPECT_EQ(modelState(), before) << c.name;
        EXPECT_EQ(g_configModified, modifiedBefore) << c.name;
    }
}

TEST_F(ConfigFileTest, AHugeFileIsRefusedWithoutBeingRead)
{
    QByteArray header(configfile::kHeaderSize, '\0');
    header[0] = 1;
    ASSERT_NO_FATAL_FAILURE(write("huge.lir", header));
    QFile f(path("huge.lir"));
    ASSERT_TRUE(f.resize(qint64(4) << 30)); // sparse: 4 GiB of nothing
    configfile::Contents contents;
    EXPECT_EQ(read("huge.lir", contents), Check::Damaged);
    f.remove();
}

TEST_F(ConfigFileTest, AFailedWriteLeavesTheOldFileWhole)
{
    ASSERT_NO_FATAL_FAILURE(write("kept.lir", "the old file"));
    const QByteArray bytes = configfile::Build(theConfigModel());
    // The disk takes no more than a few bytes: the new file cannot be completed.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const platform::Saved saved = configfile::WriteFile(path("kept.lir"), bytes);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Reason(), platform::SystemReason(EFBIG));
    QFile f(path("kept.lir"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the old file");
    // A later save that can complete replaces it.
    ASSERT_TRUE(configfile::WriteFile(path("kept.lir"), bytes));
    f.seek(0);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}
