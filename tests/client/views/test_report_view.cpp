// The report view base: its kind, the page header and footer every printout gets
// from the print settings, the spool file's life, and the notices to the main
// window; the report window and its print preview as pictures.
#include "platform/core/ProcessWide.h"
#include "model/ModelLocale.h"
#include "settings/Utility.h"
#include "platform/ui/AppWindow.h"
#include "tests/client/views/ReportTestSupport.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FullDisk.h"
#include "platform/core/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <QMdiArea>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace reporttest;

namespace {

// A main window that counts the notices posted to it.
class NoticeCounter : public platform::AppWindow<QWidget>
{
public:
    // Keeps the message numbers in order of arrival and drops the two parameters.
    void OnAppMessage(int message, qintptr, qintptr) override { messages << message; }
    QList<int> messages;
};

class ReportView : public ReportFixture
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&CFatherClassView::SetMenuReloader> keepMenuReloader;
    platform::ScopedHook<&platform::SetPrintPreviewHandler> keepPreviews;

protected:
    // The base fixture is set up first. The main window has to be registered before a case opens a
    // view, since the notice sent on closing goes to it, and the reloader counts how often a view
    // asks for the menu.
    void SetUp() override
    {
        ReportFixture::SetUp();
        platform::SetMainWindow(&mainWindow);
        CFatherClassView::SetMenuReloader([this] { ++menuReloads; });
    }
    // The base goes first, so that a window it closes still finds a main window to notify. The
    // pointer is then cleared before the member it refers to is destroyed.
    void TearDown() override
    {
        ReportFixture::TearDown();
        platform::SetMainWindow(nullptr);
    }

    // Lays the report out on small pages (72 dpi, fixed metrics: a line is 10 high).
    std::vector<PrintSpoolRecord> pages(CFatherClassView &view, int *count)
    {
        return layOut(view, QSize(600, 800), 72, count);
    }

    NoticeCounter mainWindow;
    int menuReloads = 0;
};

// Picks out the page header lines. The test wants bit 0x01 set and bit 0x10 clear: 0x21 & 0x11 is
// 0x01 and is kept, while a table heading of 0x11 is dropped. The page number footer is 0x21 too,
// so cases that count header lines switch page numbers off first.
std::vector<PrintSpoolRecord> boldUnboxed(const std::vector<PrintSpoolRecord> &records)
{
    std::vector<PrintSpoolRecord> out;
    for (const auto &r : records)
        if (r.kind == 0 && (r.format & 0x11) == 0x01)
            out.push_back(r);
    return out;
}

TEST_F(ReportView, KindIsNoneUntilTheViewIsInitialised)
{
    // Built without being opened, the view has no kind yet, but it already knows its spool path.
    CConfigView lone;
    EXPECT_EQ(lone.GetViewKind(), CFatherClassView::KindNone);
    EXPECT_EQ(lone.GetSpoolPath(), CUtility::GetTmpFileFolder() + "ConfigLog.pag");
    CFatherClassView base;
    EXPECT_EQ(base.BuildReport(), 0);

    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewKind(), CFatherClassView::KindConfig);
    // Opening a view reloads the menu exactly once.
    EXPECT_EQ(menuReloads, 1);
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("Configurazione generale"));
}

TEST_F(ReportView, PasswordLevelTextsAndTableRowsWithoutATable)
{
    const QStringList texts = {"Nessuna password", "Secondaria", "Principale", "Password non definita",
                               "Password non definita"};
    // Levels 0 to 2 have texts of their own; 3 and -1, just outside that range, both give
    // "Password non definita".
    for (int level = 0; level <= 3; ++level)
        EXPECT_EQ(GetPasswordLevelText(level), texts[level]) << level;
    EXPECT_EQ(GetPasswordLevelText(-1), texts[4]);
    // A null table is accepted and reported by a 0, where a real one gives 1, so the callers need
    // no check of their own.
    EXPECT_EQ(CSectionReportView::SetTableHeader(nullptr, "a", "b", "c"), 0);
    EXPECT_EQ(CSectionReportView::AddTableRow(nullptr, "a", "b", "c"), 0);
    CPrintTable table;
    table.SetColumnCount(3);
    EXPECT_EQ(CSectionReportView::SetTableHeader(&table, "Codice", "Valore", "Password"), 1);
    EXPECT_EQ(table.GetColumn(1).text, QStringLiteral("Valore"));
    // The bits 0x01 and 0x10 together, which is how boldUnboxed() tells a column heading from a
    // page header line.
    EXPECT_EQ(table.GetColumn(1).format, 0x11);
    EXPECT_EQ(table.GetColumn(1).right, 50);
    EXPECT_EQ(table.GetColumn(1).shading, 2);
}

TEST_F(ReportView, WithoutPrintSettingsThereIsNoHeaderOrFooter)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.headerPages = 0;
    cfg.showPageNumber = 0;
    // A header line is given on purpose: with headerPages at 0 it must not be printed even though
    // there is text for it.
    theConfigModel().SetParam(118, QStringLiteral("Intestazione"));
    CConfigView *view = openConfig();
    int count = 0;
    const auto records = pages(*view, &count);
    // More than one page is needed, or the absence of a header on the later pages would go
    // unproven.
    EXPECT_GT(count, 1);
    EXPECT_EQ(count, view->GetPrintReport().GetPageCount());
    EXPECT_EQ(records.back().page, count);
    EXPECT_TRUE(boldUnboxed(records).empty());
    // The report starts at the top of the first page: its blank line, then its title.
    EXPECT_EQ(records[0].text, QStringLiteral(" "));
    EXPECT_EQ(records[0].top, 0);
    EXPECT_EQ(records[1].text, QStringLiteral("Configurazione generale"));
}

TEST_F(ReportView, HeaderLinesOnTheFirstPageOrOnEveryPage)
{
    theCfgIniFile().showPageNumber = 0;
    // This is the one header line filled in, so a page with a header adds one record. Mode 1 then
    // gives a single record and mode 2 as many as there are pages.
    theConfigModel().SetParam(119, QStringLiteral("Via dei Telefoni 12"));
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        theCfgIniFile().headerPages = mode;
        CConfigView *view = openConfig();
        int count = 0;
        const auto headers = boldUnboxed(pages(*view, &count));
        // With fewer pages the two modes would be hard to tell apart by their counts.
        ASSERT_GT(count, 2);
        ASSERT_EQ(int(headers.size()), mode == 1 ? 1 : count);
        for (size_t i = 0; i < headers.size(); ++i) {
            // Holds for both modes: the single header is on page 1, and with a header on every
            // page the record at index i belongs to page i + 1.
            EXPECT_EQ(headers[i].page, int(i) + 1);
            EXPECT_EQ(headers[i].text, QStringLiteral("Via dei Telefoni 12"));
            EXPECT_EQ(headers[i].fontName, QStringLiteral("Times New Roman"));
        }
        view->GetParentFrame()->close();
    }
}

TEST_F(ReportView, PageNumberFooterOnEveryPage)
{
    // The footer's text follows the language, and the search below looks for the English "Page 1",
    // "Page 2" and so on.
    theCfgIniFile().SetLanguage(QStringLiteral("Inglese"));
    CConfigView *view = openConfig();
    int count = 0;
    const auto records = pages(*view, &count);
    ASSERT_GT(count, 2);
    for (int page = 1; page <= count; ++page) {
        const auto footer = printtest::withText(printtest::onPage(records, page), QStringLiteral("Page %1").arg(page));
        ASSERT_EQ(footer.size(), 1u) << page;
        EXPECT_EQ(footer[0].format, 0x01 | 0x20); // bold, left
        EXPECT_EQ(footer[0].left, 0);
        EXPECT_GE(footer[0].top, 800 - 10 - 1); // below the usable area
    }
}

TEST_F(ReportView, UnreadableHeaderPictureLeavesTheHeaderLines)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetHeaderImagePath(testsupport::tempRoot() + "/missing.png");
    cfg.headerPages = 1;
    cfg.showPageNumber = 0;
    theConfigModel().SetParam(118, QStringLiteral("Ketra"));
    CConfigView *view = openConfig();
    int count = 0;
    // Cleared after the view has been opened, so the box counted below comes from the layout.
    testsupport::clearMessageBoxes();
    const auto records = pages(*view, &count);
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList{QStringLiteral("L'immagine dell'intestazione %1 non è stata trovata: la stampa prosegue senza.")
                        .arg(testsupport::tempRoot() + "/missing.png")});
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](auto &r) { return r.kind == 1; }), 0);
    const auto headers = boldUnboxed(records);
    ASSERT_EQ(headers.size(), 1u);
    // Without a picture the header line moves up to the top edge and leaves no gap.
    EXPECT_EQ(headers[0].top, 0);

    // One that is there and cannot be read is said with the system's reason.
    QImage logo(20, 5, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const QString locked = testsupport::tempRoot() + "/chiuso.png", memory = testsupport::tempRoot() + "/memoria.png";
    ASSERT_TRUE(logo.save(locked));
    ASSERT_TRUE(QFile::link("/proc/self/mem", memory));
    testsupport::UnreadableFile unreadable(locked);
    // Taken once as pictures, they have become no picture since.
    const QString empty = testsupport::tempRoot() + "/vuota.png", text = testsupport::tempRoot() + "/testo.png";
    // Both are first saved as real pictures and then emptied or overwritten. The names still end
    // in .png, so it is the content that gives them away.
    ASSERT_TRUE(logo.save(empty) && logo.save(text));
    QFile(empty).resize(0);
    QFile note(text);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly | QIODevice::Truncate) && note.write("logo della ditta\n") > 0);
    note.close();
    const QString goesOn = " La stampa prosegue senza l'immagine dell'intestazione.";
    const struct {
        QString path, said;
    } unread[] = {
        {empty, QStringLiteral("Il file %1 è vuoto: non è un'immagine.").arg(empty) + goesOn},
        {text, QStringLiteral("Il file %1 non è un'immagine di un formato conosciuto.").arg(text) + goesOn},
        {locked, QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason()) + goesOn},
        {memory,
         QStringLiteral("Impossibile leggere il file %1: %2.").arg(memory, platform::SystemReason(EIO)) + goesOn},
    };
    // The same view is laid out again for each path, which shows that the picture setting is read
    // at every layout and not kept from the first one. A failed picture gives one message and no
    // picture record, which would have kind 1.
    for (const auto &u : unread) {
        cfg.SetHeaderImagePath(u.path);
        testsupport::clearMessageBoxes();
        const auto without = pages(*view, &count);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{u.said});
        EXPECT_EQ(std::count_if(without.begin(), without.end(), [](auto &r) { return r.kind == 1; }), 0);
    }

    // A readable picture comes first, the header line under it.
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(testsupport::tempRoot() + "/logo.png"));
    cfg.SetHeaderImagePath(testsupport::tempRoot() + "/logo.png");
    // The picture is the first record, and the header line starts exactly at its lower edge.
    const auto withPicture = pages(*view, &count);
    ASSERT_EQ(withPicture[0].kind, 1);
    EXPECT_EQ(boldUnboxed(withPicture)[0].top, withPicture[0].bottom);
}

// A report printed to a PDF file is written beside it and takes its place whole: on
// a full disk the failure is said with the system's reason and the old file stays.
TEST_F(ReportView, APrintoutToAFileOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no file system of the test's own can be mounted (needs root)";
    const QString pdf = disk.Path("report.pdf");
    QFile held(pdf);
    // The old content is four known bytes, so the case can tell an untouched file from one
    // replaced or cut short.
    ASSERT_TRUE(held.open(QIODevice::WriteOnly) && held.write("held") == 4);
    held.close();
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    // Prints straight to the PDF and returns the number of pages, 0 on failure. The printer must
    // come back with the name it was given, although the report is written to another file first.
    auto printTo = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        platform::PrintJob job;
        job.direct = true;
        testsupport::clearMessageBoxes();
        const int pages = view->PrintPages(printer, job);
        EXPECT_EQ(printer.outputFileName(), pdf);
        return pages;
    };
    auto bytesOf = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(printTo(), 0);
    EXPECT_EQ(
        testsupport::messageBoxTexts(),
        QStringList{QStringLiteral("Impossibile scrivere il file %1: %2.").arg(pdf, platform::SystemReason(ENOSPC))});
    EXPECT_EQ(bytesOf(), "held");
    // Hidden files are listed as well, so a partly written report left behind under a dot name
    // would show up. "filler" is the file that takes up the disk.
    EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "report.pdf"}));
    // With room again the same printout succeeds without a message, and the "%PDF" at the start
    // shows that the old bytes have been replaced.
    disk.Empty();
    EXPECT_GT(printTo(), 0);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    EXPECT_TRUE(bytesOf().startsWith("%PDF"));
}

TEST_F(ReportView, ClosingDeletesTheSpoolFileAndTellsTheMainWindow)
{
    CConfigView *printed = openConfig();
    int count = 0;
    // Laying out the pages is what creates the spool file; opening the view alone does not.
    pages(*printed, &count);
    const QString spool = printed->GetSpoolPath();
    ASSERT_TRUE(QFile::exists(spool));
    menuReloads = 0;
    // The file is gone as soon as the delete returns, but the notice is posted and arrives through
    // the event loop, so it has to be waited for.
    delete printed->GetParentFrame();
    EXPECT_FALSE(QFile::exists(spool));
    EXPECT_TRUE(testsupport::waitFor([&] { return mainWindow.messages.size() == 1; }));
    EXPECT_EQ(mainWindow.messages, QList<int>({platform::WM_APP + 7}));

    // A report that never printed leaves the folder as it was.
    const QStringList before = QDir(CUtility::GetTmpFileFolder()).entryList(QDir::Files);
    // Closing sends its notice whether or not the report was printed, hence the second message
    // expected below.
    delete openConfig()->GetParentFrame();
    EXPECT_EQ(QDir(CUtility::GetTmpFileFolder()).entryList(QDir::Files), before);
    EXPECT_TRUE(testsupport::waitFor([&] { return mainWindow.messages.size() == 2; }));
}

// The report window in the main frame and its print preview, for a look.
// Kept for the pictures it writes.
class ReportViewPictures : public ReportView
{
};

TEST_F(ReportViewPictures, WindowAndPreview)
{
    theConfigModel().SetParam(118, QStringLiteral("Ketra Impianti S.r.l."));
    theCfgIniFile().headerPages = 2;
    frame.show();
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->showMaximized();
    QCoreApplication::processEvents();
    snapshot(frame, "config-report-window");

    int previewPages = 0;
    // Stands in for the preview the command would open: it shows the dialog, takes its picture and
    // closes it without waiting for a user.
    platform::ScopedHook<&platform::SetPrintPreviewHandler> printPreviewHandler(
        [&](QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent) {
            printer.setPageSize(QPageSize(QPageSize::A4));
            QPrintPreviewDialog dialog(&printer, parent);
            // Connected before the dialog is shown, because showing it is what asks for the pages.
            // The page count is read after paint() has laid the report out for that printer.
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
                paint(p);
                previewPages = view->GetPrintReport().GetPageCount();
            });
            dialog.resize(900, 1000);
            dialog.show();
            QCoreApplication::processEvents();
            snapshot(dialog, "config-report-preview");
            dialog.close();
        });
    // The handler runs inside this call, so previewPages is filled in by the time it returns. It
    // would still be 0 if the preview had not painted.
    EXPECT_TRUE(frame.RouteCommand(platform::ID_FILE_PRINT_PREVIEW));
    EXPECT_GT(previewPages, 4);
}

} // namespace
