#pragma once
// "Data e Ora", the third page of the general sheet: reads and sets the exchange's
// clock while the sheet is open, through the server, and edits the daylight-saving
// switch stored with the configuration. It shows the PC's own date and time too.
//
// Each time the tab is shown it logs in again (the login the session kept) and
// reads the date, then the time. Every command waits 5 s for its echo (timer 1) and
// goes twice; then the login goes again, twice; then the user is told. While an
// exchange runs the four buttons are disabled.
#include "client/editors/EditorPage.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace Ui {
class CPageDataOra;
}

namespace net {

class CPageDataOra : public CEditorPage
{
public:
    enum : int {
        IDC_DATE = 1129, IDC_TIME = 1128, IDC_READ_DATE = 1133, IDC_SEND_DATE = 1132, IDC_READ_TIME = 1130,
        IDC_SEND_TIME = 1131, IDC_DAYLIGHT_SAVING = 1548, IDC_PC_DATE = 1134, IDC_PC_TIME = 1135,
    };
    enum : int { kWatchdogTimer = 1, kWatchdogMs = 5000, kClockTimer = 5, kClockMs = 1000 };
    enum Operation : int { None = 0, Date = 1, Time = 2 };

    explicit CPageDataOra(QWidget *parent = nullptr);
    ~CPageDataOra() override;

    // 1, 0, or NotKnown::kFlag.
    void SetDaylightSaving(int on) { m_daylightSaving = on == 2 ? 2 : on ? 1 : 0; }
    int GetDaylightSaving() const { return m_daylightSaving; }

    // The PC's clock (tests put their own in). Returns the former one.
    using Clock = std::function<QDateTime()>;
    static Clock SetClock(Clock clock);

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnSetActive() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // What the tests look at.
    Operation PendingOperation() const { return m_pending; }
    QString TextBeingSent() const { return m_text; }
    int SendCount() const { return m_count; }
    bool IsWaitingForLogin() const { return m_waitingLogin; }

private:
    void send();
    void start(const QString &command, Operation operation);
    void enableButtons();
    void showPcClock();
    void dateAnswer(const QString &text);
    void timeAnswer(const QString &text);
    // The page's exchange ends with the sheet: "*EXIT#" once, timers stopped.
    void finish();
    static QDateTime now();

    std::unique_ptr<Ui::CPageDataOra> m_ui;
    int m_daylightSaving = 0;
    QString m_afterLogin;
    QString m_text;
    int m_type = 0;
    bool m_waitingLogin = false;
    // The exchange stayed silent: the server itself is asked which side is.
    bool m_askingServer = false;
    int m_count = 0;
    Operation m_pending = None;
    bool m_readTimeAfterDate = false;
    bool m_finished = false;
};

} // namespace net
