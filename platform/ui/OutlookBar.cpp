/*
 * Keeps a tree of folders, sections and items, and shows one folder of it at a time in a single
 * list widget that sits between the folder buttons. The tree is the master copy: showFolder
 * empties the list and fills it again from the tree, called directly when items of the shown
 * folder change and through rebuildButtons when the folder itself changes. An item's row carries
 * its command id, so a click or right click finds the item in the tree again by that id before the
 * command reaches the target. Command id 0 means no command.
 */
#include "platform/ui/OutlookBar.h"

#include "platform/ui/Controls.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform {
namespace {
// The item data slot that holds the command id. Section headers never set it, so reading it from
// them gives 0 and the mouse handlers ignore them.
constexpr int kCommandRole = Qt::UserRole + 1;

// Items fill the bar's width: the icon centred above the text.
class ItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width follows the viewport, not the text: a viewport of 200 gives 196, one of 40
        // gives the minimum of 60. The hint therefore goes stale when the viewport is resized,
        // which eventFilter takes care of.
        if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            size.setWidth(std::max(60, view->viewport()->width() - 4));
        return size + QSize(0, 10);
    }
};
} // namespace

OutlookBar::OutlookBar(QWidget *parent) : QWidget(parent), m_items(new QListWidget(this)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_items->setViewMode(QListView::ListMode);
    m_items->setResizeMode(QListView::Adjust);
    m_items->setIconSize(QSize(32, 32));
    m_items->setSpacing(2);
    m_items->setWordWrap(true);
    m_items->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_items->setItemDelegate(new ItemDelegate(m_items));
    m_items->setContextMenuPolicy(Qt::CustomContextMenu);
    m_items->setFrameShape(QFrame::NoFrame);
    QPalette p = m_items->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Mid));
    p.setColor(QPalette::Text, palette().color(QPalette::BrightText));
    m_items->setPalette(p);
    m_layout->addWidget(m_items, 1);
    // The filter sits on the viewport, not on the list, because sizeHint measures the viewport.
    m_items->viewport()->installEventFilter(this);
    connect(m_items, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (const int id = item->data(kCommandRole).toInt())
            ClickItem(id);
    });
    connect(m_items, &QListWidget::customContextMenuRequested, this, &OutlookBar::onContextMenu);
}

OutlookBar::~OutlookBar() = default;

int OutlookBar::AddFolder(const QString &caption, const QIcon &icon, qintptr userValue)
{
    Folder f;
    f.caption = caption;
    f.icon = icon;
    f.userValue = userValue;
    f.button = new QToolButton(this);
    f.button->setText(caption);
    f.button->setIcon(icon);
    f.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    f.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    f.button->setCheckable(true);
    m_folders.append(f);
    const int index = int(m_folders.size()) - 1;
    // The button is captured rather than its index, and the index is looked up at the time of the
    // click, so it comes from the folder list as it is then.
    connect(f.button, &QToolButton::clicked, this, [this, button = f.button] {
        for (int i = 0; i < m_folders.size(); ++i)
            if (m_folders[i].button == button)
                SetCurrentFolder(i);
    });
    // The first folder added becomes the shown one; later ones leave the choice alone.
    if (m_currentFolder < 0)
        m_currentFolder = index;
    rebuildButtons();
    return index;
}

// Returns the section's index in the last folder, or -1 when there is no folder yet. The list is
// not refilled here, so a new header appears at the next refill.
int OutlookBar::AddSection(const QString &caption, int style)
{
    if (m_folders.isEmpty())
        return -1;
    m_folders.last().sections.append(Section{caption, style, {}});
    return int(m_folders.last().sections.size()) - 1;
}

int OutlookBar::FindFolder(const QString &caption) const
{
    for (int i = 0; i < m_folders.size(); ++i)
        if (m_folders[i].caption == caption)
            return i;
    return -1;
}

QString OutlookBar::FolderCaption(int folder) const
{
    return folder >= 0 && folder < m_folders.size() ? m_folders[folder].caption : QString();
}

void OutlookBar::RemoveAllFolders()
{
    // The bar owns the buttons through their parent, but a Folder holds a plain pointer, so
    // clearing the list alone would leave them on the bar.
    for (Folder &f : m_folders)
        delete f.button;
    m_folders.clear();
    m_currentFolder = -1;
    m_currentCommand = 0;
    rebuildButtons();
}

// Takes the first folder with the caption and empties all its sections of the given name. The
// sections themselves stay, so section indexes remain valid.
void OutlookBar::RemoveSectionItems(const QString &folderCaption, const QString &sectionCaption)
{
    const int folder = FindFolder(folderCaption);
    if (folder < 0)
        return;
    for (Section &s : m_folders[folder].sections)
        if (s.caption == sectionCaption)
            s.items.clear();
    if (folder == m_currentFolder)
        showFolder();
}

int OutlookBar::AddItem(const QString &text, const QIcon &icon, int style, int commandId, int folder, int section)
{
    if (folder < 0 || folder >= m_folders.size())
        return -1;
    QList<Section> &sections = m_folders[folder].sections;
    // A folder without sections gets one named after itself, so an item always has a place to go.
    if (sections.isEmpty())
        sections.append(Section{m_folders[folder].caption, 0, {}});
    // Any index out of range means the last section: with three sections, -1 and 7 both become 2.
    if (section < 0 || section >= sections.size())
        section = int(sections.size()) - 1;
    Item item;
    item.text = text;
    item.icon = icon;
    item.style = style;
    item.commandId = commandId;
    sections[section].items.append(item);
    if (folder == m_currentFolder)
        showFolder();
    return int(sections[section].items.size()) - 1;
}

// The first match in folder order wins, so ids should be unique across the whole bar. The pointer
// leads into the nested lists and may dangle once folders, sections or items are added or removed.
OutlookBar::Item *OutlookBar::findItem(int commandId)
{
    for (Folder &f : m_folders)
        for (Section &s : f.sections)
            for (Item &i : s.items)
                if (i.commandId == commandId)
                    return &i;
    return nullptr;
}

OutlookBar::ItemMenu *OutlookBar::FindItem(int commandId)
{
    Item *item = findItem(commandId);
    if (!item)
        return nullptr;
    // Every call wipes the menu, so the caller must fill it through the returned pointer and not
    // call again just to read it. BuildItemMenu uses findItem for this reason.
    item->menu = ItemMenu{};
    return &item->menu;
}

int OutlookBar::ItemCount(int folder) const
{
    int n = 0;
    if (folder >= 0 && folder < m_folders.size())
        for (const Section &s : m_folders[folder].sections)
            n += int(s.items.size());
    return n;
}

QStringList OutlookBar::ItemTexts(int folder) const
{
    QStringList out;
    if (folder >= 0 && folder < m_folders.size())
        for (const Section &s : m_folders[folder].sections)
            for (const Item &i : s.items)
                out.append(i.text);
    return out;
}

QList<int> OutlookBar::ItemCommands(int folder) const
{
    QList<int> out;
    if (folder >= 0 && folder < m_folders.size())
        for (const Section &s : m_folders[folder].sections)
            for (const Item &i : s.items)
                out.append(i.commandId);
    return out;
}

void OutlookBar::SetCurrentFolder(int folder)
{
    if (folder < 0 || folder >= m_folders.size())
        return;
    m_currentFolder = folder;
    // Needed even when the folder is already the shown one: its checkable button unchecks itself
    // on a click, and the rebuild checks it again.
    rebuildButtons();
}

void OutlookBar::ClickItem(int commandId)
{
    if (!findItem(commandId))
        return;
    // Set before the target runs, so the target can already read CurrentItemCommand.
    m_currentCommand = commandId;
    if (m_target)
        m_target(commandId);
}

QMenu *OutlookBar::BuildItemMenu(int commandId, QWidget *parent)
{
    Item *item = findItem(commandId);
    if (!item)
        return nullptr;
    m_currentCommand = commandId;
    QMenu *menu = nullptr;
    for (const MenuEntry &e : item->menu) {
        if (e.text.isEmpty())
            continue;
        // Created at the first entry with text, so an item whose entries are all blank gives null
        // rather than an empty menu.
        if (!menu)
            menu = new QMenu(parent ? parent : this);
        QAction *a = menu->addAction(e.icon, e.text);
        SetControlId(a, e.commandId);
        // Copied by value because the entry may be cleared or gone by the time the action is
        // triggered.
        const int command = e.commandId;
        connect(a, &QAction::triggered, this, [this, command] {
            if (m_target)
                m_target(command);
        });
    }
    return menu;
}

void OutlookBar::onContextMenu(const QPoint &pos)
{
    QListWidgetItem *hit = m_items->itemAt(pos);
    const int id = hit ? hit->data(kCommandRole).toInt() : 0;
    if (!id)
        return;
    QMenu *menu = BuildItemMenu(id, this);
    if (!menu)
        return;
    // popup returns at once, while the menu is still open, so the menu has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_items->viewport()->mapToGlobal(pos));
}

bool OutlookBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_items->viewport() && event->type() == QEvent::Resize)
        m_items->doItemsLayout(); // the items take the new width
    return QWidget::eventFilter(watched, event);
}

void OutlookBar::Repaint()
{
    showFolder();
    update();
}

// Deleting what takeAt returns frees the layout's entry, not the widget, so buttons and list
// survive to be inserted in the new order. With four folders and folder 1 shown, the column reads
// 0, 1, list, 2, 3. With no folder, the list stands alone.
void OutlookBar::rebuildButtons()
{
    // Buttons of the folders up to the shown one on top, the items, then the rest.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    int row = 0;
    for (int i = 0; i < m_folders.size(); ++i) {
        m_folders[i].button->setChecked(i == m_currentFolder);
        if (i <= m_currentFolder)
            m_layout->insertWidget(row++, m_folders[i].button);
    }
    m_layout->insertWidget(row++, m_items, 1);
    for (int i = m_currentFolder + 1; i < m_folders.size(); ++i)
        m_layout->insertWidget(row++, m_folders[i].button);
    showFolder();
}

void OutlookBar::showFolder()
{
    // Comes before the range check, so the list is left empty when no folder is shown.
    m_items->clear();
    if (m_currentFolder < 0 || m_currentFolder >= m_folders.size())
        return;
    const Folder &f = m_folders[m_currentFolder];
    // A single section needs no header; its caption is shown only once a second section exists.
    const bool headers = f.sections.size() > 1;
    for (const Section &s : f.sections) {
        if (headers) {
            auto *header = new QListWidgetItem(s.caption, m_items);
            header->setFlags(Qt::NoItemFlags);
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
        }
        for (const Item &i : s.items) {
            // Passing the list as parent appends the row and gives the list ownership, so clear()
            // deletes it.
            auto *w = new QListWidgetItem(i.icon, i.text, m_items);
            w->setData(kCommandRole, i.commandId);
        }
    }
}

} // namespace platform
