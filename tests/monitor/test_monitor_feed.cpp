// The main window's handling of status dumps and relayed texts, without the window.
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorFeed.h"
#include "monitor/MonitorLink.h"
#include "monitor/ParamStore.h"
#include "tests/monitor/MonitorTestSupport.h"

#include <gtest/gtest.h>

using namespace monitortest;

namespace {

class FakeHost : public IMonitorFeedHost
{
public:
    QStringList events;
    QMap<int, int> timers;
    bool Send(const QString &text, int type) override
    {
        events << QStringLiteral("send %1 %2").arg(type).arg(text);
        return true;
    }
    void SetTimer(int id, int ms) override { timers[id] = ms; }
    void KillTimer(int id) override { timers.remove(id); }
    void PostToView(int message) override { events << QStringLiteral("view %1").arg(message, 0, 16); }
    void PostToSelf(int message, int wparam) override
    {
        events << QStringLiteral("self %1 %2").arg(message, 0, 16).arg(wparam);
    }
    void RefreshLampField() override { events << QStringLiteral("refresh"); }
    void ExchangeLost(bool lost) override { events << QStringLiteral("lost %1").arg(lost); }
};

struct Feed {
    CMonitorLink link;
    CDeviceTable table;
    CClampIniFile settings;
    CParamStore store{table, settings};
    FakeHost host;
    CMonitorFeed feed{link, table, store, host};

    void arrive(int type, const QByteArray &payload = {})
    {
        ServerMessage m;
        ASSERT_TRUE(ServerMessage::MakeData(type, payload.constData(), int(payload.size()), &m));
        link.RouteRecord(m.Encode());
    }
};

} // namespace

TEST(MonitorFeed, ADumpGoesIntoTheTableBetweenItsBeginAndEnd)
{
    Feed f;
    f.link.SetStatusAccepted(true);
    f.arrive(MSG_STATUS_BEGIN);
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB3, 2, LAMP_GREEN, "0612345678", 0x51));
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0x51, 2, LAMP_GREEN, {}, 0xB3));
    f.arrive(MSG_STATUS_END);
    f.feed.OnStatusDump();
    const QStringList expected = {"view 8008", "send 3 *CMDSERV*STARTRX#", "view 8009", "send 3 *CMDSERV*ENDRX#"};
    EXPECT_EQ(f.host.events, expected);
    EXPECT_TRUE(f.host.timers.isEmpty());
    EXPECT_EQ(f.link.GetStatusCount(), 0);
    EXPECT_EQ(f.table.Lookup(0xB3)->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(f.table.Lookup(0xB3)->GetStatusText(), "0612345678");
    EXPECT_EQ(f.table.Lookup(0x51)->GetConnectedDevice(), 0xB3);
}

TEST(MonitorFeed, ADumpWithoutItsEndIsClosedByTheWatchdog)
{
    Feed f;
    f.link.SetStatusAccepted(true);
    f.arrive(MSG_STATUS_BEGIN);
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB1, kNone, LAMP_RED));
    f.feed.OnStatusDump();
    EXPECT_EQ(f.host.timers.value(CMonitorFeed::TimerDump), 1000);
    f.host.events.clear();
    EXPECT_TRUE(f.feed.OnTimer(CMonitorFeed::TimerDump));
    EXPECT_EQ(f.host.events, QStringList{"view 8009"}); // and no ENDRX
    EXPECT_TRUE(f.host.timers.isEmpty());

    // Records still waiting are asked for again.
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB2, kNone, LAMP_RED));
    f.host.events.clear();
    f.feed.OnTimer(CMonitorFeed::TimerDump);
    EXPECT_EQ(f.host.events, (QStringList{"self 8002 15", "view 8009"}));
    EXPECT_FALSE(f.feed.OnTimer(11));
}

// After a stall the dumps that waited are all applied, in order, but only the one still
// current is said to the server: a start said is always followed by its end, and a dump
// out of date before it was read says nothing (sixteen monitors catching up would
// otherwise say a flood of them at once).
TEST(MonitorFeed, AfterAStallOnlyTheDumpStillCurrentIsSaidAndEveryDumpIsApplied)
{
    Feed f;
    f.link.SetStatusAccepted(true);
    f.arrive(MSG_STATUS_BEGIN);
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB1, kNone, LAMP_RED));
    f.feed.OnStatusDump();
    EXPECT_EQ(f.host.events, (QStringList{"view 8008", "send 3 *CMDSERV*STARTRX#"}));
    f.host.events.clear();
    // Stalled: the end of that one and three more dumps, the last not ended yet.
    f.arrive(MSG_STATUS_END);
    for (unsigned char state : {LAMP_GREEN, LAMP_RED, LAMP_GREEN}) {
        f.arrive(MSG_STATUS_BEGIN);
        f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB1, kNone, state));
        if (state == LAMP_RED)
            f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB2, kNone, LAMP_RED));
        f.arrive(MSG_STATUS_END);
    }
    f.arrive(MSG_STATUS_BEGIN);
    f.arrive(MSG_STATUS_DEVICE, deviceStatus(0xB1, kNone, LAMP_IDLE));
    f.feed.OnStatusDump();
    EXPECT_EQ(f.host.events,
              (QStringList{"view 8009", "send 3 *CMDSERV*ENDRX#", "view 8008", "view 8009", "view 8008", "view 8009",
                           "view 8008", "view 8009", "view 8008", "send 3 *CMDSERV*STARTRX#"}));
    EXPECT_EQ(f.table.Lookup(0xB1)->GetLampState(), LAMP_IDLE);
    EXPECT_EQ(f.table.Lookup(0xB2)->GetLampState(), LAMP_RED) << "the dumps between applied too";
    f.host.events.clear();
    f.arrive(MSG_STATUS_END);
    f.feed.OnStatusDump();
    EXPECT_EQ(f.host.events, (QStringList{"view 8009", "send 3 *CMDSERV*ENDRX#"}));
}

TEST(MonitorFeed, RelayedTextsChangeTheDevicesAndRefreshTheLampFieldAfterTheLast)
{
    Feed f;
    f.arrive(MSG_MONITORED_TEXT, "*500*011*1#");
    f.arrive(MSG_TRACKED_TEXT, "*NAME*012*Reception#");
    f.feed.OnPabxText(MSG_MONITORED_TEXT);
    EXPECT_EQ(f.host.timers.value(CMonitorFeed::TimerRefresh), 1000);
    f.feed.OnPabxText(MSG_TRACKED_TEXT);
    f.feed.OnPabxText(MSG_INFO_FROM_SERVER); // not a text of the exchange
    EXPECT_TRUE(f.table.Lookup(0xB1)->GetDndActive());
    EXPECT_EQ(f.table.Lookup(0xB2)->GetName(), "Reception");
    EXPECT_TRUE(f.host.events.isEmpty());
    f.feed.OnTimer(CMonitorFeed::TimerRefresh);
    EXPECT_EQ(f.host.events, QStringList{"refresh"});
    EXPECT_TRUE(f.host.timers.isEmpty());
}
