#include "client/shell/TransferSession.h"

#include "client/link/ExchangeNotices.h"

#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "model/ProgParam.h"
#include "wire/ServerMessage.h"

#include <algorithm>

namespace net {

namespace {

constexpr int kParamDayNightMode = 30;

QString serverNotice(const char *what)
{
    return QStringLiteral("*CMDSERV*%1#").arg(QLatin1String(what));
}

} // namespace

CTransferSession::CTransferSession(CConfigModel &model, ITransferHost &host) : m_model(model), m_host(host) {}

void CTransferSession::Start(bool loginFirst)
{
    m_book.Reset();
    m_nextIndex = 0;
    m_handled = 0;
    m_attempts = 0;
    m_switchOffNotice = false;
    m_host.ClearReplies();
    announce();
    if (loginFirst)
        sendLogin();
    else
        goOn(true);
}

void CTransferSession::announce()
{
    m_host.SendText(serverNotice(m_receiving ? "STARTRX" : "STARTTX"), MSG_SERVER_COMMAND);
    m_announced = true;
    m_host.Started();
}

void CTransferSession::EndNotice()
{
    m_host.SendText(serverNotice(m_receiving ? "ENDRX" : "ENDTX"), MSG_SERVER_COMMAND);
    m_announced = false;
    const bool switchOff = m_switchOffNotice;
    m_switchOffNotice = false;
    m_host.Ended(switchOff);
}

void CTransferSession::SendExit()
{
    m_host.SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
}

void CTransferSession::Stop()
{
    m_host.KillTimer(kWatchdogTimer);
    m_state = Idle;
}

void CTransferSession::sendLogin()
{
    m_state = WaitLogin;
    m_command = m_model.GetLoginCommand();
    m_commandType = MSG_PABX_TEXT;
    m_host.SendText(m_command, m_commandType);
    m_host.SetTimer(kWatchdogTimer, kWatchdogMs);
}

void CTransferSession::sendCurrent()
{
    m_book.Sent();
    m_host.SendText(m_command, m_commandType);
    m_host.SetTimer(kWatchdogTimer, kWatchdogMs);
}

bool CTransferSession::passesDayNightRule(CProgParam *item)
{
    // While general parameter 30 is "2" the item tied to the day/night mode goes
    // only when its editor armed it, once.
    if (!item->tiedToMode || m_model.GetParam(kParamDayNightMode).GetValue() != QLatin1String("2"))
        return true;
    if (!item->GetPendingSend())
        return false;
    item->SetPendingSend(0);
    item->sendState = 0;
    return true;
}

bool CTransferSession::receivedOrChanged(const CProgParam &item) const
{
    // A cut receive left this item at a value that is not the exchange's: sending it
    // would write that value into the exchange.
    return item.IsModified() || !m_model.WasNotReceived(&item);
}

bool CTransferSession::sendNextItem(bool restart)
{
    if (restart) {
        m_nextIndex = 0;
        m_host.SetProgressPos(kProgressBase);
    }
    // Every item visited moves the bar, once the command is on its way.
    int steps = 0;
    auto stepBar = [&] {
        for (; steps > 0; --steps)
            m_host.StepProgress();
    };
    const int n = int(m_selection.size());
    while (m_nextIndex < n) {
        ++steps;
        const int index = m_nextIndex++;
        CProgParam *item = m_selection[size_t(index)];
        QString command;
        if (m_receiving) {
            item->BuildReadCommand(command);
        } else if (receivedOrChanged(*item) && m_host.Offers(*item) && passesDayNightRule(item)) {
            item->BuildWriteCommand(command);
            if (item->sendState == 2)
                m_switchOffNotice = true;
        }
        if (command.isEmpty()) {
            handled(index);
            continue;
        }
        m_book.Start(index, item);
        m_command = command;
        m_commandType = item->GetMessageType();
        m_attempts = 0;
        sendCurrent();
        stepBar();
        m_host.ItemSent(*item);
        return true;
    }
    stepBar();
    m_book.Forget();
    return false;
}

void CTransferSession::goOn(bool restart)
{
    m_state = WaitItem;
    if (!sendNextItem(restart))
        finish();
}

void CTransferSession::finish()
{
    m_host.KillTimer(kWatchdogTimer);
    SendExit();
    m_state = Idle;
    m_host.Finished();
}

void CTransferSession::OnReply(const QString &text, int type)
{
    switch (m_state) {
    case WaitLogin: loginAnswer(text); break;
    case WaitItem: itemAnswer(text); break;
    case WaitServer:
        // Only the server's own answer says it is there (a late text of the exchange
        // is no answer to the question).
        if (type == MSG_SERVER_COMMAND) {
            m_host.KillTimer(kWatchdogTimer);
            m_state = Idle;
            m_host.ServerSilent(true);
        }
        break;
    case Idle: break; // nothing waits for it
    }
}

void CTransferSession::loginAnswer(const QString &text)
{
    if (exchange::IsLoginAccepted(text)) {
        m_host.KillTimer(kWatchdogTimer);
        // The exchange answers in order: nothing sent before the login is still to come.
        m_book.ForgetLate();
        const int resume = m_book.TakeResume();
        if (resume < 0) {
            goOn(true);
            return;
        }
        // The exchange had dropped the login: the item it refused for that goes again.
        m_nextIndex = resume;
        m_host.SetProgressPos(kProgressBase + resume);
        goOn(false);
        return;
    }
    if (exchange::IsRefusal(text)) {
        // A refusal carries no code: while answers to earlier commands are due (an item
        // sent again before the login, the login sent before), this one may be theirs.
        // The watchdog sends the login again and its own answer decides.
        if (m_book.TakeLate())
            return;
        m_host.KillTimer(kWatchdogTimer);
        EndNotice();
        if (!m_host.RenewLogin()) {
            m_state = Idle;
            m_host.LoginDeclined();
            return;
        }
        // The end notice told the server the transfer ended: it goes on, so it is
        // announced again.
        announce();
        sendLogin();
        return;
    }
    // Anything else (a late item answer, a stray text) is not the login's answer:
    // the watchdog keeps running, so the transfer never waits for ever.
}

void CTransferSession::handled(int index)
{
    m_handled = std::max(m_handled, index + 1);
}

void CTransferSession::settled()
{
    m_host.KillTimer(kWatchdogTimer);
    handled(m_book.Current());
    m_book.Leave();
}

void CTransferSession::itemAnswer(const QString &text)
{
    if (!m_book.HasCurrent())
        return;
    m_book.Answered();
    CProgParam *item = m_selection[size_t(m_book.Current())];
    const bool own = m_book.IsOwn(text);
    const bool refusal = exchange::IsRefusal(text);
    const bool dropped = exchange::IsLoginDropped(text);
    if (!own && (refusal || dropped) && m_book.TakeLate()) {
        // These carry no code: while answers to earlier commands are due, this one
        // may be theirs. The watchdog sends the current command again and its own
        // answer decides.
        m_book.Disown();
        return;
    }
    if (refusal) {
        settled();
        m_host.ItemRefused(*item, m_command);
        goOn(false);
        return;
    }
    if (dropped) {
        // The exchange dropped the login: log in again, then the same item once more.
        m_host.KillTimer(kWatchdogTimer);
        int &drops = m_book.LoginDrops(item);
        const int at = m_book.Current();
        m_book.Leave();
        if (drops < kLoginRenewals) {
            ++drops;
            m_book.ResumeAt(at);
            m_attempts = 0;
            sendLogin();
            return;
        }
        handled(at);
        m_host.ItemRefused(*item, m_command);
        goOn(false);
        return;
    }
    if (m_receiving && text == m_command) {
        // The echo of the read command: its answer follows.
        m_book.Disown();
        m_host.SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    if (!own) {
        // An answer to an earlier command come late, or a stray text: it decides
        // nothing about this item.
        m_book.TakeLate();
        m_book.Disown();
        return;
    }
    // Its own answer: whatever was sent before it has been answered or is lost.
    m_book.ForgetLate();
    if (!m_host.ItemAnswered(*item, m_command, text)) {
        m_host.SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    settled();
    goOn(false);
}

void CTransferSession::OnTimer(int id)
{
    if (id != kWatchdogTimer)
        return;
    m_host.KillTimer(kWatchdogTimer);
    if (m_state == WaitItem) {
        if (m_attempts < kResends) {
            ++m_attempts;
            sendCurrent();
            return;
        }
        const int at = m_book.Current();
        CProgParam *item = at >= 0 ? m_selection[size_t(at)] : nullptr;
        m_book.Leave();
        if (item && m_book.SilentAgain(item)) {
            // Silent again after a renewed login: given up, and the rest goes on.
            handled(at);
            m_host.ItemUnanswered(*item, m_command);
            goOn(false);
            return;
        }
        // The login again; once it is taken the loop starts from the first item.
        m_attempts = 0;
        m_book.ResumeAt(-1);
        sendLogin();
        return;
    }
    if (m_state == WaitLogin) {
        if (m_attempts < kResends) {
            ++m_attempts;
            m_host.ClearReplies();
            m_book.SentAgain();
            sendLogin();
            return;
        }
        // Which of the two is silent: the server is asked something it answers by itself.
        m_attempts = 0;
        m_state = WaitServer;
        m_host.SendText(QString::fromLatin1(kServerProbe), MSG_SERVER_COMMAND);
        m_host.SetTimer(kWatchdogTimer, kServerAnswerMs);
        return;
    }
    if (m_state == WaitServer) {
        m_state = Idle;
        m_host.ServerSilent(false);
    }
}

} // namespace net
