#pragma once
// "Servizio notte", the first page of the features sheet: how the exchange switches
// between day and night service (external switch, by hand, or at the times set for
// weekdays and for the weekend), the day/night command and the short code.
#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"

#include <QTime>
#include <memory>

namespace Ui {
class CPageSerNotte;
}

namespace net {

class CPageSerNotte : public CEditorPage
{
public:
    enum : int {
        IDC_MODE = 1497, IDC_NIGHT = 1143, IDC_DAY = 1144, IDC_SHORT_CODE = 1048, IDC_WEEKDAY_ON = 1165,
        IDC_WEEKDAY_OFF = 1166, IDC_WEEKDAY_SET = 1169, IDC_WEEKEND_ON = 1167, IDC_WEEKEND_OFF = 1168,
        IDC_WEEKEND_SET = 1170,
    };
    enum Mode : quint8 { ExternalSwitch = 0, Manual = 1, Automatic = 2 };

    explicit CPageSerNotte(QWidget *parent = nullptr);
    ~CPageSerNotte() override;

    // The model's pending day/night command (1 armed).
    void SetCommandState(int state) { m_command = state; }
    int GetCommandState() const { return m_command; }
    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    void SetShortCode(const QString &value) { m_shortCode = NotKnown::Flag(value); }
    QString GetShortCode() const { return NotKnown::FlagText(m_shortCode); }
    void SetMode(const QString &value);
    QString GetMode() const { return QString::number(m_mode); }
    void SetNightActive(const QString &value) { m_night = NotKnown::Flag(value); }
    QString GetNightActive() const { return NotKnown::FlagText(m_night); }
    // HHMMHHMM: activation, then deactivation; empty when no times are set.
    void SetWeekdayTimes(const QString &value);
    QString GetWeekdayTimes() const;
    void SetWeekendTimes(const QString &value);
    QString GetWeekendTimes() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    struct Times {
        QTime on = QTime::currentTime();
        QTime off = QTime::currentTime();
        int set = 0;
    };
    static void takeTimes(QString value, Times &times);
    static QString giveTimes(const Times &times);
    void applyMode(int mode);
    void applyRights();
    void dayNightClicked(int id);
    int selectedMode() const;

    std::unique_ptr<Ui::CPageSerNotte> m_ui;
    int m_command = 0;
    Times m_weekday;
    Times m_weekend;
    int m_shortCode = 0;
    int m_night = 0;
    quint8 m_mode = Manual;
    bool m_dayNightClicked = false;
};

} // namespace net
