// The tree property sheet ("A::B" titles, empty nodes, leaving a page) and the
// outlook-style bar (folders, sections, items, their menus and commands).
#include "platform/ui/DataExchange.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/TreePropertySheet.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// A page with one edit: free text, or a number from 1 to 99 that must be valid to leave.
class TextPage : public PropertyPage
{
public:
    // In the initialiser the inner name is the parameter, which hides the member. A title with
    // "::" also gives the page its place in the tree.
    explicit TextPage(const QString &title, bool numeric = false) : numeric(numeric)
    {
        SetTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(title, this));
        auto *e = new QLineEdit(this);
        // The id ties the edit to the DDX_Text calls below and to the Item<QLineEdit>(1562)
        // lookups in the test.
        SetControlId(e, 1562);
        layout->addWidget(e);
        layout->addStretch();
    }
    // The transfer comes first, so the range check sees the number just read. In the test "abc"
    // holds the user on the page, while 42 lies within 1 to 99 and lets OK through.
    void DoDataExchange(DataExchange &dx) override
    {
        if (numeric) {
            DDX_Text(dx, 1562, number);
            DDV_MinMaxInt(dx, number, 1, 99);
        } else {
            DDX_Text(dx, 1562, value);
        }
    }
    // Leaves a mark that the sheet confirmed this page, which is how the test tells opened pages
    // from unopened ones.
    void OnOK() override { confirmed = true; }
    QString value;
    int number = 1;
    bool numeric;
    bool confirmed = false;
};

QPixmap square(Qt::GlobalColor c, int side = 16)
{
    QPixmap p(side, side);
    p.fill(c);
    return p;
}
} // namespace

TEST(TreePropertySheetTest, PathsMakeNodesAndANodeShowsTheEmptyPage)
{
    // The number of boxes is compared further down, so boxes left by an earlier test must not be
    // counted.
    testsupport::clearMessageBoxes();
    TextPage app("Applicativo"), lamps("Campo lampade"), general("Stampe::Generale", true),
        program("Stampe::Dati di programmazione");
    TreePropertySheet sheet("Configurazione applicativo");
    for (TextPage *p : {&app, &lamps, &general, &program})
        sheet.AddPage(p);
    sheet.SetTreeImages({QIcon(square(Qt::red)), QIcon(square(Qt::green)), QIcon(square(Qt::blue)),
                         QIcon(square(Qt::yellow))});
    sheet.SetEmptyPageText("Selezionare la voce desiderata di %s");
    sheet.resize(560, 320);
    sheet.Create();

    QTreeWidget *tree = sheet.Tree();
    // Four pages make three top-level nodes: both "Stampe::" titles share one "Stampe" node, which
    // stands third because its pages were added last.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Stampe");
    ASSERT_EQ(tree->topLevelItem(2)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(2)->child(1)->text(0), "Dati di programmazione");
    // The first page added is the one opened by Create, and the tree's selection agrees with it.
    EXPECT_EQ(sheet.GetActivePage(), &app);
    EXPECT_EQ(tree->currentItem(), sheet.FindItem("Applicativo"));
    EXPECT_TRUE(sheet.FindItem("Stampe::Generale")->icon(0).isNull() == false);
    EXPECT_EQ(sheet.FindItem("Stampe::Altro"), nullptr);

    // "Stampe" exists only as part of the two paths and has no page of its own, so the empty text
    // appears with %s replaced by the node's name.
    sheet.SelectItem(sheet.FindItem("Stampe"));
    EXPECT_EQ(sheet.ShownEmptyText(), "Selezionare la voce desiderata di Stampe");
    snapshot(sheet, "TreePropertySheet_node");

    // A page that refuses to be left keeps the user, also against a click on a node.
    sheet.SelectItem(sheet.FindItem("Stampe::Generale"));
    EXPECT_EQ(sheet.GetActivePage(), &general);
    EXPECT_TRUE(sheet.ShownEmptyText().isEmpty());
    general.Item<QLineEdit>(1562)->setText("abc");
    sheet.SelectItem(sheet.FindItem("Campo lampade"));
    EXPECT_EQ(sheet.GetActivePage(), &general);
    // The selection has to go back along with the page, or the tree would mark an entry that is
    // not the one shown.
    EXPECT_EQ(tree->currentItem(), sheet.FindItem("Stampe::Generale"));
    sheet.SelectItem(sheet.FindItem("Stampe"));
    EXPECT_TRUE(sheet.ShownEmptyText().isEmpty());
    // One box for each refused move: first to "Campo lampade", then to the "Stampe" node.
    EXPECT_EQ(testsupport::messageBoxes().size(), 2);
    general.Item<QLineEdit>(1562)->setText("42");
    snapshot(sheet, "TreePropertySheet_page");

    // OK confirms the opened pages only.
    sheet.SendCommand(IDOK);
    EXPECT_EQ(sheet.Result(), IDOK);
    // This page was never edited, but it was opened as the first page, and that is enough to be
    // confirmed.
    EXPECT_TRUE(app.confirmed);
    EXPECT_TRUE(general.confirmed);
    // The move to this page was refused, so it was never opened.
    EXPECT_FALSE(lamps.confirmed);
    EXPECT_EQ(general.number, 42);
}

TEST(OutlookBarTest, FoldersSectionsItemsAndTheirCommands)
{
    OutlookBar bar;
    QList<int> sent;
    // Collects commands from item clicks and menu entries alike, in the order they are sent.
    bar.SetCommandTarget([&](int id) { sent << id; });
    const int centralino = bar.AddFolder("Centralino", QIcon(square(Qt::darkBlue)));
    bar.AddSection("Centralino");
    const int interni = bar.AddFolder("Interni", QIcon(square(Qt::darkGreen)));
    bar.AddSection("Interni");
    EXPECT_EQ(bar.FindFolder("Interni"), interni);
    EXPECT_EQ(bar.FindFolder("Linee"), -1);

    bar.AddItem("Generale", QIcon(square(Qt::red, 32)), 0, 1001, centralino);
    bar.AddItem("Prestazioni", QIcon(square(Qt::blue, 32)), 0, 1002, centralino);
    bar.AddItem("Interno n°11", QIcon(square(Qt::green, 32)), 0, 1028, interni);
    EXPECT_EQ(bar.ItemTexts(centralino), (QStringList{"Generale", "Prestazioni"}));
    EXPECT_EQ(bar.ItemCommands(interni), QList<int>{1028});
    // Only two folders were added, so 7 names none and the item is refused with -1.
    EXPECT_EQ(bar.AddItem("x", {}, 0, 1, 7), -1);

    // An item's menu: the entries with text, in order, each sending its command.
    OutlookBar::ItemMenu *menu = bar.FindItem(1001);
    // The pointer leads to the item's own table: entries written through it are the ones
    // BuildItemMenu reads.
    ASSERT_NE(menu, nullptr);
    (*menu)[0] = {10, 10, QIcon(), "Proprietà"};
    (*menu)[2] = {12, 12, QIcon(), "Lettura dati di programmazione"};
    // Finding an item does not make it the current one; building its menu does, as the check after
    // the call shows.
    EXPECT_EQ(bar.CurrentItemCommand(), 0);
    // The caller owns the menu returned, hence the unique_ptr.
    std::unique_ptr<QMenu> popup(bar.BuildItemMenu(1001));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(bar.CurrentItemCommand(), 1001);
    // Entry 1 was left without text and is skipped, so table entry 2 becomes action 1.
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_EQ(popup->actions()[1]->text(), "Lettura dati di programmazione");
    popup->actions()[1]->trigger();
    EXPECT_EQ(bar.BuildItemMenu(1002), nullptr); // no entries: no menu
    // Finding an item again hands back a cleared table.
    EXPECT_TRUE(bar.FindItem(1001)->at(0).text.isEmpty());

    bar.ClickItem(1028);
    bar.ClickItem(4242); // no such item
    // 12 comes from the menu entry and 1028 from the click. The unknown 4242 sends nothing and
    // leaves 1028 as the current command.
    EXPECT_EQ(sent, (QList<int>{12, 1028}));
    EXPECT_EQ(bar.CurrentItemCommand(), 1028);

    bar.resize(200, 380);
    bar.show();
    // Lets the pending show and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    snapshot(bar, "OutlookBar");
    // Folder and section have the same name here, so the two arguments read alike. The other
    // folder keeps its item.
    bar.RemoveSectionItems("Centralino", "Centralino");
    EXPECT_EQ(bar.ItemCount(centralino), 0);
    EXPECT_EQ(bar.ItemCount(interni), 1);
    bar.RemoveAllFolders();
    EXPECT_EQ(bar.FolderCount(), 0);
    // The items go with their folders, so a command that was known before is no longer found.
    EXPECT_EQ(bar.FindItem(1028), nullptr);
}
