/*
 * Builds menus, tool buttons and status panes, and runs the main window that holds the MDI
 * children. Commands are actions carrying a numeric id: a triggered one goes to RouteCommand,
 * which tries the active view, its document and then the frame's own commands. QueryCommand asks
 * in the same order for the state, and UpdateCommandUI copies it to the actions on a timer and
 * before a menu opens. Actions that come from the builders do nothing until AddCommandActions
 * connects them; SetMenu does this for a menu bar, while a tool bar has to be passed in.
 */
#include "platform/ui/MDIFrame.h"

#include "platform/core/ProcessWide.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DocView.h"
#include "platform/ui/Settled.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace platform {

// ---------------------------------------------------------------- icons

namespace {
QString &iconPrefix()
{
    static QString prefix;
    // The static flag makes the registration happen once, at the first call; the reset clears the
    // same string that later calls return.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("SetIconResourcePrefix", [] { prefix.clear(); });
    return prefix;
}
// Marks an action already connected to RouteCommand; a second connection would run its command
// twice per click.
constexpr char kRouted[] = "commandRouted";
} // namespace

void SetIconResourcePrefix(const QString &prefix)
{
    iconPrefix() = prefix;
}

QPixmap LoadBitmapResource(int id)
{
    // With the prefix ":/icons/" id 128 loads ":/icons/128.png". A file that cannot be loaded
    // gives a null pixmap, which LoadIconResource turns into an empty icon.
    return QPixmap(iconPrefix() + QString::number(id) + QStringLiteral(".png"));
}

QIcon LoadIconResource(int id)
{
    const QPixmap pixmap = LoadBitmapResource(id);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// ---------------------------------------------------------------- menus and tool bars

namespace {
void fillMenu(QMenu *menu, const std::vector<MenuEntry> &items)
{
    for (const MenuEntry &e : items) {
        // The order of the tests matters: an empty text makes a separator whatever the id, and
        // only then does id 0 mean a submenu.
        if (e.text.isEmpty()) {
            menu->addSeparator();
        } else if (e.id == 0) {
            fillMenu(menu->addMenu(e.text), e.items);
        } else {
            QAction *a = menu->addAction(e.text);
            SetControlId(a, e.id);
            if (e.iconId)
                a->setIcon(LoadIconResource(e.iconId));
        }
    }
}
} // namespace

QMenu *BuildMenu(const QString &title, const std::vector<MenuEntry> &items, QWidget *parent)
{
    auto *menu = new QMenu(title, parent);
    fillMenu(menu, items);
    return menu;
}

QMenuBar *BuildMenuBar(const std::vector<MenuEntry> &entries, QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    for (const MenuEntry &e : entries) {
        // At the top level an entry with an id is a command directly on the bar; there are no
        // separators here.
        if (e.id != 0) {
            QAction *a = bar->addAction(e.text);
            SetControlId(a, e.id);
        } else {
            fillMenu(bar->addMenu(e.text), e.items);
        }
    }
    return bar;
}

void AddToolButtons(QToolBar *bar, const QList<ToolButton> &buttons)
{
    for (const ToolButton &b : buttons) {
        if (b.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(LoadIconResource(b.iconId), QString());
        SetControlId(a, b.id);
    }
}

// ---------------------------------------------------------------- status bar

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void StatusBar::SetIndicators(const QList<int> &ids)
{
    // The old labels are deleted, so a pointer obtained from Pane() must not be kept across this
    // call.
    for (const PaneInfo &p : m_panes)
        delete p.label;
    m_panes.clear();
    for (int id : ids) {
        auto *label = new QLabel(this);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(100);
        addWidget(label);
        m_panes.append(PaneInfo{id, label});
    }
}

void StatusBar::SetPaneInfo(int index, int id, int width)
{
    if (index < 0 || index >= m_panes.size())
        return;
    m_panes[index].id = id;
    m_panes[index].label->setFixedWidth(width);
}

int StatusBar::CommandToIndex(int id) const
{
    for (int i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return i;
    // The pane functions treat -1 as no pane, so the result can be passed to them unchecked. With
    // duplicate ids the first pane wins.
    return -1;
}

QLabel *StatusBar::Pane(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index].label : nullptr;
}

void StatusBar::SetPaneText(int index, const QString &text)
{
    if (QLabel *l = Pane(index))
        l->setText(text);
}

QString StatusBar::PaneText(int index) const
{
    QLabel *l = Pane(index);
    return l ? l->text() : QString();
}

void StatusBar::SetPaneIcon(int index, const QIcon &icon, int iconId)
{
    QLabel *l = Pane(index);
    if (!l)
        return;
    m_panes[index].iconId = iconId;
    // The icon leaves 8 pixels free within the smaller of pane width and minimum bar height, and
    // stays between 16 and 32. A width of 100 with a minimum height of 30 gives 22; a minimum
    // height of 0 gives 16, and one of 60 gives 52, cut to 32 below.
    const int side = std::max(16, std::min(l->width(), minimumHeight()) - 8);
    l->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(std::min(side, 32)));
}

int StatusBar::PaneIconId(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index].iconId : 0;
}

void StatusBar::SetMinHeight(int height)
{
    setMinimumHeight(height);
}

// ---------------------------------------------------------------- frame

MDIFrame::MDIFrame(QWidget *parent) : AppWindow<QMainWindow>(parent), m_mdi(new QMdiArea(this)), m_updateTimer(new QTimer(this))
{
    m_mdi->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(m_mdi);
    // Tool-bar buttons follow their commands' states while the program is idle.
    m_updateTimer->setInterval(250);
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandUI();
    });
    m_updateTimer->start();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *w) {
        // Qt also sends a null window when none is active any more; the cast then yields null and
        // nothing is told.
        if (auto *frame = dynamic_cast<ChildFrame *>(w))
            if (View *view = frame->GetActiveView())
                view->OnActivateView(true);
    });
}

MDIFrame::~MDIFrame()
{
    // Children first, while the frame is still whole: their views may tell it.
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        delete w;
}

ChildFrame *MDIFrame::MDIGetActive() const
{
    return dynamic_cast<ChildFrame *>(m_mdi->currentSubWindow());
}

QList<ChildFrame *> MDIFrame::MDIChildren() const
{
    QList<ChildFrame *> out;
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto *frame = dynamic_cast<ChildFrame *>(w))
            out.append(frame);
    return out;
}

void MDIFrame::MDIActivate(ChildFrame *child)
{
    if (child)
        child->ActivateFrame();
}

void MDIFrame::MDINext()
{
    const QList<ChildFrame *> children = MDIChildren();
    if (children.isEmpty())
        return;
    const qsizetype at = children.indexOf(MDIGetActive());
    // With no active child indexOf gives -1, so the first one is chosen; from the last of three,
    // (2 + 1) % 3 wraps to 0.
    MDIActivate(children.at((at + 1) % children.size()));
}

void MDIFrame::MDIDestroy(ChildFrame *child)
{
    delete child;
}

View *MDIFrame::GetActiveView() const
{
    ChildFrame *child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

Document *MDIFrame::GetActiveDocument() const
{
    ChildFrame *child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

void MDIFrame::SetMenu(QMenuBar *menu)
{
    QMenuBar *old = GetMenu();
    if (menu == old)
        return;
    if (menu) {
        setMenuBar(menu); // deletes the former bar
        AddCommandActions(menu);
        // This reaches submenus at any depth, but only those already in the bar. A menu added
        // later is not refreshed when it opens.
        for (QMenu *sub : menu->findChildren<QMenu *>())
            connect(sub, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        UpdateCommandUI();
    } else if (old) {
        setMenuWidget(nullptr);
    }
}

QMenuBar *MDIFrame::GetMenu() const
{
    // QMainWindow::menuBar() would create an empty bar when there is none, so the menu widget is
    // read instead.
    return qobject_cast<QMenuBar *>(menuWidget());
}

void MDIFrame::ShowControlBar(QWidget *bar, bool show)
{
    if (bar)
        bar->setVisible(show);
}

bool MDIFrame::IsBarVisible(const QWidget *bar)
{
    // Unlike isVisible(), this also holds for a bar that was not hidden while the frame itself is
    // not on screen.
    return bar && !bar->isHidden();
}

bool MDIFrame::RouteCommand(int id)
{
    // Menus and windows a command's own code may still use are rebuilt after it.
    BusyScope busy;
    if (View *view = GetActiveView()) {
        CmdUI ui(id, false);
        // Whoever answers the update owns the command. If it leaves the command disabled, the
        // result is false and the id is not offered further.
        if (view->OnUpdateCommand(ui))
            return ui.IsEnabled() && view->OnCommand(id);
        if (Document *doc = view->GetDocument(); doc && doc->OnUpdateCommand(ui))
            return ui.IsEnabled() && doc->OnCommand(id);
    }
    const bool ran = m_commands.Dispatch(id);
    // Only the frame's own commands refresh the states at once here; after a view's or document's
    // command they follow at the next timer tick.
    if (ran)
        UpdateCommandUI();
    return ran;
}

CmdUI MDIFrame::QueryCommand(int id)
{
    // The state starts out the same way as in RouteCommand, so what an action shows comes from the
    // handler that would run it.
    CmdUI ui(id, false);
    if (View *view = GetActiveView()) {
        if (view->OnUpdateCommand(ui))
            return ui;
        if (Document *doc = view->GetDocument(); doc && doc->OnUpdateCommand(ui))
            return ui;
    }
    if (!m_commands.Update(ui))
        ui.Enable(false); // nobody handles it
    return ui;
}

QList<QAction *> MDIFrame::commandActions() const
{
    QList<QAction *> out;
    if (QMenuBar *menu = GetMenu())
        out += menu->findChildren<QAction *>();
    // Only tool bars that are direct children of the frame are taken; one inside a view is not
    // updated from here.
    for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        out += bar->actions();
    // Accelerators get states too, because a disabled action ignores its shortcut.
    out += m_accelerators;
    return out;
}

void MDIFrame::applyState(QAction *action, const CmdUI &ui)
{
    action->setEnabled(ui.IsEnabled());
    // A negative check value means the handler set none, and the action's check mark is left
    // alone. setChecked does not emit triggered, so updating a state never runs the command.
    if (ui.Check() >= 0) {
        action->setCheckable(true);
        action->setChecked(ui.Check() != 0);
    }
}

void MDIFrame::UpdateCommandUI()
{
    // Each id is queried once per pass, so a command present in both menu and tool bar gets the
    // same state in both.
    QHash<int, CmdUI> states;
    for (QAction *action : commandActions()) {
        const int id = ControlId(action);
        if (id == 0)
            continue;
        auto it = states.find(id);
        if (it == states.end())
            it = states.insert(id, QueryCommand(id));
        applyState(action, *it);
    }
}

void MDIFrame::AddCommandActions(QWidget *widget)
{
    if (!widget)
        return;
    QList<QAction *> actions = widget->findChildren<QAction *>();
    // Actions owned by the widget and actions merely added to it may overlap; the routed mark
    // filters out the repeats.
    actions += widget->actions();
    for (QAction *action : actions) {
        const int id = ControlId(action);
        if (id == 0 || action->property(kRouted).toBool())
            continue;
        action->setProperty(kRouted, true);
        connect(action, &QAction::triggered, this, [this, action] {
            // The id is read when triggered: recent-file items are renumbered.
            RouteCommand(ControlId(action));
        });
    }
}

QAction *MDIFrame::AddAccelerator(const QKeySequence &key, int id)
{
    auto *action = new QAction(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    SetControlId(action, id);
    addAction(action);
    m_accelerators.append(action);
    // Marked by hand, since it is connected here with a fixed id; AddCommandActions on the frame
    // would otherwise connect it again.
    action->setProperty(kRouted, true);
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    return action;
}

void MDIFrame::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open.
    if (OnClose())
        event->accept();
    else
        event->ignore();
}

} // namespace platform
