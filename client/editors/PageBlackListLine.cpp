/*
 * Keeps ten numbers in display form and converts at its edges: SetNumber decodes what comes in,
 * GetNumber encodes what goes out, and the edits exchange the display form. Control ids run on
 * from IDC_FIRST, so one position gives both the array index and the control.
 */
#include "client/editors/PageBlackListLine.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageBlackListLine.h"

namespace net {

CPageBlackListLine::CPageBlackListLine(QWidget *parent)
    : CEditorPage(QStringLiteral("NumeriTelefonici1.html"), parent), m_ui(new Ui::CPageBlackListLine)
{
    m_ui->setupUi(this);
}

CPageBlackListLine::~CPageBlackListLine() = default;

void CPageBlackListLine::SetNumber(int position, const QString &value)
{
    // Position 3 is control 1812 + 3 = 1815. A position outside 0 to 9 is dropped without notice.
    if (position >= 0 && position < kNumbers)
        m_numbers[size_t(position)] =
            CConfigModel::DecodeDialString(NotKnown::Text(value, Item<QLineEdit>(IDC_FIRST + position)));
}

QString CPageBlackListLine::GetNumber(int position) const
{
    if (position < 0 || position >= kNumbers)
        return {};
    return CConfigModel::EncodeDialString(m_numbers[size_t(position)]);
}

bool CPageBlackListLine::OnInitDialog()
{
    for (int k = 0; k < kNumbers; ++k)
        if (auto *edit = Item<CCharFilterEdit>(IDC_FIRST + k))
            edit->SetAllowedChars(QStringLiteral("0123456789*#P"));
    CEditorPage::OnInitDialog();
    for (int k = 0; k < kNumbers; ++k)
        EnableControls({IDC_FIRST + k}, MayEdit());
    return true;
}

void CPageBlackListLine::DoDataExchange(platform::DataExchange &dx)
{
    for (int k = 0; k < kNumbers; ++k) {
        platform::DDX_Text(dx, IDC_FIRST + k, m_numbers[size_t(k)]);
        // The limit counts characters of the display form held here, not of the encoded text
        // GetNumber returns.
        platform::DDV_MaxChars(dx, m_numbers[size_t(k)], 26);
    }
}

} // namespace net
