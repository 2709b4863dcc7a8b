#include "monitor/MonitorFeed.h"

#include "model/ServerMessage.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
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
        m_host.PostToView(WM_DUMP_BEGIN);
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
        m_host.PostToView(WM_DUMP_END);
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

bool CMonitorFeed::OnTimer(int id)
{
    switch (id) {
    case TimerDump:
        m_host.KillTimer(TimerDump);
        if (m_link.GetStatusCount() > 0)
            m_host.PostToSelf(WM_STATUS, MSG_STATUS_DEVICE);
        m_host.PostToView(WM_DUMP_END);
        return true;
    case TimerRefresh:
        m_host.KillTimer(TimerRefresh);
        m_host.RefreshLampField();
        return true;
    default:
        return false;
    }
}
