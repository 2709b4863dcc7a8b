/*
 * Loads four timers into edits and reads them back as text for the caller. The setters fill the
 * edits through NotKnown as well as the members, so a masked value shows its state in the control.
 * DoDataExchange later moves members and edits to and fro with their limits. The parking timer
 * takes its own path: it stays a string, and its upper limit is enforced by an event filter when
 * the edit loses focus.
 */
#include "client/editors/PageVarie.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/NotKnown.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageVarie.h"

#include <QEvent>

namespace net {

namespace {
// The length is tested before the number is read, so "45" gives 45 but "100" gives 0, not 10 or
// 100.
int disaTimer(const QString &value)
{
    return value.size() <= 2 ? CProgParam::LeadingInt(value) : 0;
}

// A timer's value, or NotKnown::kNumber when it is not known (its edit then says so).
int timer(const QString &value, QLineEdit *edit, int known)
{
    // Called for its effect on the edit; the text it returns is not needed, because the member
    // holds the number.
    NotKnown::Text(value, edit);
    return NotKnown::Number(value, known);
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

void CPageVarie::SetParkingTimer(const QString &value)
{
    // Kept as text, unlike the other three timers, so GetParkingTimer gives back a string that was
    // never turned into a number.
    m_parking = NotKnown::Text(value, m_ui->parkingTimer);
}

void CPageVarie::SetDisaTimer1(const QString &value)
{
    m_disa1 = timer(value, m_ui->disaTimer1, disaTimer(value));
}

QString CPageVarie::GetDisaTimer1() const
{
    return NotKnown::NumberText(m_disa1, "%02d");
}

void CPageVarie::SetDisaTimer2(const QString &value)
{
    m_disa2 = timer(value, m_ui->disaTimer2, disaTimer(value));
}

QString CPageVarie::GetDisaTimer2() const
{
    return NotKnown::NumberText(m_disa2, "%02d");
}

void CPageVarie::SetLineCallTimer(const QString &value)
{
    m_lineCall = timer(value, m_ui->lineCallTimer, CProgParam::LeadingInt(value));
}

QString CPageVarie::GetLineCallTimer() const
{
    return NotKnown::NumberText(m_lineCall);
}

bool CPageVarie::OnInitDialog()
{
    const QString digits = QStringLiteral("0123456789");
    // The filter limits which characters can be typed, not the value; ranges are checked in
    // DoDataExchange and checkParkingTimer.
    for (CCharFilterEdit *edit : {m_ui->parkingTimer, m_ui->disaTimer1, m_ui->disaTimer2, m_ui->lineCallTimer})
        edit->SetAllowedChars(digits);
    CEditorPage::OnInitDialog();
    SetDlgItemText(IDC_PARKING_NOTE, twoLines("La durata è espressa in secondi", "Valore compreso tra 0 e 300"));
    SetDlgItemText(IDC_DISA_NOTE, twoLines("La durata è espressa in secondi", "Valore compreso tra 1 e 99"));
    // Two digits match the upper limit of 99 used in DoDataExchange.
    m_ui->lineCallTimer->setMaxLength(2);
    EnableControls({IDC_PARKING, IDC_DISA_TIMER1, IDC_DISA_TIMER2, IDC_LINE_CALL}, MayEdit());
    return true;
}

void CPageVarie::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_PARKING, m_parking);
    // Three characters would admit 999; the limit of 300 is kept by checkParkingTimer.
    platform::DDV_MaxChars(dx, m_parking, 3);
    NotKnown::DDX_Number(dx, IDC_DISA_TIMER1, m_disa1, 1, 99);
    NotKnown::DDX_Number(dx, IDC_DISA_TIMER2, m_disa2, 1, 99);
    NotKnown::DDX_Number(dx, IDC_LINE_CALL, m_lineCall, 1, 99);
}

// Dialogs see every event of the program first (see platform::Dialog).
bool CPageVarie::eventFilter(QObject *watched, QEvent *event)
{
    // The sender must be compared, since events of other objects pass through here too. The event
    // is not consumed: the edit still gets its focus-out after the check.
    if (watched == m_ui->parkingTimer && event->type() == QEvent::FocusOut)
        checkParkingTimer();
    return CEditorPage::eventFilter(watched, event);
}

// The parking timer is checked as soon as the user leaves it: a value above 300
// seconds is refused and the page's last value comes back.
void CPageVarie::checkParkingTimer()
{
    const QString text = m_ui->parkingTimer->text();
    // An emptied edit is accepted here without a message.
    if (text.isEmpty())
        return;
    const int value = CProgParam::LeadingInt(text);
    if (value >= 0 && value <= kParkingMax)
        return;
    UserMessage(QStringLiteral("Il timer di parcheggio deve avere un valore compreso tra 0 e 300"),
                platform::MB_ICONEXCLAMATION);
    // m_parking changes only through the setter or a data exchange, so it still holds the value
    // from before the typing: with "60" loaded, typing 301 brings back "60", while 300 stays.
    m_ui->parkingTimer->setText(m_parking);
}

} // namespace net
