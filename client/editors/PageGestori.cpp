/*
 * Edits a provider code and its prefixes in text fields limited to dial characters. OnInitDialog
 * sets the filters and opens the fields only to a login that may edit them. DoDataExchange moves
 * the text between fields and members in both directions and checks its length.
 */
#include "client/editors/PageGestori.h"

#include "platform/widgets/CharFilterEdit.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageGestori.h"

namespace net {

CPageGestori::CPageGestori(QWidget *parent)
    : CEditorPage(QStringLiteral("GestoriERelativiPrefissiAbilitati.html"), parent),
      m_ui(std::make_unique<Ui::CPageGestori>())
{
    m_ui->setupUi(this);
}

CPageGestori::~CPageGestori() = default;

bool CPageGestori::OnInitDialog()
{
    const QString dial = QStringLiteral("0123456789*#P");
    Item<CCharFilterEdit>(IDC_CODE)->SetAllowedChars(dial);
    for (int i = 0; i < kPrefixes; ++i)
        Item<CCharFilterEdit>(IDC_PREFIX0 + i)->SetAllowedChars(dial);
    CEditorPage::OnInitDialog();
    const bool mayEdit = MayEdit();
    GetDlgItem(IDC_CODE)->setEnabled(mayEdit);
    for (int i = 0; i < kPrefixes; ++i)
        GetDlgItem(IDC_PREFIX0 + i)->setEnabled(mayEdit);
    return true;
}

void CPageGestori::DoDataExchange(platform::DataExchange &dx)
{
    QString &code = m_provider[0];
    platform::DDX_Text(dx, IDC_CODE, code);
    platform::DDV_MaxChars(dx, code, 5);
    // An empty code passes, so the provider can be left blank, and so do 4 or 5 characters; "103"
    // is refused. The exception ends the exchange before any prefix is read.
    if (dx.m_bSaveAndValidate && code.size() >= 1 && code.size() <= 3) {
        UserMessage(QStringLiteral("ATTENZIONE: Il Gestore deve essere di almeno 4 cifre!"), platform::MB_OK);
        if (QWidget *code = GetDlgItem(IDC_CODE))
            code->setFocus();
        throw platform::DataExchangeFailure{};
    }
    for (int i = 0; i < kPrefixes; ++i) {
        platform::DDX_Text(dx, IDC_PREFIX0 + i, m_prefixes[i]);
        platform::DDV_MaxChars(dx, m_prefixes[i], 4);
    }
}

} // namespace net
