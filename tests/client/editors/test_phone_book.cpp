// The system phone book over the real model: its filter, editing one entry, the
// .rub file written byte for byte, read back, and refused whole when it is damaged
// or hostile; Cancel and Conferma.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "PhoneBookInput.h"
#include "client/editors/RubFile.h"
#include "client/editors/SysRubDlg.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/FileDialogProbe.h"
#include "tests/common/UnreadableFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtEndian>
#include <cerrno>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using D = CSysRubDlg;

namespace {

void setEntry(CRubricaData &book, int code, const QString &number, const QString &note)
{
    RubricaEntry e;
    e.number.SetString(number);
    e.note.SetString(note);
    book.SetEntryByCode(QString::asprintf("%03d", code), e);
}

// Every entry as "code|number|note|modified flags".
QStringList bookText(const CRubricaData &book)
{
    QStringList out;
    for (int i = 0; i < book.GetCount(); ++i) {
        RubricaEntry e;
        book.GetEntry(i, e);
        out << QStringLiteral("%1|%2|%3|%4%5")
                   .arg(e.number.GetCode(), e.number.GetValueText(), e.note.GetValueText())
                   .arg(int(e.number.IsModified()))
                   .arg(int(e.note.IsModified()));
    }
    return out;
}

QStringList column(const D &dlg, int c)
{
    QStringList out;
    for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
        out << dlg.List()->topLevelItem(i)->text(c);
    return out;
}

QByteArray field(const QByteArray &text, int size)
{
    QByteArray f = text;
    f.append(QByteArray(size - text.size(), '\0'));
    return f;
}

QByteArray record(int code, const QByteArray &number, const QByteArray &note)
{
    return field(QByteArray::number(code).rightJustified(3, '0'), 6) + field(number, 27) + field(note, 129);
}

QByteArray header(qint32 version = 1, const QByteArray &text = "Velto lirna 358 Rubrica di sistema")
{
    QByteArray h(4, '\0');
    qToLittleEndian(version, h.data());
    return h + field(text, 136);
}

} // namespace

class PhoneBook : public EditorsWithFiles
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

protected:
    void SetUp() override
    {
        EditorsWithFiles::SetUp();
        CConfigModel &model = theConfigModel();
        CRubricaData book = model.GetRubrica();
        book.Clear();
        setEntry(book, 5, "12A3", "Rossi");
        setEntry(book, 10, "0521", "Da Rossi");
        setEntry(book, 20, "0612C", "");
        setEntry(book, 99, "", "Magazzino");
        book.searchInitialPart = 1;
        book.showAllNumbers = 0;
        book.SetAllModified(false);
        model.SetRubrica(book);
        g_configModified = 0;
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            requests << r;
            return nextFile.isEmpty() ? QStringList() : QStringList{nextFile};
        });
    }
    void TearDown() override { EditorsWithFiles::TearDown(); }
    int runBook(const std::function<void(D &)> &fn)
    {
        return run<D>([this] { return editors->OnSysRubDialog(); }, fn);
    }
    static void find(D &dlg, int kind, const QString &from, const QString &to = {})
    {
        dlg.Item<QComboBox>(D::IDC_KIND)->setCurrentIndex(kind);
        dlg.OnKindChanged();
        type(dlg.GetDlgItem(D::IDC_FROM), from);
        type(dlg.GetDlgItem(D::IDC_TO), to);
        dlg.SendCommand(D::IDC_FIND);
    }
    static void clickRow(D &dlg, const QString &code)
    {
        const QList<QTreeWidgetItem *> rows = dlg.List()->findItems(code, Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << code.toStdString();
        ASSERT_NO_FATAL_FAILURE(phonebookinput::clickLine(dlg, rows[0]));
    }
    QStringList modelBook() const { return bookText(theConfigModel().GetRubrica()); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QString nextFile;
    QList<platform::FileDialogRequest> requests;
};

TEST_F(PhoneBook, FiltersByEachKindOfSearch)
{
    runBook([&](D &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Rubrica di sistema");
        EXPECT_EQ(listItems(dlg.GetDlgItem(D::IDC_KIND)), QStringList({"Indice", "Nome", "Prefisso", "Indici non impostati"}));
        EXPECT_TRUE(dlg.Item<QRadioButton>(D::IDC_INITIAL_PART)->isChecked());
        EXPECT_FALSE(dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->isChecked());
        EXPECT_EQ(dlg.List()->topLevelItemCount(), 0) << "kind Indice with nothing typed lists nothing";
        EXPECT_EQ(column(dlg, 0), QStringList());

        find(dlg, D::ByIndex, "10");
        EXPECT_EQ(column(dlg, 0), QStringList{"010"});
        find(dlg, D::ByIndex, "20", "5");
        EXPECT_EQ(column(dlg, 0).size(), 16);
        EXPECT_EQ(column(dlg, 0).first(), "005");
        EXPECT_EQ(column(dlg, 0).last(), "020");
        EXPECT_EQ(column(dlg, 1).first(), "12*3") << "numbers in display form";
        EXPECT_EQ(column(dlg, 1).last(), "0612#");
        picture(dlg, "phone-book-index");

        find(dlg, D::ByName, "ros");
        EXPECT_FALSE(dlg.GetDlgItem(D::IDC_TO)->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.GetDlgItem(D::IDC_INITIAL_PART)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.GetDlgItemText(D::IDC_FROM_LABEL), "Testo");
        EXPECT_EQ(column(dlg, 2), QStringList{"Rossi"});
        dlg.Item<QRadioButton>(D::IDC_ANYWHERE)->setChecked(true);
        dlg.SendCommand(D::IDC_FIND);
        EXPECT_EQ(column(dlg, 2), QStringList({"Rossi", "Da Rossi"}));
        picture(dlg, "phone-book-name");

        find(dlg, D::ByPrefix, "06");
        EXPECT_EQ(dlg.GetDlgItemText(D::IDC_FROM_LABEL), "Prefisso");
        EXPECT_EQ(column(dlg, 0), QStringList{"020"});

        find(dlg, D::ByIndex + 3, "");
        EXPECT_FALSE(dlg.GetDlgItem(D::IDC_FROM)->isVisibleTo(&dlg));
        EXPECT_EQ(column(dlg, 0).size(), 96);
        EXPECT_FALSE(column(dlg, 0).contains("005"));
        EXPECT_FALSE(column(dlg, 0).contains("099")) << "a note alone makes the entry set";

        dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->click();
        EXPECT_FALSE(dlg.GetDlgItem(D::IDC_FIND)->isEnabled());
        EXPECT_EQ(column(dlg, 0).size(), 100);
        picture(dlg, "phone-book-all");
        dlg.SendCommand(IDCANCEL);
    });
}

TEST_F(PhoneBook, EditsOneEntryAndOnlyConfermaBringsItBack)
{
    theConfigModel().SetAccessLevel(2);
    const int result = runBook([&](D &dlg) {
        EXPECT_FALSE(dlg.GetDlgItem(D::IDC_NUMBER)->isEnabled());
        find(dlg, D::ByIndex, "7", "10");
        clickRow(dlg, "010");
        EXPECT_TRUE(dlg.GetDlgItem(D::IDC_UPDATE)->isEnabled());
        EXPECT_EQ(dlg.Item<QGroupBox>(D::IDC_CODE_GROUP)->title(), "010");
        EXPECT_EQ(dlg.GetDlgItemText(D::IDC_NUMBER), "0521");
        EXPECT_EQ(dlg.GetDlgItemText(D::IDC_NOTE), "Da Rossi");
        type(dlg.GetDlgItem(D::IDC_NUMBER), "12*3");
        // Typed or pasted, '*', '#' and control characters never reach the note.
        auto *note = dlg.Item<QLineEdit>(D::IDC_NOTE);
        note->clear();
        note->insert(QStringLiteral("Bi*an#chi\r"));
        EXPECT_EQ(note->text(), "");
        for (const QString &part : {QStringLiteral("Bi"), QStringLiteral("*"), QStringLiteral("anchi"), QStringLiteral("#")})
            note->insert(part);
        EXPECT_EQ(note->text(), "Bianchi");
        picture(dlg, "phone-book-edit");
        dlg.SendCommand(D::IDC_UPDATE);
        EXPECT_TRUE(dlg.IsModified());
        EXPECT_EQ(column(dlg, 1), QStringList({"", "", "", "12*3"}));
        EXPECT_EQ(theConfigModel().GetRubrica().GetCount(), 100);
        EXPECT_EQ(modelBook()[10], "010|0521|Da Rossi|00") << "not before Conferma";
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const QStringList book = modelBook();
    EXPECT_EQ(book[10], "010|12A3|Bianchi|11");
    EXPECT_EQ(book[5], "005|12A3|Rossi|00");
    // The phone book is no part of a saved configuration: its edits are work of their own.
    EXPECT_EQ(g_configModified, 0);
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
}

TEST_F(PhoneBook, CancelAsksOnlyAfterAnUpdateAndKeepsTheModel)
{
    const QStringList before = modelBook();
    // Cancel after "Aggiorna": asked; "No" in the box keeps the dialog open.
    testsupport::answerMessageBoxes({platform::IDNO, platform::IDYES});
    int result = runBook([&](D &dlg) {
        dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->click();
        clickRow(dlg, "005");
        type(dlg.GetDlgItem(D::IDC_NOTE), "Verdi");
        dlg.SendCommand(D::IDC_UPDATE);
        dlg.SendCommand(IDCANCEL);
        EXPECT_EQ(dlg.Result(), 0) << "still open";
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList({"Sei sicuro di volere uscire senza salvare?", "Sei sicuro di volere uscire senza salvare?"}));
    EXPECT_EQ(modelBook(), before);
    EXPECT_EQ(g_configModified, 0);

    // Opening and confirming without a change writes nothing and marks nothing.
    testsupport::clearMessageBoxes();
    result = runBook([&](D &dlg) {
        dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->click();
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(modelBook(), before);
    EXPECT_EQ(g_configModified, 0);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(PhoneBook, OpenAndSaveOfferTheFolderOfTheLastBook)
{
    testsupport::FileDialogProbe probe;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("rubriche")));
    probe.answer = dir.filePath("rubriche/book.rub");
    for (int command : {D::IDC_SAVE, D::IDC_OPEN}) {
        runBook([&](D &dlg) {
            dlg.SendCommand(command);
            probe.answer.clear();
            dlg.SendCommand(command == D::IDC_SAVE ? D::IDC_OPEN : D::IDC_SAVE);
            dlg.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(probe.offered, dir.filePath("rubriche")) << command;
        probe.answer = dir.filePath("rubriche/book.rub");
    }
}

TEST_F(PhoneBook, WritesTheFileByteForByte)
{
    nextFile = dir.filePath("book.rub");
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_SAVE);
        dlg.SendCommand(IDCANCEL);
    });
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filter, "Rubrica di sistema (*.rub)|*.rub||");
    EXPECT_EQ(requests[0].defaultExtension, "rub");
    QFile f(nextFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 140 + 100 * 162);
    QByteArray expected = header();
    for (int i = 0; i < 100; ++i) {
        QByteArray number, note;
        if (i == 5)
            number = "12A3", note = "Rossi";
        else if (i == 10)
            number = "0521", note = "Da Rossi";
        else if (i == 20)
            number = "0612C";
        else if (i == 99)
            note = "Magazzino";
        expected += record(i, number, note);
    }
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(PhoneBook, ReadsAFileIntoTheCopyAndConfermaKeepsIt)
{
    // A version other than 1 is accepted; a record whose code no entry has is listed only.
    const QString path = writeFile("other.rub", header(7) + record(5, "555", "Nuovo") + record(150, "1", "x") +
                                                    record(42, "0BA1", "Ufficio"));
    nextFile = path;
    const int result = runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_OPEN);
        EXPECT_EQ(column(dlg, 0), QStringList({"005", "150", "042"}));
        EXPECT_EQ(column(dlg, 1), QStringList({"555", "1", "0P*1"}));
        EXPECT_FALSE(dlg.IsModified());
        picture(dlg, "phone-book-loaded");
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    const QStringList book = modelBook();
    EXPECT_EQ(book[5], "005|555|Nuovo|11");
    EXPECT_EQ(book[42], "042|0BA1|Ufficio|11");
    EXPECT_EQ(book[10], "010|0521|Da Rossi|00") << "entries not in the file keep their values";

    // Cancel after only loading does not ask, and the model keeps what it had.
    testsupport::clearMessageBoxes();
    writeFile("other.rub", header() + record(10, "9", "Nove"));
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_OPEN);
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(modelBook()[10], "010|0521|Da Rossi|00");
}

TEST_F(PhoneBook, ADamagedOrHostileFileChangesNothing)
{
    const QByteArray good = header() + record(5, "777", "Buono");
    QByteArray noNul = good;
    noNul.replace(140 + 6, 27, QByteArray(27, '7'));
    QByteArray longNote = good;
    longNote.replace(140 + 33, 129, QByteArray(129, 'n'));
    QByteArray badHeader = good;
    badHeader[4 + 6] = 'L';
    QByteArray headerWithoutNul = header(1, QByteArray(136, 'V'));
    const struct {
        const char *what;
        QByteArray bytes;
        bool wrongType;
    } cases[] = {
        {"header text differs in one character", badHeader, true},
        {"header text without its NUL", headerWithoutNul + record(5, "1", ""), true},
        {"shorter than a header", good.left(100), true},
        {"a record cut short", good.left(good.size() - 1), false},
        {"a byte after the last record", good + 'x', false},
        {"a number without its NUL", noNul, false},
        {"a note without its NUL", longNote, false},
        {"a '*' in a note", header() + record(5, "1", "a*b"), false},
        {"a '#' in a note", header() + record(5, "1", "9#"), false},
        {"a '*' in a number", header() + record(5, "12*3", ""), false},
        {"a '#' in a number", header() + record(5, "12#", ""), false},
        {"a control character in a note", header() + record(5, "1", "a\rb"), false},
        {"a code that is not digits", header() + field("1*", 6) + field("1", 27) + field("", 129), false},
        {"a bad record after a good one", good + record(6, "1", "*"), false},
    };
    const QStringList before = modelBook();
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        nextFile = writeFile("bad.rub", c.bytes);
        const int result = runBook([&](D &dlg) {
            dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->click();
            dlg.SendCommand(D::IDC_OPEN);
            EXPECT_EQ(column(dlg, 0).size(), 100) << c.what << ": the list stays";
            dlg.SendCommand(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        const QString expected = c.wrongType ? QStringLiteral("Tipo di file errato")
                                             : QStringLiteral("Il file %1 è danneggiato: la rubrica non è stata modificata.").arg(nextFile);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{expected}) << c.what;
        EXPECT_EQ(testsupport::messageBoxes().value(0).title, "Messaggio per l'utente");
        EXPECT_EQ(modelBook(), before) << c.what;
        EXPECT_EQ(g_configModified, 0) << c.what;
    }
    QList<RubFile::Record> records;
    EXPECT_EQ(RubFile::Parse(good, g_phoneBookFileHeader, records), RubFile::Status::Ok);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].note, "Buono");
}

TEST_F(PhoneBook, AFailedSaveOrOpenSaysSo)
{
    // A folder that does not exist: nothing can be written there.
    nextFile = dir.filePath("missing/book.rub");
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_SAVE);
        dlg.SendCommand(D::IDC_OPEN);
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList(
            {QStringLiteral("Impossibile scrivere il file %1: %2.").arg(nextFile, platform::SystemReason(ENOENT)),
             QStringLiteral("Impossibile aprire il file %1: %2.").arg(nextFile, platform::SystemReason(ENOENT))}));
    EXPECT_FALSE(QFile::exists(nextFile));

    // An entry that does not fit its field is not cut short: the save is refused whole.
    const QString path = writeFile("kept.rub", "old contents");
    CRubricaData book = theConfigModel().GetRubrica();
    setEntry(book, 3, "1", QString(129, u'n'));
    theConfigModel().SetRubrica(book);
    testsupport::clearMessageBoxes();
    nextFile = path;
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_SAVE);
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file %1.").arg(path)});
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old contents");

    // A FIFO named like a book is no file: refused before it is opened, nothing changes.
    testsupport::FifoWatch fifo(dir.filePath("pipe.rub"));
    ASSERT_TRUE(fifo.Made());
    nextFile = dir.filePath("pipe.rub");
    testsupport::clearMessageBoxes();
    const QStringList before = modelBook();
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_OPEN);
        dlg.SendCommand(IDOK);
    });
    EXPECT_FALSE(fifo.OpenedForReading());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Tipo di file errato"});
    EXPECT_EQ(modelBook(), before);

    // A book the user may not read: the system's reason, nothing changes.
    nextFile = writeFile("locked.rub", "any contents");
    testsupport::UnreadableFile unreadable(nextFile);
    testsupport::clearMessageBoxes();
    runBook([&](D &dlg) {
        dlg.SendCommand(D::IDC_OPEN);
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile aprire il file %1: %2.").arg(nextFile, unreadable.Reason())});
    EXPECT_EQ(modelBook(), before);
}

TEST_F(PhoneBook, ReadOnlyLoginsChangeNothingAndHelpHasItsPage)
{
    for (int level : {1, 3}) {
        theConfigModel().SetAccessLevel(level);
        runBook([&](D &dlg) {
            EXPECT_EQ(enabled(dlg, {D::IDC_UPDATE, D::IDC_SAVE, D::IDC_OPEN}), "000") << level;
            find(dlg, D::ByIndex, "5");
            clickRow(dlg, "005");
            EXPECT_EQ(enabled(dlg, {D::IDC_NUMBER, D::IDC_NOTE, D::IDC_UPDATE}), "000") << level;
            if (level == 3)
                picture(dlg, "phone-book-level3");
            dlg.SendCommand(D::IDC_HELP);
            dlg.SendCommand(IDOK);
        });
    }
    EXPECT_EQ(helpPages, QStringList({"RubricaDiSistema1.html", "RubricaDiSistema1.html"}));
    EXPECT_EQ(g_configModified, 0);
}

// The keyboard's road: from the search, Tab reaches the list, which shows its first
// entry in the fields, then the fields; Shift+Tab comes back to the list.
TEST_F(PhoneBook, TabGoesFromTheSearchToTheListAndOnToItsFields)
{
    runBook([&](D &dlg) {
        dlg.Item<QCheckBox>(D::IDC_SHOW_ALL)->click();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.GetDlgItem(D::IDC_SHOW_ALL)->setFocus();
        const auto tab = [&](Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(dlg.windowHandle(), Qt::Key_Tab, modifiers);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return QApplication::focusWidget();
        };
        ASSERT_EQ(tab(), dlg.List()) << "\"Trova\" is disabled while every number is shown";
        EXPECT_EQ(dlg.Item<QGroupBox>(D::IDC_CODE_GROUP)->title(), "000") << "the list shows where it stands";
        EXPECT_TRUE(dlg.List()->topLevelItem(0)->isSelected());
        QTest::keyClick(dlg.windowHandle(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.Item<QGroupBox>(D::IDC_CODE_GROUP)->title(), "001");
        EXPECT_EQ(tab(), dlg.GetDlgItem(D::IDC_NUMBER));
        EXPECT_EQ(tab(), dlg.GetDlgItem(D::IDC_NOTE));
        EXPECT_EQ(tab(Qt::ShiftModifier), dlg.GetDlgItem(D::IDC_NUMBER));
        EXPECT_EQ(tab(Qt::ShiftModifier), dlg.List());
        EXPECT_EQ(dlg.Item<QGroupBox>(D::IDC_CODE_GROUP)->title(), "001") << "coming back moves nothing";
        dlg.SendCommand(IDOK);
    });
}
