#pragma once
// The lamp-state engine: while monitors are connected it polls the exchange's table
// of connections in progress with status frames, and after each complete poll sends
// the monitors a status dump (begin, one DeviceStatus record per device state, end),
// 10 ms apart record by record, on a timer, so the server goes on meanwhile.
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <deque>
#include <functional>

// What the engine needs of the server around it.
class ILampEngineHost
{
public:
    virtual ~ILampEngineHost() = default;
    // A status frame: kind 2, identity 255, this payload.
    virtual void SendStatusFrame(const QByteArray &payload) = 0;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // A dump begins: it goes to the clients in monitor mode now, whatever else goes to
    // them waits until CloseDump.
    virtual void OpenDump() {}
    // One record of the dump to its monitors.
    virtual void SendToMonitors(const ServerMessage &message) = 0;
    virtual void CloseDump() {}
    // "NO_CONNECT" as MSG_NO_CONNECT with the monitors' mode mask.
    virtual void BroadcastNoConnect() = 0;
    // The poll gave up after the third missed status answer: the exchange is silent.
    virtual void PollLostExchange() {}
};

class CLampEngine
{
public:
    enum QueryState : int { QueryIdle = 0, QueryStatusOn = 1, QueryStatusOff = 2, QueryBitmap = 3, QueryConnection = 4 };
    // TimerDumpPause: the pause after each status record of a dump.
    // TimerAskAgain: after NO_CONNECT the exchange is asked again at a slow pace.
    enum TimerId : int {
        TimerBitmap = 11,
        TimerConnection = 12,
        TimerStatusOn = 13,
        TimerNextCycle = 14,
        TimerDumpPause = 15,
        TimerAskAgain = 17
    };
    static constexpr int kAskAgainMs = 15000;

    static constexpr int kDeviceCount = 20;
    static constexpr int kConnections = 128;
    static constexpr int kEntryBytes = 74;
    static constexpr int kStatusSize = 40;
    static constexpr int kBlockSize = 26;
    static constexpr int kRecordPause = 10;
    static const std::array<unsigned char, kDeviceCount> kDevices;

    struct Entry
    {
        int active = 0;
        std::array<unsigned char, kEntryBytes> data{};
    };

    explicit CLampEngine(ILampEngineHost *host);

    // Empties the table and asks for status on (timer 13).
    void StartPoll();
    void StopPoll();
    // The last monitor left: status off, then idle.
    void StopForLastMonitor();
    // Framed mode entered again while monitors are connected: status on, table kept.
    void RestartAfterFramed();
    // Every status frame's payload (after kind and identity).
    void OnStatusAnswer(const unsigned char *payload, int length);
    // Timers 11 to 15 and 17; false for other ids.
    bool OnTimer(int id);
    // How often a silent exchange is asked again after NO_CONNECT (kAskAgainMs unless a
    // test says otherwise).
    void SetAskAgainMs(int ms) { m_askAgainMs = ms; }

    // One dump from the current table, which is emptied at once. Its records go out
    // 10 ms apart (behind a dump still going out); after its end the next cycle is
    // armed, unless the poll was stopped or started again meanwhile.
    void SendLampStates();
    bool IsSendingDump() const { return !m_dumps.empty(); }

    int GetQueryState() const { return m_queryState; }
    bool IsIdle() const { return m_queryState == QueryIdle; }
    int GetMissCount() const { return m_miss; }
    int GetConnectionIndex() const { return m_index; }
    qint32 GetSequence() const { return m_sequence; }
    const Entry &GetEntry(int i) const { return m_table[size_t(i)]; }
    // Stores a connection answer's payload (L, 4, index, record ...) in its entry.
    bool StoreConnection(const unsigned char *payload, int length);
    void SetActive(int i, bool active) { m_table[size_t(i)].active = active ? 1 : 0; }

    // The 40-byte DeviceStatus record (sequence number 0; SendDeviceStatus fills it).
    static QByteArray MakeDeviceStatus(unsigned char device, unsigned char index, unsigned char state,
                                       const unsigned char *block = nullptr, unsigned char related = 255,
                                       unsigned char partner = 255, const unsigned char *bitmap = nullptr);
    // The device a bitmap bit stands for, or 0.
    static unsigned char DeviceOfBit(int bit);
    static int DevicePosition(unsigned char device);

private:
    void retryOrRestart(int timer, int ms, const std::function<void()> &ask, int watchTimer = 0);
    void sendStatusOn();
    void sendBitmapQuery();
    void queryConnection(int index);
    bool askNextConnection();
    void emptyTable();

    void sendDeviceStatus(QByteArray record);
    void beginStatusDump();
    void endStatusDump();
    void sendDumpRecords();
    void decodeBusyBitmap();
    void sendIdleDevices();
    bool applyRule(int position, int i);
    void record(unsigned char device, unsigned char index, unsigned char state, const unsigned char *block = nullptr,
                unsigned char related = 255, unsigned char partner = 255);
    const unsigned char *block(const Entry &e, bool b) const;
    void mark(unsigned char device, int value);
    void orBitmap(const Entry &e);

    ILampEngineHost *m_host;
    std::array<Entry, kConnections> m_table{};
    std::array<int, kDeviceCount> m_markers{};
    std::array<unsigned char, 16> m_cachedBitmap{};
    std::array<unsigned char, 4> m_accumulator{};
    int m_queryState = QueryIdle;
    int m_index = 0;
    int m_miss = 0;
    qint32 m_sequence = 0;
    int m_askAgainMs = kAskAgainMs;

    // Dumps built and still going out, the first one from record m_dumpAt on. A poll
    // started or stopped since a dump was built changes the generation.
    struct Dump
    {
        QList<ServerMessage> records;
        unsigned generation = 0;
    };
    std::deque<Dump> m_dumps;
    int m_dumpAt = 0;
    unsigned m_generation = 0;
};
