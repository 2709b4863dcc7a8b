// What the exchange at the other end of the serial port is doing: being looked for,
// identified, switched into framed mode, talking in frames, or passing raw bytes to
// the client that reserved the server.
#include "server/ServerCore.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"

#include <QByteArrayView>

namespace {
const char kIdentify[] = "\rATI0\r";
const char kConfig[] = "\rATD CONFIG\r";

// busyPorts: the ports another program holds, which the search could not try.
QString noPabxText(const QList<int> &busyPorts)
{
    QString text;
    if (busyPorts.isEmpty()) {
        text = CLocale::Tr(QStringLiteral("Nessun centralino collegato alle porte seriali."));
    } else {
        QStringList names;
        for (int port : busyPorts)
            names.append(QStringLiteral("COM%1").arg(port));
        text = CLocale::Tr(QStringLiteral("Errore nell'apertura della COM")) + QStringLiteral(" (")
               + names.join(QStringLiteral(", ")) + QStringLiteral(")\n")
               + CLocale::Tr(QStringLiteral("La porta è occupata da un altro programma."));
    }
    return text + '\n'
        + CLocale::Tr(QStringLiteral("Verificare i collegamenti ed eventualmente selezionare la COM da utilizzare."));
}
} // namespace

int CServerCore::sendRaw(const char *text)
{
    return m_link->SendRaw(reinterpret_cast<const unsigned char *>(text), int(qstrlen(text)));
}

void CServerCore::setConnectTexts(const QString &italian)
{
    m_host->SetConnectTexts(CLocale::Tr(italian));
}

void CServerCore::writeComPort(int port)
{
    platform::Profile(QStringLiteral("Veldmark2")).WriteProfileInt(QStringLiteral("CONFIGURATION"),
                                                                  QStringLiteral("COMPORT"), port);
}

void CServerCore::EnterFramedMode()
{
    m_linkState = LinkNotFramed;
    // An exchange that was framed all along answers what it owes in frames before its
    // "OK": both are read.
    m_link->SetMode(IPabxLinkControl::ModeSwitch);
    if (sendRaw(kConfig) > 0)
        m_gate.SwitchSent(m_link->LastQueued());
    SetTimer(TimerReply, 1000);
    m_switchPending = true;
}

void CServerCore::OnLinkData(const unsigned char *data, int count)
{
    if (!data || count < 0)
        return;
    // Closing: only the exchange's "OK" to the switch counts, for the goodbyes.
    if (m_closing) {
        if (QByteArrayView(reinterpret_cast<const char *>(data), count).startsWith("OK"))
            framedForTheGoodbyes();
        return;
    }
    if (heldForTheWait(data, count, &CServerCore::OnLinkData))
        return;
    const QByteArrayView unit(reinterpret_cast<const char *>(data), count);
    switch (m_linkState) {
    case LinkNotFramed:
        if (unit.startsWith("OK")) {
            KillTimer(TimerReply);
            // What was asked before the switch and is still owed was lost: the exchange
            // answers in order.
            m_gate.SwitchAnswered();
            lineFramed();
        }
        return;
    case LinkFramed:
        // Any frame proves the exchange alive.
        KillTimer(TimerReply);
        OnPabxFrame(data, count);
        return;
    case LinkSearching:
        if (unit.contains("4850")) {
            KillTimer(TimerNextPort);
            exchangeAnswered();
            m_linkState = LinkNotFramed;
            setConnectTexts(QStringLiteral("Disconnetti"));
            if (m_portIndex >= 0 && m_portIndex < m_ports.size())
                writeComPort(m_ports[m_portIndex]);
            // What waited for the exchange goes once it is framed; the monitors' poll too.
            if (m_monitorCount > 0)
                enteringFrames();
            admitWaiting();
        }
        return;
    case LinkConnecting:
        if (unit.contains("4850")) {
            KillTimer(TimerIdentify);
            exchangeAnswered();
            if (m_link->IsOpen()) {
                m_linkState = LinkNotFramed;
                m_identifyRetries = 0;
                setConnectTexts(QStringLiteral("Disconnetti"));
                BroadcastType(255, MSG_PABX_CONNECT);
                EnterFramedMode();
            } else {
                setConnectTexts(QStringLiteral("Connetti"));
            }
            // The port that answered is the one to use next time.
            writeComPort(m_link->GetPort());
        }
        return;
    case LinkRaw: {
        CClientSocket *client = m_reserved ? FindClient(m_reservingId) : nullptr;
        if (!client)
            return;
        // A record carries at most 2047 bytes; a longer chunk goes in pieces, in order.
        for (int at = 0; at < count; at += ServerMessage::kMaxPayload) {
            const int n = qMin(ServerMessage::kMaxPayload, count - at);
            client->SendData(reinterpret_cast<const char *>(data) + at, n, MSG_PABX_RAW);
        }
        return;
    }
    default:
        return;
    }
}

void CServerCore::framedForTheGoodbyes()
{
    if (m_linkState == LinkNotFramed) {
        m_link->SetMode(IPabxLinkControl::ModeFramed);
        m_linkState = LinkFramed;
    }
}

bool CServerCore::heldForTheWait(const unsigned char *data, int count,
                                 void (CServerCore::*handle)(const unsigned char *, int))
{
    if (!m_waiting)
        return false;
    // Handled after the wait, in the order received; the unit is copied with its 0.
    const QByteArray unit(reinterpret_cast<const char *>(data), count + 1);
    defer(
        0, 0,
        [this, unit, handle] {
            (this->*handle)(reinterpret_cast<const unsigned char *>(unit.constData()), int(unit.size()) - 1);
        },
        true);
    return true;
}

void CServerCore::OnLinkFrame(const unsigned char *data, int count)
{
    if (!data || count < 0)
        return;
    if (m_closing) {
        // The exchange speaks frames: the goodbyes may go.
        framedForTheGoodbyes();
        return;
    }
    if (heldForTheWait(data, count, &CServerCore::OnLinkFrame))
        return;
    if (m_linkState != LinkNotFramed) {
        OnLinkData(data, count);
        return;
    }
    // A frame while the exchange is asked into frames: it was framed all along (busy
    // with itself for a while). What waited for the switch goes first, so a client's
    // resend of what this answers is answered with it; then the frame goes to its client.
    KillTimer(TimerReply);
    lineFramed();
    OnPabxFrame(data, count);
}

void CServerCore::OnModemLine(int line, int state)
{
    if (m_closing)
        return;
    if (m_waiting) {
        defer(0, 0, [this, line, state] { OnModemLine(line, state); });
        return;
    }
    // CTS back on while framed: the exchange restarted and waits for the switch again.
    if (line == 0 && state == 1 && m_linkState == LinkFramed)
        WaitThen(100, [this] { EnterFramedMode(); });
}

bool CServerCore::tryNextPort()
{
    while (m_portIndex < m_ports.size()) {
        m_link->Configure(m_ports[m_portIndex], ServerSerialSettings::kBaud, ServerSerialSettings::kParity,
                          ServerSerialSettings::kDataBits, ServerSerialSettings::kStopBits,
                          ServerSerialSettings::kLineControl);
        if (m_link->Start()) {
            WaitThen(500, [this] {
                sendRaw(kIdentify);
                SetTimer(TimerNextPort, 1000);
            });
            return true;
        }
        // Another program holds it: that is what the user is told, not "no exchange".
        if (m_link->WasPortBusy())
            m_busyPorts.append(m_ports[m_portIndex]);
        ++m_portIndex;
    }
    return false;
}

void CServerCore::StartSearch()
{
    m_linkState = LinkSearching;
    m_link->SetMode(IPabxLinkControl::ModeText);
    m_ports = m_host->EnumerateComPorts();
    // The port where the exchange answered last is tried first: silent ports before it
    // would keep the clients waiting a second each.
    const int last = platform::Profile(QStringLiteral("Veldmark2"))
                         .GetProfileInt(QStringLiteral("CONFIGURATION"), QStringLiteral("COMPORT"), 0);
    if (const qsizetype at = m_ports.indexOf(last); at > 0)
        m_ports.move(at, 0);
    m_portIndex = 0;
    m_busyPorts.clear();
    if (!tryNextPort())
        ReportNoPabx();
}

void CServerCore::nextPortTimeout()
{
    if (m_portIndex >= m_ports.size())
        return;
    if (m_link->IsOpen())
        m_link->Stop();
    ++m_portIndex;
    if (!tryNextPort())
        ReportNoPabx();
}

void CServerCore::ReportNoPabx()
{
    m_linkState = LinkNotFramed;
    sayNoPabx(m_busyPorts);
    m_host->ShowComDialog();
    // What waited for the exchange is told that there is none.
    admitWaiting();
}

void CServerCore::sayNoPabx(const QList<int> &busyPorts)
{
    // A notice, as the others: the server is often started by another program (the
    // lamp monitor's "this PC"), and a box would take the keyboard from it.
    m_noPabxNotice = [busyPorts] { return noPabxText(busyPorts); };
    m_host->Log(m_noPabxNotice());
    showNotices();
    m_host->Alert();
}

void CServerCore::exchangeAnswered()
{
    if (!m_noPabxNotice)
        return;
    m_noPabxNotice = nullptr;
    showNotices();
}

void CServerCore::OnConnectCommand()
{
    // What the user asked for is what the button said when it was pressed.
    const bool disconnect = m_link->IsOpen();
    // The user's command waits for a wait on the line, as a click waits for a busy window.
    if (m_waiting) {
        defer(0, 0, [this, disconnect] { connectCommand(disconnect); });
        return;
    }
    connectCommand(disconnect);
}

void CServerCore::connectCommand(bool disconnect)
{
    // The user decides now: nothing the server had planned opens the line behind the
    // user's back (a reply watchdog, asking for a lost port again, the search).
    for (int id : {int(TimerReply), int(TimerReopen), int(TimerIdentify), int(TimerNextPort)})
        KillTimer(id);
    if (disconnect) {
        if (m_link->IsOpen()) {
            BroadcastType(255, MSG_PABX_DISCONNECT);
            m_link->Stop();
        }
        clearAnswersOwed();
    } else if (m_link->Start()) {
        m_link->SetMode(IPabxLinkControl::ModeText);
        m_linkState = LinkConnecting;
        m_identifyRetries = 0;
        WaitThen(100, [this] {
            sendRaw(kIdentify);
            SetTimer(TimerIdentify, 10000);
        });
    } else {
        QString text = CLocale::Tr(QStringLiteral("Errore nell'apertura della COM"));
        if (m_link->WasPortBusy())
            text += '\n' + CLocale::Tr(QStringLiteral("La porta è occupata da un altro programma."));
        else if (m_link->IsLineEnded())
            text += '\n'
                + CLocale::Tr(QStringLiteral("La linea %1 era uno pseudo-terminale chiuso dall'altro capo: "
                                             "non viene riaperta."))
                      .arg(m_link->GetPortPath());
        platform::MessageBox(text, CLocale::Tr(QStringLiteral("Veldmark2")), platform::MB_OK);
    }
    if (m_link->IsOpen()) {
        setConnectTexts(QStringLiteral("Disconnetti"));
    } else {
        m_lamps.StopPoll();
        setConnectTexts(QStringLiteral("Connetti"));
    }
}

void CServerCore::lineFramed()
{
    m_link->SetMode(IPabxLinkControl::ModeFramed);
    m_linkState = LinkFramed;
    if (m_monitorCount > 0)
        m_lamps.RestartAfterFramed();
    // What was on its way when the line was started afresh goes again, then what
    // waited for the switch, in the order each came.
    sendAgain();
    admitWaiting();
}

void CServerCore::lineLost()
{
    // As after a pulled cable: nothing is on its way to the exchange any more, the
    // clients learn that it is gone, and the port is asked for again until it is had.
    m_linkState = LinkNotFramed;
    KillTimer(TimerReply);
    m_gate.ClearInFlight();
    setConnectTexts(QStringLiteral("Connetti"));
    BroadcastType(255, MSG_PABX_DISCONNECT);
    if (m_link->IsLineEnded()) {
        sayLineEnded();
        return;
    }
    SetTimer(TimerReopen, kReopenRetryMs);
}

void CServerCore::sayLineEnded()
{
    // A pseudo-terminal's number goes to the next one the system makes (another
    // program's, a terminal the user opens): that path is not the exchange's any more.
    m_host->Log(CLocale::Tr(QStringLiteral("La linea %1 era uno pseudo-terminale e il suo altro capo è stato chiuso: "
                                           "Veldmark2 non la riapre, perché quel numero passa al prossimo "
                                           "pseudo-terminale aperto da un qualsiasi programma. Per una nuova linea, "
                                           "riavviare Veldmark2 indicandola."))
                    .arg(m_link->GetPortPath()));
}

void CServerCore::retryOpen()
{
    if (m_link->IsOpen())
        return;
    if (!m_link->Renew()) {
        if (m_link->IsLineEnded())
            sayLineEnded();
        else
            SetTimer(TimerReopen, kReopenRetryMs);
        return;
    }
    m_link->SetMode(IPabxLinkControl::ModeText);
    m_linkState = LinkNotFramed;
    setConnectTexts(QStringLiteral("Disconnetti"));
    BroadcastType(255, MSG_PABX_CONNECT);
    // The monitors need framed mode; its "OK" restarts their poll.
    if (m_monitorCount > 0)
        EnterFramedMode();
}

void CServerCore::PollLostExchange()
{
    // An exchange that answers others but not the poll keeps its line: the poll stays
    // stopped after "NO_CONNECT" until a monitor says hello again. Only a port that was
    // lost is started afresh (asked for again every second while it cannot be had);
    // the switch's "OK" then restarts the poll. Closed by the user, being asked for
    // again, passed through raw or still looked for: not the poll's to start afresh.
    if (!m_link->IsOpen() || !m_link->IsLineLost() || m_reserved
        || (m_linkState != LinkFramed && m_linkState != LinkNotFramed))
        return;
    restartLine([this](bool had) {
        if (had && m_monitorCount > 0 && m_linkState == LinkNotFramed)
            EnterFramedMode();
    });
}

void CServerCore::restartLine(std::function<void(bool had)> then)
{
    m_linkState = LinkNotFramed;
    KillTimer(TimerReply);
    // An exchange busy with itself answers late, in frames, and one that started again
    // says "OK" to the switch: both are read.
    m_link->SetMode(IPabxLinkControl::ModeSwitch);
    m_link->FlushQueue();
    // What went with the queue never reached the exchange: it goes once the line is
    // framed. What reached it is never written again: it waits for its answer, late or
    // not, or for its client's own resend.
    m_gate.HoldUnwritten([this](quint64 queued) { return m_link->NeverWritten(queued); });
    renewLine(
        [this, then = std::move(then)](bool had) {
            if (then)
                then(had);
            if (had && (m_gate.HasHeld() || m_gate.HasParked()))
                enteringFrames();
        },
        nullptr, true);
}

void CServerCore::identifyTimeout()
{
    if (m_identifyRetries < 2) {
        ++m_identifyRetries;
        sendRaw(kIdentify);
        SetTimer(TimerIdentify, 10000);
        return;
    }
    m_identifyRetries = 0;
    m_linkState = LinkNotFramed;
    sayNoPabx({});
    m_lamps.StopPoll();
    m_link->Stop();
    setConnectTexts(QStringLiteral("Connetti"));
    admitWaiting();
}

void CServerCore::replyWatchdog()
{
    if (m_linkState == LinkFramed) {
        // Closed by the user (or being asked for again): nothing to start afresh.
        if (!m_link->IsOpen())
            return;
        // A reply was due and none came: start the link afresh.
        restartLine();
    } else if (m_linkState == LinkNotFramed) {
        // No "OK" to the switch: framed mode is assumed, and the monitors' poll asks
        // again at once, as after an "OK".
        lineFramed();
    }
}
