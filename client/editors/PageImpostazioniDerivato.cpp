#include "client/editors/PageImpostazioniDerivato.h"

#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "settings/Utility.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageImpostazioniDerivato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimeEdit>

namespace net {

namespace {
constexpr QChar kNotKnown = CPageImpostazioniDerivato::kNotKnown;

// A position of a digit string: its decimal value, 0 when it is not a digit or missing,
// 0xFF when not known.
quint8 digitAt(const QString &value, int position)
{
    if (position < value.size() && value[position] == kNotKnown)
        return 0xFF;
    return position < value.size() && value[position].isDigit() ? quint8(value[position].digitValue()) : 0;
}

// 1, 0, or 2 when not known.
int flagAt(const QString &value, int position)
{
    if (position < value.size() && value[position] == kNotKnown)
        return 2;
    return position < value.size() && value[position] == u'1' ? 1 : 0;
}

QString digitText(int value, int notKnown)
{
    return value == notKnown ? QString(kNotKnown) : QString::number(value);
}

constexpr int kTimeChoices = 9;
} // namespace

CPageImpostazioniDerivato::CPageImpostazioniDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("Generale1.html"), parent), m_ui(new Ui::CPageImpostazioniDerivato)
{
    m_ui->setupUi(this);
    connect(m_ui->alarm, &QCheckBox::toggled, this, [this] {
        EnableControls({IDC_ALARM_TIME}, m_ui->alarm->checkState() == Qt::Checked && m_ui->alarm->isEnabled());
    });
    // A box shown as not known takes the user's value at the first click, and keeps to
    // two states from then on.
    for (QCheckBox *box : {m_ui->immediate, m_ui->warningTone, m_ui->intrusion, m_ui->ringDay, m_ui->ringNight,
                           m_ui->alarm})
        connect(box, &QCheckBox::clicked, this, [this, box] {
            box->setTristate(false);
            if (box == m_ui->alarm)
                EnableControls({IDC_ALARM_TIME}, box->isChecked() && box->isEnabled());
        });
}

CPageImpostazioniDerivato::~CPageImpostazioniDerivato() = default;

void CPageImpostazioniDerivato::SetSupplementary(const QString &given)
{
    const QString value = m_notKnown & Supplementary ? QString(8, kNotKnown) : given;
    m_immediate = flagAt(value, 0);
    m_release = digitAt(value, 1);
    m_rKey = digitAt(value, 2);
    m_warningTone = flagAt(value, 3);
    m_intrusion = flagAt(value, 4);
    m_ringDay = flagAt(value, 5);
    m_ringNight = flagAt(value, 6);
    m_phoneType = digitAt(value, 7);
}

QString CPageImpostazioniDerivato::GetSupplementary() const
{
    return digitText(m_immediate, 2) + digitText(m_release, kNoIndex) + digitText(m_rKey, kNoIndex)
           + digitText(m_warningTone, 2) + digitText(m_intrusion, 2) + digitText(m_ringDay, 2)
           + digitText(m_ringNight, 2) + digitText(m_phoneType, kNoIndex);
}

void CPageImpostazioniDerivato::SetPassword(const QString &value, int passwordLevel)
{
    m_password = m_notKnown & Password ? QString() : value;
    m_passwordLevel = passwordLevel;
}

void CPageImpostazioniDerivato::SetName(const QString &value)
{
    m_name = m_notKnown & Name ? QString() : value;
}

void CPageImpostazioniDerivato::SetAlarm(const QString &value)
{
    if (m_notKnown & Alarm) {
        m_alarm = 2;
        m_alarmTime = QTime(0, 0);
        return;
    }
    const QString text = value.size() < 4 ? QStringLiteral("9999") : value;
    const int hour = CProgParam::LeadingInt(text.mid(0, 2));
    const int minute = CProgParam::LeadingInt(text.mid(2, 2));
    const bool valid = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
    m_alarm = valid ? 1 : 0;
    m_alarmTime = valid ? QTime(hour, minute) : QTime(0, 0);
}

QString CPageImpostazioniDerivato::GetAlarm() const
{
    if (m_alarm == 2)
        return QString(kNotKnown);
    return m_alarm ? QString::asprintf("%02d%02d", m_alarmTime.hour(), m_alarmTime.minute()) : QString();
}

bool CPageImpostazioniDerivato::OnInitDialog()
{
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
    EnableControls({IDC_ALARM_TIME}, editable && m_alarm == 1);
    showNotKnown();
    return true;
}

void CPageImpostazioniDerivato::showNotKnown()
{
    // An empty field that is not known says so; a box shows neither state, a list no choice.
    const QString notKnown = Loc("non noto");
    m_ui->name->setPlaceholderText(m_notKnown & Name ? notKnown : QString());
    m_ui->password->setPlaceholderText(m_notKnown & Password ? notKnown : QString());
}

void CPageImpostazioniDerivato::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_NAME, m_name);
    platform::DDV_MaxChars(dx, m_name, 16);
    // The password never reaches the window of a login that may not change it.
    if (passwordShown()) {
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
    if (dx.m_bSaveAndValidate)
        m_alarmTime = QTime(m_ui->alarmTime->time().hour(), m_ui->alarmTime->time().minute());
    else
        m_ui->alarmTime->setTime(m_alarmTime);
    // The supplementary parameters travel as one value: one the user set beside others
    // not known would carry factory values for those into the exchange.
    if (dx.m_bSaveAndValidate) {
        const QString value = GetSupplementary();
        if (value.contains(kNotKnown) && value != QString(value.size(), kNotKnown)) {
            dx.PrepareCtrl(IDC_IMMEDIATE);
            dx.Fail(Loc("I parametri supplementari di questo interno non sono stati ricevuti dal centralino: "
                        "impostarli tutti, o ricevere prima l'interno dal centralino."));
        }
    }
}

} // namespace net
