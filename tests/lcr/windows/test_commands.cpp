// The file commands of the main window over what the pages entered: save and
// reopen the editor file, export the exchange's table, print the tariff report.
#include "platform/core/ProcessWide.h"
#include "tests/lcr/windows/Fixture.h"

#include "lcr/LccFile.h"
#include "lcr/LcrExport.h"
#include "lcr/LcrIniFile.h"
#include "lcr/windows/Veldmark2LCRApp.h"
#include "lcr/windows/HtmlPrint.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/FullDisk.h"
#include "platform/core/RegularFile.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

using namespace lcr;

using namespace lcrwin;
using testsupport::messageBoxes;

namespace {
// A file that cannot be opened reads as empty, the same as one with no bytes. Checks on the start
// or size of the content then fail without a crash.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test starts from the same two providers and a computed table. On a local weekday Alfa
// (index 0) takes 08:00 to 18:00 and Beta (index 1) the rest. On a local Saturday Beta takes 09:00
// to 12:00 and the rest has no provider, and Sunday has no band at all.
class Commands : public LcrWindow
{
protected:
    void SetUp() override
    {
        LcrWindow::SetUp();
        open();
        showPage(1);
        enterProvider("Alfa", "1055", QColor(200, 30, 30));
        enterBand(8, 0, 18, 0, "00200");
        enterProvider("Beta", "10666", QColor(30, 30, 200)); // five digits: the export keeps them
        // A band from 00:00 to 00:00 is the whole day, so Beta serves the half hours that Alfa's
        // cheaper band leaves free.
        enterBand(0, 0, 0, 0, "00300");
        pickDayType(DaySaturday);
        // The band still goes to Beta, the provider entered last; only the day type has changed.
        enterBand(9, 0, 12, 0, "00250");
        showPage(0);
        // The table comes from this command and not from entering the bands, so it has to run
        // after the last enterBand.
        command(CVeldmark2LCRDlg::ID_COMPUTE);
    }
    // Returns a copy of the chart's values, so a table taken before a command can be compared with
    // the one after it.
    static LcrProviderTable table() { return ProviderTable(*CVeldmark2LCRDlg::ChartSet()); }
};
} // namespace

// The table in the file is put to the test by an entry at Sunday 05:00 for mobile calls, where no
// band exists. A table recomputed from the bands would lack it, so equality at the end means the
// stored table was read back.
TEST_F(Commands, SavedConfigurationReopensWithItsTable)
{
    // A hand edit that only the file can bring back.
    GetDayRow(DaySunday, GetCategoryChart(CategoryMobile))->halfHours[10].provider = 1;
    // Both copies are taken before the save. This one therefore still has Beta's prefix as 10666,
    // which is why the loop below leaves prefixes out and the shortened one is checked by itself.
    const CLcrDocument saved = doc();
    const LcrProviderTable savedTable = table();

    // The name is given without an extension; the file is then expected as tariffe.lcc, with the
    // default extension added.
    nextFile = files.filePath("tariffe");
    // The answer has to be in place before the command, because the box is answered while the
    // command runs.
    testsupport::answerMessageBoxes({platform::IDYES}); // Beta's prefix is cut to four digits
    command(CVeldmark2LCRDlg::ID_FILE_SAVE);
    ASSERT_FALSE(fileRequests.isEmpty());
    EXPECT_TRUE(fileRequests.last().save);
    EXPECT_EQ(fileRequests.last().filter, "Fasce Orarie (*.lcc)|*.lcc||");
    EXPECT_EQ(fileRequests.last().defaultExtension, "lcc");
    ASSERT_TRUE(QFile::exists(files.filePath("tariffe.lcc")));

    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    command(CVeldmark2LCRDlg::ID_COMPUTE);
    // Unless the table has really changed here, finding the old one after the reopen would prove
    // nothing.
    ASSERT_NE(table(), savedTable);

    nextFile = files.filePath("tariffe.lcc");
    // The table computed since "New" counts as a change, so opening asks about it first; No lets
    // the open go on without saving.
    testsupport::answerMessageBoxes({platform::IDNO}); // the new table is not kept
    command(CVeldmark2LCRDlg::ID_FILE_OPEN);
    EXPECT_FALSE(fileRequests.last().save);
    for (int p = 0; p < kLcrProviders; ++p) {
        EXPECT_EQ(doc().providers[p].name, saved.providers[p].name) << p;
        EXPECT_EQ(doc().colours[p], saved.colours[p]) << p;
        // Twelve band lists for each provider: three day types times four categories.
        for (int n = 0; n < 12; ++n)
            EXPECT_EQ(doc().providers[p].List(n), saved.providers[p].List(n)) << p << " " << n;
    }
    // The file keeps the first four digits: 10666 comes back as 1066.
    EXPECT_EQ(doc().providers[1].prefix, "1066");
    EXPECT_EQ(table(), savedTable);
    showPage(1);
    EXPECT_EQ(providerLines(), (QStringList{"Alfa", "Beta"}));

    // Cancelling the open dialog changes nothing.
    nextFile.clear();
    // With an empty nextFile the dialog counts as cancelled. "New" empties the list first, so a
    // provider line afterwards could only come from a file opened in spite of that.
    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    command(CVeldmark2LCRDlg::ID_FILE_OPEN);
    EXPECT_TRUE(providerLines().isEmpty());
}

// Three files are refused in turn, a pipe, one too large and one that cannot be read, and then the
// good file opens. The good one at the end shows that the refusals did not come from the state of
// the window.
TEST_F(Commands, OnlyARegularFileOfAnEditorFilesSizeIsOpened)
{
    nextFile = files.filePath("tariffe");
    testsupport::answerMessageBoxes({platform::IDYES});
    command(CVeldmark2LCRDlg::ID_FILE_SAVE);
    ASSERT_TRUE(QFile::exists(files.filePath("tariffe.lcc")));
    // Starts from an empty configuration, so one provider line is enough to show that something of
    // a refused file was taken.
    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    showPage(1);
    testsupport::FifoWatch fifo(files.filePath("pipe.lcc"));
    ASSERT_TRUE(fifo.Made());
    QFile big(files.filePath("big.lcc"));
    // One byte over the limit is the smallest size that must be refused. Setting the length writes
    // no data, so the file costs nothing however high the limit is.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(LccFile::kMaxFileSize + 1)); // sparse
    big.close();

    // Both files are refused with the same text, which differs only in the path.
    for (const QString &path : {files.filePath("pipe.lcc"), big.fileName()}) {
        testsupport::clearMessageBoxes();
        nextFile = path;
        command(CVeldmark2LCRDlg::ID_FILE_OPEN);
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{QStringLiteral("Il file %1 è danneggiato o non è un file di configurazione LCR: la "
                                             "configurazione corrente non è stata modificata.")
                                  .arg(path)});
        EXPECT_TRUE(providerLines().isEmpty()) << path.toStdString();
    }
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";

    // A good file the user may not read: the system's reason is said.
    const QString locked = files.filePath("chiuso.lcc");
    // The locked file is a copy, so tariffe.lcc stays readable for the last step, and its content
    // is known to be good: only the permission can cause the refusal.
    ASSERT_TRUE(QFile::copy(files.filePath("tariffe.lcc"), locked));
    {
        testsupport::UnreadableFile unreadable(locked);
        testsupport::clearMessageBoxes();
        nextFile = locked;
        command(CVeldmark2LCRDlg::ID_FILE_OPEN);
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason())});
        EXPECT_TRUE(providerLines().isEmpty());
    }
    // Clears the refusal shown for the locked file, so the empty list below speaks for this open
    // alone.
    testsupport::clearMessageBoxes();
    nextFile = files.filePath("tariffe.lcc");
    command(CVeldmark2LCRDlg::ID_FILE_OPEN);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(providerLines(), (QStringList{"Alfa", "Beta"}));
}

// Each command runs twice: the first time a file is picked, the second time the dialog is
// cancelled and only the folder it offered is looked at.
TEST_F(Commands, EachKindOfFileIsPickedInTheFolderItWasLastPickedIn)
{
    testsupport::FileDialogProbe probe;
    // The folders must exist beforehand, since the save and the export write straight into them.
    ASSERT_TRUE(QDir().mkpath(files.filePath("fasce")) && QDir().mkpath(files.filePath("pabx")));
    testsupport::answerMessageBoxes({platform::IDYES}); // Beta's prefix is cut to four digits
    // The order matters: the save creates the file that the open then reads. The export comes
    // last, so that its folder is the most recent one when the editor's files are asked for again.
    const struct {
        int command;
        QString file;
    } pickers[] = {
        {CVeldmark2LCRDlg::ID_FILE_SAVE, files.filePath("fasce/tariffe.lcc")},
        {CVeldmark2LCRDlg::ID_FILE_OPEN, files.filePath("fasce/tariffe.lcc")},
        {CVeldmark2LCRDlg::ID_EXPORT, files.filePath("pabx/tabella.lcr")},
    };
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.command);
        probe.answer = p.file;
        command(p.command);
        // An empty answer cancels the dialog, so the second run writes and opens nothing.
        probe.answer.clear();
        command(p.command);
        EXPECT_EQ(probe.offered, QFileInfo(p.file).path());
    }
    // With a single folder for all kinds this would offer pabx, the last one used. The answer is
    // still empty, so the dialog is cancelled again.
    command(CVeldmark2LCRDlg::ID_FILE_OPEN); // the exchange's tables are not the editor's files
    EXPECT_EQ(probe.offered, files.filePath("fasce"));
}

TEST(LcrFolders, TheProgramKeepsTheFoldersInItsSettings)
{
    testsupport::FileDialogProbe probe; // answers the dialog
    // The settings are shared by the whole process. Resetting them drops folders left by earlier
    // tests, so the one found below was stored here.
    LcrIniFile() = CLcrIniFile();
    CVeldmark2LCRApp app; // its folders replace the probe's: the settings'
    probe.answer = QDir::tempPath() + "/x.lcc";
    platform::FileDialogRequest r;
    r.kind = "lcc";
    // The return value does not matter here. The effect is that the folder part of the answer is
    // stored under the request's kind: for x.lcc in the temporary folder, "lcc" gets the temporary
    // folder.
    platform::GetFileName(r);
    EXPECT_EQ(LcrIniFile().lastFolders.value("lcc"), QDir::tempPath());
    EXPECT_TRUE(probe.kept.isEmpty());
}

// A table slot that names a provider not in use (the chart never fills one so) is
// refused with its half hour, day and category: nothing of the file is taken.
TEST_F(Commands, ATableThroughAProviderNotInUseIsRefused)
{
    // Only index 0 is in use in this document, so any table value that names another provider must
    // be refused.
    CLcrDocument alfa;
    alfa.providers[0].name = QStringLiteral("Alfa");
    alfa.providers[0].prefix = QStringLiteral("1055");
    alfa.providers[0].List(0).append(LcrBand{LcrTime::Make(8, 0), LcrTime::Make(18, 0), 0.02f});
    const auto filled = [](quint8 value) {
        LcrProviderTable rows;
        for (auto &category : rows)
            for (auto &day : category)
                day.fill(value);
        return rows;
    };
    // A single bad slot in the last place: slot 47 of 48 is 23:30 to 00:00, on the last day and in
    // the last category. It is found only if the whole table is checked.
    LcrProviderTable lastSlot = filled(0);
    lastSlot[CategoryMobile][DaySunday][47] = 1;
    // The values that stand for no provider are accepted, as is 0, which names Alfa. This table
    // must come back from the file unchanged, with the two kinds of empty slot still distinct.
    LcrProviderTable unrouted = filled(kNoProvider);
    unrouted[CategoryLocal][DayWeekday][5] = kNeverComputed;
    unrouted[CategoryNational][DaySaturday][20] = 0;
    // The messages count providers from one, so the value 3 is reported as provider 4. When every
    // slot is bad, the first one is named: 00:00, weekday, local.
    const struct {
        const char *name;
        LcrProviderTable rows;
        const char *refusal; // after the path; nullptr: opens
    } cases[] = {
        {"all3", filled(3), "la tabella assegna la mezz'ora 00:00-00:30 (Feriali, LOCALI) al provider 4"},
        {"last", lastSlot, "la tabella assegna la mezz'ora 23:30-00:00 (Domenica, CELLULARI) al provider 2"},
        {"free5", filled(5), "la tabella assegna la mezz'ora 00:00-00:30 (Feriali, LOCALI) al provider 6"},
        {"unrouted", unrouted, nullptr},
    };
    // The current configuration is saved: the opens ask nothing about it.
    nextFile = files.filePath("corrente");
    testsupport::answerMessageBoxes({platform::IDYES}); // Beta's prefix is cut to four digits
    command(CVeldmark2LCRDlg::ID_FILE_SAVE);
    // If the document still counted as modified, each open below would first ask about saving, and
    // the box count of one would be wrong.
    ASSERT_FALSE(dlg->IsModified());
    const CLcrDocument before = doc();
    const LcrProviderTable beforeTable = table();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(QString::fromLatin1(c.name) + ".lcc");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Encode writes the bad table as it is, so the refusal comes from the reading side.
        f.write(LccFile::Encode(alfa, c.rows));
        f.close();
        testsupport::clearMessageBoxes();
        nextFile = path;
        command(CVeldmark2LCRDlg::ID_FILE_OPEN);
        // The case that opens replaces the current configuration, so it has to stay last in the
        // list: the others compare with the state from before the loop.
        if (!c.refusal) {
            EXPECT_TRUE(messageBoxes().isEmpty());
            EXPECT_EQ(doc().providers[0].name, QStringLiteral("Alfa"));
            EXPECT_EQ(table(), c.rows);
            continue;
        }
        ASSERT_EQ(messageBoxes().size(), 1);
        EXPECT_EQ(messageBoxes()[0].text,
                  "Il file " + QDir::toNativeSeparators(path) + " non è stato aperto: " + QString::fromUtf8(c.refusal)
                      + ", che non è in uso. La configurazione corrente non è stata modificata.");
        for (int p = 0; p < kLcrProviders; ++p) {
            EXPECT_EQ(doc().providers[p].name, before.providers[p].name) << p;
            EXPECT_EQ(doc().providers[p].prefix, before.providers[p].prefix) << p;
        }
        EXPECT_EQ(table(), beforeTable);
    }
}

// The exported table holds one byte per half hour, so slot = hour * 2: 08:00 is slot 16 and 18:00
// is slot 36.
TEST_F(Commands, ExportWritesTheExchangesTable)
{
    nextFile = files.filePath("pabx");
    command(CVeldmark2LCRDlg::ID_EXPORT);
    EXPECT_EQ(fileRequests.last().filter, "Fasce Orarie (*.lcr)|*.lcr||");
    const QByteArray lcr = readAll(files.filePath("pabx.lcr"));
    ASSERT_EQ(lcr.size(), 662);
    EXPECT_TRUE(lcr.startsWith("VELTO SpA"));
    EXPECT_EQ(lcr.mid(36, 8), "4850 LCR");
    // Each prefix takes six bytes, filled up with zeros. The length 12 is given because the text
    // would otherwise end at its first zero byte, and the literal is split because "\0" followed
    // by "10" would be read as one octal escape.
    EXPECT_EQ(lcr.mid(50, 12), QByteArray("1055\0\0" "10666\0", 12));
    // The cast to quint8 is needed because char may be signed, and 0xFF would then compare as -1.
    const auto at = [&](int category, int day, int slot) {
        return quint8(lcr.at(LcrExport::TableOffset(category, day) + slot));
    };
    // Slots 15 and 16 are either side of 08:00, 35 and 36 either side of 18:00. A band includes
    // its first half hour and stops before its end, so 18:00 is already Beta's.
    EXPECT_EQ(at(CategoryLocal, DayWeekday, 15), 1);
    EXPECT_EQ(at(CategoryLocal, DayWeekday, 16), 0);
    EXPECT_EQ(at(CategoryLocal, DayWeekday, 35), 0);
    EXPECT_EQ(at(CategoryLocal, DayWeekday, 36), 1);
    // 08:30 on Saturday lies before Beta's only band of that day, so no provider is entered; 09:00
    // is the first half hour with one.
    EXPECT_EQ(at(CategoryLocal, DaySaturday, 17), 0xFF);
    EXPECT_EQ(at(CategoryLocal, DaySaturday, 18), 1);
    EXPECT_EQ(at(CategoryMobile, DaySunday, 0), 0xFF);
}

TEST_F(Commands, PrintLoadsTheReportAndPrintsItsDocument)
{
    const QString snapshots = snapshotDir();
    pdfPath = snapshots + "/tariff-report.pdf";
    // Removes the PDF of an earlier run, which would otherwise satisfy the check for a PDF header.
    QFile::remove(pdfPath);
    // The name the print dialog offers for a file is the document's name + ".pdf".
    QString offered;
    // The hook only listens: it notes the name and passes the call on to the handler that was
    // there before. Without that call the printer would not be set up and nothing would reach
    // pdfPath.
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogs([&](QPrinter &printer, QWidget *parent) {
        offered = printer.docName() + ".pdf";
        return printDialogs.Former()(printer, parent);
    });
    command(CVeldmark2LCRDlg::ID_PRINT);
    EXPECT_EQ(offered, QStringLiteral("TABELLA TARIFFE PROVIDER.pdf"));
    CHtmlPrint *view = dlg->ReportView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(view->Printed());
    EXPECT_TRUE(readAll(pdfPath).startsWith("%PDF"));
    EXPECT_TRUE(view->FilePath().endsWith("/TmpFile/Veldmark2LCRRep.htm"));
    const QString shown = view->toPlainText();
    EXPECT_TRUE(shown.contains("TABELLA TARIFFE PROVIDER"));
    EXPECT_TRUE(shown.contains("Beta (Prefisso: 10666)"));
    EXPECT_TRUE(shown.contains("0.0250"));
    EXPECT_TRUE(messageBoxes().isEmpty());

    // The pages of the printout, to look at.
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // The page images are an extra for the eye; where the tool is not installed the test passes
    // without them.
    if (!pdftoppm.isEmpty()) {
        EXPECT_EQ(QProcess::execute(pdftoppm, {"-png", "-r", "60", pdfPath, snapshots + "/tariff-report"}), 0);
    }

    // A cancelled print dialog prints nothing; the next print replaces the report window.
    pdfPath.clear();
    command(CVeldmark2LCRDlg::ID_PRINT);
    // The view is fetched anew because the pointer taken above belongs to the report window that
    // this print has replaced.
    ASSERT_NE(dlg->ReportView(), nullptr);
    EXPECT_FALSE(dlg->ReportView()->Printed());
}

// A print to a PDF on a full disk keeps the old file byte for byte, says why and is not
// taken for printed; the next print, with room, is whole.
TEST_F(Commands, APrintToAFullDiskKeepsTheOldPdfAndSaysWhy)
{
    testsupport::FullDisk disk(256 * 1024);
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    pdfPath = disk.Path("report.pdf");
    const QByteArray good = "%PDF-1.4 an older report\n%%EOF\n";
    {
        QFile f(pdfPath);
        // The file is closed at the end of this block, so the old report is fully on the disk
        // before the remaining space is filled.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(good) == good.size());
    }
    ASSERT_TRUE(disk.Fill());
    testsupport::clearMessageBoxes();
    command(CVeldmark2LCRDlg::ID_PRINT);
    ASSERT_NE(dlg->ReportView(), nullptr);
    EXPECT_FALSE(dlg->ReportView()->Printed());
    EXPECT_EQ(readAll(pdfPath), good);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{
                  QStringLiteral("Impossibile scrivere il file %1: %2.").arg(pdfPath, platform::SystemReason(ENOSPC))});

    disk.Empty();
    testsupport::clearMessageBoxes();
    command(CVeldmark2LCRDlg::ID_PRINT);
    ASSERT_NE(dlg->ReportView(), nullptr);
    EXPECT_TRUE(dlg->ReportView()->Printed());
    EXPECT_TRUE(readAll(pdfPath).startsWith("%PDF"));
    // Both ends of the file are checked: a PDF cut short could still start with its header but
    // would lack the end mark. A line break after the mark is allowed.
    EXPECT_TRUE(readAll(pdfPath).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
}

TEST_F(Commands, AReportThatCannotBeWrittenIsNamedAndNotPrinted)
{
    // A path for the PDF is set although none is expected: had the print gone ahead, a file would
    // appear there.
    pdfPath = files.filePath("never.pdf");
    CHtmlPrint view;
    // The folder "missing" is never created, so the report file cannot be written and printing
    // must not begin.
    view.SetFilePath(files.filePath("missing/Veldmark2LCRRep.htm"));
    WriteTariffTables(view, doc());
    EXPECT_FALSE(view.Printed());
    EXPECT_FALSE(QFile::exists(pdfPath));
    ASSERT_EQ(messageBoxes().size(), 1);
    EXPECT_TRUE(messageBoxes().last().text.startsWith("Impossibile scrivere il file"));
}
