#include "client/editors/PageSerNotte.h"

#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageSerNotte.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimeEdit>

namespace net {

namespace {
int number(const QString &value, int from)
{
    return CProgParam::LeadingInt(value.mid(from, 2));
}

bool validTime(int hour, int minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// Parameter 30 is a setting of the main password, as are the times and the short code.
bool mayEditSettings()
{
    return CEditorPage::MayEdit(theConfigModel().GetParam(30).GetPasswordLevel());
}
} // namespace

CPageSerNotte::CPageSerNotte(QWidget *parent)
    : CEditorPage(QStringLiteral("ServizioNotte.html"), parent), m_ui(new Ui::CPageSerNotte)
{
    m_ui->setupUi(this);
    connect(m_ui->mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (IsInitialized())
            applyMode(index);
    });
    connect(m_ui->weekdaySet, &QCheckBox::clicked, this, [this](bool on) {
        EnableControls({IDC_WEEKDAY_ON, IDC_WEEKDAY_OFF}, on);
    });
    connect(m_ui->weekendSet, &QCheckBox::clicked, this, [this](bool on) {
        EnableControls({IDC_WEEKEND_ON, IDC_WEEKEND_OFF}, on);
    });
    connect(m_ui->night, &QCheckBox::clicked, this, [this] { dayNightClicked(IDC_NIGHT); });
    connect(m_ui->day, &QCheckBox::clicked, this, [this] { dayNightClicked(IDC_DAY); });
}

CPageSerNotte::~CPageSerNotte() = default;

void CPageSerNotte::SetMode(const QString &value)
{
    if (NotKnown::IsMasked(value)) {
        m_mode = NotKnown::kNoChoice;
        return;
    }
    const int mode = CProgParam::LeadingInt(value);
    m_mode = mode >= 0 && mode <= 255 ? quint8(mode) : quint8(255);
}

void CPageSerNotte::SetWeekdayTimes(const QString &value)
{
    takeTimes(value, m_weekday);
}

QString CPageSerNotte::GetWeekdayTimes() const
{
    return giveTimes(m_weekday);
}

// A weekend value of 1 to 5 characters is refused as a weekday value is: it cannot
// hold two times.
void CPageSerNotte::SetWeekendTimes(const QString &value)
{
    takeTimes(value, m_weekend);
}

QString CPageSerNotte::GetWeekendTimes() const
{
    return giveTimes(m_weekend);
}

void CPageSerNotte::takeTimes(QString value, Times &times)
{
    if (NotKnown::IsMasked(value)) {
        times.set = NotKnown::kFlag; // the box in its third state, the times not shown
        return;
    }
    if (value.size() < 5) {
        times.set = 0;
        return;
    }
    if (value.size() > 5 && value[5] == u'#')
        value = value.left(6) + QStringLiteral("99999999#");
    const int onHour = number(value, 0), onMinute = number(value, 2);
    const int offHour = number(value, 4), offMinute = number(value, 6);
    times.set = 0;
    if (!validTime(onHour, onMinute))
        return;
    times.on = QTime(onHour, onMinute);
    if (!validTime(offHour, offMinute))
        return;
    times.off = QTime(offHour, offMinute);
    times.set = 1;
}

QString CPageSerNotte::giveTimes(const Times &times)
{
    if (times.set == NotKnown::kFlag)
        return QString(NotKnown::kMark);
    if (!times.set)
        return {};
    return QString::asprintf("%02d%02d%02d%02d", times.on.hour(), times.on.minute(), times.off.hour(),
                             times.off.minute());
}

int CPageSerNotte::selectedMode() const
{
    return m_ui->mode->currentIndex();
}

bool CPageSerNotte::OnInitDialog()
{
    FillList(IDC_MODE, {"Interruttore esterno", "Manuale", "Automatico"});
    for (QTimeEdit *picker : {m_ui->weekdayOn, m_ui->weekdayOff, m_ui->weekendOn, m_ui->weekendOff})
        CUtility::SetTimePickerFormat(picker);
    CEditorPage::OnInitDialog();
    applyMode(m_mode);
    return true;
}

void CPageSerNotte::DoDataExchange(platform::DataExchange &dx)
{
    DDX_ListIndex(dx, IDC_MODE, m_mode);
    platform::DDX_Check(dx, IDC_SHORT_CODE, m_shortCode);
    platform::DDX_Check(dx, IDC_WEEKDAY_SET, m_weekday.set);
    platform::DDX_Check(dx, IDC_WEEKEND_SET, m_weekend.set);
    const std::pair<QTimeEdit *, QTime *> pickers[] = {{m_ui->weekdayOn, &m_weekday.on},
                                                       {m_ui->weekdayOff, &m_weekday.off},
                                                       {m_ui->weekendOn, &m_weekend.on},
                                                       {m_ui->weekendOff, &m_weekend.off}};
    for (const auto &[picker, time] : pickers) {
        if (dx.m_bSaveAndValidate)
            *time = QTime(picker->time().hour(), picker->time().minute());
        else
            picker->setTime(*time);
    }
}

// The controls of a mode: nothing under the external switch; the times of the rows
// that have them; the day/night boxes show the state (in automatic mode only when a
// command is pending).
void CPageSerNotte::applyMode(int mode)
{
    const bool active = mode == Manual || mode == Automatic;
    EnableControls({IDC_SHORT_CODE, IDC_WEEKDAY_SET, IDC_WEEKEND_SET, IDC_NIGHT, IDC_DAY}, active);
    // Times not known are not shown as times to edit.
    EnableControls({IDC_WEEKDAY_ON, IDC_WEEKDAY_OFF}, active && m_ui->weekdaySet->checkState() == Qt::Checked);
    EnableControls({IDC_WEEKEND_ON, IDC_WEEKEND_OFF}, active && m_ui->weekendSet->checkState() == Qt::Checked);
    if (m_night == NotKnown::kFlag) {
        // Neither day nor night is known, until the user chooses one.
        if (!m_dayNightClicked) {
            m_ui->night->setChecked(false);
            m_ui->day->setChecked(false);
        }
    } else if (mode == Manual || (mode == Automatic && m_command == 1)) {
        m_ui->night->setChecked(m_night != 0);
        m_ui->day->setChecked(m_night == 0);
    } else if (mode == Automatic) {
        m_ui->night->setChecked(false);
        m_ui->day->setChecked(false);
    }
    applyRights();
}

void CPageSerNotte::applyRights()
{
    if (mayEditSettings())
        return;
    // A login that may not change the settings may still switch day and night by
    // hand when the short code allows it.
    const bool dayNight = AccessLevel() != 1 && m_mode == Manual && m_shortCode;
    if (!dayNight)
        EnableControls({IDC_NIGHT, IDC_DAY}, false);
    EnableControls({IDC_MODE, IDC_SHORT_CODE, IDC_WEEKDAY_SET, IDC_WEEKEND_SET, IDC_WEEKDAY_ON, IDC_WEEKDAY_OFF,
                    IDC_WEEKEND_ON, IDC_WEEKEND_OFF},
                   false);
}

void CPageSerNotte::dayNightClicked(int id)
{
    m_dayNightClicked = true;
    (id == IDC_DAY ? m_ui->night : m_ui->day)->setChecked(false);
    if (selectedMode() == Automatic)
        m_command = m_ui->night->isChecked() || m_ui->day->isChecked() ? 1 : 0;
}

bool CPageSerNotte::OnKillActive()
{
    if (selectedMode() == Automatic && m_ui->weekdaySet->checkState() == Qt::Unchecked
        && m_ui->weekendSet->checkState() == Qt::Unchecked) {
        const int answer = UserMessage(
            QStringLiteral("Attenzione dovete scegliere gli orari di funzionamento per la modalità G/N automatica. "
                           "Se non inserite gli orari il PABX rimarrà nello stato G/N in cui si trova adesso."),
            platform::MB_OKCANCEL);
        if (answer == platform::IDCANCEL)
            return false;
    }
    return CEditorPage::OnKillActive();
}

// The day/night state is the night box's, once the user has touched the boxes or in
// manual mode; in automatic mode without a command, or when the state is not known,
// the boxes show nothing and the stored state stays.
void CPageSerNotte::OnOK()
{
    const int mode = selectedMode();
    if (mode >= 0)
        m_mode = quint8(mode);
    if (m_dayNightClicked || (m_mode == Manual && m_night != NotKnown::kFlag))
        m_night = m_ui->night->isChecked() ? 1 : 0;
    CEditorPage::OnOK();
}

} // namespace net
