#pragma once
// Base of every dialog: built from a Qt Designer layout whose controls carry their
// ids ("ctrlId"), with the life every dialog of the suite has:
//   construction (setupUi) -> OnInitDialog (once, before the first show; the base
//   fills the controls with DoDataExchange) -> buttons: id 1 OnOK, id 2 OnCancel
//   (also Esc and the title bar's close, once MayDropWork let it), IDHELP OnHelp,
//   any other id OnCommand -> EndDialog(result).
// DoModal runs the dialog modally, or hands it to the modal responder tests install.
#include "platform/core/MessageBox.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Controls.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>

class QKeyEvent;

namespace platform {

class DataExchange;

class Dialog : public AppWindow<QDialog>
{
public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // Runs the dialog and returns the result given to EndDialog (IDOK, IDCANCEL, ...).
    int DoModal();
    // Whether DoModal runs it now (modally, or handed to the responder).
    bool IsRunningModal() const { return m_runningModal; }
    // Modeless: initialises the dialog once and shows it.
    bool Create();
    void EndDialog(int result);
    // The result of the last EndDialog, 0 before any.
    int Result() const { return m_result; }

    // Controls to values (true, with validation) or values to controls (false).
    // False when a check failed: the user has been told and the control has the focus.
    bool UpdateData(bool saveAndValidate = true);

    QWidget *GetDlgItem(int id) const { return FindControl(this, id); }
    template <class T>
    T *Item(int id) const
    {
        return qobject_cast<T *>(GetDlgItem(id));
    }
    QString GetDlgItemText(int id) const { return WindowText(GetDlgItem(id)); }
    void SetDlgItemText(int id, const QString &text) { SetWindowText(GetDlgItem(id), text); }

    // Runs OnInitDialog the first time; true once it has run.
    bool EnsureInitialized();
    bool IsInitialized() const { return m_initialized; }

    // Presses the control's command as a click would (buttons and menu commands).
    void SendCommand(int id);
    // The menu's actions with a command id (and those of its submenus) send it here.
    void ConnectCommands(QWidget *menu);

    // While a responder is installed, DoModal shows the dialog, calls the responder
    // (which presses buttons, fills controls, ...) and returns the dialog's result;
    // a dialog the responder left open ends with IDCANCEL. Returns the former one.
    using ModalResponder = std::function<void(Dialog &)>;
    static ModalResponder SetModalResponder(ModalResponder responder);

    // What each dialog class overrides.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange &dx);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp() {}
    // A button or command with an id other than IDOK, IDCANCEL and IDHELP; true when handled.
    virtual bool OnCommand(int id);
    // Sees every key press meant for the dialog or its controls first; true consumes it.
    virtual bool PreTranslateMessage(QKeyEvent *event);
    // What ending the dialog now would leave half done (a send cut short), said when a
    // close request asks whether to end it; empty when nothing.
    virtual QString WhatACloseCuts() const { return {}; }
    // True when ending the dialog now loses nothing the user typed or chose (a
    // start-up choice, fields as they were shown): a close request then ends it
    // without asking.
    virtual bool HoldsNothingToLose() const { return false; }

    // Typed work: what the user typed or chose here and did not confirm. By default
    // the window's input controls (InputValue; those of pages and windows inside it
    // apart) hold other values than when it was filled: after OnInitDialog, at each
    // opening, or at MarkFilled. A window with a richer notion (a list's entries, a
    // file's contents) says so here.
    virtual bool HoldsTypedWork() const;
    // What the controls hold now is what the window was filled with (a refill from
    // the data, an apply that keeps the window open); the second, for one control
    // (a value the exchange sent in, one sent out).
    void MarkFilled();
    void MarkFilled(QWidget *control);
    // Escape, the close (title bar, Alt+F4, the window manager's) and "Annulla" ask
    // it before OnCancel: true when the window's work may go. With typed work it asks
    // whether to leave anyway (No, Enter's answer, keeps the window and the work). A
    // window with a question of its own about its work asks that one instead. A close
    // the user confirmed over every window asks nothing.
    virtual bool MayDropWork();
    // The question over typed work, as MayDropWork asks it: true for "Sì". Its text,
    // Italian (translated when asked).
    static bool AskDropTypedWork();
    static QString TypedWorkQuestion();

public:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireButtons();
    // The cancel every road takes: MayDropWork, then OnCancel.
    void cancel();

    bool m_initialized = false;
    bool m_initializing = false;
    bool m_ended = false;
    bool m_runningModal = false;
    int m_result = 0;
    QList<QPair<QPointer<QWidget>, QVariant>> m_filled;
};

} // namespace platform
