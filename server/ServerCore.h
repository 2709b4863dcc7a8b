#pragma once
// Everything the server does, without a window: the connected clients and their ids,
// the routing between clients and the exchange, the reservation of the link, the
// link states, the data items, the lamp-state engine and the file service. Timers,
// waits and the window's reactions go through IServerHost; the serial link through
// IPabxLinkControl, which reports back through IPabxLinkSink.
#include "wire/ServerMessage.h"
#include "platform/core/AppMessage.h"
#include "server/ClientSocket.h"
#include "server/DataItems.h"
#include "server/FileService.h"
#include "server/LampEngine.h"
#include "server/LinkInterface.h"
#include "server/PabxFrame.h"
#include "server/RequestGate.h"
#include "server/SenderAllowances.h"
#include "server/ServerHost.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTcpServer;

class CServerCore : public platform::AppMessageReceiver,
                    public IPabxLinkSink,
                    public IDataServerOwner,
                    public ILampEngineHost
{
public:
    // Link states.
    enum LinkState : int {
        LinkNotFramed = 0,
        LinkFramed = 1,
        LinkSearching = 2,
        LinkConnecting = 3,
        LinkRaw = 5,
    };
    enum TimerId : int {
        TimerReply = 2,
        TimerSave = 7,
        TimerNextPort = 8,
        TimerIdentify = 16,
        // The end of a wait on the line (TimerLinkWait), see WaitThen.
        TimerLinkWait = 20,
        // The port is asked for again after the line was lost.
        TimerReopen = 21,
        // An answer of the exchange falls due while records wait for their turn.
        TimerAnswers = 22,
        // The watch over the connections: first records due, backlogs left unread.
        TimerConnections = 23,
        // A client's next turn for the client list (kClientListMs after its last one).
        TimerClientList = 24,
        // The data items are written soon after a change (SetSaveDelay).
        TimerSaveSoon = 25,
        // A client list held back for its sender's allowance may go.
        TimerSenderLists = 26,
        // A request waiting for the exchange being looked for or called falls due.
        TimerHeldForLine = 27,
    };
    // A change acknowledged is on disk this soon; the changes meanwhile go in one write.
    static constexpr int kSaveDelayMs = 2000;
    // A save that failed is tried again this soon, then twice as late each time it
    // fails again, at most this late, until it succeeds.
    static constexpr int kSaveRetryFirstMs = 1000;
    static constexpr int kSaveRetryMaxMs = 60000;
    static constexpr int kReopenRetryMs = 1000;
    // When the exchange's answer to a request is due (the reply watchdog's times).
    static constexpr int kAnswerMs = 1000;
    // A request for the exchange waits this long while the server looks for it or calls
    // it, then it is refused (MSG_PABX_DISCONNECT): less than a client's time before it
    // sends again (Veldmark2Net's 5 s), so no resend of it comes meanwhile.
    static constexpr int kHeldForLineMs = 4000;
    static constexpr int kBulkAnswerMs = 4000;
    // The pause with the line held before it is started afresh (renewLine).
    static constexpr int kReleasePauseMs = 300;
    // The longest the closing server waits for its goodbyes to reach the line.
    static constexpr int kGoodbyeWaitMs = 500;
    // Posted to the core when a client socket closes.
    static constexpr int WM_CLIENT_CLOSED = platform::WM_APP + 1;
    static constexpr int kMaxClientId = 254;
    // A connection that has sent no whole record this long after it came is closed.
    static constexpr int kFirstRecordMs = 10000;
    // A client that leaves a backlog unread this long is cut off (CTcpClientSocket).
    static constexpr int kUnreadMs = 30000;
    static constexpr int kWatchMs = 1000;
    // What all client connections together may hold for their peers in the server's
    // memory; past it the client holding most is cut off, then the next.
    static constexpr qint64 kTotalBacklog = 64 * 1024 * 1024;
    // Freed by clients that went, this much goes back to the system at once.
    static constexpr qint64 kReturnMemoryBytes = 8 * 1024 * 1024;
    // A connection whose request went to the exchange this recently does not give its
    // place (and id) to a newcomer: a late answer may still come for its id.
    static constexpr int kLateAnswerMs = 10000;
    static constexpr int kDefaultPort = 1000;
    // An accept that failed for want of descriptors or memory is tried again this late.
    static constexpr int kAcceptRetryMs = 100;
    // The client list goes out to one client at most this often, however often it is
    // sent: the last state when its turn comes.
    static constexpr int kClientListMs = 250;
    // What one sender (a peer's address, CSenderAllowances) makes the server repeat to
    // the others, charged to it whatever connection it comes by. Transfer notices and
    // type-5 texts to the monitors: this many at once and this many more a minute
    // (eight a second) for each of its programs the others see, up to kMostPrograms
    // (programsOf), past which the connection is cut off and the address barred for
    // kSenderBarMs (type-4 texts take only the spare half and past it are only not
    // relayed, so the notices of the transfer they belong to always find theirs). The
    // client list its connections' identities, hellos and leavings send, which
    // costs a record per client listed to every reader: this many lists of up to
    // kListRows clients, whatever its programs, past which the list waits for the next
    // (one connection's own identities and hellos past as many cut it off and bar its
    // address).
    static constexpr int kFanOutBurst = 40;
    static constexpr int kFanOutPerMinute = 480;
    static constexpr int kListBurst = 8;
    static constexpr int kListPerMinute = 12;
    static constexpr int kListRows = 32;
    // Sixteen monitors saying the start and end of each status dump (one every 1.2 s
    // at most) need less than four programs' pace; a peer holding more connections gets
    // no more, so what it makes each reader get stays under 0.1 MB/s.
    static constexpr int kMostPrograms = 4;
    static constexpr int kSenderBarMs = 60000;
    // A connection this young is never taken for one that sends nothing: its first
    // record may be on its way over a slow network.
    static constexpr int kNewcomerGraceMs = 5000;
    // Lamp controls of the main window.
    enum Lamp : int { LampPabxRx = 1010, LampPabxTx = 1009, LampClientRx = 1006 };

    CServerCore(IPabxLinkControl *link, IServerHost *host);
    ~CServerCore() override;

    // ---- start-up and shutdown ----
    // Reads the data items from their file (once). A damaged file is said (the log, the
    // window's notice) with its path and where its copy went, its whole records kept and
    // written back at once. False when the file exists but cannot be read: said in the
    // log with the system's reason (ReadFailure), and the server must not start, for
    // nothing set meanwhile could be kept.
    bool ReadItems();
    QString ReadFailure() const { return m_readFailure; }
    // The data items first (ReadItems), so nothing reads, sets or saves them before they
    // hold the file's values; then the listening socket, the saving timer, link state 2
    // and the search for the exchange. False (nothing started) when the file cannot be read.
    bool Initialize();
    // How soon a change is written (kSaveDelayMs unless a test says otherwise).
    void SetSaveDelay(int ms) { m_saveDelayMs = ms; }
    // Listens on CHANNELAS of the profile (1000 written back when missing or 0). A
    // port it cannot listen on is said on standard error and in the window's notice
    // (ListenFailure), and in a box once the start has run.
    bool Listen();
    // Says the window's notice again, in the language of the moment (after a change).
    void ShowNoticesAgain() { showNotices(); }
    QString ListenFailure() const { return m_listenFailure ? m_listenFailure() : QString(); }
    quint16 ListeningPort() const;
    // Asks when clients are connected (false: the user said no), then serves nothing
    // more and saves what the clients were last answered, ends a reservation's raw
    // pass-through as its release does, tells every client and the exchange, waits
    // until that is on the line (briefly) and stops it. The question's default answer
    // (Enter) keeps the server running.
    bool Shutdown();
    // The close is decided (a signal asked for it): the closing question, open now or
    // still to come, is answered yes whatever its box returns.
    void ConfirmClose() { m_closeConfirmed = true; }
    // The save of the last Shutdown failed (and was said): the data items set since
    // the last save are lost.
    bool ClosingSaveFailed() const { return m_closingSaveFailed; }
    // Closes every client connection.
    void CloseClients();
    // A change that waits for its delay (or a failed save's retry) is written now: a
    // session manager asks so before it may end the desktop without another word.
    void SaveWaiting();

    // ---- clients ----
    // Takes a new connection; false (and the socket is shut down) when no id is free.
    bool AddClient(std::unique_ptr<CClientSocket> client);
    // Removes the first client whose connection closed (WM_APP+1).
    void OnClientClosed();
    void RemoveClient(CClientSocket *client);
    CClientSocket *FindClient(int id) const;
    const std::vector<std::unique_ptr<CClientSocket>> &Clients() const { return m_clients; }
    int ClientCount() const { return int(m_clients.size()); }
    QStringList ClientListBoxLines() const;
    // The host's clock.
    qint64 NowMs() const { return m_host->NowMs(); }
    // Arms the connections' watch (TimerConnections) unless it is armed sooner.
    void WatchConnections(int ms = kWatchMs);
    // What a connection holds for its peer (CClientSocket::Queued) changed by change
    // bytes; past kTotalBacklog in all, the largest are cut off.
    void BacklogChanged(qint64 change);
    qint64 TotalBacklog() const { return m_backlog; }

    // ---- routing ----
    // A record arrived from a client connection: flashes the client lamp and routes it.
    void OnClientData(CClientSocket *client, const ServerMessage &record);
    void OnClientMessage(CClientSocket *client, const ServerMessage &record);
    void OnPabxFrame(const unsigned char *frame, int count);
    bool BroadcastText(int mask, int type, const QByteArray &text);
    bool BroadcastType(int mask, int type);
    void RelayTextToMonitors(const QByteArray &text);
    void RelayRecordToMonitors(const ServerMessage &record);
    void AnswerServerCommand(CClientSocket *client, const ServerMessage &record);
    int SendPabxFrame(const QByteArray &payload, int id, int kind);
    bool Reserve(CClientSocket *client);
    bool Release(CClientSocket *client);
    // The client list (START, one text per configuration client and monitor, END) to
    // every client but the monitors: at once to one whose last list went out
    // kClientListMs ago, to the others as it stands when their turn comes (TimerClientList).
    void SendClientList();
    void SendTransferNotice(const QByteArray &address, int mode, const QByteArray &identity,
                            const QByteArray &announcement);
    bool IsReserved() const { return m_reserved; }
    int ReservingId() const { return m_reservingId; }
    int MonitorCount() const { return m_monitorCount; }

    // ---- link states ----
    void OnLinkData(const unsigned char *data, int count) override;
    void OnLinkFrame(const unsigned char *data, int count) override;
    void OnModemLine(int line, int state) override;
    void EnterFramedMode();
    void StartSearch();
    void OnConnectCommand();
    void ReportNoPabx();
    int GetLinkState() const { return m_linkState; }
    void SetLinkState(int state) { m_linkState = state; }
    QList<int> PortList() const { return m_ports; }
    int PortIndex() const { return m_portIndex; }

    // Every timer of the server.
    void OnTimer(int id);

    // ---- waits on the line ----
    // Runs then after ms (closing and reopening the port, the exchange's settling
    // time), without holding the server up: meanwhile it goes on answering what does
    // not need the exchange; what does (and everything after it from the same client,
    // and from the client whose record started the wait) waits for the end, in order,
    // as do the timers, the link's input and the user's commands.
    void WaitThen(int ms, std::function<void()> then, CClientSocket *initiator = nullptr);
    bool IsWaiting() const { return m_waiting; }
    // The client's records wait for the end of a wait, or for their turn at the
    // exchange: read no more from it until CClientSocket::ResumeReading.
    bool HoldsRecordsOf(const CClientSocket *client) const;
    // The requests the exchange still owes answers to, and the records waiting for
    // their turn (CRequestGate).
    const CRequestGate &Gate() const { return m_gate; }
    int DeferredCount() const { return int(m_deferred.size()); }

    CDataServer &DataItems() { return m_data; }
    CLampEngine &LampEngine() { return m_lamps; }
    CFileService &FileService() { return m_files; }

    // IDataServerOwner
    void OnClientDetailsChanged() override;
    void OnTransferNotice(CClientSocket *client, const QByteArray &announcement) override;
    void OnItemsChanged() override;

    // ILampEngineHost
    void SendStatusFrame(const QByteArray &payload) override;
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void OpenDump() override;
    void SendToMonitors(const ServerMessage &message) override;
    void CloseDump() override;
    void BroadcastNoConnect() override;
    void PollLostExchange() override;

protected:
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

private:
    // Takes the connections waiting on the listening socket, each with the address the
    // accept gave.
    void acceptPending(QSocketNotifier *incoming);
    int allocateId();
    // Every id is taken: the connection that gives its place to newcomer is told why and
    // closed; the id for the newcomer (allocateId's next), or 0.
    int makeRoomFor(const CClientSocket &newcomer);
    // The connection that gives its place to newcomer (nullptr: none); why: the reason
    // for the log.
    CClientSocket *evictionVictim(const CClientSocket &newcomer, QString *why) const;
    // The client may be pushed out for a newcomer: it awaits nothing of the exchange,
    // holds nothing back, does not hold the line, and no late answer can come for its id.
    bool mayEvict(const CClientSocket &client) const;
    // One record of client's that goes to the others, charged to its sender: false when
    // it must not go. Past the allowance the client is cut off and its address barred;
    // while barred nothing of the address goes.
    bool chargeFanOut(CClientSocket *client);
    // An identity or hello of client's: false when past its own allowance, and then it
    // is cut off and its address barred.
    bool chargeIdentity(CClientSocket *client);
    void cutOffForNotices(CClientSocket *client, int perMinute);
    // The client list that something of sender's sends: now when its allowance has one,
    // else when it has one again, unless a list goes meanwhile. Only a list that adds one
    // for a reader is charged (not one every reader is owed already), one for each
    // kListRows clients it lists.
    void listFor(const QString &sender);
    void sendListsOwed();
    int listCost() const;
    // The programs behind sender that the others see (its configuration clients and
    // monitors still connected, each once), at most kMostPrograms: its notices' allowance
    // is as many programs' (at least one's).
    int programsOf(const QString &sender) const;
    // Said once as an address is barred.
    void logBarred(const QString &sender);
    static bool isListed(const CClientSocket &client);
    void trimBacklog();
    void refreshListBox();
    // Saves the data items, the loaded ones only; a failure is said in the log (standard
    // error) and the window, which comes to the front: on closing in a box, while running
    // once until a save succeeds again, and tried again (kSaveRetryFirstMs, doubling up
    // to kSaveRetryMaxMs).
    bool saveItems(bool closing);
    // The window's notice: every client id taken, the data items not saved.
    void showNotices();
    // No exchange answered: said in the window's notice, which marks it (busyPorts:
    // the ports another program holds); cleared once one answers.
    void sayNoPabx(const QList<int> &busyPorts);
    void exchangeAnswered();
    // The closing server's end of a reservation's raw pass-through: the line held
    // through the release's pause and started afresh, and the exchange asked back into
    // frames. True when the goodbyes may go as frames (no raw stream, or framed again).
    bool leaveRawForClosing();
    // Closes the connections that sent no first record in time and cuts off the
    // clients that left their backlog unread too long.
    void checkConnections();
    QString clientLabel(const CClientSocket *client) const;
    // at: when it came from the client.
    void handleClientMessage(CClientSocket *client, const ServerMessage &record, qint64 at);
    // sends: when and how many times the client sent it (its resends while it waited).
    void routeClientMessage(CClientSocket *client, const ServerMessage &record, const CRequestGate::Sends &sends);
    // The exchange is being looked for at the start or called by the user's connect.
    bool lookingForExchange() const;
    // The record needs the exchange, which is being looked for or called on an open
    // line: it waits to be found (kHeldForLineMs at most).
    bool waitsForLine(const CClientSocket *client, const ServerMessage &record) const;
    // ... and still within that bound, parked at parkedAt.
    bool heldForLine(int clientId, const ServerMessage &record, qint64 parkedAt) const;
    // A request for the exchange that cannot go: the client is told (once per send).
    void refuseForLine(CClientSocket *client, int sends);
    // sends: how many of the client's sends the frame answers; text: a text frame's text.
    void deliverPabxFrame(int kind, int identity, const unsigned char *frame, int count, int sends,
                          const QByteArray &text);
    // The record, routed now, would send the exchange a request that it answers.
    bool awaitsAnswer(const CClientSocket *client, const ServerMessage &record) const;
    // Routes the waiting records whose turn has come; arms timer 22 for the rest.
    void admitWaiting();
    // The exchange owes nothing any more (the line was closed or passed through).
    void clearAnswersOwed();
    // The record goes to the exchange in frames and the line, open, is not framed yet:
    // it waits for the switch (or for the exchange being found, waitsForLine).
    bool waitsForFrames(const CClientSocket *client, const ServerMessage &record) const;
    // The open line is being switched to frames (asked now if it was not): true.
    bool enteringFrames();
    // Framed mode is had (the exchange's "OK", or assumed): what was held for it goes.
    void lineFramed();
    // A request went to the exchange for the client (the gate counts it, the watchdog
    // watches it when watched); sends: when and how often its client sent it.
    void sentToExchange(int clientId, int kind, const QByteArray &payload, int answerMs, bool watched,
                        const CRequestGate::Sends &sends);
    // ... again, as the gate held it (it never reached the exchange).
    void sentToExchange(CRequestGate::Request request);
    // What the gate holds (it never reached the exchange, or was lost while its client
    // asked again) goes, once the line is framed.
    void sendAgain();
    // The client's text is its own resend of its latest request, still owed
    // (CRequestGate::Resent): it is answered with that one and not done twice (true).
    // While the line is not framed the switch is asked: an exchange that lost the
    // request says so with its "OK". One that crosses its answer
    // (CRequestGate::kCrossingMs) is answered with it. sends: when and how many times
    // the client sent it.
    bool takeResend(CClientSocket *client, const ServerMessage &record, const CRequestGate::Sends &sends);
    // What a client's text to the exchange does besides going there: the data items see
    // a tracked one, the monitors a monitored one (charged to its sender).
    void noteClientText(CClientSocket *client, const ServerMessage &record);
    // The record's handling writes to the line (in the current link state).
    bool needsExchange(int type) const;
    // Waits 300 ms with the line held, starts it afresh (CPabxLinkControl::Renew),
    // then runs then with whether the line is had; when it is not, the line is lost.
    // keepInput: a line still up is not renewed, and what the exchange sent meanwhile
    // is taken (the late answers of one that paused).
    void renewLine(std::function<void(bool had)> then = {}, CClientSocket *initiator = nullptr, bool keepInput = false);
    // The line is started afresh as after an unanswered request: nothing queued for it,
    // the switch's receive mode, then renewLine keeping what the exchange sends; what
    // never reached it goes once it is framed, what did waits for its answer.
    void restartLine(std::function<void(bool had)> then = {});
    // The port could not be had: clients are told, the port is asked for again.
    void lineLost();
    // Said when the line is a pseudo-terminal whose other end went: it is not asked for again.
    void sayLineEnded();
    void retryOpen();
    void connectCommand(bool disconnect);
    void defer(int clientId, int timerId, std::function<void()> run, bool fromLine = false);
    void dropDeferredLineInput();
    // Closing: the exchange is in frames again, so the goodbyes may go.
    void framedForTheGoodbyes();
    // While a wait holds the line, what it brings is handled after it (true: deferred).
    bool heldForTheWait(const unsigned char *data, int count, void (CServerCore::*handle)(const unsigned char *, int));
    void endWait();
    void cancelWait();
    void endReservationToFramed();
    bool tryNextPort();
    void writeComPort(int port);
    void setConnectTexts(const QString &italian);
    static QByteArray clientKind(int mode);
    int sendRaw(const char *text);
    QList<QByteArray> clientListTexts() const;
    // Sends the list to the clients it is owed to whose turn has come; arms timer 24
    // for the rest.
    void sendClientListNow();
    void replyWatchdog();
    void nextPortTimeout();
    void identifyTimeout();

    IPabxLinkControl *m_link;
    IServerHost *m_host;
    std::vector<std::unique_ptr<CClientSocket>> m_clients;
    int m_nextId = 1;
    int m_linkState = LinkNotFramed;
    CDataServer m_data;
    bool m_reserved = false;
    int m_reservingId = 0;
    int m_monitorCount = 0;
    QList<int> m_ports;
    int m_portIndex = 0;
    QList<int> m_busyPorts; // held by another program during the search
    int m_identifyRetries = 0;
    // "\rATD CONFIG\r" went out and timer 2 waits for its "OK".
    bool m_switchPending = false;
    CLampEngine m_lamps;
    CFileService m_files;
    QTcpServer *m_listener = nullptr;
    // Past the closing question: only the exchange's "OK" to frames still counts.
    bool m_closing = false;
    bool m_closeConfirmed = false;
    bool m_closingSaveFailed = false;
    bool m_folderNotSynced = false; // the last save's folder could not be synced (said once)
    // Why the data file could not be read at the start (its items are not saved).
    QString m_loadError;
    bool m_itemsRead = false;
    QString m_readFailure;
    // What the window's notice says, each made in the language of the moment.
    using NoticeText = std::function<QString()>;
    // The data file was damaged at the start: said until the server closes.
    NoticeText m_damageNotice;
    // The start found no data file, the last save for it having gone to the folder
    // renamed under the server: said until the server closes.
    NoticeText m_elsewhereNotice;
    int m_saveDelayMs = kSaveDelayMs;
    bool m_saveSoon = false;
    // A periodic save failed, and was said; the next that succeeds says so.
    bool m_saveFailing = false;
    // The wait before the next try of a save that failed (0: none failed).
    int m_saveRetryMs = 0;
    // When the last save was tried (NowMs; -1: never).
    qint64 m_saveTriedAt = -1;
    NoticeText m_refusalNotice;
    NoticeText m_saveNotice;
    // The data folder was renamed while the server runs: where its file is saved now
    // (said until the folder is back under its name).
    NoticeText m_movedNotice;
    QString m_savedElsewhere;
    NoticeText m_listenFailure;
    // No exchange answered the search or a connect: said until one does.
    NoticeText m_noPabxNotice;
    // When the connections' watch falls due (-1: not armed).
    qint64 m_watchDue = -1;
    bool m_refusing = false;
    // What the connections hold in all, the most since memory last went back, and the
    // clients cut off for it (said once, when cut).
    qint64 m_backlog = 0;
    qint64 m_backlogPeak = 0;
    bool m_trimming = false;
    QSet<int> m_trimmed;

    // A wait on the line and what waits for its end.
    struct Deferred
    {
        int clientId;  // 0: not a client's record
        int timerId;   // 0: not a timer's expiry
        std::function<void()> run;
        bool fromLine = false; // what the line brought
    };
    bool m_waiting = false;
    int m_waitInitiator = 0;
    std::function<void()> m_afterWait;
    std::deque<Deferred> m_deferred;
    QSet<int> m_heldClients;
    // The monitors the status dump being sent goes to.
    QList<int> m_dumpRecipients;
    CRequestGate m_gate;
    CSenderAllowances m_senders{
        {CSenderAllowances::Rate{kFanOutBurst, kFanOutPerMinute}, CSenderAllowances::Rate{kListBurst, kListPerMinute}},
        kSenderBarMs};
    // The senders whose client list waits for their allowance.
    QSet<QString> m_listsOwedBy;
    // Names a connection without an address as a sender of its own.
    quint64 m_connections = 0;
};
