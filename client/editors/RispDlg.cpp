/*
 * Gives the answering-machine dialogs their common path from model to controls and back. A derived
 * dialog reads its values with Shown, fills its controls, calls ApplyEditRight and then binds each
 * parameter with a reader. On OK it calls StoreChanged, which leaves the comparing and writing to
 * m_bindings. The right to edit is worked out once in ApplyEditRight and kept in m_editable, so
 * IsEditable is false before that call.
 */
#include "client/editors/RispDlg.h"

#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"

#include <QPalette>

namespace net {

CRispDlg::CRispDlg(int warningId, const QString &helpPage, QWidget *parent)
    : Dialog(parent), m_warningId(warningId), m_helpPage(helpPage)
{
}

bool CRispDlg::AnsweringMachineMode()
{
    return CProgParam::LeadingInt(Param(52)) != 0;
}

bool CRispDlg::Editable()
{
    return AnsweringMachineMode() && !DialogSupport::ReadOnlyLogin();
}

bool CRispDlg::OnCommand(int id)
{
    if (id != IDC_HELP)
        return Dialog::OnCommand(id);
    DialogSupport::ShowHelp(m_helpPage);
    return true;
}

void CRispDlg::ApplyEditRight(const QList<int> &inputs)
{
    m_editable = Editable();
    for (int id : inputs)
        if (QWidget *w = GetDlgItem(id))
            w->setEnabled(m_editable && w->isEnabled());
    if (QWidget *ok = GetDlgItem(platform::IDOK))
        ok->setEnabled(m_editable);
    if (QWidget *warning = GetDlgItem(m_warningId)) {
        warning->setVisible(!m_editable);
        // The warning also appears for a login that may only read, and then keeps its normal
        // colour.
        if (!AnsweringMachineMode()) {
            QPalette palette = warning->palette();
            palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
            warning->setPalette(palette);
        }
    }
}

void CRispDlg::BindParam(int n, std::function<QString()> read, DialogSupport::ValueBindings::Fields fields)
{
    // The setter is empty because the dialogs fill their controls themselves. The number is
    // captured by value, since the writer runs long after this call has returned.
    m_bindings.Bind(
        theConfigModel().GetParam(n), [](const QString &) {}, std::move(read),
        [n](const QString &value) { theConfigModel().SetParam(n, value); }, fields);
}

bool CRispDlg::StoreChanged()
{
    // Tested before any write, so one partly set value holds back the other parameters too.
    if (const QString partly = m_bindings.PartlySet(); !partly.isEmpty()) {
        CEditorPage::UserMessageText(NotKnown::Refusal(partly), platform::MB_ICONEXCLAMATION);
        return false;
    }
    m_bindings.StoreChanged();
    return true;
}

QString CRispDlg::Param(int n)
{
    return theConfigModel().GetParam(n).GetValue();
}

QString CRispDlg::Shown(int n)
{
    return NotKnown::Shown(theConfigModel().GetParam(n));
}

} // namespace net
