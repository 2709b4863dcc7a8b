/*
 * Edits five codes kept in display form, numbered 8 to 12 by callers and 0 to 4 inside. SetCode
 * decodes and GetCode encodes. Typing reaches m_codes at once through textEdited, so GetCode is
 * current without an exchange; DoDataExchange carries the same texts and checks their length.
 */
#include "client/editors/PageCodiciCitofonici.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageCodiciCitofonici.h"

#include <QLineEdit>

namespace net {

CPageCodiciCitofonici::CPageCodiciCitofonici(QWidget *parent)
    : CEditorPage(QStringLiteral("NumeriTelefonici1.html"), parent), m_ui(std::make_unique<Ui::CPageCodiciCitofonici>())
{
    m_ui->setupUi(this);
    // Each edit's text is the page's value at once.
    for (int k = 0; k < 5; ++k)
        connect(Item<QLineEdit>(IDC_34 + k), &QLineEdit::textEdited, this,
                [this, k](const QString &text) { m_codes[k] = text; });
}

CPageCodiciCitofonici::~CPageCodiciCitofonici() = default;

bool CPageCodiciCitofonici::SetCode(int param, const QString &value)
{
    if (param < 8 || param > 12)
        return false;
    // Parameter 10 is index 2 and control 1955 + 2 = 1957, so the five ids must stay consecutive.
    m_codes[param - 8] = CConfigModel::DecodeDialString(NotKnown::Text(value, Item<QLineEdit>(IDC_34 + param - 8)));
    return true;
}

QString CPageCodiciCitofonici::GetCode(int param) const
{
    if (param < 8 || param > 12)
        return {};
    // The blanks go before the encoding and from the returned copy alone: m_codes keeps them.
    return CConfigModel::EncodeDialString(m_codes[param - 8].trimmed());
}

bool CPageCodiciCitofonici::OnInitDialog()
{
    for (int k = 0; k < 5; ++k)
        Item<CCharFilterEdit>(IDC_34 + k)->SetAllowedChars(QStringLiteral("0123456789*#P"));
    CEditorPage::OnInitDialog();
    for (int k = 0; k < 5; ++k)
        GetDlgItem(IDC_34 + k)->setEnabled(MayEdit());
    return true;
}

void CPageCodiciCitofonici::DoDataExchange(platform::DataExchange &dx)
{
    for (int k = 0; k < 5; ++k) {
        platform::DDX_Text(dx, IDC_34 + k, m_codes[k]);
        platform::DDV_MaxChars(dx, m_codes[k], 10);
    }
}

} // namespace net
