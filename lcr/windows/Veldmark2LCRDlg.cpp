/*
 * Connects a page tree, a stack of pages, the menus and the tool bar to one shared tariff record
 * and the published best-provider table. Pages are added before set-up; OnInitDialog then builds
 * the menus and the tree and shows each page once. Commands reach OnCommand by id and either work
 * on the record directly or post a message to the pages. Unsaved work is found by comparing the
 * current record and table with a snapshot, and by asking the provider page about fields typed but
 * not entered.
 */
#include "lcr/windows/Veldmark2LCRDlg.h"

#include "platform/widgets/ColorRef.h"
#include "lcr/CategoryChart.h"
#include "lcr/LccFile.h"
#include "lcr/LcrExport.h"
#include "lcr/LcrHelp.h"
#include "lcr/LcrIniFile.h"
#include "lcr/windows/AboutDlg.h"
#include "lcr/windows/CaptionStrip.h"
#include "lcr/windows/DialConfig.h"
#include "lcr/windows/EventHook.h"
#include "lcr/windows/HtmlPrint.h"
#include "lcr/windows/LcrIcons.h"
#include "lcr/windows/OptionsDlg.h"
#include "lcr/windows/ViewClass.h"
#include "lcr/LcrMessages.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_CVeldmark2LCRDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QStackedLayout>
#include <QToolBar>
#include <QScopeGuard>
#include <QTreeWidget>
#include <algorithm>

namespace lcr {

namespace {
// The tip is the Italian text, kept untranslated because translateToolTips looks it up again after
// each change of language.
struct ToolButton {
    int image;
    int command;
    const char *tip;
};
const ToolButton kToolButtons[] = {
    {LcrIcons::IDI_NEW, CVeldmark2LCRDlg::ID_FILE_NEW, "Crea una nuova configurazione"},
    {LcrIcons::IDI_OPEN, CVeldmark2LCRDlg::ID_FILE_OPEN, "Apre una configurazione precedentemente salvata"},
    {LcrIcons::IDI_SAVE, CVeldmark2LCRDlg::ID_FILE_SAVE, "Salva la configurazione corrente"},
    {LcrIcons::IDI_COMPUTE, CVeldmark2LCRDlg::ID_COMPUTE,
     "Crea la tabella LCR utilizzando le fasce orarie più convenienti tra quelle configurate"},
};

// The text goes in as Italian and is translated later over the whole menu; the id is what leads
// from the action to OnCommand.
QAction *addCommand(QMenu *menu, int id, const char *italian, QKeySequence shortcut = {})
{
    QAction *a = menu->addAction(QString::fromUtf8(italian));
    platform::SetControlId(a, id);
    a->setShortcut(shortcut);
    return a;
}

platform::FileDialogRequest fileRequest(QWidget *parent, bool save, const char *extension)
{
    platform::FileDialogRequest r;
    r.save = save;
    r.parent = parent;
    r.defaultExtension = QString::fromLatin1(extension);
    r.kind = r.defaultExtension;
    // With "lcc" and an untranslated name this gives "Fasce Orarie (*.lcc)|*.lcc||". Both values
    // go in with one arg call, so a percent sign in the translated name cannot be taken for a
    // placeholder.
    r.filter = QStringLiteral("%1 (*.%2)|*.%2||").arg(Loc("Fasce Orarie"), r.defaultExtension);
    r.overwritePrompt = true;
    return r;
}

// The wait cursor while a file is read or written.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt stacks override cursors, so each set needs its restore; the destructor gives it on early
    // returns too.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Leaves the texts in Italian and the actions unconnected: buildMenu translates and connects them,
// while the program object only collects the texts from a temporary bar.
void BuildLcrMenu(QMenuBar *bar)
{
    bar->clear();
    // Every menu and item has its Alt letter, one of a kind in its menu in every language.
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    addCommand(file, CVeldmark2LCRDlg::ID_FILE_NEW, "&Nuova configurazione", QKeySequence::New);
    addCommand(file, CVeldmark2LCRDlg::ID_FILE_OPEN, "&Apri configurazione", QKeySequence::Open);
    addCommand(file, CVeldmark2LCRDlg::ID_FILE_SAVE, "&Salva configurazione", QKeySequence::Save);
    file->addSeparator();
    addCommand(file, CVeldmark2LCRDlg::ID_PRINT, "S&tampa tabelle Provider", QKeySequence::Print);
    QMenu *table = bar->addMenu(QStringLiteral("&Tabella Provider"));
    addCommand(table, CVeldmark2LCRDlg::ID_COMPUTE, "&Calcola tabella");
    addCommand(table, CVeldmark2LCRDlg::ID_EXPORT, "Salva tabella per il &PABX");
    QMenu *options = bar->addMenu(QStringLiteral("&Opzioni"));
    addCommand(options, CVeldmark2LCRDlg::ID_OPTIONS, "&Opzioni applicativo");
    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    addCommand(help, CVeldmark2LCRDlg::ID_HELP_FINDER, "&Argomenti della guida");
    addCommand(help, CVeldmark2LCRDlg::ID_APP_ABOUT, "&Informazioni su Veldmark2LCR");
}

CVeldmark2LCRDlg::CVeldmark2LCRDlg(QWidget *parent)
    : Dialog(parent), m_ui(std::make_unique<Ui::CVeldmark2LCRDlg>())
{
    m_ui->setupUi(this);
    m_menuBar = new QMenuBar(this);
    layout()->setMenuBar(m_menuBar);
    m_toolBar = new QToolBar(this);
    // The form's top layout must be a box layout, since the cast is not checked; index 0 puts the
    // tool bar first in it.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, m_toolBar);
    m_stack = new QStackedLayout(m_ui->pageFrame);
    m_stack->setContentsMargins(0, 0, 0, 0);
    setSizeGripEnabled(true);
    resize(960, 640);
    connect(m_ui->tree, &QTreeWidget::itemSelectionChanged, this, [this] { onTreeSelection(); });
    // The window menu opens from the caption strip (Qt windows have no system menu).
    new EventHook(m_ui->captionBar, [this](QEvent *event) {
        if (event->type() != QEvent::ContextMenu)
            return false;
        m_sysMenu.popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    });
}

CVeldmark2LCRDlg::~CVeldmark2LCRDlg()
{
    // Pages go before the frame that holds them.
    m_current = nullptr;
    // A page that has been shown is owned by its record and is also a Qt child of pageFrame.
    // Deleting it here takes it out of its parent, so it is deleted only once.
    m_pages.clear();
}

bool CVeldmark2LCRDlg::AddPage(std::unique_ptr<QWidget> page, const QString &caption, int dialogId,
                               const QString &parentCaption)
{
    if (IsInitialized() || !page)
        return false;
    auto record = std::make_unique<PageRecord>();
    record->isDialog = dynamic_cast<platform::Dialog *>(page.get()) != nullptr;
    record->dialogId = dialogId;
    record->page = std::move(page);
    // The page stays hidden and outside the frame until ShowPage first takes it.
    record->page->hide();
    record->caption = caption;
    record->parentCaption = parentCaption;
    // Records live on the heap, so pointers to them (m_current, the tree items' data) stay valid
    // when the vector grows.
    m_pages.push_back(std::move(record));
    return true;
}

void CVeldmark2LCRDlg::AddStandardPages()
{
    // The order counts: the first page added is the one shown when the window opens.
    AddPage(std::make_unique<CViewClass>(), Loc("Fasce orarie"), CViewClass::IDD);
    AddPage(std::make_unique<CDialConfig>(), Loc("Configurazione"), CDialConfig::IDD);
    m_title = Loc("Veldmark2LCR");
    setWindowTitle(m_title);
}

CVeldmark2LCRDlg::PageRecord *CVeldmark2LCRDlg::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].get() : nullptr;
}

QTreeWidget *CVeldmark2LCRDlg::Tree() const
{
    return m_ui->tree;
}

CCaptionStrip *CVeldmark2LCRDlg::CaptionBar() const
{
    return m_ui->captionBar;
}

CategoryChartSet *CVeldmark2LCRDlg::ChartSet()
{
    // Any chart of the set leads to its owner; chart 0 is asked for, and its absence means that no
    // table is published yet.
    CategoryChart *chart = GetCategoryChart(0);
    return chart ? chart->Owner() : nullptr;
}

bool CVeldmark2LCRDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_captionTitle = Loc("Veldmark2 LCR");
    buildToolBar();

    m_sysMenu.clear();
    m_sysMenu.addSeparator();
    platform::SetControlId(m_sysMenu.addAction(QStringLiteral("Infor&mazioni su Veldmark2LCR...")), IDM_ABOUTBOX);
    platform::LocaleUi::TranslateMenu(&m_sysMenu);
    ConnectCommands(&m_sysMenu);
    buildMenu();

    setWindowIcon(LcrIcons::Icon(LcrIcons::IDR_MAINFRAME));

    CCaptionStrip *strip = CaptionBar();
    strip->SetTextColour(controls::toQColor(controls::GetSysColor(controls::COLOR_BTNFACE)));
    strip->SetFontWeight(700);
    strip->SetFontHeight(14);
    strip->SetFaceName(QStringLiteral("Verdana"));
    strip->SetTitle(m_captionTitle);

    buildTree();

    if (m_pages.empty())
        return true;
    ShowPage(m_pages.front().get(), true);
    // Every page gets its window now, so the band grid has published its table
    // before any command runs.
    PageRecord *previous = m_pages.front().get();
    // With pages A and B the calls show A, hide and show A again, hide A, show B, then after the
    // loop hide B and show A. Both are created, and A ends as the current page.
    for (auto &record : m_pages) {
        ShowPage(previous, false);
        ShowPage(record.get(), true);
        previous = record.get();
    }
    ShowPage(previous, false);
    ShowPage(m_pages.front().get(), true);
    // The keyboard starts in the page tree, the window's first list: arrows go
    // through the pages at once.
    Tree()->setFocus(Qt::OtherFocusReason);
    // The snapshot is taken after the pages exist, so that it includes the table they published.
    markSaved();
    // With this as the context object, Qt drops the connection when the window is destroyed.
    connect(&LcrChanges(), &LcrChangeSignal::changed, this, [this] { UpdateTitle(); });
    return true;
}

CVeldmark2LCRDlg::KeptWork CVeldmark2LCRDlg::keptWork() const
{
    const CLcrDocument &doc = LcrDocument();
    KeptWork work;
    work.providers = doc.providers;
    // Only the first kLcrProviders colours are compared; a change to any colour beyond them does
    // not count as unsaved work.
    std::copy_n(doc.colours.begin(), kLcrProviders, work.colours.begin());
    const CategoryChartSet *table = ChartSet();
    work.table = table ? ProviderTable(*table) : LcrProviderTable();
    return work;
}

void CVeldmark2LCRDlg::markSaved()
{
    m_saved = keptWork();
    UpdateTitle();
}

void CVeldmark2LCRDlg::markUnsaved()
{
    // An empty snapshot counts as modified whatever the record holds, until the next markSaved.
    m_saved.reset();
    UpdateTitle();
}

bool CVeldmark2LCRDlg::recordModified() const
{
    // Values are compared, not edits counted, so undoing a change by hand clears the mark. The
    // test of m_saved comes first because an empty optional must not be dereferenced.
    return IsInitialized() && (!m_saved || keptWork() != *m_saved);
}

CDialConfig *CVeldmark2LCRDlg::providerPage() const
{
    if (!IsInitialized())
        return nullptr;
    // A page not yet created is passed over, as its fields are only set up by ShowPage.
    for (const auto &record : m_pages)
        if (auto *page = dynamic_cast<CDialConfig *>(record->page.get()); page && record->created)
            return page;
    return nullptr;
}

bool CVeldmark2LCRDlg::IsModified() const
{
    const CDialConfig *page = providerPage();
    return recordModified() || (page && page->HoldsTypedWork());
}

void CVeldmark2LCRDlg::UpdateTitle()
{
    // The plain title is taken once, before a star is added; reading it back from the window each
    // time would pile up stars.
    if (m_title.isEmpty())
        m_title = windowTitle();
    setWindowTitle(IsModified() ? m_title + QStringLiteral(" *") : m_title);
}

// Settles unsaved work in two steps: first the fields typed in the provider page, then the record
// itself. True means that the caller may replace the record or close.
bool CVeldmark2LCRDlg::SaveModified()
{
    // A close request or command arriving while a question is open is refused, so questions do not
    // nest.
    if (m_asking)
        return false;
    UpdateTitle();
    if (!IsModified())
        return true;
    if (!mayRunFileCommand(true))
        return false;
    // Asked again because the first step may have changed the answer: dropping the typed fields
    // can leave a record equal to its snapshot, with nothing to save.
    if (!recordModified())
        return true;
    m_asking = true;
    const int answer = LcrMessages::AskSaveChanges(m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName());
    m_asking = false;
    switch (answer) {
    case platform::IDYES:
        // The open file is saved over; only a configuration without one asks for a name.
        return m_path.isEmpty() ? OnFileSave() : writeConfiguration(m_path);
    case platform::IDNO:
        return true;
    // Any other answer counts as staying, so no work is lost by it.
    default:
        return false;
    }
}

bool CVeldmark2LCRDlg::mayRunFileCommand(bool replaces)
{
    CDialConfig *page = providerPage();
    // Without a created provider page there are no typed fields to settle.
    if (!page)
        return true;
    m_asking = true;
    const bool go = page->MayRunFileCommand(replaces);
    m_asking = false;
    // Entering or dropping the fields can change whether work is unsaved, so the star is worked
    // out again.
    UpdateTitle();
    return go;
}

void CVeldmark2LCRDlg::buildMenu()
{
    // Building comes first, since it clears the bar: the translation and the connections apply to
    // the actions it has just made.
    BuildLcrMenu(m_menuBar);
    platform::LocaleUi::TranslateMenu(m_menuBar);
    ConnectCommands(m_menuBar);
}

void CVeldmark2LCRDlg::buildToolBar()
{
    m_toolBar->clear();
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    for (const ToolButton &b : kToolButtons) {
        if (b.command == ID_COMPUTE)
            m_toolBar->addSeparator();
        QAction *a = m_toolBar->addAction(LcrIcons::Icon(b.image), QString());
        // The id must be set before translateToolTips, which finds each action by it.
        platform::SetControlId(a, b.command);
    }
    ConnectCommands(m_toolBar);
    translateToolTips();
}

void CVeldmark2LCRDlg::translateToolTips()
{
    for (const ToolButton &b : kToolButtons)
        if (QAction *a = platform::FindAction(m_toolBar, b.command))
            a->setToolTip(Loc(b.tip));
}

void CVeldmark2LCRDlg::buildTree()
{
    QTreeWidget *tree = Tree();
    // Clearing and filling the tree can change the selection; the flag keeps onTreeSelection from
    // switching pages meanwhile.
    m_selecting = true;
    tree->clear();
    for (auto &record : m_pages) {
        PageRecord *parent = record->parent;
        // A parent is looked up by caption, and the last match wins. It must have been added
        // before its child: the items are made in the same order, and a child whose parent has no
        // item yet goes to the top level.
        if (!parent && !record->parentCaption.isEmpty()) {
            for (auto &other : m_pages)
                if (other.get() != record.get() && other->caption == record->parentCaption)
                    parent = other.get();
        }
        QTreeWidgetItem *item = parent && parent->item ? new QTreeWidgetItem(parent->item)
                                                      : new QTreeWidgetItem(tree);
        item->setText(0, record->caption);
        // The item carries its record's address, which onTreeSelection casts back.
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(record.get())));
        record->item = item;
    }
    tree->expandAll();
    m_selecting = false;
}

void CVeldmark2LCRDlg::refreshTreeTexts()
{
    // Only the texts are replaced, so the selection and the open branches stay as they are. The
    // captions must be translated beforehand.
    for (auto &record : m_pages)
        if (record->item)
            record->item->setText(0, record->caption);
    Tree()->viewport()->update();
}

void CVeldmark2LCRDlg::onTreeSelection()
{
    if (m_selecting)
        return;
    const QList<QTreeWidgetItem *> selected = Tree()->selectedItems();
    if (selected.isEmpty())
        return;
    auto *record = reinterpret_cast<PageRecord *>(selected.first()->data(0, Qt::UserRole).value<quintptr>());
    // Selecting the page already shown does nothing, and an item without a record reads as null.
    if (!record || record == m_current)
        return;
    if (m_current)
        ShowPage(m_current, false);
    ShowPage(record, true);
}

// Shows or hides one page, and on the first call for it, even a hiding one, puts it into the frame
// and sets it up. A switch is two calls: hide the old page, then show the new one.
void CVeldmark2LCRDlg::ShowPage(PageRecord *record, bool show)
{
    if (!record)
        return;
    // Hiding also empties the strip, so the strip stays blank until a page is shown.
    CaptionBar()->clear();
    if (!record->page) {
        if (show) {
            CaptionBar()->setText(record->caption);
            m_current = record;
        }
        return;
    }
    QWidget *page = record->page.get();
    if (!record->created) {
        // The Qt::Widget flag makes the page a plain child of the frame instead of a window of its
        // own. A dialog page is initialized only after it has its place there.
        page->setParent(m_ui->pageFrame, Qt::Widget);
        m_stack->addWidget(page);
        if (auto *dialog = dynamic_cast<platform::Dialog *>(page))
            dialog->EnsureInitialized();
        record->created = true;
    }
    if (!show) {
        // m_current still names the hidden page; the next showing call replaces it.
        page->hide();
        return;
    }
    m_stack->setCurrentWidget(page);
    page->show();
    // The tree keeps the keyboard while the user goes through it.
    if (!Tree()->hasFocus())
        page->setFocus();
    if (record->item) {
        // Setting the current item fires the selection signal, which would call back into ShowPage
        // without this flag.
        m_selecting = true;
        Tree()->setCurrentItem(record->item);
        m_selecting = false;
    }
    CaptionBar()->setText(record->caption);
    m_current = record;
}

void CVeldmark2LCRDlg::NotifyPages(int message)
{
    // Pages not yet created are skipped.
    for (auto &record : m_pages)
        if (record->page && record->created)
            platform::PostAppMessage(record->page.get(), message);
}

bool CVeldmark2LCRDlg::OnCommand(int id)
{
    // A command may change the record or the table (compute, options): the title follows.
    const auto title = qScopeGuard([this] { UpdateTitle(); });
    switch (id) {
    case ID_FILE_NEW: OnFileNew(); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_FILE_SAVE: OnFileSave(); return true;
    case ID_COMPUTE: NotifyPages(WM_COMPUTE_TABLE); return true;
    case ID_EXPORT: OnExport(); return true;
    case ID_PRINT: OnPrint(); return true;
    case ID_OPTIONS: OnOptions(); return true;
    case ID_APP_ABOUT:
    case IDM_ABOUTBOX: OnAbout(); return true;
    case ID_HELP_FINDER:
    case ID_HELP: LcrHelp::ShowHelp(); return true;
    default: return Dialog::OnCommand(id);
    }
}

void CVeldmark2LCRDlg::OnFileNew()
{
    if (!SaveModified())
        return;
    // The record is emptied in place, then the path is cleared and the snapshot taken, so the new
    // configuration starts as saved. With no path, answering yes to a later save question asks for
    // a file name.
    LcrDocument().Reset();
    m_path.clear();
    markSaved();
    NotifyPages(WM_DOCUMENT_CHANGED);
}

void CVeldmark2LCRDlg::OnFileOpen()
{
    if (!SaveModified())
        return;
    const QString path = platform::GetFileName(fileRequest(this, false, "lcc"));
    CategoryChartSet *table = ChartSet();
    // Cancelling the file dialog leaves the record and its path as they were.
    if (path.isEmpty() || !table)
        return;
    bool read = false;
    bool renamed = false;
    {
        WaitCursor wait;
        read = ReadLccFile(path, LcrDocument(), *table, &renamed);
    }
    // After a failed read the old path and snapshot stay, yet the pages are still told, so that
    // they show whatever the record now holds.
    if (read) {
        m_path = path;
        // Names made unique on the way in are not in the file until it is saved.
        renamed ? markUnsaved() : markSaved();
    }
    NotifyPages(WM_DOCUMENT_CHANGED);
}

bool CVeldmark2LCRDlg::OnFileSave()
{
    // The file holds what the screen shows: fields typed are entered first or left
    // out on the user's word.
    if (!mayRunFileCommand(false))
        return false;
    // A name is asked for each time, even when the configuration already has a file; only the save
    // question in SaveModified writes straight to m_path.
    const QString path = platform::GetFileName(fileRequest(this, true, "lcc"));
    return !path.isEmpty() && writeConfiguration(path);
}

bool CVeldmark2LCRDlg::writeConfiguration(const QString &path)
{
    const CategoryChartSet *table = ChartSet();
    if (!table)
        return false;
    {
        WaitCursor wait;
        // On failure the path and the snapshot are left alone, so the work still counts as
        // unsaved.
        if (!WriteLccFile(path, LcrDocument(), *table))
            return false;
    }
    m_path = path;
    markSaved();
    return true;
}

void CVeldmark2LCRDlg::OnExport()
{
    // Exporting does not touch m_path or the snapshot: a configuration that was only exported is
    // still unsaved.
    saveAs("lcr", ExportLcrFile);
}

bool CVeldmark2LCRDlg::saveAs(const char *extension, SaveFunction save)
{
    if (!mayRunFileCommand(false))
        return false;
    const QString path = platform::GetFileName(fileRequest(this, true, extension));
    const CategoryChartSet *table = ChartSet();
    if (path.isEmpty() || !table)
        return false;
    WaitCursor wait;
    return save(path, LcrDocument(), *table);
}

void CVeldmark2LCRDlg::OnPrint()
{
    if (!mayRunFileCommand(false))
        return;
    // The old view is destroyed before the new one is built; a plain assignment would have both
    // alive for a moment. The new one stays a member so that it outlives this call.
    m_reportView.reset();
    m_reportView = std::make_unique<CHtmlPrint>(this);
    WriteTariffTables(*m_reportView, LcrDocument());
}

void CVeldmark2LCRDlg::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CVeldmark2LCRDlg::OnOptions()
{
    CLcrIniFile &settings = LcrIniFile();
    COptionsDlg options(this);
    options.m_language = settings.language;
    // Cancelling or choosing the same language again changes nothing and writes no settings.
    if (options.DoModal() != platform::IDOK || options.m_language == settings.language)
        return;

    settings.previousLanguage = settings.language;
    const QString file = CLocale::ProgramFileName();
    CLocale locale(options.m_language, file);
    // The texts on screen are in the language being left, not in Italian, so that language is made
    // the key for looking them up.
    locale.SetKeyLanguage(settings.previousLanguage);
    platform::LocaleUi::TranslateMenu(locale, m_menuBar, file);
    platform::LocaleUi::TranslateMenu(locale, &m_sysMenu, file);

    settings.language = options.m_language;
    LcrMessages::WriteSettings();
    // The defaults change before the pages are told and the tool tips are fetched again through
    // Loc, so that both work with the new language.
    CLocale::SetProgramDefaults(settings.language, file);

    for (auto &record : m_pages) {
        if (!record->page || !record->created)
            continue;
        // The translated caption replaces the stored one and so becomes the key text at the next
        // change of language.
        record->caption = locale.Translate(record->caption, file);
        platform::PostAppMessage(record->page.get(), WM_LANGUAGE_CHANGED);
    }
    // The strip holds its own copy of the caption, so it is translated separately.
    CaptionBar()->setText(locale.Translate(CaptionBar()->text(), file));
    refreshTreeTexts();
    update();
    translateToolTips();
    settings.languageCopy = settings.language;
}

bool CVeldmark2LCRDlg::PreTranslateMessage(QKeyEvent *event)
{
    // Returning true ends the key's handling here; false lets it go on to the focused control.
    switch (event->key()) {
    case Qt::Key_Escape:
        return true; // Escape never closes the editor
    case Qt::Key_F1:
        LcrHelp::ShowHelp();
        return true;
    case Qt::Key_Space:
        // Only Alt+Space opens the window menu, at the window's top left corner; a plain space
        // must reach the fields.
        if (event->modifiers() & Qt::AltModifier) {
            m_sysMenu.popup(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace lcr
