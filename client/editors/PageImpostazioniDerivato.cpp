/*
 * Converts an extension's stored strings into check boxes, lists, text fields and a time, and
 * back. The Set methods parse each string into members, DoDataExchange moves the members to and
 * from the controls, and the Get methods rebuild the strings. Values that are not known keep their
 * own marker instead of turning into off or zero. Call the setters before OnInitDialog, which
 * takes the number, password level and alarm state from the members.
 */
#include "client/editors/PageImpostazioniDerivato.h"

#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "client/editors/NotKnown.h"
#include "model/ProgParam.h"
#include "settings/Utility.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageImpostazioniDerivato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimeEdit>

namespace net {

namespace {
// A position of a digit string as a list index: its decimal value, 0 when it is not a
// digit or missing, NotKnown::kNoChoice when not known.
quint8 digitAt(const QString &value, int position)
{
    const int digit = NotKnown::Digit(value, position);
    return digit < 0 ? 0 : quint8(digit);
}

constexpr int kTimeChoices = 9;
} // namespace

CPageImpostazioniDerivato::CPageImpostazioniDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("Generale1.html"), parent), m_ui(new Ui::CPageImpostazioniDerivato)
{
    m_ui->setupUi(this);
    connect(m_ui->alarm, &QCheckBox::toggled, this, [this] {
        // The isEnabled test keeps the time closed while the alarm box itself is disabled, even if
        // the alarm is on.
        EnableControls({IDC_ALARM_TIME}, m_ui->alarm->checkState() == Qt::Checked && m_ui->alarm->isEnabled());
    });
}

CPageImpostazioniDerivato::~CPageImpostazioniDerivato() = default;

void CPageImpostazioniDerivato::SetSupplementary(const QString &value)
{
    using NotKnown::Flag;
    // The position alone gives each digit its meaning, so GetSupplementary must join the fields in
    // this same order. In "10400110" the release is 0, the R key 4 and both ring flags are on.
    m_immediate = Flag(value, 0);
    m_release = digitAt(value, 1);
    m_rKey = digitAt(value, 2);
    m_warningTone = Flag(value, 3);
    m_intrusion = Flag(value, 4);
    m_ringDay = Flag(value, 5);
    m_ringNight = Flag(value, 6);
    m_phoneType = digitAt(value, 7);
}

QString CPageImpostazioniDerivato::GetSupplementary() const
{
    using NotKnown::DigitText;
    using NotKnown::FlagText;
    return FlagText(m_immediate) + DigitText(m_release) + DigitText(m_rKey) + FlagText(m_warningTone)
        + FlagText(m_intrusion) + FlagText(m_ringDay) + FlagText(m_ringNight) + DigitText(m_phoneType);
}

void CPageImpostazioniDerivato::SetPassword(const QString &value, int passwordLevel)
{
    m_password = NotKnown::Text(value, m_ui->password);
    m_passwordLevel = passwordLevel;
}

void CPageImpostazioniDerivato::SetName(const QString &value)
{
    m_name = NotKnown::Text(value, m_ui->name);
}

void CPageImpostazioniDerivato::SetAlarm(const QString &value)
{
    if (NotKnown::IsMasked(value)) {
        m_alarm = NotKnown::kFlag;
        m_alarmTime = QTime(0, 0);
        return;
    }
    // Short text becomes "9999", whose hour 99 fails the range test, so empty means no alarm.
    // "0730" gives 7:30 with the alarm on; "2400" gives alarm off.
    const QString text = value.size() < 4 ? QStringLiteral("9999") : value;
    const int hour = CProgParam::LeadingInt(text.mid(0, 2));
    const int minute = CProgParam::LeadingInt(text.mid(2, 2));
    const bool valid = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
    m_alarm = valid ? 1 : 0;
    m_alarmTime = valid ? QTime(hour, minute) : QTime(0, 0);
}

QString CPageImpostazioniDerivato::GetAlarm() const
{
    // Tested first, because a not-known alarm would otherwise count as on and come back as "0000",
    // an alarm at midnight.
    if (m_alarm == NotKnown::kFlag)
        return QString(NotKnown::kMark);
    return m_alarm ? QString::asprintf("%02d%02d", m_alarmTime.hour(), m_alarmTime.minute()) : QString();
}

bool CPageImpostazioniDerivato::OnInitDialog()
{
    // A row must exist before it can be selected by index, and the row number is the stored digit:
    // 4 shows 499 ms for the release and 480 ms for the R key.
    for (int i = 0; i < kTimeChoices; ++i) {
        m_ui->release->addItem(QStringLiteral("[%1] %2 ms").arg(i).arg(99 + 100 * i));
        m_ui->rKey->addItem(QStringLiteral("[%1] %2 ms").arg(i).arg(80 + 100 * i));
    }
    FillList(IDC_PHONE_TYPE, {"Multifrequenza", "Director", "KTS"});
    m_ui->password->SetAllowedChars(QStringLiteral("0123456789"));
    m_ui->password->setEchoMode(QLineEdit::Password);
    controls::KeepCommandText(m_ui->name);
    CUtility::SetTimePickerFormat(m_ui->alarmTime);
    CEditorPage::OnInitDialog();
    m_ui->number->setText(m_number);
    const bool editable = MayEdit(1);
    EnableControls({IDC_ALARM, IDC_NAME, IDC_IMMEDIATE, IDC_WARNING_TONE, IDC_INTRUSION, IDC_RING_DAY, IDC_RING_NIGHT,
                    IDC_RELEASE, IDC_R_KEY, IDC_PHONE_TYPE},
                   editable);
    EnableControls({IDC_PASSWORD}, passwordShown());
    // Compared with 1 because a not-known alarm is nonzero too and must leave the time closed.
    EnableControls({IDC_ALARM_TIME}, editable && m_alarm == 1);
    return true;
}

void CPageImpostazioniDerivato::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_NAME, m_name);
    platform::DDV_MaxChars(dx, m_name, 16);
    // The password never reaches the window of a login that may not change it.
    if (passwordShown()) {
        // When this is skipped, m_password stays as SetPassword left it and GetPassword returns
        // that.
        platform::DDX_Text(dx, IDC_PASSWORD, m_password);
        platform::DDV_MaxChars(dx, m_password, 4);
    }
    platform::DDX_Check(dx, IDC_IMMEDIATE, m_immediate);
    platform::DDX_Check(dx, IDC_WARNING_TONE, m_warningTone);
    platform::DDX_Check(dx, IDC_INTRUSION, m_intrusion);
    platform::DDX_Check(dx, IDC_RING_DAY, m_ringDay);
    platform::DDX_Check(dx, IDC_RING_NIGHT, m_ringNight);
    DDX_ListIndex(dx, IDC_RELEASE, m_release);
    DDX_ListIndex(dx, IDC_R_KEY, m_rKey);
    DDX_ListIndex(dx, IDC_PHONE_TYPE, m_phoneType);
    platform::DDX_Check(dx, IDC_ALARM, m_alarm);
    // Only hour and minute are taken, as GetAlarm writes no seconds. The time is read even with
    // the alarm off, when GetAlarm ignores it.
    if (dx.m_bSaveAndValidate)
        m_alarmTime = QTime(m_ui->alarmTime->time().hour(), m_ui->alarmTime->time().minute());
    else
        m_ui->alarmTime->setTime(m_alarmTime);
}

} // namespace net
