#pragma once
// An outlook-style bar: a column of folder buttons; the chosen folder shows its
// items as large icons with their texts, grouped in sections. A click on an item
// sends the item's command id to the owner; a right click opens the item's menu,
// whose choice sends that entry's command id the same way.
//
//   platform::OutlookBar bar;
//   bar.SetCommandTarget([&](int id) { frame.RouteCommand(id); });
//   int f = bar.AddFolder("Centralino", folderIcon);
//   bar.AddSection("Centralino");
//   bar.AddItem("Generale", icon, 0, 1001, f);
//   platform::OutlookBar::ItemMenu *menu = bar.FindItem(1001);
//   (*menu)[0] = {10, 10, propertiesIcon, "Proprietà"};
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace platform {

class OutlookBar : public QWidget
{
public:
    // One entry of an item's menu; an entry without text is not shown.
    struct MenuEntry {
        int menuId = 0;
        int commandId = 0;
        QIcon icon;
        QString text;
    };
    static constexpr int kMenuEntries = 10;
    using ItemMenu = std::array<MenuEntry, kMenuEntries>;

    explicit OutlookBar(QWidget *parent = nullptr);
    ~OutlookBar() override;

    // Where item commands go.
    void SetCommandTarget(std::function<void(int commandId)> target) { m_target = std::move(target); }

    // Appends a folder; its index.
    int AddFolder(const QString &caption, const QIcon &icon = {}, qintptr userValue = 0);
    // Appends a section to the last folder.
    int AddSection(const QString &caption, int style = 0);
    // The folder's index by its caption, -1 when none.
    int FindFolder(const QString &caption) const;
    int FolderCount() const { return int(m_folders.size()); }
    QString FolderCaption(int folder) const;
    void RemoveAllFolders();
    // Removes every item of the named section of the named folder.
    void RemoveSectionItems(const QString &folderCaption, const QString &sectionCaption);

    // Appends an item to a folder's section (-1: its last section); the item's index in it.
    int AddItem(const QString &text, const QIcon &icon, int style, int commandId, int folder, int section = -1);
    // The menu table of the item with the command id, all entries cleared; null when none.
    ItemMenu *FindItem(int commandId);
    int ItemCount(int folder) const;
    // The texts and command ids of a folder's items, in order.
    QStringList ItemTexts(int folder) const;
    QList<int> ItemCommands(int folder) const;

    // The folder whose items are shown.
    int CurrentFolder() const { return m_currentFolder; }
    void SetCurrentFolder(int folder);
    // The command of the item last clicked or right-clicked; 0 when none.
    int CurrentItemCommand() const { return m_currentCommand; }

    // What a click and a right click on an item do (the mouse handlers call them).
    void ClickItem(int commandId);
    // The item's menu (entries with text, in order), or null when it has none.
    // The caller shows it; a chosen entry sends its command.
    QMenu *BuildItemMenu(int commandId, QWidget *parent = nullptr);

    // Repaints the shown folder.
    void Repaint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QString text;
        QIcon icon;
        int style = 0;
        int commandId = 0;
        ItemMenu menu;
    };
    struct Section {
        QString caption;
        int style = 0;
        QList<Item> items;
    };
    struct Folder {
        QString caption;
        QIcon icon;
        qintptr userValue = 0;
        QList<Section> sections;
        QToolButton *button = nullptr;
    };

    Item *findItem(int commandId);
    void rebuildButtons();
    void showFolder();
    void onContextMenu(const QPoint &pos);

    QList<Folder> m_folders;
    int m_currentFolder = -1;
    int m_currentCommand = 0;
    QListWidget *m_items;
    QVBoxLayout *m_layout;
    std::function<void(int)> m_target;
};

} // namespace platform
