#pragma once
// The page "Gestione Log" of the sheet "Gestione Log e Calcolo Tariffe": reads the
// exchange's call log through the server (or an exported file), keeps the calls,
// lists them through the filters with their costs, sorts by a clicked column,
// deletes calls in the exchange, exports, imports and prints the list.
#include "client/calllog/CallRecord.h"
#include "platform/ui/PropertySheet.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class CPageGestioneTrafficoTelefonico;
}
class QPrinter;

namespace net {

// What a list of calls shows: the nine columns of a call row, the row's icon.
class CCallRowsModel : public QAbstractTableModel
{
public:
    explicit CCallRowsModel(QObject *parent = nullptr);
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetTitles(const QStringList &titles);
    static QString Cell(const calllog::CallRow &row, int column);

protected:
    // The texts of a row below rowCount(), for one cell after the other.
    virtual const calllog::CallRow &shownRow(int row) const = 0;

private:
    QStringList m_titles;
    std::array<QIcon, 6> m_icons;
};

// The rows of a list that keeps them as they are shown (the continuous print's).
class CCallListModel : public CCallRowsModel
{
public:
    using CCallRowsModel::CCallRowsModel;
    int rowCount(const QModelIndex &parent = {}) const override;

    void SetRows(QList<calllog::CallRow> rows);
    void Append(const calllog::CallRow &row) { Append(QList<calllog::CallRow>{row}); }
    void Append(const QList<calllog::CallRow> &rows);
    void Clear();
    const QList<calllog::CallRow> &Rows() const { return m_rows; }

protected:
    const calllog::CallRow &shownRow(int row) const override { return m_rows[row]; }

private:
    QList<calllog::CallRow> m_rows;
};

// The rows of list 1239 on the call-log page: a call of the page's store each, with
// the cost and band it was priced at when listed (16 bytes a row); a row's texts
// are made when it is shown.
class CCallLogListModel : public CCallRowsModel
{
public:
    struct Row {
        qint32 call;
        quint32 band;
        double cost; // cents
    };
    explicit CCallLogListModel(const calllog::CallStore &calls, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;

    // The row of a call of the store, priced with the model's tariffs.
    Row Price(qsizetype call, const CallLogEntry &entry, CConfigModel &model);
    void SetRows(std::vector<Row> rows);
    void Append(const std::vector<Row> &rows);
    void Clear();
    qsizetype size() const { return qsizetype(m_rows.size()); }
    calllog::CallRow RowAt(qsizetype row) const;
    // Every row's texts (for a file, a printout or a test).
    QList<calllog::CallRow> Rows() const;

protected:
    const calllog::CallRow &shownRow(int row) const override;

private:
    const calllog::CallStore &m_calls;
    std::vector<Row> m_rows;
    QStringList m_bands;
    QHash<QString, quint32> m_bandIndex;
    // The row last made, as a view asks for its cells one at a time.
    mutable qsizetype m_shownRow = -1;
    mutable calllog::CallRow m_shown;
};

class CPageGestioneTrafficoTelefonico : public platform::PropertyPage
{
public:
    enum : int {
        IDC_REQ_IN = 1571, IDC_REQ_OUT = 1572, IDC_REQ_MISSED = 1573, IDC_REQ_EXT = 1706,
        IDC_FROM_FILE = 1560, IDC_FROM_PABX = 1561, IDC_READ = 1514, IDC_SAVE = 1515, IDC_PRINT = 1516,
        IDC_LINES = 1710, IDC_EXTENSIONS = 1711, IDC_TYPES = 1712, IDC_PREFIX = 1714,
        IDC_DATE_FROM = 1049, IDC_DATE_TO = 1050, IDC_START_FROM = 1051, IDC_START_TO = 1052,
        IDC_DUR_MIN = 1053, IDC_DUR_MAX = 1054,
        IDC_DEL_IN = 1504, IDC_DEL_OUT = 1505, IDC_DEL_MISSED = 1506, IDC_DEL_EXT = 1709, IDC_DELETE = 1511,
        IDC_COUNT = 1721, IDC_LIST = 1239,
    };
    enum State : int {
        Idle = 0,
        WaitLogin = 1,
        WaitDeleteAll = 2,
        WaitDeleteIn = 3,
        WaitDeleteOut = 4,
        WaitDeleteMissed = 5,
        WaitQuery = 9,
        WaitCount = 10,
        // The exchange left the page's text unanswered: the server itself is asked.
        WaitServer = 11,
    };
    // Calls that arrive are listed together at each tick of kRowTimer.
    enum : int { kReplyTimer = 1, kRebuildTimer = 21, kRowTimer = 22, kReplyTimeout = 5000, kRebuildDelay = 1000,
                 kRowTick = 250 };
    // Extension index of a delete of every extension.
    static constexpr int kAllExtensions = 23;

    explicit CPageGestioneTrafficoTelefonico(QWidget *parent = nullptr);
    ~CPageGestioneTrafficoTelefonico() override;

    bool OnInitDialog() override;
    // Its controls choose what Escape declines (the calls read, deleted and shown): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;
    void OnHelp() override;

    // The exchange.
    void OnRead();
    void SendLogQuery();
    void OnDelete();
    bool SendDelete(int kind);
    int GetDeleteExtensionIndex() const;
    void RequestLogCount();
    void OnServerMessage(int kind);
    void OnServerClosed();

    // The list. Calls that arrived and are not listed yet are listed first by anything
    // that reads the list.
    void AddListRows(const QList<qsizetype> &calls);
    void ListArrivedCalls();
    void RebuildList();
    // The list is built anew with progress told every kListingStep calls.
    static constexpr qsizetype kListingStep = 65536;
    void SortByColumn(int column);
    void ClearEntries();
    void ResetFilters();

    // Files and printing.
    void ExportCalls();
    bool ExportTo(const QString &path);
    void ReadFromFile();
    bool ImportCalls(const QString &path, const QString &upperExtension);
    void PrintCalls();
    // A printout of more pages is printed only when the user says so.
    static constexpr int kAskPages = 300;
    // The printout on a printer already set up; false when the list is empty, or
    // when it was not printed whole.
    bool PrintOn(QPrinter &printer);

    int GetState() const { return m_state; }
    QByteArray GetQuery() const { return m_query; }
    const calllog::CallStore &Entries() const { return m_calls; }
    QList<calllog::CallRow> Rows() const { return m_model.Rows(); }
    qsizetype RowCount() const { return m_model.size(); }
    bool IsAscending() const { return m_ascending; }
    QString LastCommand() const { return m_lastCommand; }

private:
    void sendLogin();
    void sendLogCountRequest();
    void sendText(const QString &text);
    void onQueryAnswer();
    void onCallRecord();
    void onTextReply();
    // The filters' values, read once per rebuild.
    struct Filters {
        QSet<QString> hidden[3]; // unchecked lines, extensions, types
        QString prefix;
        QDate from, to;
        QTime startFrom, startTo;
        qint64 shortest = 0, longest = -1; // -1: no upper limit
    };
    Filters currentFilters() const;
    void rebuildList(const std::function<void(int)> &progress);
    static bool passes(const Filters &filters, const CallLogEntry &entry);
    void addFilterValues(const CallLogEntry &entry);
    void enableOutput(bool on);
    void userMessage(const QString &text, unsigned flags);
    QString loginExtensionNumber() const;
    int kindCode() const;
    QStringList columnTitles() const;

    std::unique_ptr<Ui::CPageGestioneTrafficoTelefonico> m_ui;
    calllog::CallStore m_calls;
    CCallLogListModel m_model{m_calls};
    QList<qsizetype> m_arrived; // calls of m_calls for the list at the next tick
    int m_access = 0;
    QString m_loginExtension;
    int m_state = Idle;
    int m_pending = 0;
    int m_retry = 0;
    QString m_lastCommand;
    QByteArray m_query;
    QString m_description;
    QSet<QString> m_filterValues[3]; // what the three check lists hold
    bool m_ascending = true;
    bool m_rebuilding = false;
    // Where the calls listed were read (none before the first reading): the count
    // label counts them and those listed.
    bool m_read = false;
    bool m_fromFile = false;
    // The list was read from a file whose called numbers may have lost their leading
    // zeros: a save does not vouch for them (calllog::Vouch).
    bool m_numbersInDoubt = false;
    // A reading begins: the last one's calls, extensions offered and label go.
    void beginReading(bool fromFile);
    // The date filter from the first to the last day of the calls read.
    void openDatesOnCalls();
    // Calls the login may see (all but other extensions' with an extension password):
    // those the list does not show are left out by the filters.
    qsizetype m_accessible = 0;
    void showFileCount();
    // While a progress window lets events run, the rows being written or printed
    // stay as they are (calls that arrive are appended after them, a rebuild waits);
    // a new reading from the exchange empties the list and ends the work.
    bool m_listBusy = false;
    quint32 m_listGeneration = 0;
    struct BusyList {
        explicit BusyList(CPageGestioneTrafficoTelefonico &page) : m_page(page), m_generation(page.m_listGeneration)
        {
            m_page.m_listBusy = true;
        }
        ~BusyList() { m_page.m_listBusy = false; }
        bool Unchanged() const { return m_page.m_listGeneration == m_generation; }
        CPageGestioneTrafficoTelefonico &m_page;
        quint32 m_generation;
    };
};

} // namespace net
