#pragma once
// The main window of an MDI program: a QMainWindow whose centre is a QMdiArea of
// view frames, with a menu bar, tool bars, a status bar of panes and docking bars.
// Every command (menu item, tool-bar button, accelerator, bar item) goes one
// route: the active view, its document, then the frame's command table; a command
// nobody handles is disabled. Menus are built from tables of entries, so a
// translated menu is rebuilt by building the table again.
//
//   class CMainFrame : public platform::MDIFrame { ... };
//   frame.SetMenu(platform::BuildMenuBar({{"&File", 0, {{"&Esci", platform::ID_APP_EXIT}}}}));
//   frame.Commands().On(platform::ID_APP_EXIT, [&](int) { frame.close(); });
//   auto *bar = frame.addToolBar("main");
//   platform::AddToolButtons(bar, {{32780, 120}, {0, 0}, {57664, 121}});
//   frame.AddCommandActions(bar);
#include "platform/ui/AppWindow.h"
#include "platform/ui/Commands.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;

namespace platform {

class ChildFrame;
class Document;
class View;

// ---------------------------------------------------------------- icons

// Pictures of a program's resources by their numeric id: the file
// "<prefix><id>.png" among the program's Qt resources.
void SetIconResourcePrefix(const QString &prefix);
QIcon LoadIconResource(int id);
QPixmap LoadBitmapResource(int id);

// ---------------------------------------------------------------- menus and tool bars

struct MenuEntry {
    QString text = {};                 // "&Salva\tCtrl+S" (the tab starts the shortcut's text); empty: separator
    int id = 0;                        // the command; 0 for a popup
    std::vector<MenuEntry> items = {}; // a popup's entries
    int iconId = 0;                    // a picture beside the text
};
QMenuBar *BuildMenuBar(const std::vector<MenuEntry> &entries, QWidget *parent = nullptr);
QMenu *BuildMenu(const QString &title, const std::vector<MenuEntry> &items, QWidget *parent = nullptr);

struct ToolButton {
    int id = 0;     // the command; 0 for a separator
    int iconId = 0; // LoadIconResource
};
void AddToolButtons(QToolBar *bar, const QList<ToolButton> &buttons);

// ---------------------------------------------------------------- status bar

// A status bar of fixed panes from the left, each addressed by its index and id.
class StatusBar : public QStatusBar
{
public:
    explicit StatusBar(QWidget *parent = nullptr);
    // Panes with these ids, 100 pixels wide until SetPaneInfo says otherwise.
    void SetIndicators(const QList<int> &ids);
    void SetPaneInfo(int index, int id, int width);
    int PaneCount() const { return int(m_panes.size()); }
    int CommandToIndex(int id) const;
    QLabel *Pane(int index) const;
    void SetPaneText(int index, const QString &text);
    QString PaneText(int index) const;
    // iconId names the picture for whoever reads it back (0: none).
    void SetPaneIcon(int index, const QIcon &icon, int iconId);
    int PaneIconId(int index) const;
    void SetMinHeight(int height);

private:
    struct PaneInfo {
        int id;
        QLabel *label;
        int iconId = 0;
    };
    QList<PaneInfo> m_panes;
};

// ---------------------------------------------------------------- frame

class MDIFrame : public AppWindow<QMainWindow>
{
public:
    explicit MDIFrame(QWidget *parent = nullptr);
    ~MDIFrame() override;

    QMdiArea *MdiClient() const { return m_mdi; }
    // The active (current) child frame; null without children.
    ChildFrame *MDIGetActive() const;
    // The children in the order they were opened.
    QList<ChildFrame *> MDIChildren() const;
    void MDIActivate(ChildFrame *child);
    // Activates the child after the active one, in the order they were opened.
    void MDINext();
    void MDIDestroy(ChildFrame *child);
    View *GetActiveView() const;
    Document *GetActiveDocument() const;

    // Replaces the menu bar (the former one is deleted); null removes it.
    void SetMenu(QMenuBar *menu);
    QMenuBar *GetMenu() const;

    // Shows or hides a tool bar, the status bar or a docking bar at once.
    void ShowControlBar(QWidget *bar, bool show);
    // Whether the bar is shown (with the frame, whether or not the frame is).
    static bool IsBarVisible(const QWidget *bar);

    CommandTable &Commands() { return m_commands; }
    // Runs a command along its route; true when someone ran it.
    bool RouteCommand(int id);
    // The state of a command along the same route.
    CmdUI QueryCommand(int id);
    // Brings every action of the menu bar, the tool bars and the accelerators up to date.
    void UpdateCommandUI();
    // The actions with a command id inside the widget (menu bar, menu, tool bar)
    // send their command along the route when triggered.
    void AddCommandActions(QWidget *widget);
    // A key that sends the command while the frame is active.
    QAction *AddAccelerator(const QKeySequence &key, int id);

protected:
    // The user or the program asks the frame to close: true lets it close.
    virtual bool OnClose() { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    void applyState(QAction *action, const CmdUI &ui);
    QList<QAction *> commandActions() const;

    QMdiArea *m_mdi;
    CommandTable m_commands;
    QTimer *m_updateTimer;
    QList<QAction *> m_accelerators;
};

} // namespace platform
