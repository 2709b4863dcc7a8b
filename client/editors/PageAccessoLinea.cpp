#include "client/editors/PageAccessoLinea.h"

#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageAccessoLinea.h"

namespace net {

namespace {
int digit(const QString &value, int position)
{
    return CProgParam::LeadingInt(value.mid(position, 1));
}
} // namespace

CPageAccessoLinea::CPageAccessoLinea(QWidget *parent)
    : CEditorPage(QStringLiteral("Abilitazioni1.html"), parent), m_ui(new Ui::CPageAccessoLinea)
{
    m_ui->setupUi(this);
}

CPageAccessoLinea::~CPageAccessoLinea() = default;

void CPageAccessoLinea::SetLineParams(const QString &value)
{
    if (NotKnown::IsMasked(value)) {
        // Every field not known: the lists show no choice, the boxes their third state.
        for (quint8 &d : m_disa)
            d = NotKnown::kNoChoice;
        m_kind = m_fax = NotKnown::kNoChoice;
        m_enabled = m_lcr = m_cli = NotKnown::kFlag;
        m_hasFax = m_hasCli = true;
        return;
    }
    if (value.size() < 6)
        return;
    for (int p = 0; p < 3; ++p)
        m_disa[p] = quint8(digit(value, p));
    // Switches are on or off: any digit but 0 shows (and stays) on.
    m_enabled = digit(value, 3) != 0;
    m_kind = quint8(digit(value, 4));
    m_lcr = digit(value, 5) != 0;
    m_hasFax = value.size() >= 7;
    if (m_hasFax)
        m_fax = quint8(digit(value, 6));
    m_hasCli = value.size() >= 8;
    if (m_hasCli)
        m_cli = digit(value, 7) != 0;
}

QString CPageAccessoLinea::GetLineParams() const
{
    using NotKnown::DigitText;
    using NotKnown::FlagText;
    QString out = DigitText(m_disa[0]) + DigitText(m_disa[1]) + DigitText(m_disa[2]) + FlagText(m_enabled)
        + DigitText(m_kind) + FlagText(m_lcr);
    if (m_hasFax)
        out += DigitText(m_fax);
    if (m_hasCli)
        out += FlagText(m_cli);
    return out;
}

void CPageAccessoLinea::SetLineCode(const QString &value)
{
    m_lineCode = CConfigModel::DecodeDialString(value);
}

bool CPageAccessoLinea::OnInitDialog()
{
    for (int id : {IDC_DISA_DAY, IDC_DISA_NIGHT, IDC_DISA_WEEKEND})
        FillList(id, {"Esclusione Disa/Fax", "Abilitazione Fax", "Abilitazione Disa", "Abilitazione Disa / Fax"});
    FillList(IDC_KIND, {"Urbana", "Privata", "Citofonica"});
    FillList(IDC_FAX_MESSAGE, {"Nessun tono", "Tono", "Messaggio"});
    // Least-cost routing needs the own area prefix: without one the box is off and
    // locked, and the stored digit stays as it is.
    m_lcrLocked = theConfigModel().GetParam(1).GetValue().isEmpty();
    CEditorPage::OnInitDialog();
    m_ui->lineCode->setText(m_lineCode);
    m_ui->faxMessage->setVisible(m_hasFax);
    m_ui->faxMessageLabel->setVisible(m_hasFax);
    const bool editable = MayEdit();
    EnableControls({IDC_DISA_DAY, IDC_DISA_NIGHT, IDC_DISA_WEEKEND, IDC_KIND, IDC_FAX_MESSAGE, IDC_ENABLED, IDC_CLI},
                   editable);
    if (m_lcrLocked && m_lcr != NotKnown::kFlag)
        m_ui->lcr->setChecked(false);
    EnableControls({IDC_LCR}, editable && !m_lcrLocked);
    return true;
}

// The line code is shown only: no limit of an edit applies to it.
void CPageAccessoLinea::DoDataExchange(platform::DataExchange &dx)
{
    DDX_ListIndex(dx, IDC_DISA_DAY, m_disa[0]);
    DDX_ListIndex(dx, IDC_DISA_NIGHT, m_disa[1]);
    DDX_ListIndex(dx, IDC_DISA_WEEKEND, m_disa[2]);
    platform::DDX_Check(dx, IDC_ENABLED, m_enabled);
    DDX_ListIndex(dx, IDC_KIND, m_kind);
    if (!m_lcrLocked || m_lcr == NotKnown::kFlag)
        platform::DDX_Check(dx, IDC_LCR, m_lcr);
    if (m_hasFax)
        DDX_ListIndex(dx, IDC_FAX_MESSAGE, m_fax);
    if (m_hasCli)
        platform::DDX_Check(dx, IDC_CLI, m_cli);
}

} // namespace net
