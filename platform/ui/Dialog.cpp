/*
 * Runs a dialog from its first opening to its result code. EnsureInitialized connects the buttons,
 * lets OnInitDialog load the controls and then records their values; clicks and menu actions
 * arrive in SendCommand, which picks the handler by id. OK saves through UpdateData and closes
 * only if every check passed, while cancelling compares the controls with the recorded values and
 * asks before changes are lost. Both ways end in EndDialog, which stores the result that DoModal
 * returns.
 */
#include "platform/ui/Dialog.h"

#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/OnScreen.h"
#include "platform/ui/Settled.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>

namespace platform {
namespace {
platform::Hook<Dialog::ModalResponder> &modalResponder()
{
    // Built on first use; SetModalResponder and DoModal share this one hook.
    static platform::Hook<Dialog::ModalResponder> hook("Dialog::SetModalResponder");
    return hook;
}
} // namespace

Dialog::Dialog(QWidget *parent) : AppWindow<QDialog>(parent)
{
    // Installed on the application because key presses go to the focused child, not to the dialog;
    // this way PreTranslateMessage sees them first.
    qApp->installEventFilter(this);
}

Dialog::~Dialog()
{
    qApp->removeEventFilter(this);
}

Dialog::ModalResponder Dialog::SetModalResponder(ModalResponder responder)
{
    return modalResponder().Set(std::move(responder));
}

// Runs the setup once. Showing the window from within OnInitDialog leads back here through
// showEvent, and m_initializing stops a second round. MarkFilled comes last so that what
// OnInitDialog loads does not count as the user's work.
bool Dialog::EnsureInitialized()
{
    if (m_initialized || m_initializing)
        return m_initialized;
    m_initializing = true;
    wireButtons();
    OnInitDialog();
    m_initializing = false;
    m_initialized = true;
    MarkFilled();
    return true;
}

// Must run once only, as a second connection would send each command twice. It runs before
// OnInitDialog, so buttons created there are not connected here.
void Dialog::wireButtons()
{
    QPushButton *ok = nullptr;
    bool hasDefault = false;
    for (QWidget *w : OwnWidgets(this)) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        const int id = ControlId(w);
        if (!button || id == 0)
            continue;
        connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            hasDefault = hasDefault || push->isDefault();
            if (id == IDOK)
                ok = push;
        }
    }
    // Enter presses OK unless the layout names another default button.
    if (ok && !hasDefault)
        ok->setDefault(true);
}

void Dialog::SendCommand(int id)
{
    switch (id) {
    case IDOK: OnOK(); break;
    case IDCANCEL:
        // Goes through cancel rather than straight to OnCancel, so that unsaved changes are asked
        // about.
        cancel();
        break;
    case IDHELP: OnHelp(); break;
    default: OnCommand(id); break;
    }
}

// Descends into submenus; an action without one passes null, which ends the recursion. Call it
// once per menu, since a repeated call would connect the same actions again.
void Dialog::ConnectCommands(QWidget *menu)
{
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        if (const int id = ControlId(action))
            connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
        ConnectCommands(action->menu());
    }
}

int Dialog::DoModal()
{
    BusyScope busy; // nothing the caller's stack holds is rebuilt meanwhile
    m_ended = false;
    m_result = 0;
    const QScopedValueRollback running(m_runningModal, true);
    // Read before EnsureInitialized, which sets the flag; a first opening has already been
    // recorded there.
    const bool again = IsInitialized();
    EnsureInitialized();
    if (again)
        MarkFilled(); // opened again: what it shows now is what it was filled with
    if (m_ended) // OnInitDialog may end the dialog at once
        return m_result;
    // A responder stands in for the user, so exec and its event loop are not entered. If it leaves
    // the dialog open, the dialog ends as cancelled, without a question.
    if (ModalResponder responder = modalResponder().Get()) {
        show();
        responder(*this);
        if (!m_ended)
            EndDialog(IDCANCEL);
        return m_result;
    }
    exec();
    return m_result;
}

// The modeless opening: it returns as soon as the window is shown, without waiting for a result.
bool Dialog::Create()
{
    m_ended = false;
    const bool again = IsInitialized();
    EnsureInitialized();
    if (again)
        MarkFilled();
    show();
    return true;
}

void Dialog::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    // Calls done directly, because accept and reject are redirected to OnOK and cancel and would
    // start the closing again.
    QDialog::done(result);
}

// False means Fail has already told the user, so callers need no message of their own. Any other
// exception passes through.
bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const DataExchangeFailure &) {
        return false;
    }
    return true;
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange &) {}

void Dialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::cancel()
{
    // While CloseOnSignals reports closing, the test stops there and no question holds up the
    // exit.
    if (CloseOnSignals::IsClosing() || MayDropWork())
        OnCancel();
}

void Dialog::MarkFilled()
{
    m_filled.clear();
    for (QWidget *w : OwnWidgets(this)) {
        QVariant value = InputValue(w);
        // A control's own parts (a spin box's or a combo box's edit) are the control.
        bool part = false;
        // Looks at every ancestor below the dialog, so a nested edit is skipped even when plain
        // containers lie between it and its input control.
        for (QWidget *up = w->parentWidget(); up && up != this && !part; up = up->parentWidget())
            part = InputValue(up).isValid();
        if (value.isValid() && !part)
            m_filled.append({w, std::move(value)});
    }
}

// Takes one control's present value as its new starting point, so a change made by code is not
// counted as typed. A control that is not in the list is ignored.
void Dialog::MarkFilled(QWidget *control)
{
    for (auto &[watched, value] : m_filled)
        if (watched == control)
            value = InputValue(control);
}

// Compares values and not edits: a field changed from 5 to 7 and back to 5 holds no work.
bool Dialog::HoldsTypedWork() const
{
    // Before its first opening a window holds nothing the user typed.
    for (const auto &[control, value] : m_filled)
        if (control && InputValue(control) != value)
            return true;
    return false;
}

bool Dialog::MayDropWork()
{
    return !HoldsTypedWork() || AskDropTypedWork();
}

QString Dialog::TypedWorkQuestion()
{
    return QStringLiteral("Le modifiche fatte in questa finestra non sono state confermate e andranno perse. "
                          "Uscire comunque?");
}

bool Dialog::AskDropTypedWork()
{
    // The second button, No, is the default, so pressing Enter keeps the window open.
    return MessageBox(Loc(TypedWorkQuestion()), Loc("Messaggio per l'utente"),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        == IDYES;
}

bool Dialog::OnCommand(int)
{
    return false;
}

// Returning true swallows the key press before the focused control gets it; this default lets
// every key through.
bool Dialog::PreTranslateMessage(QKeyEvent *)
{
    return false;
}

// A button box or the Designer's default connections reach OnOK and OnCancel too.
void Dialog::accept()
{
    OnOK();
}

// QDialog calls this for Escape and for the window's close button, so those ask about unsaved
// changes too.
void Dialog::reject()
{
    cancel();
}

void Dialog::showEvent(QShowEvent *event)
{
    // Covers a window opened by a plain show(): it is filled before it appears.
    EnsureInitialized();
    QDialog::showEvent(event);
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter receives the events of every object in the application, so the type is checked
    // before the cast, and only this dialog and its descendants in the same window are considered.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if ((w == this || isAncestorOf(w)) && PreTranslateMessage(static_cast<QKeyEvent *>(event)))
            return true;
    }
    // Shown, sized and centred over its parent by now: a dialog opens wholly on the
    // screen, and stays there where the window manager places it.
    if (event->type() == QEvent::ShowToParent && watched == this && isWindow())
        KeepOnScreenWhenShown(this);
    return QDialog::eventFilter(watched, event);
}

} // namespace platform
