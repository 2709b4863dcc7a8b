/*
 * Runs a flat list of rows whose cells can be sorted, edited and checked, and reports the results
 * to the parent widget as synchronous messages. A header click goes through onColumnClick and
 * SortByColumn to sortBlock, which orders each block between marker rows by CompareCells. A mouse
 * press stores the row's earlier state in m_press, and afterButton compares it with the new state
 * to choose between a check change and an edit. Edits share one line editor; m_editItem holds a
 * row index, or -1 when no edit is open. Sorting and deleting therefore end the edit or adjust
 * that index.
 */
#include "platform/widgets/SortListCtrl.h"

#include "platform/core/AppMessage.h"
#include "platform/core/Codec.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <cctype>
#include <charconv>
#include <functional>
#include <cstring>
#include <vector>

using namespace controls;

namespace {
// Tries the default locale's short, long and narrow formats, each as a date-time, a date and then
// a time, with ISO last. A date alone counts as midnight, so it still compares with full
// date-times. The output is written only on success.
bool parseDateTime(const QString &text, QDateTime *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QLocale locale;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        QDateTime dt = locale.toDateTime(t, f);
        if (dt.isValid()) {
            *out = dt;
            return true;
        }
        const QDate d = locale.toDate(t, f);
        if (d.isValid()) {
            *out = QDateTime(d, QTime(0, 0));
            return true;
        }
        const QTime tm = locale.toTime(t, f);
        if (tm.isValid()) {
            // A time alone stands on the base date, as a date-time value has it.
            *out = QDateTime(QDate(1899, 12, 30), tm);
            return true;
        }
    }
    QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid()) {
        *out = iso;
        return true;
    }
    return false;
}
} // namespace

CSortListCtrl::CSortListCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are ordered by sortBlock alone; the tree's built-in sorting would move them without
    // CompareCells or the block markers.
    setSortingEnabled(false);
    // SortByColumn refuses to sort while the header sections are not clickable.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CSortListCtrl::onColumnClick);
}

// Drops an open edit instead of keeping it, so this call sends no WM_SLC_EDITED during
// destruction.
CSortListCtrl::~CSortListCtrl()
{
    EndEdit(false);
}

// The parent handles the message before this returns, so callers finish updating their own state
// first. Without a parent the message is dropped.
void CSortListCtrl::send(int message, qintptr wparam, qintptr lparam)
{
    if (QWidget *p = parentWidget()) {
        platform::AppMessageEvent e(message, wparam, lparam);
        QCoreApplication::sendEvent(p, &e);
    }
}

// A row below 0 or past the end appends: with 3 rows, 10 becomes 3. The result is the index really
// used.
int CSortListCtrl::InsertRow(int row, const QStringList &texts)
{
    if (row < 0 || row > topLevelItemCount())
        row = topLevelItemCount();
    auto *item = new QTreeWidgetItem(texts);
    // Keeps the tree's own item editor out; cell edits go through BeginEdit.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (m_checkBoxes)
        item->setCheckState(0, Qt::Unchecked);
    insertTopLevelItem(row, item);
    return row;
}

QString CSortListCtrl::GetCellText(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && column >= 0 && column < columnCount() ? item->text(column) : QString();
}

bool CSortListCtrl::SetCellText(int row, int column, const QString &text)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return false;
    item->setText(column, text);
    return true;
}

bool CSortListCtrl::SetCellColours(int row, int column, COLORREF text, COLORREF back)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount())
        return false;
    item->setForeground(column, toQColor(text));
    item->setBackground(column, toQColor(back));
    return true;
}

// A cell with no colour of its own has a NoBrush foreground, and a missing row has no item; both
// answer the system colour.
COLORREF CSortListCtrl::CellTextColour(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    if (!item || item->foreground(column).style() == Qt::NoBrush)
        return GetSysColor(COLOR_WINDOWTEXT);
    return fromQColor(item->foreground(column).color());
}

COLORREF CSortListCtrl::CellBackColour(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    if (!item || item->background(column).style() == Qt::NoBrush)
        return GetSysColor(COLOR_WINDOW);
    return fromQColor(item->background(column).color());
}

void CSortListCtrl::SetCheckMode(int mode)
{
    m_checkMode = mode;
}

// Writing back the state just read looks idle, but it creates the check data that makes the box
// appear; a row without any reads as unchecked. Switching off removes the data, so the earlier
// checks are lost.
void CSortListCtrl::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (on)
            item->setCheckState(0, item->checkState(0));
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

// Acts on this row alone: mode 2 does not uncheck the others here, and no message is sent.
bool CSortListCtrl::SetCheck(int row, bool checked)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool CSortListCtrl::GetCheck(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

// Sets exactly one bit of each pair, so a selected, unchecked, focused row gives 2 + 16 + 32 = 50.
// A missing row gives 0, and RS_ALL is never part of the result.
unsigned CSortListCtrl::RowState(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return 0;
    unsigned s = item->isSelected() ? RS_SELECTED : RS_UNSELECTED;
    s |= item->checkState(0) == Qt::Checked ? RS_CHECKED : RS_UNCHECKED;
    s |= currentItem() == item ? RS_FOCUSED : RS_UNFOCUSED;
    return s;
}

// Accepts leading blanks, one sign and an optional 0x, then needs hex digits up to the very end.
// The value is written only on success.
bool CSortListCtrl::ParseHex(const QString &text, quint32 *value)
{
    const QByteArray b = text.toLatin1();
    const char *p = b.constData();
    const char *end = p + b.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The prefix is skipped only when a hex digit follows, so a bare "0x" stops at the x and
    // fails.
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')
        && end - p > 2 && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    if (p == end)
        return false;
    quint64 v = 0;
    bool overflow = false;
    for (; p < end; ++p) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false; // the whole text must be taken
        v = v * 16 + quint64(d);
        // Clamping here keeps v small enough that the next multiplication by 16 cannot overflow 64
        // bits, however long the text is.
        if (v > 0xFFFFFFFFull) {
            overflow = true;
            v = 0xFFFFFFFFull;
        }
    }
    // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF. An overflow gives the same maximum
    // whatever the sign.
    if (value)
        *value = overflow ? 0xFFFFFFFFu : negative ? quint32(-quint32(v)) : quint32(v);
    return true;
}

// Reads "12.5%" as 12.5. The decimal point is a full stop in every locale, because from_chars
// ignores locale settings.
bool CSortListCtrl::ParseDecimal(const QString &text, double *value)
{
    QByteArray b = text.toLatin1();
    if (b.endsWith('%'))
        b.chop(1);
    const char *p = b.constData();
    const char *end = p + b.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (p < end && *p == '+')
        ++p;
    if (p == end)
        return false;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    // Unread characters make the text fail: "50 %" leaves a blank once the percent sign is gone
    // and is refused.
    if (r.ec == std::errc::invalid_argument || r.ptr != end)
        return false;
    if (value)
        *value = v;
    return true;
}

// Takes the first reading that fits both cells: hex, decimal, date, then text. "10" and "9"
// compare as 16 and 9, while "12" and "1.5" compare as decimals because "1.5" is not hex.
int CSortListCtrl::CompareCells(const QString &a, const QString &b)
{
    quint32 ha = 0, hb = 0;
    if (ParseHex(a, &ha) && ParseHex(b, &hb))
        return ha < hb ? -1 : ha > hb ? 1 : 0;
    double da = 0, db = 0;
    if (ParseDecimal(a, &da) && ParseDecimal(b, &db))
        return da < db ? -1 : da > db ? 1 : 0;
    QDateTime ta, tb;
    if (parseDateTime(a, &ta) && parseDateTime(b, &tb))
        return ta < tb ? -1 : tb < ta ? 1 : 0;
    // Byte order is case-sensitive, so "Zoo" sorts before "apple".
    const QByteArray ba = platform::toCp1252(a), bb = platform::toCp1252(b);
    const int c = std::strcmp(ba.constData(), bb.constData());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A second click on the sorted column reverses it; a different column starts ascending.
void CSortListCtrl::onColumnClick(int column)
{
    const bool ascending = column != m_sortColumn || !m_sortAscending;
    SortByColumn(column, ascending);
}

void CSortListCtrl::SortByColumn(int column, bool ascending)
{
    // The edit is closed before rows move, since m_editItem would otherwise point at another row.
    EndEdit(true);
    if (column < 0 || column >= columnCount() || isHeaderHidden() || !header()->sectionsClickable())
        return;
    m_sortColumn = column;
    m_sortAscending = ascending;
    const int rows = topLevelItemCount();
    int first = 0;
    // The extra pass at row == rows closes the last block. Marker rows stay where they are: with 5
    // rows and a marker at row 2, rows 0-1 and 3-4 are sorted separately. Blocks of fewer than two
    // rows are skipped.
    for (int row = 0; row <= rows; ++row) {
        const bool marker = row < rows && !m_blockMarker.isEmpty()
                            && topLevelItem(row)->text(column) == m_blockMarker;
        if (row == rows || marker) {
            if (row - 1 > first)
                sortBlock(first, row - 1, column, ascending);
            first = row + 1;
        }
    }
    send(WM_SLC_SORTED, column, ascending ? 1 : 0);
}

void CSortListCtrl::sortBlock(int first, int last, int column, bool ascending)
{
    // Keys stay at their original offsets and only the offsets in order are permuted, so no item
    // moves until the sort is finished.
    std::vector<QString> keys;
    std::vector<int> order;
    for (int r = first; r <= last; ++r) {
        keys.push_back(topLevelItem(r)->text(column));
        order.push_back(r - first);
    }
    auto cmp = [&](int x, int y) {
        const int c = CompareCells(keys[size_t(x)], keys[size_t(y)]);
        return ascending ? c : -c;
    };
    // Quicksort with the middle element as pivot and Hoare's partition.
    std::function<void(int, int)> quick = [&](int lo, int hi) {
        if (lo >= hi)
            return;
        // The pivot is a key offset, not a position, so the swaps below do not change what it
        // refers to. Equal keys may trade places: two equal rows end up reversed.
        const int pivot = order[size_t((lo + hi) / 2)];
        int i = lo, j = hi;
        while (i <= j) {
            while (cmp(order[size_t(i)], pivot) < 0)
                ++i;
            while (cmp(order[size_t(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(order[size_t(i)], order[size_t(j)]);
                ++i;
                --j;
            }
        }
        quick(lo, j);
        quick(i, hi);
    };
    quick(0, int(order.size()) - 1);

    // Rows move with their whole state: texts, colours, check, selection, focus.
    QTreeWidgetItem *current = currentItem();
    std::vector<QTreeWidgetItem *> items;
    std::vector<bool> selected;
    // Selection is recorded now because an item taken out of the tree loses it.
    for (int r = last; r >= first; --r) {
        QTreeWidgetItem *item = topLevelItem(r);
        items.insert(items.begin(), item);
        selected.insert(selected.begin(), item->isSelected());
    }
    // Listeners to this widget's signals do not see the passing selection and focus changes while
    // rows are out.
    const QSignalBlocker block(this);
    // Going from last to first keeps the indexes of the rows still to be taken valid.
    for (int r = last; r >= first; --r)
        takeTopLevelItem(r);
    for (size_t k = 0; k < order.size(); ++k)
        insertTopLevelItem(first + int(k), items[size_t(order[k])]);
    for (size_t k = 0; k < items.size(); ++k)
        items[k]->setSelected(selected[k]);
    if (current && indexOfTopLevelItem(current) >= 0)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

// Opens the shared editor over a cell; it fails when the list is not editable or the cell does not
// exist.
bool CSortListCtrl::BeginEdit(int row, int column)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!m_editable || !item || column < 0 || column >= columnCount())
        return false;
    // Asking again for the cell already being edited keeps the text typed so far.
    if (m_editItem == row && m_editSubItem == column && m_edit && m_edit->isVisible())
        return true;
    EndEdit(true);
    clearSelection();
    item->setSelected(true);
    setCurrentItem(item, column, QItemSelectionModel::NoUpdate);
    const int align = headerItem()->textAlignment(column);
    Qt::Alignment alignment = Qt::AlignLeft;
    if (align & Qt::AlignHCenter)
        alignment = Qt::AlignHCenter;
    else if (align & Qt::AlignRight)
        alignment = Qt::AlignRight;
    // The editor is reused between edits and rebuilt only when the column's header alignment
    // differs from the one it was made with.
    if (!m_edit || m_editAlign != alignment) {
        delete m_edit.data();
        m_edit = new QLineEdit(viewport());
        m_edit->setObjectName(QStringLiteral("CSortListCtrlEdit"));
        m_edit->setAlignment(alignment | Qt::AlignVCenter);
        m_edit->installEventFilter(this);
        m_editAlign = alignment;
    }
    m_edit->setFont(font());
    QRect r = visualItemRect(item);
    r.setLeft(header()->sectionViewportPosition(column));
    // The width is set first; the setLeft calls below then move only the left edge, so the editor
    // still ends at the column's right edge.
    r.setWidth(header()->sectionSize(column));
    if (column != 0 && !item->icon(column).isNull())
        r.setLeft(r.left() + 16);
    // The editor covers the label, not the check box in front of it.
    if (column == 0 && item->data(0, Qt::CheckStateRole).isValid())
        r.setLeft(r.left() + style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 6);
    m_edit->setGeometry(r);
    m_edit->setText(item->text(column));
    m_editItem = row;
    m_editSubItem = column;
    m_edit->show();
    m_edit->selectAll();
    m_edit->setFocus(Qt::OtherFocusReason);
    return true;
}

// Returns true only if the cell text really changed. The editor is hidden, not deleted, so
// BeginEdit can reuse it.
bool CSortListCtrl::EndEdit(bool keep)
{
    if (m_editItem < 0 || !m_edit)
        return false;
    const int row = m_editItem, column = m_editSubItem;
    // Cleared before the editor is hidden: hiding can raise a focus-out that re-enters here with
    // keep set, and that call must find no open edit, or Escape would save the text.
    m_editItem = m_editSubItem = -1;
    QTreeWidgetItem *item = topLevelItem(row);
    bool changed = false;
    if (item && keep && m_edit->text() != item->text(column)) {
        item->setText(column, m_edit->text());
        // The edited column may no longer be in order, so the next header click starts ascending
        // again.
        m_sortColumn = -1;
        m_sortAscending = true;
        changed = true;
    }
    m_edit->hide();
    if (changed)
        send(WM_SLC_EDITED, row, column);
    return changed;
}

// Enter keeps the edit and Escape drops it; both keys are consumed and focus returns to the list.
// Losing focus also keeps the text.
bool CSortListCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndEdit(true);
                setFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                EndEdit(false);
                setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            EndEdit(true);
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

// Deletes rows that have all bits of the mask, so RS_SELECTED | RS_CHECKED needs both. A mask of 0
// matches every row.
int CSortListCtrl::DeleteRows(unsigned mask)
{
    EndEdit(false);
    const int rows = topLevelItemCount();
    if (mask & RS_ALL) {
        clear();
        return rows;
    }
    int deleted = 0;
    // Runs backwards so that a deletion does not shift rows still to be tested.
    for (int r = rows - 1; r >= 0; --r) {
        if ((RowState(r) & mask) == mask) {
            delete takeTopLevelItem(r);
            ++deleted;
        }
    }
    return deleted;
}

bool CSortListCtrl::DeleteRow(int row, bool selectNext)
{
    if (!topLevelItem(row))
        return false;
    if (m_editItem == row)
        EndEdit(false);
    // The next row is selected while its index is still row + 1; after the last row there is
    // nothing to select.
    if (selectNext && topLevelItem(row + 1)) {
        topLevelItem(row + 1)->setSelected(true);
        setCurrentItem(topLevelItem(row + 1), 0, QItemSelectionModel::NoUpdate);
    }
    delete takeTopLevelItem(row);
    // Keeps an open edit on its own row: editing row 5 while row 2 is deleted makes it row 4.
    if (m_editItem > row)
        --m_editItem;
    return true;
}

// Records the row's state before the base class changes selection and focus; afterButton needs
// these earlier values.
void CSortListCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *item = itemAt(pos);
    m_press = Press();
    m_press.valid = true;
    m_press.row = item ? indexOfTopLevelItem(item) : -1;
    m_press.column = columnAt(pos.x());
    m_press.hadCheck = item != nullptr;
    m_press.check = item ? item->checkState(0) : Qt::Unchecked;
    // Must be read before EndEdit, so that a click which closes one editor does not open another.
    m_press.editWasOpen = m_editItem >= 0;
    EndEdit(true);
    if (event->button() == Qt::LeftButton)
        m_press.selectedAndFocused = item && item->isSelected() && currentItem() == item;
    QTreeWidget::mousePressEvent(event);
    // Check boxes change on release; other buttons are done now.
    if (event->button() != Qt::LeftButton) {
        afterButton(event->button(), event->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
        m_press.valid = false;
    }
}

// The base class runs first because it toggles the check box, and afterButton looks for that
// change.
void CSortListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_press.valid) {
        afterButton(Qt::LeftButton, WM_LBUTTONDOWN);
        m_press.valid = false;
    }
}

// The base class's own double-click handling is bypassed. The first click has selected the row, so
// the release after this press can open the editor.
void CSortListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is one more press, as far as checks and editing go.
    mousePressEvent(event);
}

// A check change takes precedence over editing; with mode 0 it is ignored and the click may still
// open the editor.
void CSortListCtrl::afterButton(Qt::MouseButton button, int message)
{
    QTreeWidgetItem *item = topLevelItem(m_press.row);
    const bool changed = item && m_press.hadCheck && item->checkState(0) != m_press.check;
    if (m_checkMode != 0 && changed) {
        // Read-only mode puts the old state back, with no selection change and no message.
        if (m_checkMode == 3) {
            item->setCheckState(0, m_press.check);
            return;
        }
        // Only a new check clears the others; unchecking a row may leave none checked.
        if (m_checkMode == 2 && item->checkState(0) == Qt::Checked) {
            for (int r = 0; r < topLevelItemCount(); ++r)
                if (r != m_press.row)
                    topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        }
        clearSelection();
        item->setSelected(true);
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        send(WM_SLC_CHECKSELECT, m_press.row, message);
        return;
    }
    // Needs a row that was already selected and current before the press, so a first click selects
    // and a later one edits.
    if (button == Qt::LeftButton && m_editable && !m_press.editWasOpen && m_press.selectedAndFocused && item
        && m_press.column >= 0)
        BeginEdit(m_press.row, m_press.column);
}
