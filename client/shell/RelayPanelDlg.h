#pragma once
// "Pannello di controllo relays": switches the PABX's four actuator relays and reads
// the state of its 12 V, 24 V and 230 V supplies, one command at a time under a
// 5-second watchdog (three sends, then the login again three times). Only the
// actuators the intercom interface and its relay settings make usable are shown.
#include "platform/ui/Dialog.h"

#include <QMap>
#include <memory>

namespace Ui {
class CRelayPanelDlg;
}
class CIconButton;
class QLabel;

namespace net {

class CRelayPanelDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 185, IDC_KIND = 1826, IDC_GROUP1 = 1213, IDC_ACT1_ON = 1217, IDC_ACT1_OFF = 1218, IDC_GROUP2 = 1214,
        IDC_ACT2 = 1234, IDC_GROUP3 = 1215, IDC_ACT3 = 1235, IDC_GROUP4 = 1216, IDC_ACT4_ON = 1229, IDC_ACT4_OFF = 1230,
        IDC_POWER_GROUP = 1822, IDC_POWER12 = 1231, IDC_POWER24 = 1232, IDC_POWER230 = 1233, IDC_LAMP12 = 1810,
        IDC_LAMP24 = 1811, IDC_LAMP230 = 1812, IDC_STATE12 = 1823, IDC_STATE24 = 1824, IDC_STATE230 = 1825,
        IDC_HELP = 1454,
    };
    // Pictures: lit and unlit bulb, open door, red, green and grey lamp.
    enum : int { IDI_BULB_ON = 186, IDI_BULB_OFF = 187, IDI_DOOR = 257, IDI_RED = 504, IDI_GREEN = 505, IDI_GREY = 507 };
    static constexpr int kTimer = 1;
    static constexpr int kTimeoutMs = 5000;

    explicit CRelayPanelDlg(QWidget *parent = nullptr);
    ~CRelayPanelDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    QString PendingCommand() const { return m_command; }
    // The picture id each lamp shows.
    int LampIcon(int supply) const { return m_lampIcon[supply]; }
    // The picture id each actuator button shows (0: none).
    int ButtonIcon(int id) const;

private:
    void layoutActuators();
    void byRelayMode(int first, int second, int relay);
    void timed(int first, int second, const QString &text);
    void setButton(int id, int icon, const QString &text);
    void enableButtons(bool on);
    void send(const QString &command);
    // Sets the pending command aside and sends the session's login command.
    void loginFirst();
    void loginFailed();
    void showPower(const QString &answer);
    void setLamp(int supply, int icon);

    std::unique_ptr<Ui::CRelayPanelDlg> m_ui;
    bool m_passwordResent = false;
    int m_commandType = 1;
    QString m_command;
    int m_savedType = 1;
    QString m_savedCommand;
    int m_retries = 0;
    bool m_loggedInAgain = false; // the login went out again for the pending command
    int m_lampIcon[3] = {IDI_GREY, IDI_GREY, IDI_GREY};
    QMap<int, int> m_buttonIcons;
};

} // namespace net
