// Documents and views in the MDI frame: templates, updates, frames, the command
// route, saving, printing, and the recent-file list.
#include "platform/core/ProcessWide.h"
#include "platform/core/Profile.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/DocView.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

namespace {

// Drives documents, views and the MDI frame through real windows, and prints to PDF files instead
// of paper. LinesDoc and PagesView write to one shared Journal, so creation, first update and
// destruction can be compared as an ordered list of strings. The fixture's template makes both
// objects, the frame routes command ids to them, and hooks answer in place of the file, print and
// preview dialogs. Message boxes are collected by the test support code, so a case clears them
// before it counts a second batch. The cases at the end use the recent-file list, the status bar
// and the command table without a frame.
struct Journal {
    QStringList events;
};

// A document of text lines, written one per line.
class LinesDoc : public Document
{
public:
    explicit LinesDoc(Journal *j) : journal(j) {}
    ~LinesDoc() override { journal->events << "doc deleted"; }
    bool OnNewDocument() override
    {
        journal->events << "new";
        SetTitle("Lines");
        return Document::OnNewDocument();
    }
    void Serialize(Archive &ar) override
    {
        if (ar.IsStoring()) {
            // A newline follows the last line too, so {"uno", "due"} is stored as "uno\ndue\n".
            for (const QString &l : lines)
                ar.WriteString(l + '\n');
        } else {
            QString l;
            // Appends to what lines already holds; the loop ends at the first ReadString that
            // returns false.
            while (ar.ReadString(l))
                lines << l;
        }
    }
    QStringList lines;
    // Not owned. The destructor still writes to it, so the journal must outlive the document.
    Journal *journal;
};

// A view that draws one text per page and counts what it was told.
class PagesView : public ViewWindow<QLabel>
{
public:
    PagesView(Journal *j, int pages) : journal(j), pages(pages) {}
    void OnInitialUpdate() override
    {
        journal->events << "initial update";
        View::OnInitialUpdate();
    }
    // Records the hint alone, narrowed to int; the sender is ignored, because the cases tell the
    // views apart by their own lists.
    void OnUpdate(View *, qintptr hint) override { updates << int(hint); }
    void OnDestroy() override { journal->events << "view destroyed"; }
    void OnBeginPrinting(DeviceContext &, PrintJob &job) override
    {
        // With pages at 0 the job keeps the last page it came with, which is how the printing case
        // gets a view that does not know its length.
        if (pages > 0)
            job.SetMaxPage(pages);
    }
    void OnPrint(DeviceContext &dc, PrintJob &job) override
    {
        // Noted before anything is drawn, in the order the pages are asked for; a page painted
        // twice is listed twice.
        printed << job.currentPage;
        LogFont f;
        f.height = -60;
        f.faceName = "DejaVu Sans";
        dc.SelectFont(f);
        dc.TextOut(100, 100, QString("Pagina %1").arg(job.currentPage));
    }
    Journal *journal;
    int pages;
    QList<int> updates;
    QList<int> printed;
};

class DocViewTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;
    platform::ScopedHook<&platform::SetPrintDialogHandler> keepPrintDialogs;

protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        // Has to come before the first open, so that the template knows which frame its child
        // windows belong to.
        tmpl.SetFrameWindow(&frame);
        frame.resize(800, 600);
    }
    // The save case installs a list that lives on its own stack, so the installed pointer is
    // cleared before another case can reach it.
    void TearDown() override { RecentFileList::Install(nullptr); }
    LinesDoc *open()
    {
        // Opening without a path makes a new document. The cast holds because the template's
        // factory returns nothing but LinesDoc, and a null result stays null for the caller to
        // check.
        auto *doc = static_cast<LinesDoc *>(tmpl.OpenDocumentFile());
        return doc;
    }
    // value(0) gives null for a document without views, where indexing would be out of range; doc
    // itself must not be null.
    PagesView *viewOf(Document *doc) { return static_cast<PagesView *>(doc->GetViews().value(0)); }

    // Declared before the frame and the template: members are destroyed in reverse order, so
    // documents and views that go with those two can still write here.
    Journal journal;
    // Read by the view factory when a view is made; a change made later does not reach views that
    // already exist.
    int pages = 3;
    MDIFrame frame;
    DocTemplate tmpl{128, [this] { return new LinesDoc(&journal); },
                     [this] { return new PagesView(&journal, pages); }};
};

} // namespace

TEST_F(DocViewTest, OpeningMakesDocumentViewAndFrameAndClosingTheFrameEndsBoth)
{
    LinesDoc *doc = open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(journal.events, (QStringList{"new", "initial update"}));
    ASSERT_EQ(frame.MDIChildren().size(), 1);
    ChildFrame *child = frame.MDIChildren().first();
    EXPECT_EQ(child->windowTitle(), "Lines");
    EXPECT_EQ(frame.MDIGetActive(), child);
    EXPECT_EQ(frame.GetActiveDocument(), doc);
    EXPECT_EQ(viewOf(doc)->GetParentFrame(), child);
    EXPECT_EQ(tmpl.GetDocuments(), QList<Document *>{doc});

    doc->SetTitle("Altro");
    EXPECT_EQ(child->windowTitle(), "Altro");

    // Goes null by itself when the document is destroyed, so the end of its life can be checked
    // without touching freed memory.
    QPointer<Document> alive(doc);
    EXPECT_TRUE(child->close());
    // No event loop runs in this case, so a deletion that close() has only queued must be
    // delivered by hand before the pointer is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the frame's deleteLater
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(frame.MDIChildren().isEmpty());
    // mid(2) skips "new" and "initial update" from the opening. The view has to go before the
    // document it shows.
    EXPECT_EQ(journal.events.mid(2), (QStringList{"view destroyed", "doc deleted"}));
    EXPECT_TRUE(tmpl.GetDocuments().isEmpty());
}

TEST_F(DocViewTest, UpdatesReachEveryViewButTheSender)
{
    LinesDoc *doc = open();
    // A second frame on the same document takes two steps: CreateNewFrame makes the window with
    // its view, and InitialUpdateFrame gives that view its first update.
    ChildFrame *second = tmpl.CreateNewFrame(doc);
    tmpl.InitialUpdateFrame(second);
    auto *a = static_cast<PagesView *>(doc->GetViews()[0]);
    auto *b = static_cast<PagesView *>(doc->GetViews()[1]);
    // Drops whatever the initial updates recorded, so that the lists hold just the hints sent
    // below.
    a->updates.clear();
    b->updates.clear();
    doc->UpdateAllViews(a, 7);
    EXPECT_TRUE(a->updates.isEmpty());
    EXPECT_EQ(b->updates, QList<int>{7});
    doc->UpdateAllViews(nullptr, 8);
    EXPECT_EQ(a->updates, QList<int>{8});
    // One of two frames closes: the document stays with the other view.
    QPointer<Document> alive(doc);
    // Deleted directly, not closed, so there is no deferred deletion to deliver first.
    delete second;
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(doc->GetViews().size(), 1);
}

TEST_F(DocViewTest, NextWalksTheChildrenInOpeningOrderAndComesRound)
{
    open();
    open();
    open();
    const QList<ChildFrame *> kids = frame.MDIChildren();
    ASSERT_EQ(kids.size(), 3);
    // Fixes the starting point, so the walk does not depend on which child was left active by the
    // three openings.
    frame.MDIActivate(kids[0]);
    QList<ChildFrame *> seen;
    // Four readings for three children: each is taken before the step, giving 0, 1, 2 and then 0
    // again, which proves the wrap.
    for (int i = 0; i < 4; ++i) {
        seen << frame.MDIGetActive();
        frame.MDINext();
    }
    EXPECT_EQ(seen, (QList<ChildFrame *>{kids[0], kids[1], kids[2], kids[0]}));
}

TEST_F(DocViewTest, CommandsGoToTheViewThenTheDocumentThenTheFrame)
{
    int frameRan = 0;
    frame.Commands().On(ID_FILE_PRINT, [&](int) { ++frameRan; });
    // An id that neither the view nor the document handles, used below to show a command falling
    // through to the frame.
    frame.Commands().On(32805, [&](int) { ++frameRan; });
    // Without a view the frame's own handler runs; save has nobody and is disabled.
    EXPECT_TRUE(frame.QueryCommand(ID_FILE_PRINT).IsEnabled());
    EXPECT_FALSE(frame.QueryCommand(ID_FILE_SAVE).IsEnabled());
    EXPECT_FALSE(frame.QueryCommand(ID_FILE_SEND_MAIL).IsEnabled());
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT));
    EXPECT_EQ(frameRan, 1);

    open();
    EXPECT_TRUE(frame.QueryCommand(ID_FILE_SAVE).IsEnabled());
    EXPECT_TRUE(frame.QueryCommand(ID_FILE_PRINT_PREVIEW).IsEnabled());
    // The view's print goes first: its dialog is cancelled (no handler), the frame's never runs.
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT));
    // Still 1 from the run before the document was opened. RouteCommand returned true because the
    // view took the command, not because anything was printed.
    EXPECT_EQ(frameRan, 1);
    EXPECT_TRUE(frame.RouteCommand(32805));
    EXPECT_EQ(frameRan, 2);
}

TEST_F(DocViewTest, MenuAndToolBarActionsFollowTheirCommands)
{
    bool checked = false;
    int ran = 0;
    // The rule reads the same flag the handler toggles, so a menu item that is refreshed after the
    // command shows the new state.
    frame.Commands().On(32805, [&](int) { ++ran; checked = !checked; },
                        [&](CmdUI &ui) { ui.SetCheck(checked); });
    frame.Commands().On(32776, {}); // listed, handled by nobody yet
    frame.SetMenu(BuildMenuBar({{"&Visualizza", 0, {{"Barra dei c&lient connessi", 32805}, {}, {"&Invia", 32776}}}}));
    auto *bar = frame.addToolBar("main");
    // The order matters to the checks below: first() is the button for 32776 and last() the one
    // for 32805.
    AddToolButtons(bar, {{32776, 0}, {0, 0}, {32805, 0}});
    frame.AddCommandActions(bar);
    QAction *accel = frame.AddAccelerator(QKeySequence("Ctrl+L"), 32805);

    frame.UpdateCommandUI();
    QAction *menuItem = FindAction(frame.GetMenu(), 32805);
    ASSERT_NE(menuItem, nullptr);
    EXPECT_TRUE(menuItem->isEnabled());
    // Nothing made the item checkable by hand; its rule calling SetCheck is enough, even with
    // false.
    EXPECT_TRUE(menuItem->isCheckable());
    EXPECT_FALSE(menuItem->isChecked());
    EXPECT_FALSE(FindAction(frame.GetMenu(), 32776)->isEnabled());
    EXPECT_FALSE(bar->actions().first()->isEnabled());

    bar->actions().last()->trigger(); // the tool-bar button
    EXPECT_EQ(ran, 1);
    // The click was on the tool bar, yet the menu item changes too: both take their state from the
    // one command.
    EXPECT_TRUE(menuItem->isChecked()); // updated after the command ran
    accel->trigger();
    EXPECT_EQ(ran, 2);
    // A disabled command never runs, whichever way it is sent.
    FindAction(frame.GetMenu(), 32776)->trigger();
    EXPECT_FALSE(frame.RouteCommand(32776));
}

TEST_F(DocViewTest, SaveWritesTheDocumentWholeOrKeepsTheOldFile)
{
    const QString dir = testsupport::tempRoot() + "/docs";
    QDir().mkpath(dir);
    RecentFileList recent("DocViewTest", 4);
    RecentFileList::Install(&recent);
    LinesDoc *doc = open();
    doc->lines = {"uno", "due"};
    QString proposed;
    // Keeps the name the dialog was offered, then answers with a fixed path. For a document never
    // saved that name is its title, "Lines".
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const FileDialogRequest &r) {
        proposed = r.fileName;
        return QStringList{dir + "/lines.txt"};
    });
    ASSERT_TRUE(frame.RouteCommand(ID_FILE_SAVE));
    EXPECT_EQ(proposed, "Lines");
    QFile f(dir + "/lines.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "uno\ndue\n");
    f.close();
    EXPECT_EQ(doc->GetTitle(), "lines.txt");
    EXPECT_EQ(recent.At(0), dir + "/lines.txt");

    // Save again goes to the same file without asking.
    doc->lines << "tre";
    EXPECT_TRUE(doc->DoFileSave());

    // A folder that cannot be written: a message, and no file.
    fileDialogs.Set([&](const FileDialogRequest &) { return QStringList{dir + "/missing/x.txt"}; });
    // The empty path makes DoSave ask, so the handler's answer is used. Its folder does not exist,
    // hence ENOENT in the message.
    EXPECT_FALSE(doc->DoSave({}, true));
    // Counted since SetUp, so this also shows that the two saves before it said nothing.
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(
        testsupport::messageBoxes()[0].text,
        QString("Impossibile scrivere il file %1: %2.").arg(dir + "/missing/x.txt", platform::SystemReason(ENOENT)));
    // A failed save leaves the document tied to the file it was last saved in, not to the path
    // that was refused.
    EXPECT_EQ(doc->GetPathName(), dir + "/lines.txt");
}

TEST_F(DocViewTest, SaveAsOpensInTheFolderOfTheLastSavedDocument)
{
    const QString dir = testsupport::tempRoot() + "/saved-docs";
    QDir().mkpath(dir);
    testsupport::FileDialogProbe probe;
    open();
    probe.answer = dir + "/first.txt";
    ASSERT_TRUE(frame.RouteCommand(ID_FILE_SAVE_AS));
    ASSERT_TRUE(QFile::exists(dir + "/first.txt"));
    // An empty answer stands for a cancelled dialog: the second command is sent just to see which
    // folder is offered.
    probe.answer.clear();
    frame.RouteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(probe.offered, dir);
}

TEST_F(DocViewTest, OnlyARegularFileOpensAsADocument)
{
    const QString dir = testsupport::tempRoot() + "/not-files";
    QDir().mkpath(dir);
    // Opening a pipe to read can block until somebody writes to it, so the watch checks that the
    // pipe was not even opened; a null result alone would not show that.
    testsupport::FifoWatch fifo(dir + "/pipe.txt");
    ASSERT_TRUE(fifo.Made());
    QFile big(dir + "/big.txt"); // sparse, one byte past what a document holds
    // resize sets the length without writing data, so a file one byte over the limit costs next to
    // no disk space.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(Document::kMaxFileBytes + 1));
    big.close();
    // A file that is there but may not be read, or is gone: the system's reason.
    QFile locked(dir + "/locked.txt");
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly) && locked.write("text\n") == 5);
    locked.close();
    testsupport::UnreadableFile unreadable(locked.fileName());
    const QString cannotOpen = QStringLiteral("Impossibile aprire il file %1: %2.");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir + "/pipe.txt", "Impossibile aprire il documento."},
        {dir, "Impossibile aprire il documento."},
        {big.fileName(), "Impossibile aprire il documento."},
        {dir + "/missing.txt", cannotOpen.arg(dir + "/missing.txt", platform::SystemReason(ENOENT))},
        {locked.fileName(), cannotOpen.arg(locked.fileName(), unreadable.Reason())},
    };
    for (const auto &c : cases) {
        // Cleared in each round, so that one box means one message for this path and messages()[0]
        // belongs to it.
        testsupport::clearMessageBoxes();
        EXPECT_EQ(tmpl.OpenDocumentFile(c.path), nullptr) << c.path.toStdString();
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_EQ(testsupport::messageBoxes()[0].text, c.message);
    }
    EXPECT_FALSE(fifo.OpenedForReading());
    // No refused path may leave a half-made document behind in the template's list.
    EXPECT_TRUE(tmpl.GetDocuments().isEmpty());
}

TEST_F(DocViewTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt)
{
    LinesDoc *doc = open();
    doc->SetModifiedFlag();
    // Queues the answer for the next question; it has to be set before close(), which asks at
    // once.
    testsupport::answerMessageBoxes({IDCANCEL});
    ChildFrame *child = frame.MDIChildren().first();
    EXPECT_FALSE(child->close());
    EXPECT_EQ(frame.MDIChildren().size(), 1);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text, "Salvare le modifiche a Lines?");
    // No discards the changes, so the same window that refused to close a moment ago now does.
    testsupport::answerMessageBoxes({IDNO});
    EXPECT_TRUE(child->close());
}

TEST_F(DocViewTest, PrintingRunsThePagesTheViewAsksFor)
{
    const QString pdf = testsupport::tempRoot() + "/pages.pdf";
    LinesDoc *doc = open();
    PagesView *view = viewOf(doc);

    // The print dialog is cancelled without a handler: nothing printed.
    EXPECT_FALSE(view->OnFilePrint());
    EXPECT_TRUE(view->printed.isEmpty());

    bool asked = false;
    // Plays the user in the print dialog: it sets the printer up itself and returns true for OK,
    // where false would cancel the printout.
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogHandler([&](QPrinter &printer, QWidget *) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT));
    EXPECT_TRUE(asked);
    // The range comes from OnBeginPrinting, which set the last page to 3 from the fixture's page
    // count.
    EXPECT_EQ(view->printed, (QList<int>{1, 2, 3}));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));

    // A view that does not know its last page prints one page.
    view->pages = 0;
    view->printed.clear();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintJob job;
    job.direct = true;
    // PrintPages returns how many pages it printed: 1 here, and 0 below where the job cannot
    // begin.
    EXPECT_EQ(view->PrintPages(printer, job), 1);
    EXPECT_EQ(view->printed, QList<int>{1});

    // A printer the job cannot begin on (the system's own without a printer
    // installed): said, in words for the user.
    platform::ScopedHook<&platform::SetInstalledPrinters> installed([] { return QStringList(); });
    QPrinter none;
    none.setOutputFormat(QPrinter::PdfFormat); // no file: it cannot begin
    // Cleared so that an empty list afterwards proves OnPrint was not called for the failed job.
    view->printed.clear();
    testsupport::clearMessageBoxes();
    EXPECT_EQ(view->PrintPages(none, job), 0);
    EXPECT_TRUE(view->printed.isEmpty());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Nessuna stampante è installata: non è possibile stampare."});
}

TEST_F(DocViewTest, PreviewPaintsEveryPageOnWhatThePreviewGives)
{
    LinesDoc *doc = open();
    PagesView *view = viewOf(doc);
    frame.RouteCommand(ID_FILE_PRINT_PREVIEW); // no preview installed: nothing is painted
    EXPECT_TRUE(view->printed.isEmpty());
    int previews = 0;
    const QString pdf = testsupport::tempRoot() + "/preview.pdf";
    // The handler ignores the printer it is given and paints on one of its own, so the pages must
    // go to whatever printer is passed to paint.
    platform::ScopedHook<&platform::SetPrintPreviewHandler> previewer(
        [&](QPrinter &, const std::function<void(QPrinter *)> &paint, QWidget *) {
            ++previews;
            QPrinter page;
            page.setOutputFormat(QPrinter::PdfFormat);
            page.setOutputFileName(pdf);
            paint(&page); // as the preview asks for its pages
        });
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(view->printed, (QList<int>{1, 2, 3}));
}

// The preview's own print button prints into the file the user chose, through the
// same door as every printout: on a full disk the old file stays byte for byte and the
// reason is said, and the program's printer takes the next printouts whole.
TEST_F(DocViewTest, ThePreviewsPrintKeepsTheOldFileOnAFullDiskAndLeavesThePrinterWhole)
{
    testsupport::FullDisk disk;
    // Mounting a small file system needs rights the machine may not grant; then the case is
    // skipped, not failed.
    if (!disk.Made())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // A file that cannot be opened gives "(none)" and not an empty array, so a missing file and an
    // emptied one fail the comparison differently.
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QString pdf = disk.Path("out.pdf");
    const QByteArray good = "%PDF-1.4 an older printout\n%%EOF\n";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(good) == good.size());
    }
    // Filled after the old printout is written and closed, so that file is complete and there is
    // no room for a new one.
    ASSERT_TRUE(disk.Fill());
    PagesView *view = viewOf(open());
    QPrinter &printer = DefaultPrinter();
    // DefaultPrinter() is shared by the whole program, so its settings are put back on every way
    // out, including a failed ASSERT. The initialisers read the current values, which is why the
    // object is made before the printer is changed, and why printer is declared ahead of format
    // and file.
    struct Restore {
        QPrinter &printer;
        QPrinter::OutputFormat format = printer.outputFormat();
        QString file = printer.outputFileName();
        ~Restore()
        {
            printer.setOutputFormat(format);
            printer.setOutputFileName(file);
        }
    } restore{printer};
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // As the real preview does: its pages painted as pictures, then its print button.
    platform::ScopedHook<&platform::SetPrintPreviewHandler> previewer(
        [](QPrinter &p, const std::function<void(QPrinter *)> &paint, QWidget *) {
            QPrintPreviewWidget preview(&p);
            // Capturing paint by reference is sound because updatePreview() and print() emit the
            // signal while this handler is still running. Each of them asks for the pages once.
            QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter *page) { paint(page); });
            preview.updatePreview();
            preview.print();
        });
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{QString("Impossibile scrivere il file %1: %2.").arg(pdf, platform::SystemReason(ENOSPC))});
    EXPECT_EQ(bytesOf(pdf), good);
    // Hidden files are listed too, so a temporary left behind by the failed printout would show up
    // beside the filler and the old file.
    EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "out.pdf"}));

    disk.Empty();
    testsupport::clearMessageBoxes();
    // The failed round recorded its pages as well; without this they would be counted with those
    // of the next one.
    view->printed.clear();
    EXPECT_TRUE(frame.RouteCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    EXPECT_EQ(view->printed, (QList<int>{1, 2, 3, 1, 2, 3})) << "the preview's pages, then the printout's";
    EXPECT_TRUE(bytesOf(pdf).startsWith("%PDF"));
    // A PDF ends with this marker, so finding it shows the file was written to its end and not cut
    // short; trimmed() drops the line break after it.
    EXPECT_TRUE(bytesOf(pdf).trimmed().endsWith("%%EOF"));
    // A new file, printed without the preview.
    const QString next = disk.Path("next.pdf");
    printer.setOutputFileName(next);
    PrintJob job;
    job.direct = true;
    EXPECT_EQ(view->PrintPages(printer, job), 3);
    EXPECT_TRUE(bytesOf(next).trimmed().endsWith("%%EOF"));
}

TEST(RecentFileListTest, KeepsTheNewestFirstWithoutDuplicatesAndShowsThemInTheMenu)
{
    const QString root = testsupport::tempRoot();
    RecentFileList list("RecentTest", 3);
    // With room for three, the list goes a; b a; c b a; a c b; d a c. Adding a.txt again moves it
    // to the front instead of repeating it, and d.txt then pushes b.txt off the end.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "a.txt", "d.txt"})
        list.Add(root + '/' + name);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0), root + "/d.txt");
    EXPECT_EQ(list.At(1), root + "/a.txt");
    EXPECT_EQ(list.At(2), root + "/c.txt");

    RecentFileList again("RecentTest", 3);
    // The first list is still alive and was never told to save, so the entries found here were
    // stored by Add itself.
    again.Load();
    EXPECT_EQ(again.At(0), root + "/d.txt");
    EXPECT_EQ(again.Count(), 3);

    QMenu file;
    // The placeholder is found by its control id, not its text; the file entries take its place in
    // the menu, ahead of "&Esci".
    SetControlId(file.addAction("Ultimo file usato"), ID_FILE_MRU_FILE1);
    SetControlId(file.addAction("&Esci"), ID_APP_EXIT);
    again.UpdateMenu(&file);
    QStringList texts;
    for (QAction *a : file.actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&1 " + root + "/d.txt", "&2 " + root + "/a.txt", "&3 " + root + "/c.txt", "&Esci"}));
    RecentFileList empty("RecentEmpty", 4);
    // An empty list must undo the earlier fill: the three entries go and the placeholder returns
    // with its first text, leaving two actions.
    empty.UpdateMenu(&file);
    EXPECT_EQ(file.actions().first()->text(), "Ultimo file usato");
    EXPECT_EQ(file.actions().size(), 2);
}

TEST(StatusBarTest, PanesKeepTheirWidthsAndTheIconsTheyShow)
{
    StatusBar bar;
    bar.SetIndicators({2000, 2001, 2002});
    bar.SetPaneInfo(0, 2000, 32);
    bar.SetPaneInfo(2, 2002, 100);
    EXPECT_EQ(bar.PaneCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(2002), 2);
    // An id without a pane gives -1, which cannot be mistaken for the index of the first pane.
    EXPECT_EQ(bar.CommandToIndex(2009), -1);
    EXPECT_EQ(bar.Pane(0)->width(), 32);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // The number is kept beside the picture so that a caller can ask which icon a pane shows.
    bar.SetPaneIcon(0, QIcon(red), 296);
    EXPECT_EQ(bar.PaneIconId(0), 296);
    EXPECT_FALSE(bar.Pane(0)->pixmap().isNull());
    // A null icon clears the pane's picture.
    bar.SetPaneIcon(0, QIcon(), 0);
    EXPECT_TRUE(bar.Pane(0)->pixmap().isNull());
    // An index past the last pane answers 0, the same as a pane without an icon.
    EXPECT_EQ(bar.PaneIconId(9), 0);
}

TEST(CommandTableTest, HandlersRulesAndLaterPlugging)
{
    CommandTable t;
    int ran = -1;
    bool allowed = false;
    // Both ends belong to the range, so 1001 and 1039 are known and 1040 is not. The empty handler
    // lists the ids without making them runnable.
    t.OnRange(1001, 1039, {});
    t.On(32772, [&](int id) { ran = id; }, [&](CmdUI &ui) {
        // Reads allowed by reference each time the rule runs, so changing the variable later
        // changes the next Dispatch with no new registration.
        ui.Enable(allowed);
        ui.SetCheck(1);
    });
    struct Case {
        int id;
        bool known, enabled;
        int check;
    };
    // Known and enabled are separate: a listed id without a handler is known but disabled. A check
    // of -1 means no rule has set one.
    const Case cases[] = {{1001, true, false, -1}, {1039, true, false, -1}, {1040, false, false, -1},
                          {32772, true, false, 1}};
    for (const Case &c : cases) {
        // Starts disabled, so an enabled result must come from the table and not from the initial
        // value.
        CmdUI ui(c.id, false);
        EXPECT_EQ(t.Update(ui), c.known) << c.id;
        EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
        EXPECT_EQ(ui.Check(), c.check) << c.id;
    }
    EXPECT_FALSE(t.Dispatch(32772)); // its rule disables it
    EXPECT_EQ(ran, -1);
    allowed = true;
    // The rule is asked again at dispatch, so the refusal just before does not stick.
    EXPECT_TRUE(t.Dispatch(32772));
    EXPECT_EQ(ran, 32772);

    // Later code plugs its handler into one id of a listed range.
    t.SetHandler(1005, [&](int id) { ran = id; });
    CmdUI ui(1005, false);
    t.Update(ui);
    // No rule was given for 1005; having a handler is enough to enable it.
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_TRUE(t.Dispatch(1005));
    EXPECT_EQ(ran, 1005);
    // The neighbour in the same range keeps its empty handler, so plugging in one id does not
    // spread to the others.
    EXPECT_FALSE(t.Dispatch(1006));
    // A range is reported as its single ids, up to and including the last.
    EXPECT_TRUE(t.Ids().contains(1039));
}
