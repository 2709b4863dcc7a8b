/*
 * Reads the exchange's parameters one request at a time, as a state machine driven from outside by
 * Start, OnReply, OnTimer and OnServerClosed. It goes from the login to the parameters and then to
 * idle, where replies and timer ticks are ignored. Only one request is outstanding at a time:
 * m_request, m_requestKey and m_requestType describe it, and the host's timer limits the wait for
 * its answer. Replies are applied by the parameter store, while sending, timing and display go
 * through the host. The password must be set before Start, which builds the login from it at once.
 */
#include "monitor/ReadDataSession.h"

#include "wire/ExchangeAnswers.h"
#include "wire/ServerMessage.h"
#include "monitor/ParamStore.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

CReadDataSession::CReadDataSession(CParamStore &store, IReadDataHost &host) : m_store(store), m_host(host) {}

void CReadDataSession::Start()
{
    m_index = 0;
    const int count = int(m_store.GetCommands().size());
    // One step for each command: with 56 commands the range runs from 500 to 556.
    m_host.SetProgressRange(kProgressBase, kProgressBase + count);
    m_host.SetProgressPos(kProgressBase);
    m_host.SetStatusText(Loc("Sto negoziando il trasferimento dati"));
    m_host.Send(QStringLiteral("*%1*%2#").arg(QStringLiteral("CMDSERV"), QStringLiteral("STARTRX")),
                MSG_SERVER_COMMAND);
    m_loggedIn = false;
    m_answered = false;
    m_refused = false;
    sendPassword();
}

void CReadDataSession::sendPassword()
{
    m_request = QStringLiteral("*PWDP*%1#").arg(m_password);
    m_requestKey.clear();
    m_requestType = MSG_PABX_TEXT;
    sendRequest();
    m_phase = PhasePassword;
}

// Sends whatever m_request holds, so calling it again from OnTimer repeats the same text with the
// same type and starts a new five-second wait.
void CReadDataSession::sendRequest()
{
    m_host.Send(m_request, m_requestType);
    m_host.SetTimer(kTimer, kTimeoutMs);
}

bool CReadDataSession::sendNextRequest(bool restart)
{
    if (restart) {
        m_host.SetProgressPos(kProgressBase);
        m_index = 0;
    }
    const QList<CParamCommand *> &commands = m_store.GetCommands();
    CParamCommand *command = nullptr;
    // Null entries are skipped. The index is left one past the command chosen, so it is 1 after
    // the first request and equals the list's size after the last.
    while (!command && m_index < commands.size())
        command = commands.at(m_index++);
    if (!command)
        return false;
    m_host.StepProgress();
    m_request = command->BuildRequest();
    m_requestKey = command->GetKey();
    m_requestType = command->GetMessageType();
    // Attempts are counted for each parameter, so those used on the login or on an earlier
    // parameter do not shorten this one.
    m_resends = 0;
    m_host.SetStatusText(QStringLiteral("%1 : %2").arg(Loc("Lettura dati"), command->GetDescription()));
    sendRequest();
    return true;
}

void CReadDataSession::OnReply(int type, const QString &text)
{
    switch (m_phase) {
    case PhasePassword:
        // Only the exchange's answer to the login counts; relayed texts do not.
        if (type != MSG_PABX_TEXT)
            return;
        m_host.KillTimer(kTimer);
        if (exchange::IsRefusal(text)) {
            refused();
            return;
        }
        if (!exchange::IsLoginAccepted(text))
            return; // no answer to the login: the user can only cancel
        m_loggedIn = true;
        m_answered = true;
        m_phase = PhaseParameters;
        sendNextRequest(true);
        return;
    case PhaseParameters: {
        // Texts relayed from other clients still tell the devices what changed,
        // but only the reply to the request just sent moves the reading on.
        if (type != m_requestType) {
            // The timer and m_index are left alone, so a relayed text cannot pass for the awaited
            // answer even when it carries the same key.
            m_store.Parse(text);
            return;
        }
        // A refused parameter counts as answered: it keeps its value and the reading goes on,
        // whereas a refused login ends it.
        if (exchange::IsRefusal(text)) {
            m_host.KillTimer(kTimer);
            answered();
            return;
        }
        // Tested before Parse, so that the echo is not applied as if it carried a value.
        if (text == m_request) {
            m_host.SetTimer(kTimer, kTimeoutMs); // the request's own echo
            return;
        }
        // Parse runs whether or not the key matches, so a late reply to an earlier parameter is
        // still stored; only the key just asked for moves the reading on.
        const bool ours = CParamStore::KeyOf(text) == m_requestKey;
        if (!m_store.Parse(text) || !ours)
            return;
        m_host.KillTimer(kTimer);
        answered();
        return;
    }
    case PhaseIdle:
        return;
    }
}

void CReadDataSession::answered()
{
    m_answered = true;
    if (!sendNextRequest(false))
        finish();
}

void CReadDataSession::finish()
{
    m_host.Send(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
    m_host.Send(QStringLiteral("*%1*%2#").arg(QStringLiteral("CMDSERV"), QStringLiteral("ENDRX")),
                MSG_SERVER_COMMAND);
    m_phase = PhaseIdle;
    m_answered = false;
    m_host.Finish(platform::IDOK);
}

void CReadDataSession::refused()
{
    // Nothing can be read without the login; the user is told why and may try
    // another password.
    m_refused = true;
    // Idle before the host warns and finishes, so that a text arriving meanwhile is ignored.
    // OnReply has already stopped the timer.
    m_phase = PhaseIdle;
    m_host.Send(QStringLiteral("*%1*%2#").arg(QStringLiteral("CMDSERV"), QStringLiteral("ENDRX")),
                MSG_SERVER_COMMAND);
    m_host.SetStatusText(Loc("Password rifiutata dal centralino"));
    m_host.Warn(Loc("Attenzione: il centralino ha rifiutato la password inserita. Inserire la password corretta e "
                    "ritentare."));
    m_host.Finish(platform::IDCANCEL);
}

void CReadDataSession::OnTimer(int id)
{
    if (id != kTimer)
        return;
    // Stopped first in every phase; the paths that go on waiting start it again through
    // sendRequest.
    m_host.KillTimer(kTimer);
    switch (m_phase) {
    case PhaseParameters:
        // With kResends at 2 and no answer at all, a request goes out at 0, 5 and 10 seconds and
        // is given up at 15.
        if (m_resends < kResends) {
            ++m_resends;
            sendRequest();
            return;
        }
        m_resends = 0;
        if (m_answered && m_loggedIn) {
            // The parameter keeps what it had; the next one is asked.
            if (!sendNextRequest(false))
                finish();
        } else {
            sendPassword();
        }
        return;
    case PhasePassword:
        if (m_resends < kResends) {
            ++m_resends;
            sendRequest();
            return;
        }
        m_resends = 0;
        m_host.Warn(Loc("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato."));
        m_phase = PhaseIdle;
        m_host.Finish(platform::IDCANCEL);
        return;
    case PhaseIdle:
        return;
    }
}

// Valid in any phase. The timer is stopped and the phase made idle before the warning, so a tick
// or reply coming during it does nothing.
void CReadDataSession::OnServerClosed()
{
    m_host.KillTimer(kTimer);
    m_phase = PhaseIdle;
    m_host.Warn(Loc("ATTENZIONE: Il server è stato chiuso!"));
    m_host.CloseProgram();
    m_host.Finish(platform::IDCANCEL);
}
