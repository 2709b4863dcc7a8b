#include "client/calllog/StampaContinua.h"

#include "client/calllog/CallIcons.h"
#include "client/calllog/CallPrint.h"
#include "platform/widgets/DockingBar.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QPrinter>

namespace net {

namespace {
CStampaContinuaPage *&instance()
{
    static CStampaContinuaPage *page = nullptr;
    return page;
}

const char *const kColumns[9] = {"Linea Urbana", "Interno", "Tipo", "Numero", "Data", "Ora", "Durata", "Costo",
                                 "Fascia"};
constexpr int kWidths[9] = {80, 50, 50, 200, 100, 100, 100, 100, 100};
} // namespace

CStampaContinuaPage::CStampaContinuaPage(QWidget *parent) : AppWindow<QTreeView>(parent)
{
    setObjectName(QStringLiteral("CStampaContinuaPage"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(17, 16));
    setModel(&m_model);
    RetranslateColumns();
    instance() = this;
    theServerLink().SetContinuousPrintPage(this);
}

CStampaContinuaPage::~CStampaContinuaPage()
{
    if (instance() == this) {
        instance() = nullptr;
        theServerLink().SetContinuousPrintPage(nullptr);
    }
}

CStampaContinuaPage *CStampaContinuaPage::Instance()
{
    return instance();
}

void CStampaContinuaPage::RetranslateColumns()
{
    QStringList titles;
    for (const char *c : kColumns)
        titles << Loc(c);
    m_model.SetTitles(titles);
    m_logTitles.clear();
    // Each title fits its column, in whatever language; a column the user made wider stays so.
    // The first column also holds the call's picture.
    const QFontMetrics fm(header()->font());
    for (int c = 0; c < 9; ++c) {
        const int fit = std::max(kWidths[c], fm.horizontalAdvance(titles[c]) + (c == 0 ? 30 : 16));
        if (!m_fitted || header()->sectionSize(c) < fit)
            header()->resizeSection(c, fit);
    }
    m_fitted = true;
}

void CStampaContinuaPage::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    if (message == CTabbedDockingBar::WM_TRANSLATE_VIEW)
        RetranslateColumns();
    else if (message == WM_LOG_NOTICE)
        showNotices();
    else if (message == WM_PRINT_QUEUE) {
        m_printPosted = false;
        // One printout at a time: calls that come while its box is open join the queue.
        if (m_printing || !theCfgIniFile().printToPrinter)
            return;
        m_printing = true;
        QPointer<CStampaContinuaPage> self(this);
        PrintPending(false);
        if (self)
            m_printing = false;
    } else
        AppWindow<QTreeView>::OnAppMessage(message, wparam, lparam);
}

void CStampaContinuaPage::AddCallRecord(const ServerMessage &record)
{
    if (record.DataLength() < 2 + calllog::kRecordSize
        || static_cast<unsigned char>(record.payload[1]) != calllog::kCallData)
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(record.payload.data() + 2);
    const calllog::RawCall call = calllog::DecodeRecord(bytes);
    AddRow(calllog::BroadcastRow(bytes, theConfigModel()), call.date);
}

void CStampaContinuaPage::AddRow(const calllog::CallRow &row, const QDate &callDate)
{
    m_model.Append(row);
    const QString line = calllog::PrintLine(row);
    m_queue.append(line);
    const CCfgIniFile &cfg = theCfgIniFile();
    if (cfg.printToLogFile)
        LogCall(line, callDate);
    // Once for the calls that came together: a view that is shown lays out all its rows
    // again for each scroll, which a flood of calls cannot wait for.
    if (!m_scrollPosted) {
        m_scrollPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scrollPosted = false;
                scrollToBottom();
            },
            Qt::QueuedConnection);
    }
    // Printed from the event loop: a printer that cannot begin says so in a box, which
    // must not hold up the calls behind this one.
    if (cfg.printToPrinter && !m_printPosted)
        m_printPosted = platform::PostAppMessage(this, WM_PRINT_QUEUE);
}

QString CStampaContinuaPage::DailyLogPath(const QDate &callDate)
{
    return QDir(CUtility::GetLogFolder()).filePath(calllog::DailyLogName(callDate));
}

bool CStampaContinuaPage::AppendDailyLog(const QString &line, const QDate &callDate, QString *why)
{
    // A new daily file opens with the titles; a line the disk takes in part is cut back,
    // so no half line is followed by the whole one when it is tried again.
    if (m_logTitles.isEmpty())
        m_logTitles = platform::toCp1252(calllog::PrintTitleLine() + QStringLiteral("\n\n"));
    return platform::AppendWhole(DailyLogPath(callDate), platform::toCp1252(line + u'\n'), m_logTitles, why);
}

bool CStampaContinuaPage::WriteUnwritten(QString *why)
{
    while (!m_unwritten.isEmpty() && AppendDailyLog(m_unwritten.first().line, m_unwritten.first().date, why))
        m_unwritten.removeFirst();
    if (m_unwritten.isEmpty()) {
        KillTimer(kRetryTimer);
        m_logFailureSaid = false;
        m_dropped = 0;
        return true;
    }
    // Tried again on its own: space may come back with no call to bring the lines in.
    if (!Timers().IsSet(kRetryTimer))
        SetTimer(kRetryTimer, kRetryMs);
    return false;
}

void CStampaContinuaPage::OnTimer(int id)
{
    if (id == kRetryTimer)
        WriteUnwritten();
    else
        AppWindow<QTreeView>::OnTimer(id);
}

void CStampaContinuaPage::LogCall(const QString &line, const QDate &callDate)
{
    m_unwritten.append({callDate, line});
    // The first line the bound lets go is said; the others follow it unsaid, until the
    // file takes the lines again.
    QString dropped;
    if (m_unwritten.size() > kMaxUnwritten) {
        if (m_dropped++ == 0)
            dropped = m_unwritten.first().line.simplified();
        m_unwritten.removeFirst();
    }
    QString why;
    if (!WriteUnwritten(&why) && !m_logFailureSaid) {
        m_logFailureSaid = true;
        say(Loc("Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano in memoria e sono "
                "scritte appena il file le accetta.")
                .arg(QDir::toNativeSeparators(DailyLogPath(m_unwritten.first().date)), why));
    }
    if (!dropped.isEmpty())
        say(Loc("Più di %1 chiamate attendono di essere scritte nel file di log: la più vecchia (%2) è stata "
                "scartata, e così sarà per una ad ogni nuova chiamata finché il file non le accetta.")
                .arg(kMaxUnwritten)
                .arg(dropped));
}

void CStampaContinuaPage::say(const QString &text)
{
    // A box opened here would run its loop inside the socket's delivery, which offers
    // no record until that returns: the calls would pile up unhandled behind it.
    m_notices.append(text);
    if (!m_noticePosted && !m_noticeOpen)
        m_noticePosted = platform::PostAppMessage(this, WM_LOG_NOTICE);
}

void CStampaContinuaPage::showNotices()
{
    m_noticePosted = false;
    if (m_noticeOpen)
        return; // the open one shows the rest after it
    m_noticeOpen = true;
    QPointer<CStampaContinuaPage> self(this);
    // A close the user confirmed ended the box: the next one would stand in its way.
    while (self && !m_notices.isEmpty() && !platform::CloseOnSignals::IsClosing()) {
        const QString text = m_notices.takeFirst();
        platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
    if (self)
        m_noticeOpen = false;
}

bool CStampaContinuaPage::QueryCloseWithUnwritten()
{
    QString why;
    if (WriteUnwritten(&why))
        return true;
    const QString file = QDir::toNativeSeparators(DailyLogPath(m_unwritten.first().date));
    const QString question = m_unwritten.size() == 1
        ? Loc("1 chiamata non è stata scritta nel file di log %1: %2. Se il programma si chiude ora, è persa. "
              "Chiudere comunque?")
              .arg(file, why)
        : Loc("%1 chiamate non sono state scritte nel file di log %2: %3. Se il programma si chiude ora, sono "
              "perse. Chiudere comunque?")
              .arg(m_unwritten.size())
              .arg(file, why);
    // Enter answers No: the calls are kept.
    const int answer =
        platform::MessageBox(question, Loc("Messaggio per l'utente"),
                             platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES;
}

bool CStampaContinuaPage::PrintPending(bool requested)
{
    const int n = int(m_queue.size());
    const int perPage = std::max(1, int(theCfgIniFile().linesPerPage));
    if (!(n >= perPage || (requested && n > 0)))
        return false;
    std::unique_ptr<QPrinter> printer;
    if (requested) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(QStringLiteral("Stampa continua"));
        if (!platform::RunPrintDialog(*printer, this))
            return false;
    } else {
        printer = CallPrint::DefaultPrinter();
        if (!printer)
            return false;
        printer->setDocName(QStringLiteral("Stampa continua"));
    }
    // Calls that come while a box of the printout is open wait for the next page.
    const QStringList lines = m_queue;
    if (!CallPrint::PrintLines(*printer, lines))
        return false;
    m_queue.remove(0, std::min(lines.size(), m_queue.size()));
    return true;
}

QStringList CStampaContinuaPage::SavedListLines() const
{
    auto fmt = [](const QStringList &v) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
            .arg(v[0].leftJustified(5), v[1].leftJustified(5), v[2].leftJustified(2), v[3].rightJustified(6),
                 v[4].leftJustified(20), v[5].leftJustified(10), v[6].leftJustified(6), v[7].leftJustified(10),
                 v[8].leftJustified(10))
            .arg(v[9].leftJustified(20));
    };
    QStringList out{QStringLiteral("VELTO Lirna SpA - Veldmark2Net %1 - %2")
                        .arg(CUtility::GetVersionString(3), Loc("Stampa continua")),
                    QString()};
    out << fmt({Loc("LU"), Loc("Int."), Loc("T"), Loc("Trasf."), Loc("Numero"), Loc("Data"), Loc("Ora"), Loc("Durata"),
                Loc("Costo"), Loc("Fascia")});
    for (const calllog::CallRow &r : m_model.Rows()) {
        const QString transferred = (r.image == 3 || r.image == 4) ? QStringLiteral("S") : QStringLiteral("N");
        out << fmt({r.line, r.extension, r.type, transferred, r.number, r.date, r.start, r.duration, r.cost, r.band});
    }
    return out;
}

// --- "Proprietà"

CStampaContinuaPageSetup::CStampaContinuaPageSetup(QWidget *parent) : AppWindow<QListWidget>(parent)
{
    setObjectName(QStringLiteral("CStampaContinuaPageSetup"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(48, 48));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(12);
    auto *print = new QListWidgetItem(QIcon(CallIcons::SetupItem(0)), Loc("Stampa"), this);
    print->setData(Qt::UserRole, 0);
    auto *save = new QListWidgetItem(QIcon(CallIcons::SetupItem(2)), Loc("Salva"), this);
    save->setData(Qt::UserRole, 1);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { OnItemClick(item->data(Qt::UserRole).toInt()); });
}

void CStampaContinuaPageSetup::OnItemClick(int item)
{
    if (item == 0)
        PrintNow();
    else if (item == 1)
        SaveAsText();
}

void CStampaContinuaPageSetup::PrintNow()
{
    if (CStampaContinuaPage *page = CStampaContinuaPage::Instance())
        page->PrintPending(true);
}

bool CStampaContinuaPageSetup::SaveAsText()
{
    platform::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("txt");
    request.filter = QStringLiteral("%1 (*.txt)|*.txt||").arg(Loc("Stampa continua"));
    request.kind = QStringLiteral("print-text");
    request.parent = this;
    const QString path = platform::GetFileName(request);
    return !path.isEmpty() && SaveAsTextTo(path);
}

bool CStampaContinuaPageSetup::SaveAsTextTo(const QString &path)
{
    CStampaContinuaPage *page = CStampaContinuaPage::Instance();
    return calllog::WriteTextFile(path, page ? page->SavedListLines() : QStringList());
}

void CStampaContinuaPageSetup::RetranslateItems()
{
    if (count() >= 2) {
        item(0)->setText(Loc("Stampa"));
        item(1)->setText(Loc("Salva"));
    }
}

void CStampaContinuaPageSetup::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    if (message == CTabbedDockingBar::WM_TRANSLATE_VIEW)
        RetranslateItems();
    else
        AppWindow<QListWidget>::OnAppMessage(message, wparam, lparam);
}

} // namespace net
