#pragma once
// The continuous-print bar's two tabs. "Stampa continua" lists every call the
// exchange broadcasts, priced with the current tariffs, queues its print line for the
// printer (printed without a dialog once "Righe per pag." lines wait) and appends it
// to the daily file of the call's date. "Proprietà" prints the queue now or saves
// the list as a text file.
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/link/ServerLink.h"
#include "platform/ui/AppWindow.h"

#include <QListWidget>
#include <QStringList>
#include <QTreeView>

namespace net {

class CStampaContinuaPage : public platform::AppWindow<QTreeView>, public CCallRecordSink
{
public:
    explicit CStampaContinuaPage(QWidget *parent = nullptr);
    ~CStampaContinuaPage() override;

    // The one page the server link hands broadcasts to (null when none).
    static CStampaContinuaPage *Instance();

    void AddCallRecord(const ServerMessage &record) override;
    void AddRow(const calllog::CallRow &row, const QDate &callDate);
    // Prints the queue when it holds a page's lines, or (requested) whatever it holds
    // after the print dialog; the queue empties only when printed.
    bool PrintPending(bool requested);
    // Appends the line to the daily file of that date in the Log folder; a write that
    // fails leaves the file as it was and says why in why.
    bool AppendDailyLog(const QString &line, const QDate &callDate, QString *why = nullptr);
    // The call's line into its daily file, after the lines that could not be written
    // before it. A failure is said once, with the system's reason, until a line goes in
    // again; the lines wait (up to kMaxUnwritten: the oldest go first, and that is said)
    // and are tried again every kRetryMs and with each call, whether the log is still
    // on or not, until the file takes them. What is said is shown from the event loop
    // (WM_LOG_NOTICE), never from inside the handling of a call: while a box is open
    // the calls behind it go on arriving, being written, kept or counted.
    void LogCall(const QString &line, const QDate &callDate);
    // Writes the waiting lines, in order, as far as the file takes them; true when none
    // waits. why: the system's reason for the one that did not go in.
    bool WriteUnwritten(QString *why = nullptr);
    // Before the program ends: the waiting lines are written, or the user is told how
    // many would be lost and chooses; false to stay.
    bool QueryCloseWithUnwritten() override;
    static constexpr qsizetype kMaxUnwritten = 10000;
    static constexpr int kRetryTimer = 1;
    static constexpr int kRetryMs = 5000;
    static constexpr int WM_LOG_NOTICE = platform::WM_APP + 60;
    static constexpr int WM_PRINT_QUEUE = platform::WM_APP + 61;
    // Notices waiting to be shown (they are shown one after the other).
    const QStringList &PendingNotices() const { return m_notices; }
    qsizetype UnwrittenCalls() const { return m_unwritten.size(); }
    qsizetype DroppedCalls() const { return m_dropped; }
    void OnTimer(int id) override;
    // The saved list ("Salva" of the other tab).
    QStringList SavedListLines() const;
    // The titles in the current language, each column wide enough for its title.
    void RetranslateColumns();

    const QList<calllog::CallRow> &Rows() const { return m_model.Rows(); }
    const QStringList &Queue() const { return m_queue; }
    static QString DailyLogPath(const QDate &callDate);

    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

private:
    void say(const QString &text);
    void showNotices();

    CCallListModel m_model;
    QStringList m_queue;
    struct LogLine {
        QDate date;
        QString line;
    };
    QList<LogLine> m_unwritten;
    bool m_logFailureSaid = false;
    qsizetype m_dropped = 0; // the oldest lines the bound let go since the file last took them all
    QByteArray m_logTitles;  // a new daily file's titles, in the language they were last shown in
    bool m_fitted = false;
    QStringList m_notices;
    bool m_noticePosted = false;
    bool m_noticeOpen = false;
    bool m_printPosted = false;
    bool m_printing = false;
    bool m_scrollPosted = false;
};

class CStampaContinuaPageSetup : public platform::AppWindow<QListWidget>
{
public:
    explicit CStampaContinuaPageSetup(QWidget *parent = nullptr);
    void OnItemClick(int item);
    void PrintNow();
    bool SaveAsText();
    bool SaveAsTextTo(const QString &path);
    void RetranslateItems();
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
};

} // namespace net
