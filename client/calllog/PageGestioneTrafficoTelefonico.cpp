/*
 * Drives the call-log page: calls come from the exchange or from a file into m_calls, pass the
 * filters in rebuildList() and appear as rows of m_model, which hold positions in m_calls. The
 * talk with the exchange is a state machine: m_state is the answer awaited, m_pending what follows
 * the login, and replies and kReplyTimer move it on. Call records arrive one by one, are listed in
 * batches by kRowTimer, and the list is rebuilt once they pause. Sorting or clearing m_calls makes
 * the rows' positions stale, so the rows must be rebuilt or cleared with it.
 */
#include "client/calllog/PageGestioneTrafficoTelefonico.h"

#include "client/calllog/CallIcons.h"
#include "client/calllog/CallPrint.h"
#include "client/calllog/LetturaLogDlg.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "wire/ServerMessage.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"

#include "ui_CPageGestioneTrafficoTelefonico.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeView>
#include <algorithm>
#include <utility>

namespace net {

using calllog::CallRow;

namespace {
const QDate kFilterDay(2000, 1, 1);
// Column widths in hundredths of the list's width.
constexpr int kColumnShares[9] = {12, 7, 6, 30, 10, 8, 8, 12, 20};

} // namespace

// --- the lists' models

CCallRowsModel::CCallRowsModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int k = 0; k < 6; ++k)
        m_icons[size_t(k)] = QIcon(CallIcons::CallKind(k));
}

int CCallRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 9;
}

QString CCallRowsModel::Cell(const CallRow &r, int column)
{
    switch (column) {
    case 0: return r.line;
    case 1: return r.extension;
    case 2: return r.type;
    case 3: return r.number;
    case 4: return r.date;
    case 5: return r.start;
    case 6: return r.duration;
    case 7: return r.cost;
    case 8: return r.band;
    default: return {};
    }
}

// Serves both list models. Each fetches its row through shownRow(), and the reference is used up
// here before another row is asked for, so a model may build rows one at a time.
QVariant CCallRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CallRow &r = shownRow(index.row());
    if (role == Qt::DisplayRole)
        return Cell(r, index.column());
    // m_icons holds images 0 to 5; a row with another number shows its text without an icon.
    if (role == Qt::DecorationRole && index.column() == 0 && r.image >= 0 && r.image < 6)
        return m_icons[size_t(r.image)];
    if (role == Qt::UserRole)
        return r.image;
    return {};
}

QVariant CCallRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_titles.size())
        return m_titles[section];
    return {};
}

void CCallRowsModel::SetTitles(const QStringList &titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, 8);
}

int CCallListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

void CCallListModel::SetRows(QList<CallRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CCallListModel::Append(const QList<CallRow> &rows)
{
    if (rows.isEmpty())
        return;
    // Qt wants the last new row, not the one after it: three rows added to ten are 10 to 12.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
}

void CCallListModel::Clear()
{
    SetRows({});
}

// --- the page's list model

CCallLogListModel::CCallLogListModel(const calllog::CallStore &calls, QObject *parent)
    : CCallRowsModel(parent), m_calls(calls)
{}

int CCallLogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Unpacks the call from the store each time. Its cost and band were settled by Price() and are
// taken from the row, not worked out again.
CallRow CCallLogListModel::RowAt(qsizetype row) const
{
    const Row &r = m_rows[size_t(row)];
    return calllog::RowOf(m_calls.at(r.call), r.cost, m_bands.value(r.band));
}

QList<CallRow> CCallLogListModel::Rows() const
{
    QList<CallRow> out;
    out.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        out.append(RowAt(k));
    return out;
}

const CallRow &CCallLogListModel::shownRow(int row) const
{
    // A view asks for many cells of the same row in turn, so the last row built is kept. SetRows()
    // and Clear() reset m_shownRow; Append() leaves the rows already there unchanged and need not.
    if (m_shownRow != row) {
        m_shown = RowAt(row);
        m_shownRow = row;
    }
    return m_shown;
}

// Works out cost and band once for a row. The band is kept as a position in m_bands, which holds
// each distinct name once. Clear() empties m_bands, so a row priced before a Clear() must not be
// put in the list after it.
CCallLogListModel::Row CCallLogListModel::Price(qsizetype call, const CallLogEntry &entry, CConfigModel &model)
{
    QString band;
    double cost = calllog::PriceCall(entry, model, &band);
    // A file's cost is what the user has where no tariff of this program prices the call.
    if (band.isEmpty() && m_calls.costRead(call))
        cost = entry.cost * 100.0;
    auto it = m_bandIndex.constFind(band);
    if (it == m_bandIndex.constEnd()) {
        it = m_bandIndex.insert(band, quint32(m_bands.size()));
        m_bands.append(band);
    }
    return {qint32(call), it.value(), cost};
}

void CCallLogListModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    // m_bands stays as it is, because the new rows already point into it.
    m_rows = std::move(rows);
    m_shownRow = -1;
    endResetModel();
}

void CCallLogListModel::Append(const std::vector<Row> &rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

void CCallLogListModel::Clear()
{
    beginResetModel();
    // Swapped with an empty vector so that the memory of a long list is given back.
    std::vector<Row>().swap(m_rows);
    m_bands.clear();
    m_bandIndex.clear();
    m_shownRow = -1;
    endResetModel();
}

// --- the page

CPageGestioneTrafficoTelefonico::CPageGestioneTrafficoTelefonico(QWidget *parent)
    : PropertyPage(parent), m_ui(std::make_unique<Ui::CPageGestioneTrafficoTelefonico>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
    m_query = QByteArray(12, '\0');
}

CPageGestioneTrafficoTelefonico::~CPageGestioneTrafficoTelefonico()
{
    CServerLink &link = theServerLink();
    link.SetCallLogReceiver(nullptr);
    // Another receiver may have taken this page's place since, and is then left alone.
    if (link.GetReceiver() == this)
        link.SetReceiver(nullptr);
}

QStringList CPageGestioneTrafficoTelefonico::columnTitles() const
{
    return {Loc("Linea Urbana"), Loc("Interno"), Loc("Tipo"), Loc("Numero"), Loc("Data"),
            Loc("Ora"), Loc("Durata"), Loc("Costo"), Loc("Fascia")};
}

QString CPageGestioneTrafficoTelefonico::loginExtensionNumber() const
{
    QString ext = theConfigModel().GetLoginExtension();
    // "011" names numbering-plan entry 11.
    if (ext.startsWith(u'0'))
        ext = theConfigModel().GetPncNumberText(ext.toInt());
    return ext;
}

bool CPageGestioneTrafficoTelefonico::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    CConfigModel &model = theConfigModel();
    // Level 2 may delete calls. Level 3 is held to its own extension: here in the two combo boxes,
    // later in onCallRecord() and rebuildList().
    m_access = model.GetAccessLevel();
    Item<QCheckBox>(IDC_FROM_FILE)->setChecked(false);
    Item<QCheckBox>(IDC_FROM_PABX)->setChecked(true);

    // Only the main password deletes calls.
    const bool mayDelete = m_access == 2;
    for (int id : {int(IDC_DEL_IN), int(IDC_DEL_OUT), int(IDC_DEL_MISSED), int(IDC_DEL_EXT), int(IDC_DELETE)})
        GetDlgItem(id)->setEnabled(mayDelete);

    m_loginExtension = loginExtensionNumber();
    for (int id : {int(IDC_REQ_EXT), int(IDC_DEL_EXT)}) {
        auto *combo = Item<QComboBox>(id);
        combo->clear();
        if (m_access == 3) {
            combo->addItem(m_loginExtension);
        } else {
            combo->addItem(Loc("Tutti"));
            if (const QStringList *numbers = model.GetExtensionNumberList())
                combo->addItems(*numbers);
        }
        combo->setCurrentIndex(0);
    }

    auto *list = Item<QTreeView>(IDC_LIST);
    list->setModel(&m_model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(17, 16));
    m_model.SetTitles(columnTitles());
    // Shares of the list's width, never narrower than a column's widest value.
    const int a = std::max(list->viewport()->width(), 700) / 100;
    const QFontMetrics fm(list->font());
    const char *const widest[9] = {"0000", "000", "W", "", "00/00/0000", "00:00:00", "000:00:00", "0000.00", ""};
    for (int c = 0; c < 9; ++c) {
        // Column 0 gets more room than the others because its icon stands beside the text.
        const int content = fm.horizontalAdvance(QString::fromLatin1(widest[c])) + (c == 0 ? 40 : 16);
        const int title = fm.horizontalAdvance(m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
        list->header()->resizeSection(c, std::max({kColumnShares[c] * a, content, title}));
    }
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });

    CServerLink &link = theServerLink();
    link.SetCallLogReceiver(this);
    link.SetReceiver(this);

    m_query = QByteArray(12, '\0');
    Item<QDateEdit>(IDC_DATE_FROM)->setDate(kFilterDay);
    Item<QDateEdit>(IDC_DATE_TO)->setDate(QDate::currentDate());
    Item<QTimeEdit>(IDC_START_FROM)->setTime(QTime(0, 0));
    Item<QTimeEdit>(IDC_START_TO)->setTime(QTime(23, 59, 59));
    Item<QTimeEdit>(IDC_DUR_MIN)->setTime(QTime(0, 0));
    Item<QTimeEdit>(IDC_DUR_MAX)->setTime(QTime(23, 59, 59));
    // Nothing is listed yet, so there is nothing to save or print.
    enableOutput(false);

    if (link.IsLoggedIn()) {
        link.ClearReplyQueue();
        // The login goes first. Its answer finds m_pending at WaitCount, and onTextReply() then
        // asks for the number of calls in the exchange's log.
        m_pending = WaitCount;
        m_retry = 0;
        sendLogin();
        SetTimer(kReplyTimer, kReplyTimeout);
    }
    ResetFilters();

    // Filters: a click on a check list toggles its item; every other change rebuilds.
    for (int id : {int(IDC_LINES), int(IDC_EXTENSIONS), int(IDC_TYPES)}) {
        auto *lw = Item<QListWidget>(id);
        connect(lw, &QListWidget::itemChanged, this, [this] {
            if (!m_rebuilding)
                RebuildList();
        });
        // A click anywhere on a line turns its check over.
        connect(lw, &QListWidget::itemClicked, this, [](QListWidgetItem *item) {
            // Changing the state emits itemChanged, and the connection above rebuilds the list
            // from that.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
    }
    connect(Item<QLineEdit>(IDC_PREFIX), &QLineEdit::textChanged, this, [this] { RebuildList(); });
    for (int id : {int(IDC_DATE_FROM), int(IDC_DATE_TO)})
        connect(Item<QDateEdit>(id), &QDateEdit::dateChanged, this, [this] { RebuildList(); });
    for (int id : {int(IDC_START_FROM), int(IDC_START_TO), int(IDC_DUR_MIN), int(IDC_DUR_MAX)})
        connect(Item<QTimeEdit>(id), &QTimeEdit::timeChanged, this, [this] { RebuildList(); });
    return true;
}

void CPageGestioneTrafficoTelefonico::OnHelp()
{
    CUtility::ShowHelp(QStringLiteral("GestioneLog.html"));
}

bool CPageGestioneTrafficoTelefonico::OnCommand(int id)
{
    switch (id) {
    case IDC_READ: OnRead(); return true;
    case IDC_FROM_FILE:
        // The two sources are check boxes that work as a pair: ticking one clears the other,
        // switches the request controls and changes the button's text. Unticking one does nothing
        // here.
        if (Item<QCheckBox>(IDC_FROM_FILE)->isChecked()) {
            Item<QCheckBox>(IDC_FROM_PABX)->setChecked(false);
            for (int c : {int(IDC_REQ_EXT), int(IDC_REQ_IN), int(IDC_REQ_OUT), int(IDC_REQ_MISSED)})
                GetDlgItem(c)->setEnabled(false);
            SetDlgItemText(IDC_READ, Loc("Sfoglia"));
        }
        return true;
    case IDC_FROM_PABX:
        if (Item<QCheckBox>(IDC_FROM_PABX)->isChecked()) {
            Item<QCheckBox>(IDC_FROM_FILE)->setChecked(false);
            for (int c : {int(IDC_REQ_EXT), int(IDC_REQ_IN), int(IDC_REQ_OUT), int(IDC_REQ_MISSED)})
                GetDlgItem(c)->setEnabled(true);
            SetDlgItemText(IDC_READ, Loc("Leggi"));
        }
        return true;
    case IDC_DELETE: OnDelete(); return true;
    case IDC_SAVE: ExportCalls(); return true;
    case IDC_PRINT: PrintCalls(); return true;
    default: return PropertyPage::OnCommand(id);
    }
}

void CPageGestioneTrafficoTelefonico::userMessage(const QString &text, unsigned flags)
{
    platform::MessageBox(text, Loc("Messaggio per l'utente"), flags);
}

void CPageGestioneTrafficoTelefonico::enableOutput(bool on)
{
    GetDlgItem(IDC_SAVE)->setEnabled(on);
    GetDlgItem(IDC_PRINT)->setEnabled(on);
}

// --- the exchange

void CPageGestioneTrafficoTelefonico::sendText(const QString &text)
{
    // Kept so that OnTimer() can send the same command again when no answer comes.
    m_lastCommand = text;
    theServerLink().SendText(text, MSG_PABX_TEXT);
}

void CPageGestioneTrafficoTelefonico::sendLogin()
{
    if (!theServerLink().IsLoggedIn())
        return;
    // SendDelete() adds the name of each kind it deletes to this text. A new login starts a new
    // operation, so the names of the last one are dropped.
    m_description.clear();
    m_state = WaitLogin;
    sendText(theConfigModel().GetLoginCommand());
}

void CPageGestioneTrafficoTelefonico::sendLogCountRequest()
{
    m_state = WaitCount;
    m_retry = 0;
    sendText(QStringLiteral("*707#"));
    SetTimer(kReplyTimer, kReplyTimeout);
}

// Asks for the count from the start, login included, as is needed after a delete. Replies still
// queued are dropped, so that an old one is not taken for the answer to this login.
void CPageGestioneTrafficoTelefonico::RequestLogCount()
{
    theServerLink().ClearReplyQueue();
    m_pending = WaitCount;
    m_retry = 0;
    sendLogin();
    SetTimer(kReplyTimer, kReplyTimeout);
}

// The code is a sum of 1 for incoming, 2 for outgoing and 5 for missed calls: incoming and missed
// give 6, all three give 8. With nothing ticked it is 0, and SendLogQuery() then sends nothing.
int CPageGestioneTrafficoTelefonico::kindCode() const
{
    const bool e = Item<QCheckBox>(IDC_REQ_IN)->isChecked();
    const bool u = Item<QCheckBox>(IDC_REQ_OUT)->isChecked();
    const bool n = Item<QCheckBox>(IDC_REQ_MISSED)->isChecked();
    if (e && u && n) return 8;
    if (e && u) return 3;
    if (e && n) return 6;
    if (e) return 1;
    if (u && n) return 7;
    if (u) return 2;
    if (n) return 5;
    return 0;
}

void CPageGestioneTrafficoTelefonico::OnRead()
{
    if (Item<QCheckBox>(IDC_FROM_FILE)->isChecked())
        ReadFromFile();
    else
        SendLogQuery();
}

void CPageGestioneTrafficoTelefonico::SendLogQuery()
{
    CServerLink &link = theServerLink();
    link.ClearReplyQueue();
    // The query is built in a member because OnTimer() sends the same twelve bytes again while no
    // answer comes.
    m_query[0] = char(0x0B);
    m_query[1] = 1;
    m_query[2] = 0;
    const int code = kindCode();
    const QString ext = Item<QComboBox>(IDC_REQ_EXT)->currentText();
    // Two layouts. For all extensions the code of the kinds is in byte 8; for a single one byte 8
    // holds its numbering-plan index and the code moves to byte 11. The text compared is the one
    // OnInitDialog() put in the combo box.
    if (ext == Loc("Tutti")) {
        m_query[3] = 1;
        m_query[6] = 4;
        m_query[7] = 0;
        m_query[8] = char(code);
    } else {
        const int index = theConfigModel().FindPncIndex(ext);
        if (index < 0)
            return;
        m_query[3] = 2;
        m_query[6] = 0;
        m_query[7] = 0;
        m_query[8] = char(index);
        m_query[9] = 4;
        m_query[10] = 0;
        m_query[11] = char(code);
    }
    m_state = WaitQuery;
    if (code == 0) {
        m_state = Idle;
        return;
    }
    m_retry = 0;
    link.SendData(m_query.constData(), int(m_query.size()), MSG_PABX_QUERY);
    SetTimer(kReplyTimer, kReplyTimeout);
}

void CPageGestioneTrafficoTelefonico::OnDelete()
{
    if (!theServerLink().IsLoggedIn())
        return;
    const bool e = Item<QCheckBox>(IDC_DEL_IN)->isChecked();
    const bool u = Item<QCheckBox>(IDC_DEL_OUT)->isChecked();
    const bool n = Item<QCheckBox>(IDC_DEL_MISSED)->isChecked();
    // Chooses the first command; onTextReply() sends the next ticked kind once this one is
    // answered. With incoming and missed ticked, WaitDeleteIn is sent now and WaitDeleteMissed
    // after it. All three ticked need one command.
    if (e && u && n)
        m_pending = WaitDeleteAll;
    else if (e)
        m_pending = WaitDeleteIn;
    else if (u)
        m_pending = WaitDeleteOut;
    else if (n)
        m_pending = WaitDeleteMissed;
    else
        return;
    const QString text = Loc("Le chiamate cancellate non potranno più essere recuperate.") + u'\n'
        + Loc("Confermi la cancellazione?");
    // Enter answers Annulla: nothing is deleted.
    if (platform::MessageBox(text, Loc("Messaggio per l'utente"),
                             platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDOK)
        return;
    m_retry = 0;
    sendLogin();
    SetTimer(kReplyTimer, kReplyTimeout);
}

// A negative index means that the extension was not found, and SendDelete() refuses it.
// kAllExtensions must therefore not be negative.
int CPageGestioneTrafficoTelefonico::GetDeleteExtensionIndex() const
{
    const QString ext = Item<QComboBox>(IDC_DEL_EXT)->currentText();
    if (ext == Loc("Tutti"))
        return kAllExtensions;
    return theConfigModel().FindPncIndex(ext);
}

bool CPageGestioneTrafficoTelefonico::SendDelete(int kind)
{
    const int index = GetDeleteExtensionIndex();
    if (index < 0 || kind < WaitDeleteAll || kind > WaitDeleteMissed)
        return false;
    m_state = kind;
    // Both tables follow the order of the kinds from WaitDeleteAll to WaitDeleteMissed, and so
    // does the one in onTextReply(). A kind becomes an index by subtraction, so the kinds and the
    // three tables must change together.
    static const char *const names[] = {"Tutte le chiamate", "Chiamate entranti", "Chiamate uscenti",
                                        "Chiamate non risposte"};
    static const char *const codes[] = {"706", "704", "705", "703"};
    m_description += Loc(names[kind - WaitDeleteAll]);
    m_retry = 0;
    // Deleting the outgoing calls of index 11 sends "*705*011#".
    sendText(QString::asprintf("*%s*0%d#", codes[kind - WaitDeleteAll], index));
    SetTimer(kReplyTimer, kReplyTimeout);
    return true;
}

void CPageGestioneTrafficoTelefonico::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    if (message == WM_SERVER_MESSAGE)
        OnServerMessage(int(wparam));
    else if (message == WM_SERVER_CLOSED)
        OnServerClosed();
    else
        PropertyPage::OnAppMessage(message, wparam, lparam);
}

void CPageGestioneTrafficoTelefonico::OnServerMessage(int kind)
{
    if (m_state == WaitServer && kind == MSG_SERVER_COMMAND) {
        // The server answered what it answers by itself: the exchange is the silent one.
        QString answer;
        // The text is not used; popping it keeps it from being read later as the reply to another
        // command.
        theServerLink().PopReplyText(answer);
        KillTimer(kReplyTimer);
        m_state = Idle;
        userMessage(SilenceText(true), platform::MB_OK);
        return;
    }
    switch (kind) {
    case MSG_SERVER_BUSY:
        // With the timer stopped, OnTimer() does not repeat the command to a busy server.
        KillTimer(kReplyTimer);
        TellServerBusy();
        break;
    case MSG_PABX_QUERY: onQueryAnswer(); break;
    case kCallLogNotice: onCallRecord(); break;
    case MSG_PABX_DISCONNECT:
    case MSG_PABX_CONNECT: break;
    default: onTextReply(); break;
    }
}

void CPageGestioneTrafficoTelefonico::onQueryAnswer()
{
    CServerLink &link = theServerLink();
    char record[ServerMessage::kRecordSize];
    // The message is popped before the state is looked at, so one that comes when no query waits
    // does not stay in the queue as the answer to a later query.
    if (!link.PopReplyMessage(record) || m_state != WaitQuery)
        return;
    const ServerMessage m = ServerMessage::Decode(record);
    if (m.DataLength() == 0)
        return;
    KillTimer(kReplyTimer);
    if (m.DataLength() >= 2 && static_cast<unsigned char>(m.payload[1]) == calllog::kQueryAccepted) {
        // The old list is given up here, once the exchange has accepted the query; until then it
        // stays on the page.
        beginReading(false);
        m_state = Idle;
        m_retry = 0;
        enableOutput(true);
    } else {
        // Not accepted: m_state stays WaitQuery, and OnTimer() sends the query again when the time
        // is up.
        SetTimer(kReplyTimer, kReplyTimeout);
    }
}

void CPageGestioneTrafficoTelefonico::onCallRecord()
{
    char record[ServerMessage::kRecordSize];
    if (!theServerLink().PopCallLogMessage(record))
        return;
    // Each record stops the rebuild timer and starts it again at the end, so the rebuild comes one
    // kRebuildDelay after the last record and not between two of them.
    KillTimer(kRebuildTimer);
    const ServerMessage m = ServerMessage::Decode(record);
    // A record needs its 26 bytes after the two header bytes.
    if (static_cast<unsigned char>(m.payload[1]) == calllog::kCallData
        && m.DataLength() >= 2 + calllog::kRecordSize) {
        CallLogEntry entry;
        calllog::ParseCallRecord(reinterpret_cast<const unsigned char *>(m.payload.data() + 2), entry,
                                 theConfigModel());
        m_calls.append(entry);
        // Every parsed record is stored, but at level 3 those of other extensions are neither
        // counted nor listed.
        if (m_access != 3 || entry.extension == m_loginExtension) {
            ++m_accessible;
            // Listed with the others that arrive before the tick: the list is laid out
            // and scrolled once for all of them.
            if (m_arrived.isEmpty())
                SetTimer(kRowTimer, kRowTick);
            // The position is enough: the entry is already in m_calls, and AddListRows() unpacks
            // it from there.
            m_arrived.append(m_calls.size() - 1);
        }
    }
    SetTimer(kRebuildTimer, kRebuildDelay);
}

void CPageGestioneTrafficoTelefonico::onTextReply()
{
    CServerLink &link = theServerLink();
    const bool waiting = m_state == WaitLogin || (m_state >= WaitDeleteAll && m_state <= WaitDeleteMissed)
        || m_state == WaitCount;
    QString reply;
    if (waiting)
        KillTimer(kReplyTimer);
    // The reply is popped first, whatever the state, so that one nobody waits for does not stay in
    // the queue.
    if (!link.PopReplyText(reply) || !waiting)
        return;
    // The service code follows the first character: "*707*12#" gives "707".
    const QString code = reply.mid(1, 3);
    switch (m_state) {
    case WaitLogin: {
        // Deleting calls needs a password; counting them does not.
        const exchange::LoginAnswer answer = exchange::ReadLoginAnswer(reply);
        const bool accepted = answer == exchange::LoginAnswer::MainPassword
            || answer == exchange::LoginAnswer::ExtensionPassword
            || (answer == exchange::LoginAnswer::NoPassword && m_pending == WaitCount);
        if (!accepted)
            return;
        if (m_pending >= WaitDeleteAll && m_pending <= WaitDeleteMissed)
            SendDelete(m_pending);
        else if (m_pending == WaitCount)
            sendLogCountRequest();
        return;
    }
    case WaitDeleteAll:
    case WaitDeleteIn:
    case WaitDeleteOut:
    case WaitDeleteMissed: {
        static const char *const codes[] = {"706", "704", "705", "703"};
        if (reply.size() <= 6 || code != QLatin1String(codes[m_state - WaitDeleteAll]))
            return;
        // The kinds go in the order incoming, outgoing, missed: each answer sends the next ticked
        // one, and the description joins their names with '/'. With incoming and outgoing ticked,
        // the answer to "704" sends "705", and the answer to that ends the chain.
        const bool outChecked = Item<QCheckBox>(IDC_DEL_OUT)->isChecked();
        const bool missedChecked = Item<QCheckBox>(IDC_DEL_MISSED)->isChecked();
        if (m_state == WaitDeleteIn && (outChecked || missedChecked)) {
            m_description += u'/';
            SendDelete(outChecked ? WaitDeleteOut : WaitDeleteMissed);
            return;
        }
        if (m_state == WaitDeleteOut && missedChecked) {
            m_description += u'/';
            SendDelete(WaitDeleteMissed);
            return;
        }
        const int index = GetDeleteExtensionIndex();
        QString text;
        if (index == kAllExtensions)
            text = QStringLiteral("%1 %2 %3").arg(m_description, Loc("di tutti gli interni"), Loc("sono state cancellate"));
        else
            text = QStringLiteral("%1 %2 %3 %4")
                       .arg(m_description, Loc("dell'interno"), Item<QComboBox>(IDC_DEL_EXT)->currentText(),
                            Loc("sono state cancellate"));
        // The state is idle before the message box opens, so a reply handled while it is up finds
        // no delete under way. RequestLogCount() comes last and logs in again, to show how many
        // calls are left.
        m_state = Idle;
        userMessage(text, platform::MB_ICONINFORMATION);
        RequestLogCount();
        return;
    }
    case WaitCount:
        // The answer to a login can still come in this state; the count is then asked for again.
        if (exchange::IsLoginAccepted(reply)) {
            sendLogCountRequest();
            return;
        }
        if (reply.size() > 6 && code == QLatin1String("707")) {
            // The number stands between position 5 and the '#': in "*707*12#" the '#' is at 7, so
            // mid(5, 2) gives 12. Without a '#' the rest of the reply is taken.
            const qsizetype hash = reply.indexOf(u'#', 5);
            const int n = reply.mid(5, hash < 0 ? -1 : hash - 5).toInt();
            SetDlgItemText(IDC_COUNT, QStringLiteral("%1 %2").arg(n).arg(Loc("chiamate nel log del PABX")));
            // Sent through the link and not by sendText(), so m_lastCommand is left alone; no
            // timer is started, as no answer is waited for.
            link.SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
            m_retry = 0;
            m_state = Idle;
        }
        return;
    default:
        return;
    }
}

void CPageGestioneTrafficoTelefonico::OnTimer(int id)
{
    if (id == kRowTimer) {
        ListArrivedCalls();
        return;
    }
    if (id == kRebuildTimer) {
        // The list is being written or printed row by row: rebuilt after.
        if (m_listBusy)
            return;
        // Stopped after the test above and not before it, so that the timer is still there to
        // bring the rebuild back when the list is no longer busy.
        KillTimer(kRebuildTimer);
        // The exchange's calls arrive until this pause: the dates open on them.
        if (!m_fromFile)
            openDatesOnCalls();
        RebuildList();
        return;
    }
    if (id != kReplyTimer)
        return;
    KillTimer(kReplyTimer);
    if (m_state == WaitServer) {
        m_state = Idle;
        // The server has not answered its own question either, so the text is the other one from
        // that in OnServerMessage().
        userMessage(SilenceText(false), platform::MB_OK);
        return;
    }
    // A query, a delete or a count is sent three times at most: m_retry is 0 and 1 at the first
    // two silences, which send it again, and 2 at the third, which turns to the server.
    if (m_retry >= 2) {
        // Which of the two is silent: the server is asked something it answers by itself.
        m_retry = 0;
        m_state = WaitServer;
        AskServerItself();
        SetTimer(kReplyTimer, kServerAnswerMs);
        return;
    }
    ++m_retry;
    CServerLink &link = theServerLink();
    if ((m_state >= WaitDeleteAll && m_state <= WaitDeleteMissed) || m_state == WaitCount) {
        link.SendText(m_lastCommand, MSG_PABX_TEXT);
        SetTimer(kReplyTimer, kReplyTimeout);
    } else if (m_state == WaitQuery) {
        link.SendData(m_query.constData(), int(m_query.size()), MSG_PABX_QUERY);
        SetTimer(kReplyTimer, kReplyTimeout);
    }
}

void CPageGestioneTrafficoTelefonico::OnServerClosed()
{
    KillTimer(kReplyTimer);
    m_state = Idle;
    TellServerClosed();
    // The sheet stays open, so edits of the tariff page can still be confirmed;
    // nothing here can reach the exchange any more.
    for (int id : {int(IDC_DEL_IN), int(IDC_DEL_OUT), int(IDC_DEL_MISSED), int(IDC_DEL_EXT), int(IDC_DELETE),
                   int(IDC_FROM_PABX)})
        GetDlgItem(id)->setEnabled(false);
    // The page goes over to files as if the user had ticked the box: OnCommand() clears the other
    // source, disables the request controls and changes the button's text.
    if (!Item<QCheckBox>(IDC_FROM_FILE)->isChecked()) {
        Item<QCheckBox>(IDC_FROM_FILE)->setChecked(true);
        OnCommand(IDC_FROM_FILE);
    }
}

// --- the list

void CPageGestioneTrafficoTelefonico::AddListRows(const QList<qsizetype> &calls)
{
    if (calls.isEmpty())
        return;
    // The rows are added without asking the filters. Those are applied by rebuildList(), which
    // runs when the records pause.
    std::vector<CCallLogListModel::Row> rows;
    rows.reserve(size_t(calls.size()));
    CConfigModel &model = theConfigModel();
    for (qsizetype call : calls) {
        const CallLogEntry entry = m_calls.at(call);
        rows.push_back(m_model.Price(call, entry, model));
        addFilterValues(entry);
    }
    m_model.Append(rows);
    if (auto *list = Item<QTreeView>(IDC_LIST); list && !m_rebuilding)
        list->scrollToBottom();
}

void CPageGestioneTrafficoTelefonico::ListArrivedCalls()
{
    KillTimer(kRowTimer);
    // Taken out before it is listed. onCallRecord() starts kRowTimer when m_arrived is empty, so
    // whoever stops the timer must empty the list too, or later calls would wait without a tick.
    const QList<qsizetype> arrived = std::exchange(m_arrived, {});
    AddListRows(arrived);
}

void CPageGestioneTrafficoTelefonico::addFilterValues(const CallLogEntry &entry)
{
    // Setting up an item emits itemChanged, which would rebuild the list for each new value. The
    // old flag is put back and not cleared, because rebuildList() calls this with it already set.
    const bool was = m_rebuilding;
    m_rebuilding = true;
    const int ids[3] = {IDC_LINES, IDC_EXTENSIONS, IDC_TYPES};
    const QString *values[3] = {&entry.line, &entry.extension, &entry.type};
    for (int k = 0; k < 3; ++k) {
        // A value already offered keeps the tick the user left on it.
        if (m_filterValues[k].contains(*values[k]))
            continue;
        m_filterValues[k].insert(*values[k]);
        auto *item = new QListWidgetItem(*values[k], Item<QListWidget>(ids[k]));
        // Were the item user-checkable, Qt would turn the check on a click on the box itself, and
        // the click handler would turn it straight back.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // the click handler checks
        item->setCheckState(Qt::Checked);
    }
    m_rebuilding = was;
}

void CPageGestioneTrafficoTelefonico::ResetFilters()
{
    SetDlgItemText(IDC_COUNT, QString());
    m_rebuilding = true;
    for (int id : {int(IDC_LINES), int(IDC_EXTENSIONS), int(IDC_TYPES)})
        Item<QListWidget>(id)->clear();
    // These sets mirror what the check lists hold. A value left in one would not be offered again
    // by addFilterValues().
    for (QSet<QString> &values : m_filterValues)
        values.clear();
    m_rebuilding = false;
}

CPageGestioneTrafficoTelefonico::Filters CPageGestioneTrafficoTelefonico::currentFilters() const
{
    Filters f;
    const int ids[3] = {IDC_LINES, IDC_EXTENSIONS, IDC_TYPES};
    for (int k = 0; k < 3; ++k) {
        const QListWidget *list = Item<QListWidget>(ids[k]);
        // The unticked values are collected and not the ticked ones, so that a value no list
        // offers yet is not hidden.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() != Qt::Checked)
                f.hidden[k].insert(list->item(i)->text());
    }
    f.prefix = GetDlgItemText(IDC_PREFIX);
    f.from = Item<QDateEdit>(IDC_DATE_FROM)->date();
    f.to = Item<QDateEdit>(IDC_DATE_TO)->date();
    f.startFrom = Item<QTimeEdit>(IDC_START_FROM)->time();
    f.startTo = Item<QTimeEdit>(IDC_START_TO)->time();
    // Durations are compared in whole seconds: 00:05:00 gives 300.
    f.shortest = Item<QTimeEdit>(IDC_DUR_MIN)->time().msecsSinceStartOfDay() / 1000;
    const QTime longest = Item<QTimeEdit>(IDC_DUR_MAX)->time();
    // The picker's last value is "no limit": calls of a day or more stay listed.
    f.longest = longest == QTime(23, 59, 59) ? -1 : longest.msecsSinceStartOfDay() / 1000;
    return f;
}

bool CPageGestioneTrafficoTelefonico::passes(const Filters &f, const CallLogEntry &e)
{
    // A value the check list does not hold passes.
    if (f.hidden[0].contains(e.line) || f.hidden[1].contains(e.extension) || f.hidden[2].contains(e.type))
        return false;
    if (!f.prefix.isEmpty() && !e.number.startsWith(f.prefix))
        return false;
    // An undated call has an invalid date, which is smaller than a valid one, so it is left out of
    // the list.
    if (e.date < f.from || e.date > f.to)
        return false;
    // Seconds of the start are dropped before the comparison.
    const QTime start(e.start.hour(), e.start.minute());
    // A call at 10:30:45 counts as 10:30 and passes an upper limit of 10:30:00.
    if (start < f.startFrom || start > f.startTo)
        return false;
    const qint64 s = calllog::EntryDuration(e);
    return s >= f.shortest && (f.longest < 0 || s <= f.longest);
}

void CPageGestioneTrafficoTelefonico::RebuildList()
{
    rebuildList({});
}

void CPageGestioneTrafficoTelefonico::rebuildList(const std::function<void(int)> &progress)
{
    // Not again from within (a timer while the progress window paints).
    if (!IsInitialized() || m_rebuilding)
        return;
    // The calls that arrived are among the entries the list is built from; those
    // that arrive while it is built are listed at the next tick.
    m_arrived.clear();
    KillTimer(kRowTimer);
    m_rebuilding = true;
    // Fixed before the loop: the progress window handles events, and a call stored meanwhile is
    // not part of this pass.
    const qsizetype count = m_calls.size();
    std::vector<CCallLogListModel::Row> rows;
    rows.reserve(size_t(count));
    CConfigModel &model = theConfigModel();
    const Filters filters = currentFilters();
    // Cleared before the first Price(), because Clear() empties the bands that the rows built
    // below point into.
    m_model.Clear();
    m_accessible = 0;
    for (qsizetype k = 0; k < count; ++k) {
        // Thousandths of the calls gone through: halfway gives 500. The division is sound, as
        // count is above 0 inside the loop.
        if (progress && k % kListingStep == 0)
            progress(int(k * 1000 / count));
        const CallLogEntry e = m_calls.at(k);
        if (m_access == 3 && e.extension != m_loginExtension)
            continue;
        // Counted before the filters, so that the label and ExportTo() can tell how many calls the
        // filters leave out.
        ++m_accessible;
        if (!passes(filters, e))
            continue;
        rows.push_back(m_model.Price(k, e, model));
        addFilterValues(e);
    }
    // Handed over in one piece, so the view is reset once instead of being told of each row.
    m_model.SetRows(std::move(rows));
    m_rebuilding = false;
    if (m_model.size() > 0)
        enableOutput(true);
    showFileCount();
}

void CPageGestioneTrafficoTelefonico::showFileCount()
{
    // Until the first reading the label shows the number of calls in the exchange's log, and this
    // keeps a rebuild from overwriting it.
    if (!m_read)
        return;
    SetDlgItemText(
        IDC_COUNT,
        (m_fromFile ? Loc("%1 chiamate lette dal file, %2 mostrate") : Loc("%1 chiamate lette dal PABX, %2 mostrate"))
            .arg(m_accessible)
            .arg(m_model.size()));
}

void CPageGestioneTrafficoTelefonico::beginReading(bool fromFile)
{
    ClearEntries();
    // Nothing the last reading set stays over this one: every line, extension and kind
    // it brings is offered ticked, and the label waits for its count.
    ResetFilters();
    m_read = true;
    m_fromFile = fromFile;
    // ImportCalls() sets this from the file's result, so it must do so after calling
    // beginReading().
    m_numbersInDoubt = false;
}

void CPageGestioneTrafficoTelefonico::openDatesOnCalls()
{
    // The date filter opens on the reading's own days, so no call of it is hidden by a
    // date it did not choose (a call after today, one before 2000, another file's days).
    if (const QDate first = m_calls.firstDate(), last = m_calls.lastDate(); first.isValid()) {
        // Each date box would rebuild the list when its date changes. The callers rebuild it
        // themselves once both dates are set.
        const bool was = m_rebuilding;
        m_rebuilding = true;
        Item<QDateEdit>(IDC_DATE_FROM)->setDate(first);
        Item<QDateEdit>(IDC_DATE_TO)->setDate(last);
        m_rebuilding = was;
    }
}

void CPageGestioneTrafficoTelefonico::SortByColumn(int column)
{
    // Column 8 has no key and reverses the order taken.
    m_calls.sortByColumn(column, m_ascending);
    // The direction turns at each click, whichever column it falls on. The sort has moved the
    // calls, so the rebuild that follows is needed to give the rows their new positions.
    m_ascending = !m_ascending;
    RebuildList();
}

void CPageGestioneTrafficoTelefonico::ClearEntries()
{
    ++m_listGeneration;
    // The rows go before the calls they point to, so that no repaint asks for a call that is no
    // longer in the store.
    m_model.Clear();
    m_calls.clear();
    m_accessible = 0;
    m_arrived.clear();
    KillTimer(kRowTimer);
}

// --- files

void CPageGestioneTrafficoTelefonico::ExportCalls()
{
    platform::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("csv");
    request.filter = QStringLiteral("%1 (*.csv)|*.csv|%2 (*.log)|*.log||")
                         .arg(Loc("Valori separati da virgola"), Loc("Log chiamate telefoniche"));
    request.kind = QStringLiteral("calls");
    request.parent = this;
    const QString path = platform::GetFileName(request);
    if (!path.isEmpty())
        ExportTo(path);
}

bool CPageGestioneTrafficoTelefonico::ExportTo(const QString &path)
{
    // Calls still waiting for their tick are listed first, so that the file holds them too.
    ListArrivedCalls();
    const bool csv = QFileInfo(path).suffix().toUpper() == QLatin1String("CSV");
    // A list of more than one piece is written under the window that shows how far.
    std::unique_ptr<CLetturaLogDlg> progress;
    const BusyList busy(*this);
    const auto shown = [&](int permille) {
        if (!progress) {
            progress = std::make_unique<CLetturaLogDlg>(path, this, CLetturaLogDlg::Task::Saving);
            progress->Create();
        }
        return progress->Progress(permille) && busy.Unchanged();
    };
    // Progress() handles events during the writing, so the list can change underneath. A row is
    // then given out empty instead of being fetched from rows that may be gone, and shown()
    // returns false to stop the work.
    const auto row = [&](qsizetype k) { return busy.Unchanged() ? m_model.RowAt(k) : CallRow(); };
    // Taken once: rows listed during the writing are neither in the file nor in the number told at
    // the end. With 500 accessible calls and 420 rows, the message speaks of 420 saved and 80 left
    // out.
    const qsizetype written = m_model.size();
    if (calllog::WriteCallFile(path, csv, written, row, shown,
                               m_numbersInDoubt ? calllog::Vouch::InDoubt : calllog::Vouch::Own)
        != calllog::WriteResult::Written)
        return false;
    // The window is modal to the whole program, so it is closed before the message asks for an
    // answer.
    progress.reset();
    // The file holds the calls listed: those the filters hide are not in it.
    if (const qsizetype leftOut = m_accessible - written; leftOut > 0 && busy.Unchanged())
        userMessage(
            Loc("Salvate %1 chiamate: %2 chiamate escluse dai filtri non sono nel file.").arg(written).arg(leftOut),
            platform::MB_ICONINFORMATION);
    return true;
}

void CPageGestioneTrafficoTelefonico::ReadFromFile()
{
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("%1 (*.csv)|*.csv|%2 (*.log)|*.log|%3 (*.*)|*.*||")
                         .arg(Loc("Valori separati da virgola"), Loc("Log chiamate telefoniche"), Loc("tutti i file"));
    request.kind = QStringLiteral("calls");
    request.parent = this;
    const QString path = platform::GetFileName(request);
    if (!path.isEmpty())
        ImportCalls(path, QFileInfo(path).suffix().toUpper());
}

bool CPageGestioneTrafficoTelefonico::ImportCalls(const QString &path, const QString &upperExtension)
{
    // A file of more than one piece is read, then listed, under a window that shows
    // how far: the reading takes the bar to 80 %.
    std::unique_ptr<CLetturaLogDlg> progress;
    const auto shown = [&](int permille) {
        if (!progress) {
            progress = std::make_unique<CLetturaLogDlg>(path, this);
            progress->Create();
        }
        // Leaves the last fifth of the bar to the listing: 500 of the reading shows as 400, and
        // 500 of the listing below as 800 + 100 = 900.
        return progress->Progress(permille * 4 / 5);
    };
    calllog::ImportResult result = calllog::ReadCallFile(path, upperExtension == QLatin1String("CSV"), shown);
    // A reading the user stopped says nothing.
    if (result.cancelled)
        return false;
    if (!result.ok) {
        // Nothing listed changes for a file that could not be read or has a bad line.
        progress.reset();
        userMessage(result.error, platform::MB_ICONEXCLAMATION);
        return false;
    }
    // The old list is given up from here on, when the file is known to be good. This empties
    // m_calls and resets the flags, so the file's calls are moved in after it.
    beginReading(true);
    m_calls = std::move(result.calls);
    // Needed before the list is built: Price() falls back on a file's cost just for calls marked
    // so.
    m_calls.keepCostsRead();
    m_numbersInDoubt = result.numbersInDoubt;
    openDatesOnCalls();
    if (progress)
        progress->SetListing();
    // Without a progress window an empty function is passed, and rebuildList() reports nothing.
    rebuildList(progress ? [&](int permille) { progress->Progress(800 + permille / 5); } : std::function<void(int)>());
    progress.reset();
    enableOutput(true);
    if (!result.notice.isEmpty())
        userMessage(result.notice, platform::MB_ICONINFORMATION);
    return true;
}

// --- printing

void CPageGestioneTrafficoTelefonico::PrintCalls()
{
    ListArrivedCalls();
    if (m_model.size() == 0)
        return;
    // The application's printer, as the print setup left it (printer, paper, quality),
    // like every other printout's; the header picture is laid out in its dots.
    QPrinter &printer = platform::DefaultPrinter();
    // The printer object is the application's own and outlives this printout, so its document name
    // is put back afterwards.
    const QString docName = printer.docName();
    printer.setDocName(QStringLiteral("Stampa continua"));
    if (platform::RunPrintDialog(printer, this))
        PrintOn(printer);
    printer.setDocName(docName);
}

bool CPageGestioneTrafficoTelefonico::PrintOn(QPrinter &printer)
{
    // Done here as well as in PrintCalls(), because calls may have arrived while the print dialog
    // was open.
    ListArrivedCalls();
    if (m_model.size() == 0)
        return false;
    // Asked before a printout of many pages; one of more than a page is printed
    // under the window that shows how far and can stop it.
    std::unique_ptr<CLetturaLogDlg> progress;
    const BusyList busy(*this);
    const auto shown = [&](int page, int pages) {
        // Page 0 stands for the question before the printing: up to kAskPages pages go ahead
        // without it, and an answer other than yes stops the printout.
        if (page == 0) {
            return pages <= kAskPages
                || platform::MessageBox(Loc("La stampa è di %1 pagine: stampare comunque?").arg(pages),
                                        Loc("Messaggio per l'utente"), platform::MB_YESNO | platform::MB_ICONQUESTION)
                == platform::IDYES;
        }
        if (!progress) {
            // A printout that goes to a file shows the file's name in the window, another one the
            // printer's.
            const QString target =
                printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
            progress = std::make_unique<CLetturaLogDlg>(target, this, CLetturaLogDlg::Task::Printing);
            progress->Create();
        }
        // Widened before the multiplication, so that a large page number cannot overflow: page 3
        // of 12 gives 250.
        return progress->Progress(int(qint64(page) * 1000 / pages)) && busy.Unchanged();
    };
    // As in ExportTo(), a row comes out empty once the list is no longer the one the printing
    // began with.
    const auto row = [&](qsizetype k) { return busy.Unchanged() ? m_model.RowAt(k) : CallRow(); };
    return CallPrint::PrintCallList(printer, m_model.size(), row, shown) == CallPrint::PrintResult::Printed;
}

} // namespace net
