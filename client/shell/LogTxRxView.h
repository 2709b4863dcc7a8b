#pragma once
// The data-traffic monitor: a report window that lists, in a fixed-pitch font,
// the traffic-log lines of the messages exchanged with the server (what the log
// file holds so far, then each new line), prints them and saves them as text.
// Closing it empties the log file.
#include "client/views/FatherClassView.h"

#include <QFont>

namespace net {

class CLogTxRxFile;

class CLogTxRxDoc : public platform::Document
{
public:
    // Storing writes every list line followed by "\n"; loading reads nothing.
    void Serialize(platform::Archive &archive) override;
    void SetListCtrl(QTreeWidget *list) { m_list = list; }
    QTreeWidget *GetListCtrl() const { return m_list; }

private:
    QTreeWidget *m_list = nullptr;
};

class CLogTxRxView : public CFatherClassView
{
public:
    // Lines the list keeps: each new one beyond pushes the first out.
    static constexpr int kMaxLines = 3700;
    // New lines join the list together, at most this often: a transfer logs a line
    // for every record, and the list's work must not slow it down.
    static constexpr int kFlushTimer = 1;
    static constexpr int kFlushMs = 100;

    // log: the traffic log it shows (the program's own when null).
    explicit CLogTxRxView(CLogTxRxFile *log = nullptr);

    void OnInitialUpdate() override;
    void RetranslateView() override;
    void AddLine(QString text) override;
    int BuildReport() override;
    void OnDestroy() override;

    void ReloadFromLogFile();
    // Lines in the list (not those waiting for the flush timer).
    int LineCount() const { return m_lineCount; }
    // Puts the lines still waiting into the list at once (saving, printing).
    void FlushPending();
    // The text a list row shows for a log line: "%%" becomes one '%'.
    static QString DisplayText(const QString &line);

protected:
    void showEvent(QShowEvent *event) override;
    void OnTimer(int id) override;

private:
    void insertColumn();
    void scrollToNewest();

    CLogTxRxFile *m_log;
    QFont m_font;
    int m_lineCount = 0;
    // Lines waiting for the flush, at most kMaxLines (older ones would be pushed out).
    QStringList m_pending;
};

} // namespace net
