/*
 * Sends one typed command at a time to the exchange and lists the text that comes back. OnOK reads
 * the edit through DoDataExchange, sends it, starts the timer and moves the dialog from Idle to
 * Waiting. The next reply text, or the timeout, returns it to Idle. Replies and link notices
 * arrive in OnAppMessage, which needs OnInitDialog to have made the dialog the link's receiver.
 */
#include "client/shell/SendCommandDlg.h"

#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "client/shell/ConnectionTexts.h"
#include "settings/Utility.h"
#include "wire/ServerMessage.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "platform/widgets/CommandText.h"
#include "ui_CSendCommandDlg.h"

#include <QLineEdit>
#include <QListWidget>

namespace net {

CSendCommandDlg::CSendCommandDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CSendCommandDlg>())
{
    m_ui->setupUi(this);
    // The command goes to the exchange in one frame of the server's; a longer one
    // would be dropped on the way.
    m_ui->command->setMaxLength(ServerMessage::kMaxFramedPayload);
    // It travels in Windows-1252: a character without a code there would arrive as '?'.
    controls::KeepCp1252Text(m_ui->command);
}

// Defaulted here, where the generated Ui class is complete; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
CSendCommandDlg::~CSendCommandDlg() = default;

bool CSendCommandDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_state = Idle;
    theServerLink().SetReceiver(this);
    return true;
}

void CSendCommandDlg::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_COMMAND, m_command);
}

QStringList CSendCommandDlg::Answers() const
{
    QStringList out;
    for (int i = 0; i < m_ui->answers->count(); ++i)
        out << m_ui->answers->item(i)->text();
    return out;
}

void CSendCommandDlg::append(const QString &text)
{
    m_ui->answers->addItem(text);
    m_ui->answers->scrollToBottom();
}

// Without a login, or with an empty command, it returns without a message and the state stays as
// it was. The timer and Waiting are set only after SendOrTell succeeded, so a failed send cannot
// end in a timeout.
void CSendCommandDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    CServerLink &link = theServerLink();
    if (!link.IsLoggedIn() || m_command.isEmpty())
        return;
    // As typed: nothing added, nothing translated.
    if (!SendOrTell(m_command, MSG_PABX_TEXT))
        return;
    MarkFilled(); // sent: what the edit holds is no longer work
    SetTimer(kTimer, kTimeoutMs);
    m_state = Waiting;
}

bool CSendCommandDlg::OnCommand(int id)
{
    if (id != IDC_HELP)
        return false;
    CUtility::ShowHelp(QStringLiteral("InviaComando1.html"));
    return true;
}

void CSendCommandDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    CServerLink &link = theServerLink();
    if (message == WM_SERVER_CLOSED) {
        EndOnServerClosed(*this, kTimer);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    switch (wparam) {
    case MSG_SERVER_BUSY:
        KillTimer(kTimer);
        DropNoticeRecord();
        append(ServerBusyText());
        return;
    // A line notice is not the answer to the command: the timer keeps running and the state stays
    // as it is.
    case MSG_PABX_DISCONNECT:
    case MSG_PABX_CONNECT:
        DropNoticeRecord();
        return;
    default:
        break;
    }
    QString text;
    if (m_state == Idle) {
        link.PopReplyText(text); // a late or second answer: taken and dropped
        return;
    }
    if (!link.PopReplyText(text))
        return;
    // The first reply text settles the command; a further one finds the state Idle and is dropped
    // above.
    KillTimer(kTimer);
    append(text);
    m_state = Idle;
}

void CSendCommandDlg::OnTimer(int id)
{
    if (id != kTimer)
        return;
    // The timer is stopped and the state set to Idle before the box opens, so that no second
    // timeout fires behind it and an answer arriving meanwhile is dropped.
    KillTimer(kTimer);
    m_state = Idle;
    platform::MessageBox(CLocale::Tr("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX "
                            "collegato."),
                         CLocale::Tr("Messaggio per l'utente"), platform::MB_ICONEXCLAMATION);
}

} // namespace net
