#pragma once
// The LCR editor's main window: a tree of pages on the left, the caption strip
// above the page area, the menu and the tool bar. Its commands work the tariff
// record and the best-provider table; the pages hear of them through three posted
// messages (the data were replaced, compute the table, the language changed).
#include "lcr/CategoryChart.h"
#include "platform/core/AppMessage.h"
#include "platform/ui/Dialog.h"

#include <QMenu>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class CVeldmark2LCRDlg;
}
class CLcrDocument;
class CategoryChartSet;
class QMenuBar;
class QStackedLayout;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace lcr {

class CCaptionStrip;
class CDialConfig;
class CHtmlPrint;

class CVeldmark2LCRDlg : public platform::Dialog
{
public:
    enum : int { IDC_TREE = 1000, IDC_PAGE_FRAME = 1001, IDC_CAPTION = 1002 };
    // Menu and tool-bar commands.
    enum : int {
        ID_FILE_NEW = 32771,
        ID_FILE_OPEN = 32772,
        ID_FILE_SAVE = 32773,
        ID_COMPUTE = 32775,
        ID_EXPORT = 32776,
        ID_PRINT = 32777,
        ID_OPTIONS = 32778,
        ID_APP_ABOUT = 57664,
        ID_HELP_FINDER = 57667,
        ID_HELP = 57670,
        IDM_ABOUTBOX = 0x10, // the window menu's About
    };
    // Messages posted to every page, without parameters.
    static constexpr int WM_DOCUMENT_CHANGED = platform::WM_APP + 30;
    static constexpr int WM_COMPUTE_TABLE = platform::WM_APP + 31;
    static constexpr int WM_LANGUAGE_CHANGED = platform::WM_APP + 32;

    struct PageRecord {
        bool isDialog = false;
        int dialogId = 0;
        std::unique_ptr<QWidget> page;
        PageRecord *parent = nullptr;
        QString caption;
        QString parentCaption; // empty for a top-level page
        QTreeWidgetItem *item = nullptr;
        bool created = false;
    };

    explicit CVeldmark2LCRDlg(QWidget *parent = nullptr);
    ~CVeldmark2LCRDlg() override;

    // Adds a page before the window is set up (refused afterwards, and for a null page).
    bool AddPage(std::unique_ptr<QWidget> page, const QString &caption, int dialogId,
                 const QString &parentCaption = {});
    // The band grid and the provider page, with translated captions.
    void AddStandardPages();

    void ShowPage(PageRecord *record, bool show);
    // Posts the message to the window of every page that has one.
    void NotifyPages(int message);

    // ---- commands ----
    void OnFileNew();
    void OnFileOpen();
    // True when the configuration was written.
    bool OnFileSave();
    void OnExport();
    void OnPrint();
    void OnOptions();
    void OnAbout();

    bool OnInitDialog() override;
    void OnOK() override {} // Enter never closes the editor
    // The window's close: its own question about unsaved changes (SaveModified).
    bool MayDropWork() override { return SaveModified(); }
    bool OnCommand(int id) override;
    bool PreTranslateMessage(QKeyEvent *event) override;

    // ---- what tests and the pages look at ----
    int PageCount() const { return int(m_pages.size()); }
    PageRecord *Page(int index) const;
    PageRecord *CurrentPage() const { return m_current; }
    QMenuBar *MenuBar() const { return m_menuBar; }
    QToolBar *ToolBar() const { return m_toolBar; }
    QMenu &SystemMenu() { return m_sysMenu; }
    QTreeWidget *Tree() const;
    CCaptionStrip *CaptionBar() const;
    CHtmlPrint *ReportView() const { return m_reportView.get(); }
    // The best-provider table the band grid published; null before it did.
    static CategoryChartSet *ChartSet();

    // ---- unsaved changes ----
    // Whether anything the editor keeps (each provider's name, whole prefix, colour and
    // bands, and the best-provider table) differs from what was last opened, saved or
    // started anew, or the provider page holds provider or band fields typed and not
    // entered. The title follows each edit the record tells of (LcrChanges), and each
    // key in those fields.
    bool IsModified() const;
    // Provider or band fields typed and not entered are asked about first (Sì enters
    // them, No drops them, Annulla - Enter - stays); then whether to save the changes
    // (Sì saves, No drops them). False when the user stayed or cancelled, or the save
    // did not happen.
    bool SaveModified();
    // The title again, with " *" while there are unsaved changes.
    void UpdateTitle();

private:
    using SaveFunction = bool (*)(const QString &, const CLcrDocument &, const CategoryChartSet &);
    // Asks for a file with that extension and writes it with save; true when it was written.
    bool saveAs(const char *extension, SaveFunction save);
    // Before a command over the record while the provider page holds typed fields
    // (a save, print or export; replaces: a new or opened record, the close).
    bool mayRunFileCommand(bool replaces);
    // Writes the configuration to path, which becomes its file; true when written.
    bool writeConfiguration(const QString &path);
    void buildMenu();
    void buildToolBar();
    void buildTree();
    void translateToolTips();
    void refreshTreeTexts();
    void onTreeSelection();
    struct KeptWork {
        std::array<LcrProvider, kLcrProviders> providers;
        std::array<LcrColour, kLcrProviders> colours;
        LcrProviderTable table;
        bool operator==(const KeptWork &) const = default;
    };
    // The record's part the editor keeps, and the published table.
    KeptWork keptWork() const;
    bool recordModified() const;
    // The provider page, whose fields may hold typed work; null before it exists.
    CDialConfig *providerPage() const;
    void markSaved();
    // The record differs from its file although nothing was edited since it was opened.
    void markUnsaved();

    std::unique_ptr<Ui::CVeldmark2LCRDlg> m_ui;
    std::unique_ptr<CHtmlPrint> m_reportView;
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QStackedLayout *m_stack = nullptr;
    QMenu m_sysMenu;
    std::vector<std::unique_ptr<PageRecord>> m_pages;
    PageRecord *m_current = nullptr;
    QString m_captionTitle;
    bool m_selecting = false;
    QString m_title;
    QString m_path;        // the configuration's file, empty before it had one
    // keptWork() when it was last opened, saved or started anew
    std::optional<KeptWork> m_saved;
    bool m_asking = false; // the question about unsaved changes is open
};

// Builds menu 131 of the editor into a menu bar: File, "Tabella Provider", Options
// and "?", each command carrying its id, each menu and item its Alt letter; new, open,
// save and print their usual shortcuts (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+P).
void BuildLcrMenu(QMenuBar *bar);

} // namespace lcr
