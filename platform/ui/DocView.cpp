#include "platform/ui/DocView.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/StandardDialogs.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrinter>
#include <memory>
#include <QStyle>

namespace platform {

// ---------------------------------------------------------------- main window, printing seams

namespace {
platform::Hook<QPointer<QWidget>> &mainWindow()
{
    static platform::Hook<QPointer<QWidget>> hook("SetMainWindow");
    return hook;
}

platform::Hook<PrintPreviewHandler> &printPreviewHandler()
{
    static platform::Hook<PrintPreviewHandler> hook("SetPrintPreviewHandler");
    return hook;
}
} // namespace

void SetMainWindow(QWidget *window)
{
    mainWindow().Set(window);
}

QWidget *MainWindow()
{
    return mainWindow().Get();
}

PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler)
{
    return printPreviewHandler().Set(std::move(handler));
}

QPrinter &DefaultPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    // A fresh printer: a test's output file or page set-up does not reach the next one.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("DefaultPrinter", [] { printer.reset(); });
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

// ---------------------------------------------------------------- Archive

void Archive::WriteString(const QString &text)
{
    if (m_device)
        m_device->write(toCp1252(text));
}

bool Archive::ReadString(QString &line)
{
    if (!m_device || m_device->atEnd())
        return false;
    QByteArray bytes = m_device->readLine();
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    line = fromCp1252(bytes);
    return true;
}

// ---------------------------------------------------------------- Document

Document::Document() = default;

Document::~Document()
{
    if (m_template)
        m_template->m_documents.removeAll(this);
}

bool Document::OnNewDocument()
{
    m_pathName.clear();
    m_modified = false;
    return true;
}

bool Document::OnOpenDocument(const QString &path)
{
    // Only a regular file is opened: a FIFO would block the program in open().
    QFile file;
    FileError error;
    const FileRead opened = openRegularFile(path, kMaxFileBytes, file, &error);
    if (opened != FileRead::Ok) {
        MessageBox(opened == FileRead::CannotOpen ? CannotReadText(path, error)
                                                  : CLocale::Tr(QStringLiteral("Impossibile aprire il documento.")),
                   {}, MB_ICONEXCLAMATION);
        return false;
    }
    Archive archive(&file, false);
    Serialize(archive);
    SetPathName(path);
    m_modified = false;
    return true;
}

bool Document::OnSaveDocument(const QString &path)
{
    SafeFile file(path);
    if (file.Open()) {
        Archive archive(&file.Device(), true);
        Serialize(archive);
    }
    const Saved saved = file.Commit();
    if (!saved.Text(path).isEmpty())
        MessageBox(saved.Text(path), {}, MB_ICONEXCLAMATION);
    if (!saved)
        return false;
    m_modified = false;
    return true;
}

void Document::Serialize(Archive &) {}

void Document::OnCloseDocument()
{
    if (m_closing)
        return;
    m_closing = true;
    const QList<View *> views = m_views;
    for (View *view : views)
        delete view->GetParentFrame(); // and with it the view
    m_closing = false;
    if (m_views.isEmpty())
        delete this;
}

bool Document::SaveModified()
{
    if (!m_modified)
        return true;
    const QString name = m_pathName.isEmpty() ? m_title : QFileInfo(m_pathName).fileName();
    switch (MessageBox(CLocale::Tr(QStringLiteral("Salvare le modifiche a %1?")).arg(name), {},
                       MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

bool Document::DoFileSave()
{
    return DoSave(m_pathName, m_pathName.isEmpty() || !QFileInfo(m_pathName).isWritable());
}

bool Document::DoSave(const QString &path, bool replace)
{
    QString target = path;
    if (target.isEmpty() || replace) {
        FileDialogRequest request;
        request.save = true;
        request.fileName = target.isEmpty() ? m_title : target;
        request.kind = QStringLiteral("document");
        if (m_template) {
            request.filter = m_template->filter;
            request.defaultExtension = m_template->defaultExtension;
            if (target.isEmpty() && !request.defaultExtension.isEmpty())
                request.fileName += '.' + request.defaultExtension;
        }
        target = GetFileName(request);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    SetPathName(target);
    return true;
}

bool Document::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_SAVE:
        DoFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        DoSave({}, true);
        return true;
    default:
        return false;
    }
}

bool Document::OnUpdateCommand(CmdUI &ui)
{
    if (ui.Id() == ID_FILE_SAVE || ui.Id() == ID_FILE_SAVE_AS) {
        ui.Enable(true);
        return true;
    }
    return false;
}

void Document::SetTitle(const QString &title)
{
    m_title = title;
    for (View *view : m_views)
        if (ChildFrame *frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle();
}

void Document::SetPathName(const QString &path, bool addToRecentFiles)
{
    m_pathName = path;
    SetTitle(QFileInfo(path).fileName());
    if (addToRecentFiles && RecentFileList::Installed())
        RecentFileList::Installed()->Add(path);
}

void Document::UpdateAllViews(View *sender, qintptr hint)
{
    for (View *view : m_views)
        if (view != sender)
            view->OnUpdate(sender, hint);
}

void Document::AddView(View *view)
{
    if (!view || m_views.contains(view))
        return;
    m_views.append(view);
    view->m_document = this;
}

void Document::RemoveView(View *view)
{
    if (!m_views.removeOne(view))
        return;
    view->m_document = nullptr;
    if (m_views.isEmpty() && !m_closing)
        delete this; // a document lives as long as its views
}

// ---------------------------------------------------------------- View

View::View(QWidget *self) : m_self(self) {}

View::~View()
{
    if (m_document)
        m_document->RemoveView(this);
}

ChildFrame *View::GetParentFrame() const
{
    for (QWidget *w = m_self ? m_self->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *frame = dynamic_cast<ChildFrame *>(w))
            return frame;
    return nullptr;
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0);
}

void View::OnUpdate(View *, qintptr)
{
    if (m_self)
        m_self->update();
}

bool View::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_PRINT:
        OnFilePrint(false);
        return true;
    case ID_FILE_PRINT_DIRECT:
        OnFilePrint(true);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        return true;
    default:
        return false;
    }
}

bool View::OnUpdateCommand(CmdUI &ui)
{
    switch (ui.Id()) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}

bool View::OnPreparePrinting(PrintJob &job)
{
    return DoPreparePrinting(job);
}

bool View::DoPreparePrinting(PrintJob &job)
{
    if (job.preview || job.direct)
        return true;
    QPrinter &printer = job.printer ? *job.printer : DefaultPrinter();
    printer.setFromTo(0, 0);
    if (!RunPrintDialog(printer, m_self))
        return false;
    job.dialogShown = true;
    return true;
}

void View::OnBeginPrinting(DeviceContext &, PrintJob &) {}

void View::OnPrepareDC(DeviceContext &, PrintJob *job)
{
    if (job && job->currentPage > 1 && job->maxPage == PrintJob::kUnknownMaxPage)
        job->continuePrinting = false;
}

void View::OnPrint(DeviceContext &dc, PrintJob &)
{
    OnDraw(dc);
}

void View::OnEndPrinting(DeviceContext &, PrintJob &) {}

int View::PrintPages(QPrinter &printer, PrintJob &job)
{
    job.printer = &printer;
    // The preview's own print button prints through here too, into the file it chose.
    FilePrintout file(printer);
    if (!file.Ready())
        return 0;
    DeviceContext dc(&printer, job.preview);
    if (!dc.IsValid()) {
        MessageBox(CannotPrintText(), {}, MB_ICONEXCLAMATION);
        return 0;
    }
    OnBeginPrinting(dc, job);
    int first = job.minPage, last = job.maxPage;
    // A print dialog's page range narrows the job.
    if (!job.preview && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage());
    }
    int printed = 0;
    for (int page = first; page <= last && job.continuePrinting; ++page) {
        job.currentPage = page;
        OnPrepareDC(dc, &job);
        if (!job.continuePrinting)
            break;
        if (printed > 0)
            dc.NewPage();
        OnPrint(dc, job);
        ++printed;
    }
    OnEndPrinting(dc, job);
    dc.End();
    if (!file.Commit())
        return 0;
    return printed;
}

bool View::OnFilePrint(bool direct)
{
    PrintJob job;
    job.direct = direct;
    job.printer = &DefaultPrinter();
    if (!OnPreparePrinting(job))
        return false;
    return PrintPages(*job.printer, job) > 0;
}

bool View::OnFilePrintPreview()
{
    if (!printPreviewHandler().Get())
        return false;
    PrintJob job;
    job.preview = true;
    job.printer = &DefaultPrinter();
    if (!OnPreparePrinting(job))
        return false;
    printPreviewHandler().Get()(
        *job.printer,
        [this](QPrinter *printer) {
            PrintJob page;
            page.preview = true;
            PrintPages(*printer, page);
        },
        m_self);
    return true;
}

// ---------------------------------------------------------------- ListView

ListView::ListView(QWidget *parent) : ViewWindow<QTreeWidget>(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
}

// ---------------------------------------------------------------- DocTemplate

DocTemplate::DocTemplate(int resourceId, DocumentFactory makeDocument, ViewFactory makeView)
    : m_resourceId(resourceId), m_makeDocument(std::move(makeDocument)), m_makeView(std::move(makeView))
{
}

DocTemplate::~DocTemplate()
{
    for (const QPointer<Document> &doc : m_documents)
        if (doc)
            doc->m_template = nullptr;
}

QList<Document *> DocTemplate::GetDocuments() const
{
    QList<Document *> out;
    for (const QPointer<Document> &doc : m_documents)
        if (doc)
            out.append(doc);
    return out;
}

namespace {
// A new window covers most of the area, each one a title bar lower and further
// right than the one before (cascaded), so its content shows at once.
void placeNewFrame(QMdiArea *area, ChildFrame *frame)
{
    QSize room = area->viewport()->size();
    if (room.width() < 320 || room.height() < 240)
        room = QSize(800, 600); // an area not laid out yet (a hidden main window)
    const int step = std::max(16, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame));
    const int others = int(area->subWindowList().size()) - 1;
    const int offset = (std::max(0, others) % 6) * step;
    const QSize size(std::max(260, room.width() * 4 / 5), std::max(215, room.height() * 4 / 5));
    frame->setGeometry(QRect(QPoint(offset, offset), size));
}
} // namespace

ChildFrame *DocTemplate::CreateNewFrame(Document *document)
{
    if (!m_frame || !document || !m_makeView)
        return nullptr;
    View *view = m_makeView();
    if (!view)
        return nullptr;
    auto *frame = new ChildFrame;
    document->AddView(view);
    frame->SetView(view);
    frame->setWindowIcon(m_frame->windowIcon()); // the program's, not the toolkit's
    m_frame->MdiClient()->addSubWindow(frame);
    placeNewFrame(m_frame->MdiClient(), frame);
    frame->OnUpdateFrameTitle();
    return frame;
}

void DocTemplate::InitialUpdateFrame(ChildFrame *frame, bool makeVisible)
{
    if (!frame)
        return;
    if (View *view = frame->GetActiveView())
        view->OnInitialUpdate();
    frame->OnUpdateFrameTitle();
    if (makeVisible)
        frame->ActivateFrame();
}

Document *DocTemplate::OpenDocumentFile(const QString &path, bool makeVisible)
{
    if (!m_makeDocument || !m_frame)
        return nullptr;
    QPointer<Document> document = m_makeDocument();
    if (!document)
        return nullptr;
    document->m_template = this;
    m_documents.append(document);
    ChildFrame *frame = CreateNewFrame(document);
    if (!frame) {
        delete document;
        return nullptr;
    }
    const bool ok = path.isEmpty() ? document->OnNewDocument() : document->OnOpenDocument(path);
    if (!ok) {
        delete frame; // and with its view the document
        return nullptr;
    }
    InitialUpdateFrame(frame, makeVisible);
    return document;
}

// ---------------------------------------------------------------- ChildFrame

ChildFrame::ChildFrame(QWidget *parent) : AppWindow<QMdiSubWindow>(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ChildFrame::~ChildFrame()
{
    if (m_view && m_viewWidget)
        m_view->OnDestroy();
}

void ChildFrame::SetView(View *view)
{
    m_view = view;
    m_viewWidget = view ? view->GetWidget() : nullptr;
    if (view)
        setWidget(view->GetWidget());
}

void ChildFrame::ActivateFrame()
{
    if (isMinimized())
        showNormal();
    else
        show();
    if (QMdiArea *area = mdiArea())
        area->setActiveSubWindow(this);
}

void ChildFrame::OnUpdateFrameTitle()
{
    if (Document *doc = GetActiveDocument())
        setWindowTitle(doc->GetTitle());
}

void ChildFrame::closeEvent(QCloseEvent *event)
{
    Document *doc = GetActiveDocument();
    // Closing the last view of a document asks whether to save it.
    if (doc && doc->GetViews().size() == 1 && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

} // namespace platform
