#pragma once
// What the main window does with the server's traffic once monitoring runs, without
// the window: status dumps go into the device table (a dump left without its end
// is closed after one second), and texts the server relays go to the parameter
// store, after the last of which the lamp field is refreshed.
#include <QString>

class CDeviceTable;
class CMonitorLink;
class CParamStore;
struct ServerMessage;

class IMonitorFeedHost
{
public:
    virtual ~IMonitorFeedHost() = default;
    virtual bool Send(const QString &text, int type) = 0;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // monitor::WM_DUMP_BEGIN or WM_DUMP_END to the calls view.
    virtual void PostToView(int message) = 0;
    // monitor::WM_QUEUE_NOTICE with this wparam to the main window itself.
    virtual void PostToSelf(int message, int wparam) = 0;
    // The lamp field lays its tooltips out again and repaints.
    virtual void RefreshLampField() = 0;
    // The exchange was lost (true) or is heard again (false): the window says so.
    virtual void ExchangeLost(bool lost) = 0;
};

class CMonitorFeed
{
public:
    enum : int {
        TimerDump = 10,
        TimerRefresh = 15,
        kDumpTimeoutMs = 1000,
        kRefreshDelayMs = 1000,
    };

    CMonitorFeed(CMonitorLink &link, CDeviceTable &table, CParamStore &store, IMonitorFeedHost &host);

    // WM_QUEUE_NOTICE for a status record: every one waiting in the link, in order. Of
    // several dumps waiting (after a stall) only the last one begun is said to the server.
    void OnStatusDump();
    // One status record (begin, device or end); current: its dump is the last begun,
    // whose start and end are said to the server.
    void ApplyRecord(const ServerMessage &record, bool current = true);
    // WM_REPLY_NOTICE with the record's type: one relayed text to the parameter store.
    void OnPabxText(int type);
    // Timers 10 and 15; false for other ids.
    bool OnTimer(int id);
    // The server says the exchange stopped answering or was disconnected: the calls
    // end and the lamps show no state until the next whole dump.
    void OnExchangeLost();

private:
    void dumpEnded();

    CMonitorLink &m_link;
    CDeviceTable &m_table;
    CParamStore &m_store;
    IMonitorFeedHost &m_host;
    // The start of the dump under way was said: its end is said too.
    bool m_startSaid = false;
};
