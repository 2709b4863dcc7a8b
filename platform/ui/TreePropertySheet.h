#pragma once
// A property sheet whose pages are chosen in a tree instead of tabs. A page title
// "A::B" puts page B under a node A; a node without a page of its own shows the
// empty-page text ("%s" stands for the node's caption) until a page is chosen.
// Pages, OK, Cancel and help behave as in PropertySheet; the sheet opens with the
// keyboard in the first page's first field.
//
//   platform::TreePropertySheet sheet(CLocale::Tr("Configurazione applicativo"), this);
//   appPage.SetTitle("Applicativo");
//   printPage.SetTitle("Stampe::Generale");
//   sheet.AddPage(&appPage);
//   sheet.AddPage(&printPage);
//   sheet.SetEmptyPageText(CLocale::Tr("Selezionare la voce desiderata di") + " %s");
//   if (sheet.DoModal() == platform::IDOK) ...
#include "platform/ui/PropertySheet.h"

#include <QIcon>
#include <QList>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

class TreePropertySheet : public PropertySheet
{
public:
    explicit TreePropertySheet(const QString &caption = {}, QWidget *parent = nullptr, int selectPage = 0);

    // One picture per page, in the order of the pages (nodes without a page get none).
    void SetTreeImages(const QList<QIcon> &images) { m_images = images; }
    void SetEmptyPageText(const QString &text) { m_emptyText = text; }

    QTreeWidget *Tree() const { return m_tree; }
    // The tree item of a path ("Stampe" or "Stampe::Generale"); null when none.
    QTreeWidgetItem *FindItem(const QString &path) const;
    // Chooses an item as a click would: a page becomes active, a node shows the empty page.
    void SelectItem(QTreeWidgetItem *item);
    // The empty page's text while it is shown, else empty.
    QString ShownEmptyText() const;

    bool OnInitDialog() override;

protected:
    void activePageChanged(int index) override;

private:
    void buildTree();
    void onItemChosen(QTreeWidgetItem *item);
    QTreeWidgetItem *itemOfPage(int index) const;

    QTreeWidget *m_tree;
    QLabel *m_empty;
    QList<QIcon> m_images;
    QString m_emptyText;
    bool m_syncing = false;
};

} // namespace platform
