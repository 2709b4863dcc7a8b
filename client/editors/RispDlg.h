#pragma once
// What the four answering-machine dialogs share. Each reads its general parameters
// from the model when it opens and writes back, after "Conferma" and only once all
// its values are valid, those the user changed: Cancel, or a value refused on OK,
// leaves the model as it was, and confirming without a change marks nothing.
// A dialog may change the answering machine only in answering-machine mode
// (general parameter 52 not zero) and with a login that may change it; otherwise
// its inputs and OK are disabled and its warning is shown (red while the mode is off).
#include "client/editors/DialogSupport.h"
#include "platform/ui/Dialog.h"

#include <QString>
#include <functional>

namespace net {

class CRispDlg : public platform::Dialog
{
public:
    enum : int { IDC_HELP = 1453 };

    CRispDlg(int warningId, const QString &helpPage, QWidget *parent);

    static bool Editable();
    static bool AnsweringMachineMode();
    bool OnCommand(int id) override;

protected:
    // The warning and the right to edit, once the controls show their values.
    void ApplyEditRight(const QList<int> &inputs);
    // A parameter as the dialog will give it back: read now (what the controls
    // show) and again on OK; stored only when it differs. A parameter of several
    // fields the session does not hold is stored only whole.
    void BindParam(int n, std::function<QString()> read,
                   DialogSupport::ValueBindings::Fields fields = DialogSupport::ValueBindings::OneField);
    // Stores the changed parameters in the order they were bound; false, with the
    // reason told and nothing stored, while a value is set only in part.
    bool StoreChanged();
    static QString Param(int n);
    // A parameter as the controls show it: masked when the session does not hold it
    // (NotKnown.h).
    static QString Shown(int n);
    bool IsEditable() const { return m_editable; }

private:
    int m_warningId;
    QString m_helpPage;
    bool m_editable = false;
    DialogSupport::ValueBindings m_bindings;
};

} // namespace net
