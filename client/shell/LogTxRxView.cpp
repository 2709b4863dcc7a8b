#include "client/shell/LogTxRxView.h"

#include "client/link/LogTxRxFile.h"
#include "client/shell/Veldmark2NetApp.h"
#include "model/ModelLocale.h"
#include "settings/Utility.h"
#include "platform/ui/DeviceContext.h"

#include <QHeaderView>
#include <QScrollBar>

namespace net {

void CLogTxRxDoc::Serialize(platform::Archive &archive)
{
    if (!archive.IsStoring() || !m_list)
        return;
    if (auto *view = dynamic_cast<CLogTxRxView *>(m_list))
        view->FlushPending();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        archive.WriteString(m_list->topLevelItem(i)->text(0) + u'\n');
}

CLogTxRxView::CLogTxRxView(CLogTxRxFile *log) : m_log(log ? log : &theLogTxRxFile())
{
    m_spoolPath = CUtility::GetTmpFileFolder() + QStringLiteral("TxRxLog.pag");
}

QString CLogTxRxView::DisplayText(const QString &line)
{
    QString shown = line;
    shown.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return shown;
}

void CLogTxRxView::insertColumn()
{
    // One line of one font per row: the list lays out thousands of rows without
    // measuring each.
    setUniformRowHeights(true);
    setColumnCount(1);
    setHeaderLabels({model::Translate(QStringLiteral("Codice"))});
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 600);
}

void CLogTxRxView::OnInitialUpdate()
{
    CFatherClassView::OnInitialUpdate();
    GetDocument()->SetTitle(model::Translate(QStringLiteral("Monitor traffico Dati")));
    m_viewKind = KindLogTxRx;
    insertColumn();
    m_font = QFont(QStringLiteral("Courier"));
    m_font.setPixelSize(15);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    m_font.setStyleStrategy(QFont::PreferQuality);
    setFont(m_font);
    if (auto *doc = dynamic_cast<CLogTxRxDoc *>(GetDocument()))
        doc->SetListCtrl(this);
    ReloadFromLogFile();
    if (CVeldmark2NetApp *app = theApp())
        app->ReloadMainMenu();
}

void CLogTxRxView::scrollToNewest()
{
    if (QTreeWidgetItem *last = topLevelItem(topLevelItemCount() - 1))
        scrollToItem(last, QAbstractItemView::PositionAtBottom);
}

void CLogTxRxView::showEvent(QShowEvent *event)
{
    CFatherClassView::showEvent(event);
    // A list filled before its window was shown had no height to scroll in.
    scrollToNewest();
}

void CLogTxRxView::ReloadFromLogFile()
{
    m_log->CloseWrite();
    if (!m_log->OpenRead())
        return; // the list keeps what it has, and logging to the file waits for the close
    // The file holds every line given so far, those still waiting too.
    m_pending.clear();
    QList<QTreeWidgetItem *> items;
    QString line;
    while (m_log->ReadLine(line))
        items.append(new QTreeWidgetItem(QStringList{DisplayText(line)}));
    m_log->CloseRead();
    m_log->OpenAppend();
    clear();
    insertTopLevelItems(0, items);
    m_lineCount = int(items.size());
    scrollToNewest();
}

void CLogTxRxView::AddLine(QString text)
{
    if (m_pending.size() >= kMaxLines)
        m_pending.removeFirst();
    m_pending.append(text);
    if (!Timers().IsSet(kFlushTimer))
        SetTimer(kFlushTimer, kFlushMs);
}

void CLogTxRxView::OnTimer(int id)
{
    if (id == kFlushTimer)
        FlushPending();
}

void CLogTxRxView::FlushPending()
{
    KillTimer(kFlushTimer);
    if (m_pending.isEmpty())
        return;
    const int excess = m_lineCount + int(m_pending.size()) - kMaxLines;
    if (excess >= m_lineCount) {
        clear(); // the new lines alone fill the list
        m_lineCount = 0;
    } else if (excess > 0) {
        model()->removeRows(0, excess); // the oldest lines, in one step
        m_lineCount -= excess;
    }
    QList<QTreeWidgetItem *> items;
    items.reserve(m_pending.size());
    for (const QString &line : std::as_const(m_pending))
        items.append(new QTreeWidgetItem(QStringList{DisplayText(line)}));
    m_pending.clear();
    insertTopLevelItems(m_lineCount, items);
    m_lineCount += int(items.size());
    scrollToNewest();
}

void CLogTxRxView::RetranslateView()
{
    GetDocument()->SetTitle(model::Translate(QStringLiteral("Monitor traffico Dati")));
    clear();
    m_lineCount = 0;
    insertColumn();
    ReloadFromLogFile();
}

int CLogTxRxView::BuildReport()
{
    FlushPending();
    CPrintText text;
    text.SetFontName(QStringLiteral("Arial"));
    text.SetFontSize(10);
    text.SetFormat(PrintFormat::Left);
    text.SetRect(0, 0, m_report.GetPageRight(), 0);
    text.SetText(QStringLiteral(" "));
    m_report.AddText(text, PrintPlacement::NextLine);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        text.SetText(topLevelItem(i)->text(0));
        m_report.AddText(text, PrintPlacement::NextLine);
    }
    return 1;
}

void CLogTxRxView::OnDestroy()
{
    // Closing the monitor empties the log: it holds the traffic since then.
    m_log->CloseWrite();
    m_log->OpenWrite();
    CFatherClassView::OnDestroy();
}

} // namespace net
