#include "client/shell/TransferDlg.h"

#include "client/controls/GradientPainter.h"
#include "client/shell/ExchangeNotices.h"
#include "client/shell/ItemAnswers.h"
#include "client/shell/ServerLink.h"
#include "model/ConfigModel.h"
#include "model/ExchangeAnswers.h"
#include "platform/core/Locale.h"
#include "model/ProgParam.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CTransferDlg.h"

#include <QLabel>

namespace {

constexpr int kProgressBase = 500;
// Items named one by one in the end report, per group; the rest are counted.
constexpr int kListedItems = 12;

int showMessage(const char *text, unsigned icon)
{
    return platform::MessageBox(Loc(text), Loc("Messaggio per l'utente"), platform::MB_OK | icon);
}

QString itemLabel(CProgParam *item)
{
    QString command;
    item->BuildReadCommand(command);
    const QString description = item->GetDescription();
    return description.isEmpty() ? command : description + QStringLiteral("  ") + command;
}

void appendGroup(QString &out, const char *title, const QList<CProgParam *> &items)
{
    if (items.isEmpty())
        return;
    out += QStringLiteral("\n\n") + Loc(title).arg(items.size());
    for (int i = 0; i < items.size() && i < kListedItems; ++i)
        out += QStringLiteral("\n  ") + itemLabel(items[i]);
    if (items.size() > kListedItems)
        out += QStringLiteral("\n  ") + Loc("e altri %1").arg(items.size() - kListedItems);
}

} // namespace

CTransferDlg::CTransferDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CTransferDlg>())
{
    m_ui->setupUi(this);
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setWeight(QFont::Bold);
}

CTransferDlg::~CTransferDlg() = default;

CGradientProgressCtrl *CTransferDlg::Progress() const
{
    return m_ui->progress;
}

QString CTransferDlg::directionLabel() const
{
    if (m_labelDirection != m_direction) {
        m_directionLabel = receiving() ? Loc("Lettura dati") : Loc("Invio dati");
        m_labelDirection = m_direction;
    }
    return m_directionLabel;
}

void CTransferDlg::setStatus(const QString &text)
{
    m_ui->status->setText(text);
}

bool CTransferDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    CServerLink &link = theServerLink();
    link.SetReceiver(this);
    m_nextIndex = 0;

    CConfigModel &model = theConfigModel();
    const int level = model.GetAccessLevel();
    // A login that may not write anything (refused, offline) still reads everything.
    const quint8 limit = (level == 1 || level == 2) ? 2 : level == 3 ? 1 : 0;
    m_selection.clear();
    model.SelectItems(m_selection, limit, receiving() ? 1 : 0, m_indexFilter, m_sectionMask);
    const int n = int(m_selection.size());

    CGradientProgressCtrl *bar = m_ui->progress;
    bar->SetBarFont(&m_font, false);
    bar->SetBarColor(controls::RGB(148, 214, 235), controls::RGB(0, 0, 6));
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(directionLabel()), PBS_TEXT_PERCENT);
    // An empty selection keeps a range the bar can paint.
    bar->SetRange(kProgressBase, kProgressBase + std::max(n, 1));
    bar->SetPos(kProgressBase);
    bar->SetStep(1);

    setStatus(Loc("Sto negoziando il trasferimento dati"));
    link.ClearReplyQueue();
    link.SendText(QStringLiteral("*CMDSERV*%1#").arg(receiving() ? QStringLiteral("STARTRX") : QStringLiteral("STARTTX")),
                  MSG_SERVER_COMMAND);
    m_attempts = 0;
    if (m_loginFirst)
        sendLogin();
    else
        goOn(true);
    return true;
}

void CTransferDlg::sendLogin()
{
    m_curCommand = theConfigModel().GetLoginCommand();
    m_curType = MSG_PABX_TEXT;
    theServerLink().SendText(m_curCommand, m_curType);
    SetTimer(kWatchdogTimer, kWatchdogMs);
    m_state = WaitLogin;
}

void CTransferDlg::sendCurrent()
{
    m_book.Sent();
    theServerLink().SendText(m_curCommand, m_curType);
    SetTimer(kWatchdogTimer, kWatchdogMs);
}

bool CTransferDlg::sendNextItem(bool restart)
{
    CGradientProgressCtrl *bar = m_ui->progress;
    if (restart) {
        m_nextIndex = 0;
        bar->SetPos(kProgressBase);
    }
    const int n = int(m_selection.size());
    // The bar moves once the command is on its way.
    int steps = 0;
    auto stepBar = [&] {
        for (; steps > 0; --steps)
            bar->StepIt();
    };
    while (m_nextIndex < n) {
        ++steps;
        const int index = m_nextIndex++;
        CProgParam *item = m_selection[size_t(index)];
        QString command;
        if (receiving()) {
            item->BuildReadCommand(command);
        } else {
            if (!PassesDayNightRule(item))
                continue;
            item->BuildWriteCommand(command);
            if (item->sendState == 2)
                m_switchOffNotice = true;
        }
        if (command.isEmpty())
            continue;
        m_book.Start(index, item);
        m_curCommand = command;
        m_curType = item->GetMessageType();
        m_attempts = 0;
        // The command first: the bar and the status line (a translated description)
        // are made while the command is on its way.
        sendCurrent();
        stepBar();
        setStatus(QStringLiteral("%1 : %2").arg(directionLabel(), item->GetDescription()));
        return true;
    }
    stepBar();
    m_book.Forget();
    return false;
}

void CTransferDlg::goOn(bool restart)
{
    m_state = WaitItem;
    if (!sendNextItem(restart))
        finish();
}

void CTransferDlg::finish()
{
    KillTimer(kWatchdogTimer);
    theServerLink().SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
    endTransfer();
    m_state = Idle;
    if (!m_refused.isEmpty() || !m_unanswered.isEmpty()) {
        reportLost(false);
        EndDialog(IDINCOMPLETE);
        return;
    }
    EndDialog(platform::IDOK);
}

void CTransferDlg::endTransfer()
{
    theServerLink().SendText(QStringLiteral("*CMDSERV*%1#").arg(receiving() ? QStringLiteral("ENDRX") : QStringLiteral("ENDTX")),
                             MSG_SERVER_COMMAND);
    if (m_switchOffNotice) {
        m_switchOffNotice = false;
        showMessage("Affinchè le programmazioni inviate diventino operative è necessario spegnere e riaccendere il PABX!",
                    platform::MB_ICONINFORMATION);
    }
}

void CTransferDlg::reportLost(bool busy)
{
    QList<CProgParam *> notReached;
    if (busy) {
        const int from = m_book.HasCurrent() ? m_book.Current() : m_nextIndex;
        for (int i = from; i < int(m_selection.size()); ++i)
            notReached.append(m_selection[size_t(i)]);
    }
    const int lost = int(m_refused.size() + m_unanswered.size() + notReached.size());
    if (lost == 0)
        return;
    QString text = Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(lost);
    appendGroup(text, "Rifiutati dal centralino (%1):", m_refused);
    appendGroup(text, "Senza risposta (%1):", m_unanswered);
    appendGroup(text, "Non trasferiti (%1):", notReached);
    platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void CTransferDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    CServerLink &link = theServerLink();
    if (message == WM_SERVER_CLOSED) {
        KillTimer(kWatchdogTimer);
        KillTimer(kCancelTimer);
        m_state = Idle;
        TellServerClosed();
        EndDialog(platform::IDCANCEL);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        return;
    }
    if (wparam == MSG_SERVER_BUSY) {
        if (m_state == Idle) {
            DropNoticeRecord();
            return;
        }
        KillTimer(kWatchdogTimer);
        KillTimer(kCancelTimer);
        m_state = Idle;
        TellServerBusy();
        reportLost(true);
        EndDialog(IDINCOMPLETE);
        return;
    }
    QString text;
    if (!link.PopReplyText(text))
        return;
    switch (m_state) {
    case WaitLogin: loginAnswer(text); break;
    case WaitItem: itemAnswer(text); break;
    default: break; // idle or cancelling: nothing waits for it
    }
}

void CTransferDlg::loginAnswer(const QString &text)
{
    if (exchange::IsLoginAccepted(text)) {
        KillTimer(kWatchdogTimer);
        // The exchange answers in order: nothing sent before the login is still to come.
        m_book.ForgetLate();
        const int resume = m_book.TakeResume();
        if (resume < 0) {
            goOn(true);
            return;
        }
        // The exchange had dropped the login: the item it refused for that goes again.
        m_nextIndex = resume;
        m_ui->progress->SetPos(kProgressBase + resume);
        goOn(false);
        return;
    }
    if (exchange::IsRefusal(text)) {
        KillTimer(kWatchdogTimer);
        endTransfer();
        if (!RenewLogin(*this)) {
            m_state = Idle;
            EndDialog(platform::IDCANCEL);
            return;
        }
        sendLogin();
        return;
    }
    // Anything else (a late item answer, a stray text) is not the login's answer:
    // the watchdog keeps running, so the dialog never waits for ever.
}

void CTransferDlg::itemAnswer(const QString &text)
{
    if (!m_book.HasCurrent())
        return;
    m_book.Answered();
    CProgParam *item = m_selection[size_t(m_book.Current())];
    const bool ownAnswer = m_book.IsOwn(text);
    if (!ownAnswer && (exchange::IsRefusal(text) || exchange::IsLoginDropped(text)) && m_book.TakeLate()) {
        // Refusals carry no code: while answers to earlier commands are still due,
        // this one may be theirs. The watchdog re-sends the current command and its
        // own answer decides.
        return;
    }
    if (exchange::IsRefusal(text)) {
        KillTimer(kWatchdogTimer);
        if (!m_refused.contains(item))
            m_refused.append(item);
        m_book.Leave();
        goOn(false);
        return;
    }
    if (exchange::IsLoginDropped(text)) {
        // The exchange dropped the login: log in again, then the same item once more.
        KillTimer(kWatchdogTimer);
        int &drops = m_book.LoginDrops(item);
        m_book.Leave();
        if (drops < 2) {
            ++drops;
            m_book.ResumeAt(m_nextIndex - 1);
            m_attempts = 0;
            sendLogin();
            return;
        }
        if (!m_refused.contains(item))
            m_refused.append(item);
        goOn(false);
        return;
    }
    if (receiving() && text == m_curCommand) {
        // The echo of the read command: its answer follows.
        m_book.Disown();
        SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    if (!ownAnswer) {
        // An answer to an earlier command, come late: it must not count for this item.
        m_book.TakeLate();
        m_book.Disown();
        return;
    }
    // Its own answer: whatever was sent before it has been answered or is lost.
    m_book.ForgetLate();
    if (!theConfigModel().ParseReply(text)) {
        SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    KillTimer(kWatchdogTimer);
    m_unanswered.removeAll(item);
    m_refused.removeAll(item);
    m_book.Leave();
    goOn(false);
}

void CTransferDlg::OnTimer(int id)
{
    if (id == kCancelTimer) {
        switch (m_cancelStep++) {
        case 0:
            theServerLink().SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
            break;
        case 1:
            endTransfer();
            break;
        default:
            KillTimer(kCancelTimer);
            EndDialog(platform::IDCANCEL);
            break;
        }
        return;
    }
    if (id != kWatchdogTimer)
        return;
    KillTimer(kWatchdogTimer);
    if (m_state == WaitItem) {
        if (m_attempts < 2) {
            ++m_attempts;
            sendCurrent();
            return;
        }
        CProgParam *item = m_book.HasCurrent() ? m_selection[size_t(m_book.Current())] : nullptr;
        m_book.Leave();
        if (item && m_book.SilentAgain(item)) {
            // Silent again after a renewed login: give it up and go on.
            if (!m_unanswered.contains(item))
                m_unanswered.append(item);
            goOn(false);
            return;
        }
        m_attempts = 0;
        m_book.ResumeAt(-1);
        sendLogin();
        return;
    }
    if (m_state == WaitLogin) {
        if (m_attempts < 2) {
            ++m_attempts;
            sendLogin();
            return;
        }
        m_attempts = 0;
        m_state = Idle;
        showMessage("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato.",
                    platform::MB_ICONEXCLAMATION);
        EndDialog(platform::IDCANCEL);
    }
}

void CTransferDlg::OnCancel()
{
    if (m_cancelStep >= 0 || Result() != 0)
        return;
    KillTimer(kWatchdogTimer);
    m_state = Idle;
    m_cancelStep = 0;
    SetTimer(kCancelTimer, kCancelStepMs);
}
