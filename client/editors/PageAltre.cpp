/*
 * Edits a number and its note, both plain texts held in members. The setters pass incoming text
 * through NotKnown::Text along with the edit that shows it and keep what comes back. OnInitDialog
 * prepares the edits before the base set-up, and DoDataExchange carries the texts between members
 * and edits with their length limits.
 */
#include "client/editors/PageAltre.h"

#include "client/editors/NotKnown.h"
#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageAltre.h"

namespace net {

CPageAltre::CPageAltre(QWidget *parent) : CEditorPage(QStringLiteral("Varie.html"), parent), m_ui(new Ui::CPageAltre)
{
    m_ui->setupUi(this);
}

CPageAltre::~CPageAltre() = default;

void CPageAltre::SetHotLine(const QString &value)
{
    m_number = NotKnown::Text(value, m_ui->hotLineNumber);
}

void CPageAltre::SetHotLineNote(const QString &value)
{
    m_note = NotKnown::Text(value, m_ui->hotLineNote);
}

bool CPageAltre::OnInitDialog()
{
    m_ui->hotLineNumber->SetAllowedChars(QStringLiteral("0123456789*#P"));
    controls::KeepCommandText(m_ui->hotLineNote);
    CEditorPage::OnInitDialog();
    // Without the right to edit, both fields stay on the page but are disabled.
    EnableControls({IDC_NUMBER, IDC_NOTE}, MayEdit());
    return true;
}

void CPageAltre::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_NUMBER, m_number);
    platform::DDV_MaxChars(dx, m_number, 26);
    platform::DDX_Text(dx, IDC_NOTE, m_note);
    platform::DDV_MaxChars(dx, m_note, 30);
}

} // namespace net
