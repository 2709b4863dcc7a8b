/*
 * Connects the reading session to the link and to the window. OnInitDialog makes the dialog the
 * receiver of the link's notices and starts m_session; replies, timer ticks and the server's end
 * then reach the session from OnAppMessage and OnTimer, and the session answers through the host
 * methods that send texts, move the bar and end the dialog. The destructor gives both receiver
 * roles back if the dialog still holds them.
 */
#include "monitor/windows/ReadDataDlg.h"

#include "platform/widgets/GradientPainter.h"
#include "wire/ServerMessage.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CReadDataDlg.h"

#include <QLabel>

namespace monitor {

CReadDataDlg::CReadDataDlg(CMonitorLink &link, CParamStore &store, QWidget *mainWindow, QWidget *parent)
    : Dialog(parent), m_link(link), m_ui(std::make_unique<Ui::CReadDataDlg>()), m_session(store, *this),
      m_mainWindow(mainWindow)
{
    m_ui->setupUi(this);
}

CReadDataDlg::~CReadDataDlg()
{
    if (m_link.GetServerWindow() == this)
        m_link.SetServerWindow(nullptr);
    if (m_link.GetReplyWindow() == this)
        m_link.SetReplyWindow(nullptr);
}

CGradientProgressCtrl *CReadDataDlg::Progress() const
{
    return m_ui->progress;
}

bool CReadDataDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_link.SetServerWindow(this);
    m_link.SetReplyWindow(this);
    m_barFont = QFont(QStringLiteral("Arial"));
    m_barFont.setBold(true);
    CGradientProgressCtrl *bar = m_ui->progress;
    // The bar is given the font's address, so the font is a member that lives as long as the
    // dialog.
    bar->SetBarFont(&m_barFont, false);
    bar->SetColors({controls::RGB(148, 214, 235), controls::RGB(0, 0, 6)});
    // arg() fills only %1 and leaves %d%% for the bar, so at 42 percent it reads "Lettura dati :
    // 42%".
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(Loc("Lettura dati")), PBS_TEXT_PERCENT);
    bar->SetStep(1);
    // Notices left from the connecting dialog are dropped before the session starts sending. The
    // receiver roles are already set by then, so its replies have somewhere to go.
    m_link.ClearServerQueue();
    m_session.Start();
    return true;
}

bool CReadDataDlg::Send(const QString &text, int type)
{
    return m_link.SendText(text, type);
}

void CReadDataDlg::SetStatusText(const QString &text)
{
    SetDlgItemText(IDC_STATUS, text);
}

void CReadDataDlg::SetProgressRange(int lower, int upper)
{
    m_ui->progress->SetRange32(lower, upper);
}

void CReadDataDlg::SetProgressPos(int pos)
{
    m_ui->progress->SetPos(pos);
}

void CReadDataDlg::StepProgress()
{
    m_ui->progress->StepIt();
}

void CReadDataDlg::Warn(const QString &text)
{
    monitorui::Warn(text, platform::MB_ICONEXCLAMATION);
}

void CReadDataDlg::Finish(int result)
{
    EndDialog(result);
}

void CReadDataDlg::CloseProgram()
{
    // Queued, so the main window closes after the current handler has returned.
    if (m_mainWindow)
        QMetaObject::invokeMethod(m_mainWindow, "close", Qt::QueuedConnection);
}

void CReadDataDlg::OnTimer(int id)
{
    m_session.OnTimer(id);
}

void CReadDataDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    switch (message) {
    case monitor::WM_REPLY_NOTICE: {
        QString text;
        if (m_link.PopReplyText(&text))
            m_session.OnReply(int(wparam), text);
        break;
    }
    case monitor::WM_SERVER_CLOSED:
        m_session.OnServerClosed();
        break;
    case monitor::WM_QUEUE_NOTICE:
        // Server notices are not kept; a reserved server is said at once.
        m_link.PopServerMessage(nullptr);
        if (wparam == MSG_SERVER_BUSY) {
            // The session's timer stops first, since the message box keeps the event loop running
            // and ticks would go on beneath it.
            Dialog::KillTimer(CReadDataSession::kTimer);
            const QString reason = m_link.ServerReason();
            Warn(reason.isEmpty() ? Loc("Il server è stato momentaneamente riservato in modo esclusivo da un altro "
                                        "utente, riprovare più tardi.")
                                  : reason);
        }
        break;
    default:
        break;
    }
}

} // namespace monitor
