#pragma once
// Documents and views of an MDI frame. A document template makes a document and
// its view; each view lives in a frame of its own (ChildFrame, a sub-window of
// the main frame's QMdiArea). A document is deleted with its last view. Views
// print through a device context page by page, as the print commands ask.
//
//   platform::DocTemplate tmpl(128, [] { return new CMyDoc; }, [] { return new CMyView; });
//   tmpl.SetFrameWindow(&mainFrame);
//   platform::Document *doc = tmpl.OpenDocumentFile(); // OnNewDocument, a frame, OnInitialUpdate
//   doc->UpdateAllViews(nullptr, hint);                 // OnUpdate of every view
#include "platform/ui/AppWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PrintDialog.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <functional>

class QIODevice;
class QPrinter;

namespace platform {

class ChildFrame;
class DeviceContext;
class DocTemplate;
class Document;
class MDIFrame;
class View;

// The program's main window: where views and bars post their notices.
void SetMainWindow(QWidget *window);
QWidget *MainWindow();

// A document file read or written as text lines, in Windows-1252.
class Archive
{
public:
    Archive(QIODevice *device, bool storing) : m_device(device), m_storing(storing) {}
    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    // Writes the text as it is (the caller adds the line ends it wants).
    void WriteString(const QString &text);
    // The next line without its line end; false at the end.
    bool ReadString(QString &line);
    QIODevice *Device() const { return m_device; }

private:
    QIODevice *m_device;
    bool m_storing;
};

// One print or preview job, as the printing view sees it.
struct PrintJob {
    static constexpr int kUnknownMaxPage = 0xFFFF;
    QPrinter *printer = nullptr;
    bool preview = false;
    bool direct = false;      // printed without a print dialog
    bool dialogShown = false; // a print dialog chose the printer
    int minPage = 1;
    int maxPage = kUnknownMaxPage;
    int currentPage = 1;
    bool continuePrinting = true;
    void SetMaxPage(int page) { maxPage = page; }
};

// Print previews go through a handler, as print dialogs do (PrintDialog.h): the
// program installs the real one (InstallStandardDialogs); without one a preview
// shows nothing.
using PrintPreviewHandler =
    std::function<void(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent)>;
PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler);
// The program's printer, as the printer set-up left it.
QPrinter &DefaultPrinter();

class Document : public QObject
{
public:
    Document();
    ~Document() override;

    // A new, empty document (the template's open without a file). True to keep it.
    virtual bool OnNewDocument();
    // A document's file is read whole: longer ones are refused.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Reads the file through Serialize. False keeps nothing (the template drops the document).
    virtual bool OnOpenDocument(const QString &path);
    // Writes the document through Serialize into the file, replacing it only when
    // the whole text was written. False (and a message) when it could not.
    virtual bool OnSaveDocument(const QString &path);
    virtual void Serialize(Archive &archive);
    // Closes every frame of the document's views, which deletes the document.
    virtual void OnCloseDocument();
    // Asked before the document's last frame closes; true to go on.
    virtual bool SaveModified();

    // "Salva" and "Salva con nome...": the file dialog when there is no path yet
    // (or always with replace), then OnSaveDocument. True when saved.
    bool DoFileSave();
    bool DoSave(const QString &path, bool replace = true);

    // ID_FILE_SAVE and ID_FILE_SAVE_AS, routed here from the frame.
    virtual bool OnCommand(int id);
    virtual bool OnUpdateCommand(CmdUI &ui);

    QString GetTitle() const { return m_title; }
    virtual void SetTitle(const QString &title);
    QString GetPathName() const { return m_pathName; }
    // Also names the document after the file and adds it to the recent files.
    virtual void SetPathName(const QString &path, bool addToRecentFiles = true);
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    DocTemplate *GetDocTemplate() const { return m_template; }
    QList<View *> GetViews() const { return m_views; }
    void UpdateAllViews(View *sender, qintptr hint = 0);

    void AddView(View *view);
    void RemoveView(View *view);

private:
    friend class DocTemplate;
    QString m_title;
    QString m_pathName;
    bool m_modified = false;
    bool m_closing = false;
    DocTemplate *m_template = nullptr;
    QList<View *> m_views;
};

// What a window adds to be a view: its document, its frame, updates, commands
// and printing. Use through ViewWindow<QWidgetClass> (or ListView).
class View
{
public:
    explicit View(QWidget *self);
    virtual ~View();
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    QWidget *GetWidget() const { return m_self; }
    Document *GetDocument() const { return m_document; }
    ChildFrame *GetParentFrame() const;

    // Once, after the view and its document are joined and before it is shown.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(View *sender, qintptr hint);
    virtual void OnActivateView(bool activate) { Q_UNUSED(activate); }
    // The view's window is being destroyed (its frame closed).
    virtual void OnDestroy() {}

    // ID_FILE_PRINT, ID_FILE_PRINT_DIRECT and ID_FILE_PRINT_PREVIEW.
    virtual bool OnCommand(int id);
    virtual bool OnUpdateCommand(CmdUI &ui);

    // Printing, in the order a job calls them.
    virtual bool OnPreparePrinting(PrintJob &job);
    // The print dialog (none for direct printing and preview); false cancels.
    bool DoPreparePrinting(PrintJob &job);
    virtual void OnBeginPrinting(DeviceContext &dc, PrintJob &job);
    // Before each page; without a known last page only page 1 is printed.
    virtual void OnPrepareDC(DeviceContext &dc, PrintJob *job);
    virtual void OnPrint(DeviceContext &dc, PrintJob &job);
    virtual void OnDraw(DeviceContext &dc) { Q_UNUSED(dc); }
    virtual void OnEndPrinting(DeviceContext &dc, PrintJob &job);

    bool OnFilePrint(bool direct = false);
    bool OnFilePrintPreview();
    // Runs a whole job on the printer (a real one, a PDF file, a preview page
    // set); the printer must be set up. The number of pages printed.
    int PrintPages(QPrinter &printer, PrintJob &job);

private:
    friend class Document;
    QWidget *m_self;
    Document *m_document = nullptr;
};

template <class Base>
class ViewWindow : public AppWindow<Base>, public View
{
public:
    template <class... Args>
    explicit ViewWindow(Args &&...args) : AppWindow<Base>(std::forward<Args>(args)...), View(this)
    {
    }
};

// A view that is one report-style list (columns, rows, full-row selection).
class ListView : public ViewWindow<QTreeWidget>
{
public:
    explicit ListView(QWidget *parent = nullptr);
    QTreeWidget &GetListCtrl() { return *this; }
};

class DocTemplate
{
public:
    using DocumentFactory = std::function<Document *()>;
    using ViewFactory = std::function<View *()>;

    DocTemplate(int resourceId, DocumentFactory makeDocument, ViewFactory makeView);
    ~DocTemplate();
    DocTemplate(const DocTemplate &) = delete;
    DocTemplate &operator=(const DocTemplate &) = delete;

    int ResourceId() const { return m_resourceId; }
    // The main frame whose MDI area gets the frames.
    void SetFrameWindow(MDIFrame *frame) { m_frame = frame; }
    MDIFrame *FrameWindow() const { return m_frame; }

    // A new document with one view in a new frame: without a path OnNewDocument,
    // with one OnOpenDocument. Null when the document refused.
    Document *OpenDocumentFile(const QString &path = {}, bool makeVisible = true);
    // Another view of the document in a new frame (not yet updated or shown).
    ChildFrame *CreateNewFrame(Document *document);
    // OnInitialUpdate of the frame's view, then shows and activates the frame.
    void InitialUpdateFrame(ChildFrame *frame, bool makeVisible = true);
    QList<Document *> GetDocuments() const;

    // Save As: filter ("Descrizione|*.ext||") and default extension; empty for none.
    QString filter;
    QString defaultExtension;
    // Whether the template opens files (recent files); report windows do not.
    bool opensFiles = false;

private:
    friend class Document;
    int m_resourceId;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    MDIFrame *m_frame = nullptr;
    QList<QPointer<Document>> m_documents;
};

// The frame of one view in the MDI area.
class ChildFrame : public AppWindow<QMdiSubWindow>
{
public:
    explicit ChildFrame(QWidget *parent = nullptr);
    ~ChildFrame() override;

    void SetView(View *view);
    View *GetActiveView() const { return m_viewWidget ? m_view : nullptr; }
    Document *GetActiveDocument() const { return GetActiveView() ? m_view->GetDocument() : nullptr; }
    // Shows the frame (restored when minimised) and makes it the active one.
    void ActivateFrame();
    // The title from the document's.
    void OnUpdateFrameTitle();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    View *m_view = nullptr;
    QPointer<QWidget> m_viewWidget;
};

} // namespace platform
