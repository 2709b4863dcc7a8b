/*
 * Sends single commands for the exchange's relays and supplies over the shared server link and
 * shows what comes back. A button press goes from OnCommand to send, which starts the timer and
 * disables the buttons; then either OnAppMessage receives the answer or OnTimer sends the text
 * again. Both can call loginFirst, which parks the command in m_savedCommand and puts the login in
 * its place. A non-empty m_savedCommand is therefore the sign that the next answer belongs to the
 * login, not to a relay or supply command. The layout of the actuator buttons is worked out once,
 * when the dialog is initialised.
 */
#include "client/shell/RelayPanelDlg.h"

#include "client/shell/ConnectionTexts.h"
#include "platform/widgets/IconButton.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "model/SectionData.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "ui_CRelayPanelDlg.h"

#include <QGroupBox>
#include <QLabel>

namespace net {

namespace {

const int kActuatorButtons[] = {CRelayPanelDlg::IDC_ACT1_ON, CRelayPanelDlg::IDC_ACT1_OFF, CRelayPanelDlg::IDC_ACT2,
                                CRelayPanelDlg::IDC_ACT3,    CRelayPanelDlg::IDC_ACT4_ON,  CRelayPanelDlg::IDC_ACT4_OFF};
// This table and the next two run in parallel: index 0 is the 12 V supply, 1 the 24 V and 2 the
// 230 V. The exchange counts them from 1, so index 1 goes with "*POWER2#".
const int kPowerButtons[] = {CRelayPanelDlg::IDC_POWER12, CRelayPanelDlg::IDC_POWER24, CRelayPanelDlg::IDC_POWER230};
const int kLamps[] = {CRelayPanelDlg::IDC_LAMP12, CRelayPanelDlg::IDC_LAMP24, CRelayPanelDlg::IDC_LAMP230};
const int kStates[] = {CRelayPanelDlg::IDC_STATE12, CRelayPanelDlg::IDC_STATE24, CRelayPanelDlg::IDC_STATE230};

QString userTitle()
{
    return CLocale::Tr(QStringLiteral("Messaggio per l'utente"));
}

// Any number but 1 reads the mode of relay 4, so callers pass only 1 or 4. The mode comes back as
// text and is compared as text.
QString relayMode(int relay)
{
    return theConfigModel().GetCitofono().GetRelayMode(quint8(relay == 1 ? 1 : 4)).GetValueText();
}

} // namespace

CRelayPanelDlg::CRelayPanelDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CRelayPanelDlg>())
{
    m_ui->setupUi(this);
}

CRelayPanelDlg::~CRelayPanelDlg()
{
    KillTimer(kTimer);
    // The window goes: the PABX session of the panel ends.
    CServerLink &link = theServerLink();
    // A panel that was built but never initialised sends no goodbye, because it did not take over
    // the session.
    if (IsInitialized() && link.IsLoggedIn() && link.IsConnected())
        link.SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
}

int CRelayPanelDlg::ButtonIcon(int id) const
{
    return m_buttonIcons.value(id, 0);
}

bool CRelayPanelDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    setWindowTitle(CLocale::Tr(QStringLiteral("Pannello di controllo relays")));
    for (int s = 0; s < 3; ++s) {
        setLamp(s, IDI_GREY);
        SetDlgItemText(kStates[s], QString());
    }
    layoutActuators();
    enableButtons(true);
    // From here on the link's replies come to OnAppMessage of this dialog.
    theServerLink().SetReceiver(this);
    return true;
}

// The supply is an index from 0 to 2 and is not checked. The icon is noted even if the label is
// not found, so LampIcon still reports it.
void CRelayPanelDlg::setLamp(int supply, int icon)
{
    m_lampIcon[supply] = icon;
    if (auto *lamp = Item<QLabel>(kLamps[supply]))
        lamp->setPixmap(platform::LoadIconResource(icon).pixmap(24, 24));
}

void CRelayPanelDlg::setButton(int id, int icon, const QString &text)
{
    // The cast is unchecked: the id must be that of a CIconButton. With no such control nothing is
    // noted, and ButtonIcon keeps answering 0 for it.
    auto *button = static_cast<CIconButton *>(GetDlgItem(id));
    if (!button)
        return;
    m_buttonIcons[id] = icon;
    button->SetIcon(platform::LoadIconResource(icon).pixmap(24, 24));
    button->SetTransparent(false);
    button->setText(text);
}

// Labels a pair of buttons by the relay's mode: "1" gives on and off, "2" gives two pulse lengths,
// and "3" gives one timed button, but for relay 4 only. Anything else, mode "3" on relay 1
// included, hides both buttons.
void CRelayPanelDlg::byRelayMode(int first, int second, int relay)
{
    const QString mode = relayMode(relay);
    if (mode == QLatin1String("1")) {
        setButton(first, IDI_BULB_ON, CLocale::Tr(QStringLiteral("Attiva")));
        setButton(second, IDI_BULB_OFF, CLocale::Tr(QStringLiteral("Disattiva")));
    } else if (mode == QLatin1String("2")) {
        setButton(first, IDI_BULB_ON, QStringLiteral("800 ms."));
        setButton(second, IDI_BULB_ON, QStringLiteral("1600 ms."));
    } else if (mode == QLatin1String("3") && relay == 4) {
        timed(first, second,
              QStringLiteral("%1 %2").arg(theConfigModel().GetCitofono().GetRelayTimer(2).GetValueText(),
                                          CLocale::Tr(QStringLiteral("sec."))));
    } else {
        GetDlgItem(first)->setVisible(false);
        GetDlgItem(second)->setVisible(false);
    }
}

// Leaves one button that works for a set time. A second id of 0 means the actuator has no partner
// button to hide, as with actuators 2 and 3.
void CRelayPanelDlg::timed(int first, int second, const QString &text)
{
    setButton(first, IDI_DOOR, text);
    if (second)
        GetDlgItem(second)->setVisible(false);
}

void CRelayPanelDlg::layoutActuators()
{
    const int kind = g_intercomInterface;
    static const char *const kinds[] = {" [Dispositivo non presente]", " [4+n]", " [1+n]", " [Dulex]", " [Dorvox]"};
    // The value indexes the five captions, so it must lie between 0 and 4. Outside that range the
    // caption is emptied and the buttons stay as the form defines them.
    if (kind < 0 || kind > 4) {
        SetDlgItemText(IDC_KIND, QString());
        return;
    }
    SetDlgItemText(IDC_KIND, CLocale::Tr(QString::fromLatin1(kinds[kind])));
    const CCitofonoData intercom = theConfigModel().GetCitofono();
    // Relay timers 0, 1 and 2 belong to actuators 2, 3 and 4. A timer whose text is 3 reads "3
    // sec." before translation.
    auto timer = [&](int i) {
        return QStringLiteral("%1 %2").arg(intercom.GetRelayTimer(i).GetValueText(), CLocale::Tr(QStringLiteral("sec.")));
    };
    const QString oneSecond = QStringLiteral("1 %1").arg(CLocale::Tr(QStringLiteral("sec.")));
    byRelayMode(IDC_ACT1_ON, IDC_ACT1_OFF, 1);
    switch (kind) {
    // With no intercom interface only actuator 1 is left to use.
    case 0:
        for (int id : {int(IDC_GROUP2), int(IDC_GROUP3), int(IDC_GROUP4)})
            GetDlgItem(id)->setVisible(false);
        break;
    case 1:
        timed(IDC_ACT2, 0, timer(0));
        timed(IDC_ACT3, 0, timer(1));
        // Only this interface lets the mode of relay 4 decide how its two buttons look; the kinds
        // below show a single timed button.
        byRelayMode(IDC_ACT4_ON, IDC_ACT4_OFF, 4);
        break;
    case 2:
        timed(IDC_ACT2, 0, timer(0));
        timed(IDC_ACT3, 0, timer(1));
        timed(IDC_ACT4_ON, IDC_ACT4_OFF, timer(2));
        break;
    // Kinds 3 and 4 end here. Only actuator 2 shows its configured timer; actuators 3 and 4 are
    // labelled with a fixed second.
    default:
        timed(IDC_ACT2, 0, timer(0));
        timed(IDC_ACT3, 0, oneSecond);
        timed(IDC_ACT4_ON, IDC_ACT4_OFF, oneSecond);
        break;
    }
}

void CRelayPanelDlg::enableButtons(bool on)
{
    // Actuator 1 needs only a login; the other actuators and the supplies need a
    // password.
    CServerLink &link = theServerLink();
    const int level = theConfigModel().GetAccessLevel();
    // Passing true is only a permission: the login is looked up again, so the buttons stay
    // disabled if it has gone meanwhile.
    const bool loggedIn = on && link.IsLoggedIn();
    // Levels 2 and 3 are the ones that count as a password here. Logged in at level 1, the user
    // can press only the two buttons of actuator 1.
    const bool full = loggedIn && (level == 2 || level == 3);
    for (int id : kActuatorButtons)
        GetDlgItem(id)->setEnabled(id == IDC_ACT1_ON || id == IDC_ACT1_OFF ? loggedIn : full);
    for (int id : kPowerButtons)
        GetDlgItem(id)->setEnabled(full);
}

bool CRelayPanelDlg::OnCommand(int id)
{
    // In mode "2" the last digit picks a pulse length instead of on or off, so the same button
    // sends another digit: the first one sends 11 to switch on, but 10 for the 800 ms pulse.
    const bool pulse1 = relayMode(1) == QLatin1String("2");
    const bool pulse4 = relayMode(4) == QLatin1String("2");
    switch (id) {
    case IDC_ACT1_ON: send(pulse1 ? "*RELAY*10#" : "*RELAY*11#"); return true;
    case IDC_ACT1_OFF: send(pulse1 ? "*RELAY*11#" : "*RELAY*10#"); return true;
    case IDC_ACT2: send("*RELAY*21#"); return true;
    case IDC_ACT3: send("*RELAY*31#"); return true;
    case IDC_ACT4_ON: send(pulse4 ? "*RELAY*40#" : "*RELAY*41#"); return true;
    case IDC_ACT4_OFF: send(pulse4 ? "*RELAY*41#" : "*RELAY*40#"); return true;
    case IDC_HELP: CUtility::ShowHelp(QStringLiteral("PannelloDiControlloRelaysEAlimentazione.html")); return true;
    default: break;
    }
    for (int s = 0; s < 3; ++s) {
        if (id != kPowerButtons[s])
            continue;
        // Replies still queued are dropped, so that an older reading is not taken for the one
        // asked for now.
        theServerLink().ClearReplyQueue();
        // The old reading is wiped before the question goes out. If no answer comes, the lamp
        // stays grey instead of showing a stale state.
        setLamp(s, IDI_GREY);
        SetDlgItemText(kStates[s], QString());
        send(QStringLiteral("*POWER%1#").arg(s + 1));
        return true;
    }
    return false;
}

void CRelayPanelDlg::send(const QString &command)
{
    m_command = command;
    m_commandType = MSG_PABX_TEXT;
    CServerLink &link = theServerLink();
    if (!link.IsLoggedIn()) {
        platform::MessageBox(CLocale::Tr(QStringLiteral("ATTENZIONE: collegarsi al server")), userTitle(),
                             platform::MB_ICONINFORMATION);
        return;
    }
    // On false no timer starts and the buttons stay as they were, so the user can simply press
    // again.
    if (!SendOrTell(m_command, m_commandType))
        return;
    SetTimer(kTimer, kTimeoutMs);
    m_retries = 0;
    // Each new command gets one fresh login of its own if the exchange has dropped the session.
    m_loggedInAgain = false;
    // The buttons stay off until an answer or the last timeout, which keeps a second command from
    // overwriting m_command while the first is pending.
    enableButtons(false);
}

// The login goes out with the type of the pending command. Starting the timer is left to the
// caller, and both callers do so right after.
void CRelayPanelDlg::loginFirst()
{
    // The command waits while the session's login goes out again.
    m_savedCommand = m_command;
    m_savedType = m_commandType;
    m_command = theConfigModel().GetLoginCommand();
    theServerLink().SendText(m_command, m_commandType);
}

void CRelayPanelDlg::OnTimer(int id)
{
    if (id != kTimer)
        return;
    KillTimer(kTimer);
    CServerLink &link = theServerLink();
    // If nothing answers and no login was resent before, the command goes out at 0, 5 and 10
    // seconds, the login at 15, 20 and 25, and the message appears at 30.
    if (m_retries < 2) {
        link.SendText(m_command, m_commandType);
        ++m_retries;
    } else {
        m_retries = 0;
        if (m_passwordResent) {
            m_passwordResent = false;
            // The parked command is given up; left in place, it would make the answer to the next
            // command pass for a login answer.
            m_savedCommand.clear();
            platform::MessageBox(CLocale::Tr(QStringLiteral("Attenzione il server non risponde! Controllare che il "
                                                            "server sia avviato e il PABX collegato.")),
                                 userTitle(), platform::MB_ICONEXCLAMATION);
            enableButtons(true);
            return;
        }
        m_passwordResent = true;
        loginFirst();
    }
    SetTimer(kTimer, kTimeoutMs);
}

void CRelayPanelDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    QString text;
    if (!TakeAnswer(*this, kTimer, message, wparam, text))
        return;
    KillTimer(kTimer);
    const bool accessAnswer = exchange::IsLoginAccepted(text);
    if (!m_savedCommand.isEmpty()) {
        // The answer to the login sent again: the command set aside goes now.
        if (accessAnswer) {
            // The parked command becomes the pending one again, and clearing the saved copy makes
            // the next answer count as its own.
            m_command = m_savedCommand;
            m_commandType = m_savedType;
            m_savedCommand.clear();
            theServerLink().SendText(m_command, m_commandType);
            SetTimer(kTimer, kTimeoutMs);
            return;
        }
        m_savedCommand.clear();
        loginFailed();
        return;
    }
    if (exchange::IsLoginDropped(text)) {
        // The exchange no longer knows this session (closing this panel or the reset
        // dialog ended it): log in again, then send the command. A second refusal
        // after a fresh login is the login's own answer: it does not allow the command.
        if (!m_loggedInAgain) {
            m_loggedInAgain = true;
            loginFirst();
            SetTimer(kTimer, kTimeoutMs);
            return;
        }
        loginFailed();
        return;
    }
    // "*POWER2*24100*1#" is recognised by its first seven characters. Other answers, such as those
    // to relay commands, only free the buttons.
    const QString name = text.left(7);
    if (name == QLatin1String("*POWER1") || name == QLatin1String("*POWER2") || name == QLatin1String("*POWER3"))
        showPower(text);
    enableButtons(true);
}

void CRelayPanelDlg::loginFailed()
{
    // Nothing was done at the exchange: a door that does not open must be said.
    platform::MessageBox(CLocale::Tr(QStringLiteral("Il centralino non ha accettato l'accesso: il comando non è stato "
                                                    "eseguito.")),
                         userTitle(), platform::MB_ICONEXCLAMATION);
    enableButtons(true);
}

// Takes "*POWER1*12050*1#" apart into POWER1, 12050 and 1, and shows "12,050V" with a green lamp.
// An answer with no hash, too few fields or an unknown supply number changes nothing on the panel.
void CRelayPanelDlg::showPower(const QString &answer)
{
    // "*POWERn*value*state#"
    const qsizetype hash = answer.indexOf(u'#');
    if (hash < 0)
        return;
    const QStringList fields = answer.mid(1, hash - 1).split(u'*');
    if (fields.size() < 3 || fields.at(0).size() != 6)
        return;
    const int n = fields.at(0).at(5).digitValue();
    const long long value = fields.at(1).toLongLong();
    const long long state = fields.at(2).toLongLong();
    if (n == 1 || n == 2) {
        // The value is in thousandths of a volt. The remainder loses its sign and is padded to
        // three digits, so 12050 gives 12,050 and -1500 gives -1,500.
        SetDlgItemText(kStates[n - 1], QStringLiteral("%1,%2V").arg(value / 1000).arg(qAbs(value % 1000), 3, 10, QChar(u'0')));
    } else if (n == 3) {
        // The third supply reports no voltage, only whether it is there: any value but 0 means
        // present.
        SetDlgItemText(kStates[2], CLocale::Tr(value != 0 ? QStringLiteral(" Presente") : QStringLiteral(" Assente")));
    } else {
        return;
    }
    setLamp(n - 1, state != 0 ? IDI_GREEN : IDI_RED);
}

} // namespace net
