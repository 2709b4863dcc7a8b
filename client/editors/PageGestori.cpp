#include "client/editors/PageGestori.h"

#include "client/controls/CharFilterEdit.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageGestori.h"

CPageGestori::CPageGestori(QWidget *parent)
    : CEditorPage(QStringLiteral("GestoriERelativiPrefissiAbilitati.html"), parent),
      m_ui(std::make_unique<Ui::CPageGestori>())
{
    m_ui->setupUi(this);
}

CPageGestori::~CPageGestori() = default;

void CPageGestori::SetProvider(const QString &value)
{
    m_provider = CConfigModel::DecodeDialString(value);
}

QString CPageGestori::GetProvider() const
{
    return CConfigModel::EncodeDialString(m_provider);
}

bool CPageGestori::SetPrefix(int position, const QString &value)
{
    if (position < 0 || position >= kPrefixes)
        return false;
    m_prefixes[position] = CConfigModel::DecodeDialString(value);
    return true;
}

QString CPageGestori::GetPrefix(int position) const
{
    if (position < 0 || position >= kPrefixes)
        return {};
    return CConfigModel::EncodeDialString(m_prefixes[position]);
}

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
    platform::DDX_Text(dx, IDC_CODE, m_provider);
    platform::DDV_MaxChars(dx, m_provider, 5);
    if (dx.m_bSaveAndValidate && m_provider.size() >= 1 && m_provider.size() <= 3) {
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
