#pragma once
// Veldmark2Lamp's own link and feed without its window: it says hello, and what comes is
// handled as its main window does (the status dumps applied, their start and end said to
// the server by the feed), whenever the case lets it run.
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorFeed.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "monitor/ParamStore.h"
#include "wire/ServerMessage.h"

#include <QString>

namespace e2e {

class LampMonitor : private IMonitorFeedHost
{
public:
    // Connected from this machine's loopback address, named, its hello sent.
    bool Start(quint16 port, const QString &name)
    {
        if (!link.CreateAndConnect(QStringLiteral("127.0.0.1"), port))
            return false;
        link.SetStatusAccepted(true);
        return link.SendText(QStringLiteral("*CMDSERV*NAMECLIENT*") + name + '#', MSG_SERVER_COMMAND)
            && link.SendText(QString(), MSG_MONITOR_HELLO);
    }
    // What its window does with what came since it last ran.
    void Serve()
    {
        feed.OnStatusDump();
        ServerMessage m;
        while (link.PopServerMessage(&m)) {
            if (m.type == MSG_SERVER_BUSY)
                ++busy;
        }
        QString text;
        while (link.PopReplyText(&text))
            ++texts;
    }
    bool Cut() const { return !link.IsConnected(); }

    CMonitorLink link;
    CDeviceTable table;
    CClampIniFile settings;
    CParamStore store{table, settings};
    CMonitorFeed feed{link, table, store, *this};
    int busy = 0;  // refusals the server sent
    int texts = 0; // texts relayed to it
    int dumps = 0; // dumps it saw end

private:
    bool Send(const QString &text, int type) override { return link.SendText(text, type); }
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    void PostToView(int message) override { dumps += message == monitor::WM_DUMP_END; }
    void PostToSelf(int, int) override {}
    void RefreshLampField() override {}
    void ExchangeLost(bool) override {}
};

} // namespace e2e
