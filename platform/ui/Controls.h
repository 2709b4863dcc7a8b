#pragma once
// Controls are addressed by the numeric id their dialog layout gives them: the
// dynamic property "ctrlId" set in the .ui file (or with SetControlId). Command
// actions of menus carry their command id the same way.
#include <QList>
#include <QString>
#include <QVariant>

class QAction;
class QObject;
class QWidget;

namespace platform {

// Ids the dialog bases give a meaning to.
enum : int { IDHELP = 9 };

inline constexpr char kCtrlIdProperty[] = "ctrlId";
// A control with this property set to true is left alone by the window
// translation (what the extended style "transparent" meant for a child window).
inline constexpr char kTransparentProperty[] = "transparent";

// The control's id; 0 when it has none.
int ControlId(const QObject *object);
void SetControlId(QObject *object, int id);

// The first control with the id inside root's own controls: nested dialogs and
// pages (and their controls) and separate windows are not searched.
QWidget *FindControl(const QWidget *root, int id);
// root's own widgets in creation order, under the same rule.
QList<QWidget *> OwnWidgets(const QWidget *root);

// The first action with the command id in a menu (QMenu or QMenuBar) or its submenus.
QAction *FindAction(const QWidget *menu, int id);

// The text a window shows: a window's title, a label's or button's text, a group
// box's title, an edit's or combo box's current text.
QString WindowText(const QWidget *widget);
void SetWindowText(QWidget *widget, const QString &text);

// What an input control holds for the user to change: an edit's text (as a mask shows
// it), a box's state, a drop-down list's choice (an editable one's text), a spin box's
// or time's text, a slider's place, and for a control of the suite's own the value of
// its user property (ColourButton's colour, a time strip's text). Invalid for anything
// else: labels, buttons, lists, read-only edits, scroll bars.
QVariant InputValue(const QWidget *control);

} // namespace platform
