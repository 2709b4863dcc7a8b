#include "monitor/MonitorFeed.h"

#include "wire/ServerMessage.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "monitor/ParamStore.h"

#include <QList>
#include <utility>

CMonitorFeed::CMonitorFeed(CMonitorLink &link, CDeviceTable &table, CParamStore &store, IMonitorFeedHost &host)
    : m_link(link), m_table(table), m_store(store), m_host(host)
{
}

void CMonitorFeed::OnStatusDump()
{
    // After a stall several dumps wait: each is applied, in order, but only the last one
    // begun is said to the server; the others were out of date before they were read.
    QList<ServerMessage> records;
    ServerMessage record;
    qsizetype current = 0;
    while (m_link.PopStatusRecord(&record)) {
        if (record.type == MSG_STATUS_BEGIN)
            current = records.size();
        records.append(record);
    }
    for (qsizetype i = 0; i < records.size(); ++i)
        ApplyRecord(records[i], i >= current);
}

void CMonitorFeed::ApplyRecord(const ServerMessage &record, bool current)
{
    switch (record.type) {
    case MSG_STATUS_BEGIN:
        m_host.PostToView(monitor::WM_DUMP_BEGIN);
        m_host.SetTimer(TimerDump, kDumpTimeoutMs);
        // A start said is always followed by its end (the others count it until then).
        m_startSaid = current;
        if (current)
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
        if (std::exchange(m_startSaid, false))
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
