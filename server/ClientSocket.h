#pragma once
// One connected client as the server sees it: its id and mode, what it reported
// about itself, and the reassembly of bulk data from the exchange. Records go out
// through SendRecord, which the transport (a TCP connection, or a fake in tests)
// provides.
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

class CClientSocket
{
public:
    enum Mode : unsigned char { ModeNew = 0, ModeConfig = 1, ModeMonitor = 2, ModeRemoteConfig = 4 };

    CClientSocket() = default;
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket &) = delete;
    CClientSocket &operator=(const CClientSocket &) = delete;

    // Writes one whole record to the peer; false when it could not be handed over.
    virtual bool SendRecord(const ServerMessage &message) = 0;
    // Ends the connection: no more sending, pending input discarded.
    virtual void ShutDown() {}
    // Drops the records queued for the peer that have not begun to go out.
    virtual void DropQueued() {}
    // The server had stopped taking this client's records (CServerCore::HoldsRecordsOf):
    // it takes them again.
    virtual void ResumeReading() {}

    // What the server's watch over its connections asks (CServerCore::TimerConnections).
    // Since when (CServerCore::NowMs) the peer leaves its records unread: more than a
    // bounded backlog, or for a monitor its oldest record; -1 while it does not.
    virtual qint64 UnreadSince() const { return -1; }
    // Bytes queued for the peer that it has not taken yet, wherever they wait.
    virtual qint64 Unread() const { return 0; }
    // Of them, the bytes this connection holds in the server's own memory (what all
    // clients together hold is bounded: CServerCore::kTotalBacklog).
    virtual qint64 Queued() const { return 0; }
    // The server cuts it off: what is queued goes at once, nothing more is queued
    // (Overrun), and the core removes it on the watch's next pass.
    virtual void CutOff() {}
    // The peer takes nothing more: its connection is reset when it closes, not ended
    // behind what the system still holds for it.
    virtual void ResetWhenClosed() {}
    // More was owed to the peer than any connection may hold: it is cut off.
    virtual bool Overrun() const { return false; }
    // A whole record came from the peer (it may still wait in the connection).
    virtual bool SentWholeRecord() const { return true; }
    // Status dumps left out because a newer one took their place.
    virtual int SupersededDumps() const { return 0; }
    // Where the connection comes from, when nothing else names the client.
    virtual QString PeerText() const { return {}; }
    // The peer's address alone (its share of the ids, CServerCore::evictionVictim).
    virtual QString PeerAddress() const { return {}; }
    qint64 AcceptedAt() const { return m_acceptedAt; }
    void SetAcceptedAt(qint64 ms) { m_acceptedAt = ms; }
    // When its last whole record came (CServerCore::NowMs; its acceptance until then).
    qint64 HeardAt() const { return m_heardAt; }
    void SetHeardAt(qint64 ms) { m_heardAt = ms; }

    // A record for the peer: at once, or, while held, after what was held before it.
    bool Send(const ServerMessage &message);
    // The last record the peer gets (the server closes): it goes ahead of what waits
    // for the peer, held or queued, which is dropped; never a record cut in two.
    bool SendFinal(const ServerMessage &message);
    // A last record went (SendFinal): the close lets it reach a peer slow to read.
    bool FinalSent() const { return m_finalSent; }
    // While a status dump goes out to this monitor, its other records wait behind it.
    void Hold() { m_held = true; }
    // Ends the hold and sends what waited, in order.
    void Release();
    int HeldCount() const { return int(m_heldRecords.size()); }
    bool IsHeld() const { return m_held; }

    bool SendType(int type);
    // A list of texts of one type, one record each, in order (the client list).
    virtual bool SendList(int type, const QList<QByteArray> &texts);
    // Texts longer than a payload can carry are not sent.
    bool SendText(int type, const QByteArray &text);
    bool SendData(const char *bytes, int count, int type);

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    unsigned char GetMode() const { return m_mode; }
    unsigned char SetMode(unsigned char mode);

    bool IsClosed() const { return m_closed; }
    void SetClosed() { m_closed = true; }

    // The client list is owed to it (CServerCore::SendClientList), and when it was sent
    // one last (CServerCore::NowMs; -1: never).
    bool ListOwed() const { return m_listOwed; }
    void SetListOwed(bool owed) { m_listOwed = owed; }
    qint64 ListSentAt() const { return m_listSentAt; }
    void SetListSentAt(qint64 ms) { m_listSentAt = ms; }

    // Whom what it makes the server repeat to the others is charged to (CServerCore::
    // chargeFanOut): its peer's address, taken when it came (a closed socket has none).
    const QString &Sender() const { return m_sender; }
    void SetSender(const QString &sender) { m_sender = sender; }
    // The identities and hellos it may send itself (one a login): burst at once,
    // perMinute more each minute. Takes one at now; false when none is left.
    bool TakeIdentity(qint64 now, int burst, int perMinute);
    // When a request of its last went to the exchange (CServerCore::NowMs; -1: never).
    qint64 AskedAt() const { return m_askedAt; }
    void SetAskedAt(qint64 ms) { m_askedAt = ms; }

    // Counted once among the monitors, however often it says hello.
    bool SaidHello() const { return m_saidHello; }
    void SetSaidHello() { m_saidHello = true; }

    // A monitor says the start and the end of each status dump it is sent: the
    // beginnings and ends it was sent and has not said yet (at most kDumpsOwed of each:
    // dumps superseded before they went out are counted too).
    static constexpr int kDumpsOwed = 4;
    void DumpSent(int type);
    // One owed start (or end) is said: true when it was owed (taken).
    bool TakeDumpSaid(bool start);
    // Whether the start of the dump under way was repeated to the others: its end
    // goes with it or not at all.
    bool DumpStartRelayed() const { return m_dumpStartRelayed; }
    void SetDumpStartRelayed(bool relayed) { m_dumpStartRelayed = relayed; }

    QByteArray m_address;
    QByteArray m_name;
    QByteArray m_identity;

    // A bulk frame from the exchange addressed to this client: kind, identity, count L,
    // two header bytes, then a chunk of L - 2 bytes.
    void ReassembleBulk(const char *frame, int length);
    bool IsCollectingBulk() const { return m_bulkState != 0; }

private:
    static constexpr int kBulkCapacity = ServerMessage::kMaxPayload;

    int m_id = 0;
    qint64 m_acceptedAt = 0;
    qint64 m_heardAt = 0;
    unsigned char m_mode = ModeNew;
    bool m_closed = false;
    bool m_saidHello = false;
    int m_dumpStartsOwed = 0;
    int m_dumpEndsOwed = 0;
    bool m_dumpStartRelayed = false;
    bool m_listOwed = false;
    qint64 m_listSentAt = -1;
    QString m_sender;
    // The identities left, in sixty-thousandths, as of m_identitiesAt (-1: full).
    qint64 m_identities = -1;
    qint64 m_identitiesAt = 0;
    qint64 m_askedAt = -1;
    bool m_held = false;
    bool m_finalSent = false;
    QList<ServerMessage> m_heldRecords;

    unsigned char m_bulkState = 0;
    int m_bulkCount = 0;
    std::array<char, ServerMessage::kPayloadSize> m_bulk{};
};
