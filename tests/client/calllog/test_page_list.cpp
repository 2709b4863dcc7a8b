// The call-log list: filters, sorting, export and import through the page, the
// printout, and pictures of the page.
#include "platform/core/ProcessWide.h"
#include "PageFixture.h"
#include "client/calllog/LetturaLogDlg.h"
#include "client/calllog/StampaContinua.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/FullDisk.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"
#include "tests/common/Snapshot.h"
#include "tests/common/UserInput.h"
#include "tests/common/WindowInput.h"
#include "settings/CfgIniFile.h"
#include "tests/common/OwnFilesForgotten.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/core/RegularFile.h"
#include "platform/widgets/GradientPainter.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QTimeEdit>
#include <QTimer>

using namespace calltest;
using Page = CPageGestioneTrafficoTelefonico;

namespace {

QListWidgetItem *filterItem(Page &page, int list, const QString &text)
{
    const QList<QListWidgetItem *> items = page.Item<QListWidget>(list)->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

// "Stampa" with a print dialog that sends the job to a PDF file; the application's
// printer goes back to its own output after. Returns the printer the dialog was given.
QPrinter *printToPdf(Page &page, const QString &pdf)
{
    QPrinter *asked = nullptr;
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogHandler([&](QPrinter &p, QWidget *) {
        asked = &p;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    page.Item<QAbstractButton>(Page::IDC_PRINT)->click();
    platform::DefaultPrinter().setOutputFormat(QPrinter::NativeFormat);
    return asked;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;

private:
    QPointer<QWidget> m_widget;
};

// The progress window of the page's long works, watched at each turn of the event
// loop while act runs; its "Annulla" is clicked at step cancelAt (0: never).
struct ProgressWatch {
    int steps = 0, paints = 0;
    QList<int> positions;
    QList<bool> cancelOffered;
    bool modal = true;
    QString title;
};
ProgressWatch watchProgress(const std::function<void()> &act, int cancelAt)
{
    ProgressWatch watch;
    QTimer step;
    QPointer<CLetturaLogDlg> shown;
    std::unique_ptr<PaintCounter> painted;
    QObject::connect(&step, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = dynamic_cast<CLetturaLogDlg *>(w); dlg && dlg->isVisible() && !shown) {
                shown = dlg;
                painted = std::make_unique<PaintCounter>(dlg->Bar());
                watch.title = dlg->windowTitle();
            }
        if (!shown || !shown->isVisible())
            return;
        ++watch.steps;
        watch.modal = watch.modal && shown->isModal() && QApplication::activeModalWidget() == shown;
        watch.positions << shown->Bar()->GetPos();
        watch.paints = painted->paints;
        auto *cancel = shown->Item<QAbstractButton>(platform::IDCANCEL);
        watch.cancelOffered << cancel->isEnabled();
        if (watch.steps == cancelAt)
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    });
    step.start(0);
    act();
    EXPECT_TRUE(shown.isNull()) << "the window goes with the work";
    return watch;
}

// A call-log file of so many outgoing calls.
QString writeCallLog(const QTemporaryDir &dir, const QString &name, int calls)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(calllog::ExportTitle().toLatin1()
            + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n");
    for (int k = 0; k < calls; ++k)
        f.write("81;41;U;N;0522" + QByteArray::number(100000 + k) + ";17/05/2012;09:00:00;00:02:05;0.10\r\n");
    return f.fileName();
}

class CallLogListTest : public CallLogPageTest
{
protected:
    void SetUp() override
    {
        CallLogPageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openAndRead());
        deliver({record(11, 33, "0522123456", 2, 125, stamp(2012, 5, 7, 9)), // 0.10
                 record(12, 34, "3351234567", 1, 60, stamp(2012, 5, 7, 10)),
                 record(35, 0, "021234", 5, 0, stamp(2012, 5, 8, 11)),
                 record(13, 33, "0212345678", 2, 600, stamp(2012, 5, 5, 23, 59, 30)), // 0.26
                 record(11, 35, "1", 2, 90000, stamp(2012, 5, 9, 8))});               // 25 hours
    }
};

TEST_F(CallLogListTest, FiltersHideCalls)
{
    ASSERT_EQ(page->Rows().size(), 5);
    // Every value met is offered, checked.
    for (const char *t : {"U", "E", "N"})
        ASSERT_NE(filterItem(*page, Page::IDC_TYPES, t), nullptr) << t;
    // A click on a line of the list turns its check over.
    auto *types = page->Item<QListWidget>(Page::IDC_TYPES);
    const QPoint e = types->visualItemRect(filterItem(*page, Page::IDC_TYPES, "E")).center();
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, e);
    EXPECT_EQ(filterItem(*page, Page::IDC_TYPES, "E")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(column(2).contains("E"));
    EXPECT_EQ(page->Rows().size(), 4);
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, e);
    EXPECT_EQ(page->Rows().size(), 5);

    // A prefix hides numbers that do not start with it and numbers that are shorter.
    page->Item<QLineEdit>(Page::IDC_PREFIX)->setText("02");
    EXPECT_EQ(column(3), QStringList({"021234", "0212345678"}));
    page->Item<QLineEdit>(Page::IDC_PREFIX)->setText("");

    // Seconds of the start are dropped: 23:59:30 passes a filter ending at 23:59.
    page->Item<QTimeEdit>(Page::IDC_START_FROM)->setTime(QTime(23, 0));
    page->Item<QTimeEdit>(Page::IDC_START_TO)->setTime(QTime(23, 59));
    EXPECT_EQ(column(3), QStringList({"0212345678"}));
    page->Item<QTimeEdit>(Page::IDC_START_FROM)->setTime(QTime(0, 0));
    page->Item<QTimeEdit>(Page::IDC_START_TO)->setTime(QTime(23, 59, 59));

    // Dates, both ends included.
    page->Item<QDateEdit>(Page::IDC_DATE_FROM)->setDate(QDate(2012, 5, 7));
    page->Item<QDateEdit>(Page::IDC_DATE_TO)->setDate(QDate(2012, 5, 8));
    EXPECT_EQ(column(4), QStringList({"07/05/2012", "07/05/2012", "08/05/2012"}));
    page->Item<QDateEdit>(Page::IDC_DATE_FROM)->setDate(QDate(2000, 1, 1));
    page->Item<QDateEdit>(Page::IDC_DATE_TO)->setDate(QDate(2030, 1, 1));

    // Durations: the longest picker at its end keeps a call of 25 hours listed.
    EXPECT_TRUE(column(6).contains("25:00:00"));
    page->Item<QTimeEdit>(Page::IDC_DUR_MIN)->setTime(QTime(0, 1));
    page->Item<QTimeEdit>(Page::IDC_DUR_MAX)->setTime(QTime(0, 10));
    EXPECT_EQ(column(6), QStringList({"00:02:05", "00:01:00", "00:10:00"}));
}

TEST_F(CallLogListTest, ColumnClicksSortAndFlip)
{
    page->SortByColumn(7);
    EXPECT_EQ(column(7).mid(3), QStringList({"0.10", "0.26"})) << column(7).join(',').toStdString();
    EXPECT_FALSE(page->IsAscending());
    page->SortByColumn(7);
    EXPECT_EQ(column(7).mid(0, 2), QStringList({"0.26", "0.10"}));
    // Equal keys come out of an ascending sort reversed: the three calls without cost
    // were E, N, then the long call; the long call costs most.
    page->SortByColumn(2);
    EXPECT_EQ(column(2), QStringList({"E", "N", "U", "U", "U"}));
    // "Fascia" has no key: ascending reverses the entries, descending keeps them.
    const QStringList before = column(3);
    ASSERT_TRUE(page->IsAscending() == false);
    page->SortByColumn(8);
    EXPECT_EQ(column(3), before);
    page->SortByColumn(8);
    QStringList reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(column(3), reversed);
}

TEST_F(CallLogListTest, ExportAndImportGoThroughTheFile)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("calls.CSV");
    ASSERT_TRUE(page->ExportTo(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[3], "81;41;U;N;0522123456;07/05/2012;09:00:00;00:02:05;0.10\r");
    f.close();
    const QList<calllog::CallRow> exported = page->Rows();

    // A file with a bad line changes nothing and says why.
    const QString bad = dir.filePath("bad.csv");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(lines.mid(0, 4).join('\n') + "\n81;41;U;N;0522;32/05/2012;09:00:00;00:02:05;0.10\n");
    b.close();
    EXPECT_FALSE(page->ImportCalls(bad, "CSV"));
    EXPECT_EQ(page->Rows().size(), exported.size());
    EXPECT_EQ(testsupport::messageBoxes().last().text, "Riga 5, campo \"Data\" non valido: il file non è stato letto.");

    // Tariffs gone since: no tariff prices a call, so each keeps the cost the file gives.
    theConfigModel().ClearProviders();
    ASSERT_TRUE(page->ImportCalls(csv, "CSV"));
    ASSERT_EQ(page->Rows().size(), exported.size());
    for (int k = 0; k < exported.size(); ++k) {
        EXPECT_EQ(page->Rows()[k].number, exported[k].number);
        EXPECT_EQ(page->Rows()[k].duration, exported[k].duration);
        EXPECT_EQ(page->Rows()[k].cost, exported[k].cost);
        EXPECT_TRUE(page->Rows()[k].band.isEmpty());
    }
    // LOG through the page's own dialog: any other extension writes LOG.
    const QString log = dir.filePath("calls.txt");
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [&](const platform::FileDialogRequest &) { return QStringList{log}; });
    click(Page::IDC_SAVE);
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_TRUE(l.readAll().contains("81     41       U      N          0522123456"));
}

TEST_F(CallLogListTest, OnlyARegularFileOfALogsSizeIsReadFromTheFileDialog)
{
    QTemporaryDir dir;
    QFile good(dir.filePath("calls.csv"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(calllog::ExportTitle().toLatin1()
               + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
                 "81;41;U;N;0522123456;17/05/2012;09:00:00;00:02:05;0.10\r\n");
    good.close();
    // Sparse: one byte past the limit without writing it; the second in UTF-16, which
    // fits once saved again in one byte a character.
    QFile big(dir.filePath("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(calllog::kMaxCallFileSize + 1));
    big.close();
    QFile wide(dir.filePath("utf16.csv"));
    ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
    wide.write(QByteArray("\xff\xfe", 2) + QByteArray("V\0E\0L\0T\0O\0", 10));
    ASSERT_TRUE(wide.resize(calllog::kMaxCallFileSize + 1));
    wide.close();
    const QString tooLarge =
        QStringLiteral("Il file è troppo grande: la pagina legge file fino a %1 MB, al più %2 chiamate.")
            .arg(calllog::kMaxCallFileSize / 1000000)
            .arg(calllog::kMaxCalls);
    testsupport::FifoWatch fifo(dir.filePath("pipe.csv"));
    ASSERT_TRUE(fifo.Made());
    // A good log the user may not read: the system's reason is said.
    const QString locked = dir.filePath("chiuso.csv");
    ASSERT_TRUE(QFile::copy(good.fileName(), locked));
    testsupport::UnreadableFile unreadable(locked);
    const QStringList before = column(3);
    ASSERT_EQ(before.size(), 5);

    check(Page::IDC_FROM_FILE, true);
    const struct {
        QString path;
        QString message; // empty: read
    } cases[] = {
        {dir.filePath("pipe.csv"), "Tipo di file errato"},
        {big.fileName(), tooLarge},
        {wide.fileName(),
         tooLarge
             + " È scritto in UTF-16 (due byte a carattere): salvato di nuovo in UTF-8 o ANSI occupa "
               "la metà e può essere letto."},
        {locked, QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason())},
        {good.fileName(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::clearMessageBoxes();
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) { return QStringList{c.path}; });
        click(Page::IDC_READ);
        platform::SetFileDialogHandler({});
        EXPECT_EQ(testsupport::messageBoxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(column(3), c.message.isEmpty() ? QStringList{"0522123456"} : before);
    }
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";
}

// A log is read back past the size the reader once stopped at (64 MiB): the limit
// is the calls the page holds, the file's bytes only as many as those calls take.
TEST_F(CallLogListTest, ALogLargerThanAByteCapOfOldIsReadBack)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("calls.log");
    ASSERT_TRUE(page->ExportTo(log));
    // The last line padded with blanks (as a text editor may leave it) past 64 MiB.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    bytes.chop(2);
    bytes += QByteArray(64 * 1024 * 1024 + 10, ' ') + "\r\n";
    ASSERT_TRUE(f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    bytes = {};
    const QList<calllog::CallRow> saved = page->Rows();
    check(Page::IDC_FROM_FILE, true);
    testsupport::clearMessageBoxes();
    platform::ScopedHook<&platform::SetFileDialogHandler> files(
        [&](const platform::FileDialogRequest &) { return QStringList{log}; });
    testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_READ));
    // Read (the notice of its dates aside), not refused.
    EXPECT_FALSE(testsupport::messageBoxTexts().join('\n').contains("troppo grande"));
    ASSERT_EQ(page->Rows().size(), saved.size());
    for (int k = 0; k < saved.size(); ++k)
        EXPECT_EQ(page->Rows()[k].number, saved[k].number);
}

// A log read from a file is listed whole: the date filter opens on the file's own
// first and last day (a call of 1999, one after today), the count label counts the
// calls read and those shown, and "Salva" says how many the filters leave out.
TEST_F(CallLogListTest, AFileIsListedWholeAndTheCountAndSaveSayWhatTheFiltersLeaveOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("days.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(calllog::ExportTitle().toLatin1()
            + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
              "81;41;U;N;0522123456;17/05/2012;09:00:00;00:02:05;0.10\r\n"
              "81;41;U;N;021234567;31/12/2099;09:00:00;00:02:05;0.10\r\n"
              "82;42;E;N;3351234567;31/12/1999;23:59:00;00:01:00;0.00\r\n");
    f.close();
    check(Page::IDC_FROM_FILE, true);
    QString target = path;
    platform::ScopedHook<&platform::SetFileDialogHandler> files(
        [&](const platform::FileDialogRequest &) { return QStringList{target}; });
    testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_READ));
    EXPECT_EQ(column(3), (QStringList{"0522123456", "021234567", "3351234567"}));
    EXPECT_EQ(page->Item<QDateEdit>(Page::IDC_DATE_FROM)->date(), QDate(1999, 12, 31));
    EXPECT_EQ(page->Item<QDateEdit>(Page::IDC_DATE_TO)->date(), QDate(2099, 12, 31));
    const auto count = [&] { return page->GetDlgItemText(Page::IDC_COUNT); };
    EXPECT_EQ(count(), "3 chiamate lette dal file, 3 mostrate");

    // A filter typed: the label follows it.
    auto *prefix = page->Item<QLineEdit>(Page::IDC_PREFIX);
    testsupport::clickThroughWindow(prefix);
    userinput::type(prefix, "0522");
    EXPECT_EQ(column(3), QStringList{"0522123456"});
    EXPECT_EQ(count(), "3 chiamate lette dal file, 1 mostrate");

    auto saveTo = [&](const QString &name) {
        target = dir.filePath(name);
        testsupport::clearMessageBoxes();
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_SAVE));
        // The calls in the file: its lines after the title, a blank one and the titles.
        QFile out(target);
        return out.open(QIODevice::ReadOnly) ? out.readAll().count("\r\n") - 3 : qsizetype(-1);
    };
    EXPECT_EQ(saveTo("filtered.csv"), 1);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Salvate 1 chiamate: 2 chiamate escluse dai filtri non sono nel file."});
    // Nothing left out: nothing said.
    testsupport::clickThroughWindow(prefix);
    userinput::key(prefix, Qt::Key_A, Qt::ControlModifier);
    userinput::key(prefix, Qt::Key_Backspace);
    EXPECT_EQ(count(), "3 chiamate lette dal file, 3 mostrate");
    EXPECT_EQ(saveTo("whole.csv"), 3);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
}

// Each reading, from a file or from the exchange, sets the filter from what it read:
// the dates open on its own days, every extension it brings is offered ticked (one
// unticked for the last reading too), and the label counts its calls.
TEST_F(CallLogListTest, EachReadingSetsTheFilterFromWhatItRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("calls2019.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(calllog::ExportTitle().toLatin1()
            + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
              "81;41;U;N;0522123456;07/05/2019;09:00:00;00:02:05;0.10\r\n"
              "81;42;U;N;021234567;15/06/2019;09:00:00;00:02:05;0.10\r\n"
              "82;42;E;N;3351234567;31/12/2019;23:59:00;00:01:00;0.00\r\n");
    f.close();
    const auto count = [&] { return page->GetDlgItemText(Page::IDC_COUNT); };
    const auto dates = [&] {
        return std::pair{page->Item<QDateEdit>(Page::IDC_DATE_FROM)->date(),
                         page->Item<QDateEdit>(Page::IDC_DATE_TO)->date()};
    };
    const auto untick = [&](const char *extension) {
        QListWidgetItem *line = filterItem(*page, Page::IDC_EXTENSIONS, extension);
        ASSERT_NE(line, nullptr) << extension;
        line->setCheckState(Qt::Unchecked);
    };
    const auto ticked = [&](const char *extension) {
        QListWidgetItem *line = filterItem(*page, Page::IDC_EXTENSIONS, extension);
        return line && line->checkState() == Qt::Checked;
    };
    const auto readFile = [&] {
        check(Page::IDC_FROM_FILE, true);
        platform::ScopedHook<&platform::SetFileDialogHandler> files(
            [&](const platform::FileDialogRequest &) { return QStringList{path}; });
        click(Page::IDC_READ);
    };
    const auto readExchange = [&] {
        check(Page::IDC_FROM_FILE, false);
        for (int kind : {Page::IDC_REQ_IN, Page::IDC_REQ_OUT, Page::IDC_REQ_MISSED})
            check(kind, true);
        click(Page::IDC_READ);
        deliver({record(11, 33, "0522123456", 2, 125, stamp(2012, 5, 7, 9)),
                 record(34, 12, "3351234567", 1, 60, stamp(2012, 5, 9, 10)),
                 record(35, 0, "021234", 5, 0, stamp(2012, 5, 8, 11))});
    };

    // The exchange's extension 41 unticked; the file brings 41 too.
    ASSERT_NO_FATAL_FAILURE(untick("41"));
    ASSERT_NO_FATAL_FAILURE(readFile());
    EXPECT_EQ(page->Rows().size(), 3);
    EXPECT_TRUE(ticked("41"));
    EXPECT_EQ(dates(), std::pair(QDate(2019, 5, 7), QDate(2019, 12, 31)));
    EXPECT_EQ(count(), "3 chiamate lette dal file, 3 mostrate");

    // The file's 41 unticked, then the exchange read: its 2012 calls all shown.
    ASSERT_NO_FATAL_FAILURE(untick("41"));
    ASSERT_EQ(count(), "3 chiamate lette dal file, 2 mostrate");
    ASSERT_NO_FATAL_FAILURE(readExchange());
    EXPECT_EQ(column(3), (QStringList{"0522123456", "3351234567", "021234"}));
    EXPECT_TRUE(ticked("41"));
    EXPECT_TRUE(ticked("42"));
    EXPECT_EQ(dates(), std::pair(QDate(2012, 5, 7), QDate(2012, 5, 9)));
    EXPECT_EQ(count(), "3 chiamate lette dal PABX, 3 mostrate");

    // "Salva" writes what was read.
    const QString saved = dir.filePath("saved.csv");
    {
        platform::ScopedHook<&platform::SetFileDialogHandler> files(
            [&](const platform::FileDialogRequest &) { return QStringList{saved}; });
        testsupport::clearMessageBoxes();
        click(Page::IDC_SAVE);
    }
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().count("\r\n") - 3, 3);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
}

TEST_F(CallLogListTest, EachFileDialogOpensInTheFolderItsKindWasLastPickedIn)
{
    QTemporaryDir dir;
    testsupport::FileDialogProbe probe;
    const QString saved = dir.filePath("logs/calls.csv");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("logs")) && QDir().mkpath(dir.filePath("printed")));
    CStampaContinuaPageSetup printSetup;
    const struct {
        const char *picker;
        std::function<void()> open;
        QString file;   // picked the first time
        QString folder; // offered the second time
    } pickers[] = {
        {"Salva", [&] { click(Page::IDC_SAVE); }, saved, dir.filePath("logs")},
        {"Leggi da file",
         [&] {
             check(Page::IDC_FROM_FILE, true);
             click(Page::IDC_READ);
         },
         saved, dir.filePath("logs")},
        {"Stampa continua: Salva", [&] { printSetup.OnItemClick(1); }, dir.filePath("printed/list.txt"),
         dir.filePath("printed")},
    };
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.picker);
        probe.answer = p.file;
        ASSERT_NO_FATAL_FAILURE(p.open());
        probe.answer.clear();
        ASSERT_NO_FATAL_FAILURE(p.open());
        EXPECT_EQ(probe.offered, p.folder);
    }
    // The printout's folder is not the list's.
    pickers[0].open();
    EXPECT_EQ(probe.offered, dir.filePath("logs"));
}

TEST_F(CallLogListTest, EveryCallKindComesBackFromTheFiles)
{
    // Incoming, outgoing (both also transferred), unanswered, and a kind the list
    // knows no letter for.
    click(Page::IDC_READ);
    deliver({record(12, 34, "3351234567", 1, 60, stamp(2012, 5, 7, 10)),
             record(12, 34, "3351234567", 1, 61, stamp(2012, 5, 7, 10), true),
             record(11, 33, "0522123456", 2, 125, stamp(2012, 5, 7, 9)),
             record(11, 33, "0212345678", 2, 3725, stamp(2012, 5, 7, 9), true),
             record(35, 0, "021234", 5, 0, stamp(2012, 5, 8, 11)),
             record(13, 33, "4455", 9, 30, stamp(2012, 5, 9, 23, 59, 59))});
    auto shown = [&] {
        QStringList out;
        for (const calllog::CallRow &r : page->Rows()) {
            QStringList cells{QString::number(r.image)};
            for (int c = 0; c < 9; ++c)
                cells << CCallListModel::Cell(r, c);
            out << cells.join('|');
        }
        return out;
    };
    const QStringList before = shown();
    ASSERT_EQ(before.size(), 6);
    ASSERT_TRUE(before[5].startsWith("5|--|--||4455")) << before[5].toStdString();
    QTemporaryDir dir;
    for (const char *name : {"calls.log", "calls.csv"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(page->ExportTo(path));
        ASSERT_TRUE(page->ImportCalls(path, QFileInfo(path).suffix().toUpper()))
            << (testsupport::messageBoxes().isEmpty() ? "" : testsupport::messageBoxes().last().text.toStdString());
        EXPECT_EQ(shown().join('\n').toStdString(), before.join('\n').toStdString());
    }
}

TEST_F(CallLogListTest, ACsvResavedWithDecimalCommasIsRead)
{
    // As an Italian spreadsheet writes the file back: costs with a comma.
    QTemporaryDir dir;
    const QString path = dir.filePath("ricalcolo.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(calllog::ExportTitle().toLatin1()
            + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
              "81;41;U;N;0522123456;07/05/2012;09:00:00;00:02:05;0,10\r\n"
              "01;21;U;S;3351234567;05/05/2012;13:07:09;00:02:05;12,35\r\n"
              "82;--;N;N;;16/05/2012;08:00:00;00:00:00;--------\r\n");
    f.close();
    ASSERT_TRUE(page->ImportCalls(path, "CSV"));
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
    EXPECT_EQ(column(3).join(' '), "0522123456 3351234567 ");
    // Every call priced anew with the current tariffs.
    EXPECT_EQ(column(7).join(' '), "0.10 0.29 --------");
}

TEST_F(CallLogListTest, WhatAFileHoldsIsSavedBackAsItWasRead)
{
    // Each line as the user's file has it; "Salva" writes it back unchanged, through
    // a CSV and through a LOG file.
    const QStringList calls{
        "81;41;U;N;0522123456;07/05/2012;09:00:00;00:02:05;0.10", // priced by a tariff, the same
        "82;--;N;S;021234;08/05/2012;11:00:00;00:00:00;--------", // unanswered, transferred
        "82;--;N;S;021234;08/05/2012;11:00:00;00:00:00;0.40",     // unanswered with a cost the file gave
        "01;21;E;S;3351234567;05/05/2012;13:07:09;00:02:05;1.25", // incoming: no tariff prices it
        "81;41;U;N;1099123;05/05/2012;13:07:09;00:02:05;2.50",    // a provider prefix no provider has
        "81;41;U;S;1099123;05/05/2012;13:07:09;00:02:05;--------",
    };
    const QByteArray head = calllog::ExportTitle().toLatin1() + "\r\n\r\n"
        + "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n";
    QTemporaryDir dir;
    const QString in = dir.filePath("in.csv"), log = dir.filePath("out.log"), out = dir.filePath("out.csv");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head + calls.join("\r\n").toLatin1() + "\r\n");
    f.close();
    ASSERT_TRUE(page->ImportCalls(in, "CSV"));
    ASSERT_TRUE(page->ExportTo(log));
    ASSERT_TRUE(page->ImportCalls(log, "LOG"));
    ASSERT_TRUE(page->ExportTo(out));
    QFile back(out);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(back.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), calls.size() + 2);
    for (qsizetype k = 0; k < calls.size(); ++k)
        EXPECT_EQ(lines[k + 2].toStdString(), calls[k].toStdString());
}

// A call log the page wrote, saved again by LibreOffice Calc and by Gnumeric in the
// ways a user does: made by tests/client/spreadsheets/make-fixtures.sh.
TEST_F(CallLogListTest, CallLogsSavedAgainBySpreadsheetsAreReadCellByCellOrRefusedSayingWhy)
{
    click(Page::IDC_READ);
    deliver({record(11, 33, "0522123456", 2, 125, stamp(2012, 5, 7, 9)),
             record(12, 34, "3351234567", 1, 60, stamp(2012, 5, 7, 10), true),
             record(35, 0, "021234", 5, 0, stamp(2012, 5, 18, 11)),
             record(13, 33, "00390212345678901234", 2, 600, stamp(2012, 5, 5, 23, 59, 30))});
    const auto cells = [&] {
        QStringList out;
        for (const calllog::CallRow &r : page->Rows()) {
            QStringList row;
            for (int c = 0; c < 9; ++c)
                row << CCallListModel::Cell(r, c);
            out << row.join('|');
        }
        return out;
    };
    const QStringList written = cells();
    ASSERT_EQ(written.size(), 4);
    const QString fixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR);
    const auto linesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    };
    // The fixtures' source is what the page writes for these calls (but the version).
    QTemporaryDir dir;
    ASSERT_TRUE(page->ExportTo(dir.filePath("calls.csv")));
    const QList<QByteArray> exported = linesOf(dir.filePath("calls.csv"));
    const QList<QByteArray> source = linesOf(fixtures + "/calls.csv");
    ASSERT_EQ(source.size(), exported.size());
    EXPECT_TRUE(source[0].startsWith("VELTO Lirna SpA - Veldmark2Net "));
    EXPECT_EQ(source.mid(1), exported.mid(1));

    // Each file is read over a list of one other call.
    QFile other(dir.filePath("other.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(source[0] + "\n\n" + source[2] + "\n81;41;U;N;0612;21/02/2013;10:00:00;00:01:00;0.10\n");
    other.close();
    // Its calls without the title line: said, not ignored.
    QFile untitled(dir.filePath("untitled.csv"));
    ASSERT_TRUE(untitled.open(QIODevice::WriteOnly));
    for (const QByteArray &line : source.mid(2))
        untitled.write(line + "\n");
    untitled.close();
    // Month first in a file whose dates cannot tell: read day first, as said.
    QStringList assumed = written;
    assumed.removeAt(2);
    assumed.replaceInStrings("|07/05/2012|", "|05/07/2012|");
    // Sorted by type with the column titles among the calls: read in the file's order.
    const QStringList sorted = {written[1], written[2], written[0], written[3]};
    // Read with Gnumeric's defaults: the numbers lost their leading zeros.
    QStringList zerosLost = written;
    zerosLost.replaceInStrings("|0522123456|", "|522123456|")
        .replaceInStrings("|021234|", "|21234|")
        .replaceInStrings("|00390212345678901234|", "|390212345678901234|");
    // The tariffs price the numbers as they now are: no band prices 522123456 (its
    // cost read stays), a number beginning with 3 is a mobile one.
    zerosLost[0].replace("|0.10|Base Locali", "|0.10|");
    zerosLost[3].replace("|3.10|Base Internazionali", "|1.08|Base Cellulari");
    const auto retyped = retypedText;
    // The log whose long number is shorter (no exponent form): as written, and with
    // the zeros a spreadsheet's "Standard" columns took.
    QStringList shortWritten = written, shortZerosLost = zerosLost;
    shortWritten.replaceInStrings("|00390212345678901234|", "|00390212345|");
    shortZerosLost.replaceInStrings("|390212345678901234|", "|390212345|");
    const QString shortLost =
        lostNumberText(4, "522123456", was("0522123456"), numberRows({{6, "21234", was("021234")}}),
                       numberRows({{7, "390212345", was("0390212345", "00390212345")}}));
    QStringList typedZerosLost = shortZerosLost;
    typedZerosLost.replaceInStrings("|3351234567|", "|0612345678|");
    const struct {
        QString file;
        QStringList read; // empty: refused, the list as it was
        QString message;
    } cases[] = {
        {"calls-libreoffice-text.csv", written, {}},
        // UTF-16 with its byte-order mark.
        {"calls-gnumeric-utf16.csv", written, {}},
        // French titles in IBM-850 and Mac Roman: the calls are plain ASCII.
        {"calls-libreoffice-fr-ibm850.csv", written, readInSet("Europa occidentale (DOS/OS2-850/Internazionale)")},
        {"calls-libreoffice-fr-macroman.csv", written, readInSet("Europa occidentale (Apple Macintosh)")},
        // Costs with groups of thousands ("1,234.50", "1,235"), dates with dots and dashes.
        {"calls-libreoffice-en-us-costs.csv", written, retyped(7, "Costo", "1,235")},
        {"calls-libreoffice-dates.csv", written, {}},
        {"calls-libreoffice-sorted.csv", sorted, {}},
        {"calls-libreoffice-tab.csv", written, {}},
        {"calls-libreoffice-en-us.csv", written, {}},
        {"calls-libreoffice-moved.csv", written, {}},
        {"calls-gnumeric-mac.csv", written, {}},
        {"calls-libreoffice-note.csv", written,
         "1 cella fuori dalle colonne del log chiamate non è stata letta (alla riga 5, campo 10)."},
        {"calls-libreoffice-en-us-early.csv", assumed,
         "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette con il giorno prima "
         "(31/12/2012)."},
        // Opened as numbers: the long number came back in exponent form.
        {"calls-libreoffice.csv", {}, exponentText(7, "3,90212345678901E+017")},
        // Gnumeric's "preserve": "0522123456" is 522123456 (a number the reader
        // cannot tell from one typed so); the first long number shows the damage.
        {"calls-gnumeric-preserve.csv", {}, exponentText(5, "3,351E+09")},
        // Every date written year first: read, the first one named in both readings.
        {"calls-gnumeric.csv", zerosLost,
         "Le date del file sono scritte con l'anno prima, come le riscrive un foglio di calcolo: \"2012/05/07\" (riga "
         "4) è stata letta come 07/05/2012; se il foglio di calcolo ne ha scambiato il giorno e il mese è 05/07/2012.\n"
             + lostNumberText(
                 4, "522123456", was("0522123456"), numberRows({{6, "21234", was("021234")}}),
                 numberRows({{7, "390212345678901234", was("0390212345678901234", "00390212345678901234")}}))},
        // Gnumeric in English (USA): 07/05/2012 read as 5 July and written 2012/07/05,
        // 18/05/2012 (no month 18) left as it was: a swap, refused.
        {"calls-gnumeric-en-us.csv",
         {},
         swappedDatesText(4, "2012/07/05", 6, "18/05/2012") + "\n" + retyped(4, "Data", "2012/07/05")},
        {untitled.fileName(), {}, "Il file non ha la riga del titolo di un log chiamate: non è stato letto."},
        // Opened with Tab, Comma and Semicolon ticked and saved again as Ctrl+S does
        // (',' between fields): costs written with a decimal comma split in two
        // ("0,10" into 0 and 10), refused at the first.
        {"calls-libreoffice-split.csv",
         {},
         "Riga 4, campo 10: \"10\" è oltre l'ultima colonna dei titoli: un foglio di calcolo che ha preso anche la "
         "virgola come separatore ha diviso i costi al loro segno decimale (\"0,35\" in \"0\" e \"35\"). "
             + openSteps() + " Il file non è stato letto."},
        // Saved by "Salva", opened with the dialog's first-open defaults (Tab, Comma
        // and Semicolon, "Standard" columns) or with ';' alone, and saved: read, the
        // numbers no number of the plan begins so named, and the one that may be
        // 0039..., with every step.
        {"calls-libreoffice-defaults.csv", shortZerosLost, shortLost},
        {"calls-libreoffice-semicolon.csv", shortZerosLost, shortLost},
        // Those steps followed: read as written (3351234567 begins with the mobile
        // table's prefix).
        {"calls-libreoffice-semicolon-text.csv", shortWritten, {}},
        // The same dialog, one number typed as text ('0612345678 over the mobile one),
        // saved on this system and on the other (CR LF): the others lost their zeros.
        {"calls-libreoffice-typed.csv", typedZerosLost, shortLost},
        {"calls-libreoffice-typed-crlf.csv", typedZerosLost, shortLost},
        // Today's "Salva" in French (UTF-8 behind its mark) opened as Windows-1252 and
        // saved in UTF-8: the mark is text now; refused naming it and the step.
        {"calls-libreoffice-fr-export-opened-1252.csv",
         {},
         "Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che salva in "
         "UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri \"Europa occidentale "
         "(Windows-1252/WinLatin 1)\" e lo ha salvato, e le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al "
         "posto di \"\u00E8\"). Va ripreso "
         "il file com'era prima (o salvato di nuovo dalla pagina). "
             + openSteps("Unicode (UTF-8)") + " Il file non è stato letto."},
        {"calls-libreoffice-fr-export-text.csv", written, {}},
        // An earlier version's log (Windows-1252) opened as its refusal says.
        {"calls-libreoffice-fr-1252-text.csv", written, {}},
    };
    check(Page::IDC_FROM_FILE, true);
    for (const auto &c : cases) {
        const QString path = c.file.contains('/') ? c.file : fixtures + "/" + c.file;
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(page->ImportCalls(other.fileName(), "CSV"));
        const QStringList before = cells();
        ASSERT_EQ(before.size(), 1);
        testsupport::clearMessageBoxes();
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) { return QStringList{path}; });
        click(Page::IDC_READ);
        platform::SetFileDialogHandler({});
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        EXPECT_EQ(cells().join('\n').toStdString(), (c.read.isEmpty() ? before : c.read).join('\n').toStdString());
    }
}

// Call logs "Salva" wrote, opened in LibreOffice with ';' alone and the columns
// "Standard" or with every step (make-fixtures.sh), read by the user's road: "Da file"
// and "Leggi" clicked in the window. Whatever the tariffs hold (a mobile table "3", a
// services table "1", Alfa's carrier code 1055, or no mobile table), a number nothing
// of the numbering plan begins with is named with its row, and a mobile number is
// never said to have lost a zero.
TEST_F(CallLogListTest, NumbersThatLostTheirZerosAreNamedWhateverTheTariffsHold)
{
    const auto tariffs = [](bool services, bool mobile) {
        CConfigModel &model = theConfigModel();
        calltest::loadTariffs(model);
        ProviderRecord *base = model.GetProviders().front();
        if (services)
            calltest::addTable(base, "Servizi", {"1"}, 5.0, 5.0, 0.0);
        if (!mobile) {
            for (qsizetype k = 0; k < base->tables.size(); ++k) {
                if (base->tables[k]->name == "Cellulari")
                    delete base->tables.takeAt(k);
            }
        }
        model.ExpandPrefixTables();
    };
    const QString fixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR);
    const struct {
        const char *file;
        bool services, mobile; // what the tariffs hold
        QStringList numbers;
        QString notice;
    } cases[] = {
        // 0105512345, 3351234567, 0112345678, 3471234567 with "Standard" columns: the
        // carrier's code 1055 with no number after it, the emergency range: lost.
        {"calls-libreoffice-carrier-semicolon.csv",
         true,
         true,
         {"105512345", "3351234567", "112345678", "3471234567"},
         lostNumberText(4, "105512345", was("0105512345"), numberRows({{6, "112345678", was("0112345678")}}))},
        {"calls-libreoffice-carrier-semicolon.csv",
         false,
         false,
         {"105512345", "3351234567", "112345678", "3471234567"},
         lostNumberText(4, "105512345", was("0105512345"), numberRows({{6, "112345678", was("0112345678")}}))},
        // Mobile numbers alone so opened, with no mobile table: nothing lost.
        {"calls-libreoffice-mobile-semicolon.csv",
         false,
         false,
         {"3471234567", "3351234567", "3201234567", "3331234567"},
         {}},
        {"calls-libreoffice-mobile-semicolon.csv",
         true,
         true,
         {"3471234567", "3351234567", "3201234567", "3331234567"},
         {}},
        // Every step followed, no mobile table: as written, nothing said.
        {"calls-libreoffice-semicolon-text.csv",
         false,
         false,
         {"0522123456", "3351234567", "021234", "00390212345"},
         {}},
        // The page's own file, untouched.
        {"calls.csv", false, false, {"0522123456", "3351234567", "021234", "00390212345678901234"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.services ? ", tariffs 1, 3 and 1055" : "")
                     + (c.mobile ? "" : ", no mobile table"));
        tariffs(c.services, c.mobile);
        testsupport::clearMessageBoxes();
        platform::ScopedHook<&platform::SetFileDialogHandler> files(
            [&](const platform::FileDialogRequest &) { return QStringList{fixtures + "/" + c.file}; });
        if (!page->Item<QAbstractButton>(Page::IDC_FROM_FILE)->isChecked())
            testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_FROM_FILE));
        ASSERT_TRUE(page->Item<QAbstractButton>(Page::IDC_FROM_FILE)->isChecked());
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_READ));
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.notice.toStdString());
        // In the list's order.
        QStringList listed = column(3), numbers = c.numbers;
        listed.sort();
        numbers.sort();
        EXPECT_EQ(listed, numbers);
    }
}

// "Salva" of the page, as CSV and as LOG, read back by "Da file" and "Leggi", all clicked
// in the window: the page's own file, untouched, is read as it was written without a
// word, though its service and mobile numbers could be others' without their zeros and
// its days are all 12 or less: here, from another computer (no record of it) and as a
// copy whose line ends became LF. Saved again by a spreadsheet (its title line as wide
// as the calls), or changed by another program (a line added), it keeps every notice due.
TEST_F(CallLogListTest, ThePagesOwnUntouchedFileIsReadAsWrittenWhereverItIsAndAChangedOneKeepsItsNotices)
{
    click(Page::IDC_READ);
    deliver({record(11, 33, "3351234567", 2, 125, stamp(2012, 5, 7, 9)),
             record(11, 33, "800123456", 2, 60, stamp(2012, 5, 8, 10)),
             record(11, 33, "3511234567", 2, 60, stamp(2012, 5, 9, 11)),
             record(11, 33, "0551234567", 2, 60, stamp(2012, 5, 12, 12))});
    const QStringList numbers = column(3), dates = column(4);
    ASSERT_EQ(numbers.size(), 4);
    const QString days = "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette "
                         "con il giorno prima (31/12/2012).";
    const struct {
        const char *file;
        QByteArray (*changed)(QByteArray);
        QString notices;
    } cases[] = {
        {"chiamate.csv",
         [](QByteArray bytes) { return bytes.replace(bytes.indexOf("\r\n\r\n"), 4, ";;;;;;;;\r\n;;;;;;;;\r\n"); },
         days + "\n"
             + openNumberText(
                 4 + int(numbers.indexOf("800123456")), "800123456", was("0800123456"),
                 numberRows({{4 + int(numbers.indexOf("3511234567")), "3511234567", was("03511234567")}}))},
        {"chiamate.txt", [](QByteArray bytes) { return bytes + "\r\n"; }, days},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        platform::ScopedHook<&platform::SetFileDialogHandler> files(
            [&](const platform::FileDialogRequest &) { return QStringList{path}; });
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_SAVE));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        const auto readBack = [&](const QByteArray &bytes) {
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
            file.close();
            testsupport::clearMessageBoxes();
            if (!page->Item<QAbstractButton>(Page::IDC_FROM_FILE)->isChecked())
                testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_FROM_FILE));
            testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_READ));
            EXPECT_EQ(column(3), numbers);
            EXPECT_EQ(column(4), dates);
            return testsupport::messageBoxTexts().join('\n').toStdString();
        };
        EXPECT_EQ(readBack(saved), "") << "written here";
        QFile::remove(model::OwnFiles::StorePath());
        EXPECT_EQ(readBack(saved), "") << "from another computer";
        EXPECT_EQ(readBack(QByteArray(saved).replace("\r\n", "\n")), "") << "a copy with LF";
        EXPECT_EQ(readBack(c.changed(saved)), c.notices.toStdString()) << "changed";
    }
}

// A list read from a file whose numbers may have lost their zeros (the office's log
// saved by LibreOffice with ';' alone and "Standard" columns), saved with "Salva" and
// read back, all clicked in the window: the same numbers named again, here and from
// another computer; the saved file carries no proof of the page's own. A list read from
// the page's own file and saved reads back without a word.
TEST_F(CallLogListTest, AListReadWithNumbersInDoubtIsSavedSoThatReadingItAgainNamesThem)
{
    const QString fixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR);
    QTemporaryDir dir;
    const QString saved = dir.filePath("salvato.csv");
    QString path;
    platform::ScopedHook<&platform::SetFileDialogHandler> files(
        [&](const platform::FileDialogRequest &) { return QStringList{path}; });
    const auto read = [&](const QString &file) {
        path = file;
        testsupport::clearMessageBoxes();
        if (!page->Item<QAbstractButton>(Page::IDC_FROM_FILE)->isChecked())
            testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_FROM_FILE));
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_READ));
        return testsupport::messageBoxTexts().join('\n');
    };
    const auto save = [&] {
        path = saved;
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_SAVE));
        ASSERT_TRUE(QFileInfo(saved).isFile());
    };
    for (const char *file : {"calls-office-semicolon.csv", "calls-office.csv"}) {
        SCOPED_TRACE(file);
        const bool inDoubt = QLatin1String(file) != QLatin1String("calls-office.csv");
        const QString first = read(fixtures + "/" + file);
        ASSERT_EQ(first.contains("riga 11, campo \"Numero\": \"390612345678\""), inDoubt) << first.toStdString();
        const QStringList numbers = column(3);
        save();
        const QString again = read(saved);
        EXPECT_EQ(column(3), numbers);
        EXPECT_EQ(again.contains("riga 11, campo \"Numero\": \"390612345678\""), inDoubt) << again.toStdString();
        QFile::remove(model::OwnFiles::StorePath());
        EXPECT_EQ(read(saved).toStdString(), again.toStdString()) << "from another computer";
    }
}

// A log of many calls: read and listed under a window with a bar that follows the
// reading and paints while it does, whose "Annulla" leaves the list as it was; a
// second file read gives back what the first took.
TEST_F(CallLogListTest, ALargeLogIsReadUnderAProgressWindowThatCanBeCancelled)
{
    QTemporaryDir dir;
    const QString large = writeCallLog(dir, "large.csv", 20000), small = writeCallLog(dir, "small.csv", 3);
    const QStringList before = column(3);
    check(Page::IDC_FROM_FILE, true);

    auto readWatched = [&](const QString &path, int cancelAt) {
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) { return QStringList{path}; });
        testsupport::clearMessageBoxes();
        const ProgressWatch watch = watchProgress([&] { click(Page::IDC_READ); }, cancelAt);
        platform::SetFileDialogHandler({});
        return watch;
    };

    const ProgressWatch cancelled = readWatched(large, 2);
    ASSERT_EQ(cancelled.steps, 2);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(column(3), before);

    const ProgressWatch read = readWatched(large, 0);
    EXPECT_EQ(read.title, "Lettura del log chiamate");
    EXPECT_TRUE(read.modal);
    ASSERT_GE(read.steps, 3);
    EXPECT_TRUE(std::is_sorted(read.positions.begin(), read.positions.end()));
    EXPECT_GT(read.positions.back(), read.positions.front());
    EXPECT_GE(read.paints, 2) << "painted while reading";
    // Read, then listed: too late to stop then.
    EXPECT_TRUE(read.cancelOffered.front());
    EXPECT_FALSE(read.cancelOffered.back());
    EXPECT_GE(read.positions.back(), 800);
    ASSERT_EQ(page->RowCount(), 20000);
    EXPECT_EQ(page->Entries().size(), 20000);
    const qsizetype largeBytes = page->Entries().bytes();

    // A file too short for the window is read at once; the large one's calls are gone.
    const ProgressWatch quick = readWatched(small, 0);
    EXPECT_EQ(quick.steps, 0);
    EXPECT_EQ(page->RowCount(), 3);
    EXPECT_LT(page->Entries().bytes() * 100, largeBytes);
}

TEST_F(CallLogListTest, ALargeListIsSavedAndPrintedUnderTheWindowThatCanStopIt)
{
    // More calls than a few hundred pages hold.
    QTemporaryDir dir;
    const QString large = writeCallLog(dir, "large.csv", 30000);
    ASSERT_TRUE(page->ImportCalls(large, "CSV"));
    ASSERT_EQ(page->RowCount(), 30000);
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };

    // "Salva": stopped, the file the path held stays as it was; else written whole.
    const QString out = dir.filePath("out.csv");
    QFile held(out);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly) && held.write("held") == 4);
    held.close();
    auto saveWatched = [&](int cancelAt) {
        platform::ScopedHook<&platform::SetFileDialogHandler> files(
            [&](const platform::FileDialogRequest &) { return QStringList{out}; });
        testsupport::clearMessageBoxes();
        return watchProgress([&] { click(Page::IDC_SAVE); }, cancelAt);
    };
    const ProgressWatch stopped = saveWatched(2);
    ASSERT_EQ(stopped.steps, 2);
    EXPECT_EQ(bytesOf(out), "held");
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    const ProgressWatch saved = saveWatched(0);
    EXPECT_EQ(saved.title, "Salvataggio del log chiamate");
    EXPECT_TRUE(saved.modal);
    ASSERT_GE(saved.steps, 3);
    EXPECT_TRUE(std::is_sorted(saved.positions.begin(), saved.positions.end()));
    EXPECT_GT(saved.positions.back(), saved.positions.front());
    EXPECT_GE(saved.paints, 2) << "painted while writing";
    EXPECT_FALSE(saved.cancelOffered.contains(false));
    EXPECT_TRUE(bytesOf(out) == bytesOf(large)) << "the list written as the file it was read from";

    // "Stampa": asked first; "No" prints nothing.
    const QString pdf = dir.filePath("calls.pdf");
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDNO});
    const ProgressWatch declined = watchProgress([&] { printToPdf(*page, pdf); }, 0);
    EXPECT_EQ(declined.steps, 0);
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].startsWith("La stampa è di "))
        << testsupport::messageBoxTexts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    // "Sì": printed page by page under the window until "Annulla", which leaves the
    // file the path held as it was and nothing printed so far beside it.
    QFile heldPdf(pdf);
    ASSERT_TRUE(heldPdf.open(QIODevice::WriteOnly) && heldPdf.write("held") == 4);
    heldPdf.close();
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDYES});
    const ProgressWatch printed = watchProgress([&] { printToPdf(*page, pdf); }, 3);
    EXPECT_EQ(printed.title, "Stampa del log chiamate");
    EXPECT_TRUE(printed.modal);
    ASSERT_EQ(printed.steps, 3);
    EXPECT_TRUE(std::is_sorted(printed.positions.begin(), printed.positions.end()));
    EXPECT_FALSE(printed.cancelOffered.contains(false));
    EXPECT_EQ(bytesOf(pdf), "held");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    EXPECT_EQ(testsupport::messageBoxTexts().size(), 1) << "the question alone: a stop says nothing";
}

// "Stampa" to a PDF and "Salva" on a full disk: each says it failed with the
// system's reason, and the file the path held stays as it was with nothing beside it;
// with room again, the printout takes its place whole.
TEST_F(CallLogListTest, PrintoutsAndSavesToAFullDiskKeepTheOldFileAndSayWhy)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no file system of the test's own can be mounted (needs root)";
    const QString pdf = disk.Path("calls.pdf"), csv = disk.Path("calls.csv");
    for (const QString &path : {pdf, csv}) {
        QFile held(path);
        ASSERT_TRUE(held.open(QIODevice::WriteOnly) && held.write("held") == 4);
    }
    ASSERT_TRUE(disk.Fill());
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QString reason = platform::SystemReason(ENOSPC);
    auto files = [&] { return QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList before = files();

    testsupport::clearMessageBoxes();
    printToPdf(*page, pdf);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file %1: %2.").arg(pdf, reason)});
    EXPECT_EQ(bytesOf(pdf), "held");
    EXPECT_EQ(files(), before);

    testsupport::clearMessageBoxes();
    {
        platform::ScopedHook<&platform::SetFileDialogHandler> dialog(
            [&](const platform::FileDialogRequest &) { return QStringList{csv}; });
        testsupport::clickThroughWindow(page->GetDlgItem(Page::IDC_SAVE));
    }
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QStringLiteral("Impossibile scrivere il file %1: %2.").arg(csv, reason)});
    EXPECT_EQ(bytesOf(csv), "held");
    EXPECT_EQ(files(), before);

    disk.Empty();
    testsupport::clearMessageBoxes();
    printToPdf(*page, pdf);
    EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), "");
    EXPECT_TRUE(bytesOf(pdf).startsWith("%PDF"));
    EXPECT_TRUE(bytesOf(pdf).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(QFileInfo(pdf).permissions(), QFileInfo(csv).permissions()) << "as the file was, not the owner's alone";
}

TEST_F(CallLogListTest, ThePrintoutRunsAtTheQualityOfTheApplicationsPrinter)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
    // A picture printed at its own size: 300 pixels are one inch at 300 dots per inch.
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(useHeaderPicture(dir, 300, 60));
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.fitImageToWidth = 0;
    cfg.imageFirstPageOnly = 1;
    cfg.headerImageAlignment = 1;
    // The print setup chose quality 300 for the application's printer.
    QPrinter &printer = platform::DefaultPrinter();
    const int quality = printer.resolution();
    printer.setResolution(300);
    const QString pdf = dir.filePath("quality.pdf");
    QPrinter *asked = printToPdf(*page, pdf);
    cfg.SetHeaderImagePath({});
    printer.setResolution(quality);
    EXPECT_EQ(asked, &printer);
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "200", "-f", "1", "-l", "1", pdf, dir.filePath("q")}), 0);
    const QImage page(dir.filePath("q-1.png"));
    ASSERT_FALSE(page.isNull());
    if (const QString snap = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR"); !snap.isEmpty())
        page.save(snap + "/calllog-printout-picture-300dpi.png");
    // One inch is 200 pixels at 200 dots per inch.
    int left = page.width(), right = -1;
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (const QRgb c = page.pixel(x, y); qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR(right - left + 1, 200, 3);
}

TEST_F(CallLogListTest, PrintoutAndPictures)
{
    // Enough calls for a second page, so the partial total shows; every band, the
    // longest names among them.
    QList<QByteArray> many;
    const QByteArray prefixes[] = {"0522", "02", "335", "0044"};
    for (int k = 0; k < 120; ++k)
        many << record(11 + k % 12, 33 + k % 3, prefixes[k % 4] + QByteArray::number(100000 + k), 2, 30 + k * 7,
                       stamp(2012, 5, 7 + k % 7, 8 + k % 12, k % 60));
    click(Page::IDC_READ);
    ASSERT_NO_FATAL_FAILURE(deliver(many));
    ASSERT_EQ(page->Rows().size(), 120);
    const QString dir = snapshotDir();
    const QString pdf = dir + "/calllog-printout.pdf";
    printToPdf(*page, pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    if (!QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
        EXPECT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "200", pdf, dir + "/calllog-printout"}), 0);
    }

    page->Item<QLineEdit>(Page::IDC_PREFIX)->setText("0522100");
    snapshot(*page, "calllog-page-filtered");
    page->Item<QLineEdit>(Page::IDC_PREFIX)->setText("");
    snapshot(*page, "calllog-page");
}

} // namespace
