#include "monitor/MonitorFeed.h"

#include "wire/ServerMessage.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "monitor/ParamStore.h"

CMonitorFeed::CMonitorFeed(CMonitorLink &link, CDeviceTable &table, CParamStore &store, IMonitorFeedHost &host)
    : m_link(link), m_table(table), m_store(store), m_host(host)
{
}

void CMonitorFeed::OnStatusDump()
{
    ServerMessage record;
    while (m_link.PopStatusRecord(&record))
        ApplyRecord(record);
}

void CMonitorFeed::ApplyRecord(const ServerMessage &record)
{
    switch (record.type) {
    case MSG_STATUS_BEGIN:
        m_host.PostToView(monitor::WM_DUMP_BEGIN);
        m_host.SetTimer(TimerDump, kDumpTimeoutMs);
        m_host.Send(QStringLiteral("*CMDSERV*STARTRX#"), MSG_SERVER_COMMAND);
        break;
    case MSG_STATUS_DEVICE:
        m_host.KillTimer(TimerDump);
        m_table.ApplyStatusRecord(record);
        m_host.SetTimer(TimerDump, kDumpTimeoutMs);
        break;
    case MSG_STATUS_END:
        m_host.KillTimer(TimerDump);
        dumpEnded();
        m_host.Send(QStringLiteral("*CMDSERV*ENDRX#"), MSG_SERVER_COMMAND);
        break;
    default:
        break;
    }
}

void CMonitorFeed::OnPabxText(int type)
{
    if (type < MSG_PABX_TEXT || type > MSG_MONITORED_COMMAND)
        return;
    m_host.KillTimer(TimerRefresh);
    QString text;
    if (m_link.PopReplyText(&text))
        m_store.Parse(text);
    m_host.SetTimer(TimerRefresh, kRefreshDelayMs);
}

void CMonitorFeed::dumpEnded()
{
    m_host.PostToView(monitor::WM_DUMP_END);
    if (!m_table.IsExchangeLost())
        return;
    // The exchange is heard again: the dump told every lamp.
    m_table.MarkStatesKnown();
    m_host.RefreshLampField();
    m_host.ExchangeLost(false);
}

void CMonitorFeed::OnExchangeLost()
{
    m_host.KillTimer(TimerDump);
    m_table.MarkExchangeLost();
    m_host.PostToView(monitor::WM_DUMP_END); // the tiles and the calls list empty
    m_host.RefreshLampField();
    m_host.ExchangeLost(true);
}

bool CMonitorFeed::OnTimer(int id)
{
    switch (id) {
    case TimerDump:
        m_host.KillTimer(TimerDump);
        if (m_link.GetStatusCount() > 0)
            m_host.PostToSelf(monitor::WM_QUEUE_NOTICE, MSG_STATUS_DEVICE);
        dumpEnded();
        return true;
    case TimerRefresh:
        m_host.KillTimer(TimerRefresh);
        m_host.RefreshLampField();
        return true;
    default:
        return false;
    }
}
