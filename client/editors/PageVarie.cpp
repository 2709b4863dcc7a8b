#include "client/editors/PageVarie.h"

#include "platform/widgets/CharFilterEdit.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageVarie.h"

#include <QEvent>

namespace net {

namespace {
int disaTimer(const QString &value)
{
    return value.size() <= 2 ? CProgParam::LeadingInt(value) : 0;
}

QString twoLines(const char *first, const char *second)
{
    return QStringLiteral("%1 \n%2").arg(CLocale::Tr(QString::fromUtf8(first)), CLocale::Tr(QString::fromUtf8(second)));
}
} // namespace

CPageVarie::CPageVarie(QWidget *parent) : CEditorPage(QStringLiteral("Timer.html"), parent), m_ui(new Ui::CPageVarie)
{
    m_ui->setupUi(this);
}

CPageVarie::~CPageVarie() = default;

void CPageVarie::SetDisaTimer1(const QString &value)
{
    m_disa1 = disaTimer(value);
}

QString CPageVarie::GetDisaTimer1() const
{
    return QString::asprintf("%02d", m_disa1);
}

void CPageVarie::SetDisaTimer2(const QString &value)
{
    m_disa2 = disaTimer(value);
}

QString CPageVarie::GetDisaTimer2() const
{
    return QString::asprintf("%02d", m_disa2);
}

void CPageVarie::SetLineCallTimer(const CGeneralParam &param)
{
    m_lineCall = CProgParam::LeadingInt(param.GetValue());
}

QString CPageVarie::GetLineCallTimer() const
{
    return QString::number(m_lineCall);
}

bool CPageVarie::OnInitDialog()
{
    const QString digits = QStringLiteral("0123456789");
    for (CCharFilterEdit *edit : {m_ui->parkingTimer, m_ui->disaTimer1, m_ui->disaTimer2, m_ui->lineCallTimer})
        edit->SetAllowedChars(digits);
    CEditorPage::OnInitDialog();
    SetDlgItemText(IDC_PARKING_NOTE, twoLines("La durata è espressa in secondi", "Valore compreso tra 0 e 300"));
    SetDlgItemText(IDC_DISA_NOTE, twoLines("La durata è espressa in secondi", "Valore compreso tra 1 e 99"));
    m_ui->lineCallTimer->setMaxLength(2);
    EnableControls({IDC_PARKING, IDC_DISA_TIMER1, IDC_DISA_TIMER2, IDC_LINE_CALL}, MayEdit());
    return true;
}

void CPageVarie::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_PARKING, m_parking);
    platform::DDV_MaxChars(dx, m_parking, 3);
    platform::DDX_Text(dx, IDC_DISA_TIMER1, m_disa1);
    platform::DDV_MinMaxInt(dx, m_disa1, 1, 99);
    platform::DDX_Text(dx, IDC_DISA_TIMER2, m_disa2);
    platform::DDV_MinMaxInt(dx, m_disa2, 1, 99);
    platform::DDX_Text(dx, IDC_LINE_CALL, m_lineCall);
    platform::DDV_MinMaxInt(dx, m_lineCall, 1, 99);
}

// Dialogs see every event of the program first (see platform::Dialog).
bool CPageVarie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->parkingTimer && event->type() == QEvent::FocusOut)
        checkParkingTimer();
    return CEditorPage::eventFilter(watched, event);
}

// The parking timer is checked as soon as the user leaves it: a value above 300
// seconds is refused and the page's last value comes back.
void CPageVarie::checkParkingTimer()
{
    const QString text = m_ui->parkingTimer->text();
    if (text.isEmpty())
        return;
    const int value = CProgParam::LeadingInt(text);
    if (value >= 0 && value <= kParkingMax)
        return;
    UserMessage(QStringLiteral("Il timer di parcheggio deve avere un valore compreso tra 0 e 300"),
                platform::MB_ICONEXCLAMATION);
    m_ui->parkingTimer->setText(m_parking);
}

} // namespace net
