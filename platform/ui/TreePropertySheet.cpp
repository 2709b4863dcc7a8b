#include "platform/ui/TreePropertySheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace platform {
namespace {
constexpr int kPageRole = Qt::UserRole + 1; // page index, -1 for a node
}

TreePropertySheet::TreePropertySheet(const QString &caption, QWidget *parent, int selectPage)
    : PropertySheet(caption, parent, selectPage), m_tree(new QTreeWidget(this)), m_empty(new QLabel(this))
{
    TabBar()->hide();
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    Stack()->addWidget(m_empty);

    // The tree goes left of the pages.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    const int at = layout->indexOf(Stack());
    layout->removeWidget(Stack());
    auto *row = new QHBoxLayout;
    row->addWidget(m_tree);
    row->addWidget(Stack(), 1);
    layout->insertLayout(at, row, 1);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_syncing)
            onItemChosen(item);
    });
}

QTreeWidgetItem *TreePropertySheet::FindItem(const QString &path) const
{
    const QStringList parts = path.split(QStringLiteral("::"));
    QTreeWidgetItem *found = nullptr;
    for (const QString &part : parts) {
        QTreeWidgetItem *next = nullptr;
        const int n = found ? found->childCount() : m_tree->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem *item = found ? found->child(i) : m_tree->topLevelItem(i);
            if (item->text(0) == part)
                next = item;
        }
        if (!next)
            return nullptr;
        found = next;
    }
    return found;
}

void TreePropertySheet::buildTree()
{
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    for (int i = 0; i < GetPageCount(); ++i) {
        const QStringList parts = GetPage(i)->Title().split(QStringLiteral("::"));
        QTreeWidgetItem *parent = nullptr;
        for (int k = 0; k < parts.size(); ++k) {
            const bool leaf = k == parts.size() - 1;
            QTreeWidgetItem *item = nullptr;
            const int n = parent ? parent->childCount() : m_tree->topLevelItemCount();
            for (int c = 0; c < n && !item && !leaf; ++c) {
                QTreeWidgetItem *candidate = parent ? parent->child(c) : m_tree->topLevelItem(c);
                if (candidate->text(0) == parts[k] && candidate->data(0, kPageRole).toInt() < 0)
                    item = candidate;
            }
            if (!item) {
                item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                item->setText(0, parts[k]);
                item->setData(0, kPageRole, leaf ? i : -1);
                if (leaf && i < m_images.size())
                    item->setIcon(0, m_images[i]);
            }
            parent = item;
        }
    }
    m_tree->expandAll();
    int widest = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        int depth = 1;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        widest = std::max(widest, (depth + 1) * m_tree->indentation() + m_tree->iconSize().width() + 24
                                      + m_tree->fontMetrics().horizontalAdvance((*it)->text(0)));
    }
    m_tree->setFixedWidth(std::max(170, widest + 2 * m_tree->frameWidth()));
}

QTreeWidgetItem *TreePropertySheet::itemOfPage(int index) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kPageRole).toInt() == index)
            return *it;
    return nullptr;
}

bool TreePropertySheet::OnInitDialog()
{
    buildTree();
    const bool result = PropertySheet::OnInitDialog();
    // The keyboard starts in the page's first field: the sheet's buttons come before the
    // pages in the focus chain, and Enter on "?" opened the help instead of confirming.
    if (PropertyPage *page = GetActivePage())
        for (QWidget *w = page->nextInFocusChain(); w && page->isAncestorOf(w); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    return result;
}

void TreePropertySheet::activePageChanged(int index)
{
    m_syncing = true;
    m_tree->setCurrentItem(itemOfPage(index));
    m_syncing = false;
}

void TreePropertySheet::SelectItem(QTreeWidgetItem *item)
{
    if (item)
        m_tree->setCurrentItem(item); // currentItemChanged does the rest
}

void TreePropertySheet::onItemChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int page = item->data(0, kPageRole).toInt();
    if (page >= 0) {
        if (SetActivePage(page))
            Stack()->setCurrentWidget(GetPage(page)); // also when it was active behind the empty page
        else
            activePageChanged(GetActiveIndex());
        return;
    }
    // A node: leave the active page (it may keep the user there), then the empty page.
    if (PropertyPage *current = GetActivePage(); current && current->IsInitialized() && !current->OnKillActive()) {
        activePageChanged(GetActiveIndex());
        return;
    }
    QString text = m_emptyText;
    text.replace(QStringLiteral("%s"), item->text(0));
    m_empty->setText(text);
    Stack()->setCurrentWidget(m_empty);
}

QString TreePropertySheet::ShownEmptyText() const
{
    return Stack()->currentWidget() == m_empty ? m_empty->text() : QString();
}

} // namespace platform
