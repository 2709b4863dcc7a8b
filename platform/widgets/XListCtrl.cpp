/*
 * Draws and drives a flat report list in which the look and state of a cell sit in an XListCell
 * inside its row, while the text stays in the tree item. Setters change the cell and ask for a
 * repaint; the delegate then hands the drawing to PaintCell, which reads both. A left press either
 * toggles a check box or opens a combo's popup list, whose events come back through eventFilter
 * and end in commitDropDown or CloseDropDown. The popup, the held button and the timer share
 * m_comboItem and m_comboSubItem, so a popup is closed before its row is deleted. System colours
 * are cached and copied into new cells, so they must be read before rows are inserted.
 */
#include "platform/widgets/XListCtrl.h"

#include "platform/core/Locale.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

using namespace controls;

namespace {
// Italian source text, also the key that EmptyText hands to the translation lookup.
const char kEmptyText[] = "Non ci sono elementi da visualizzare in questa pagina.";

// A row owns one cell per column the list had when the row went in.
class XListRow : public QTreeWidgetItem
{
public:
    // At least one cell even in a list with no columns, because InsertItem writes cells[0]
    // unconditionally.
    explicit XListRow(int columns)
        : cells(size_t(std::max(columns, 1))) {}
    // Not resized later: a column added after the row has no cell here, and cell() returns null
    // for it.
    std::vector<XListCell> cells;
};

// Replaces the standard item drawing completely. The model row serves directly as the list row,
// which holds because rows are top-level items without children.
class XListDelegate : public QStyledItemDelegate
{
public:
    explicit XListDelegate(CXListCtrl *list)
        : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_list->PaintCell(painter, option.rect, index.row(), index.column(),
                          option.state & QStyle::State_Selected);
    }

private:
    // Not owned; the list is also the delegate's QObject parent.
    CXListCtrl *m_list;
};
} // namespace

CXListCtrl::CXListCtrl(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list becomes the delegate's parent and so deletes it; setItemDelegate itself takes no
    // ownership.
    setItemDelegate(new XListDelegate(this));
    setMouseTracking(true);
    readColours();
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CXListCtrl::onColumnClick);
}

CXListCtrl::~CXListCtrl()
{
    // The popup is a child widget, so the base destructor would delete it anyway, but only after
    // m_dropDown and the other members are gone.
    if (m_dropDown)
        delete m_dropDown.data();
}

// Refreshes the cached system colours. Cells hold copies taken when they were filled, so a new
// reading reaches later rows and the parts painted straight from these members.
void CXListCtrl::readColours()
{
    m_windowText = GetSysColor(COLOR_WINDOWTEXT);
    m_window = GetSysColor(COLOR_WINDOW);
    m_greyText = GetSysColor(COLOR_GRAYTEXT);
    m_highlight = GetSysColor(COLOR_HIGHLIGHT);
    m_highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_btnFace = GetSysColor(COLOR_BTNFACE);
    m_btnShadow = GetSysColor(COLOR_BTNSHADOW);
}

void CXListCtrl::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        readColours();
}

// Checks against the present column count. A column can be valid here and still have no cell, if
// it was added after the row; text setters work for it, cell setters do not.
bool CXListCtrl::valid(int row, int column) const
{
    return row >= 0 && row < topLevelItemCount() && column >= 0 && column < columnCount();
}

XListCell *CXListCtrl::cell(int row, int column)
{
    if (!valid(row, column))
        return nullptr;
    // The cast relies on rows entering through InsertItem; a plain QTreeWidgetItem added by the
    // base class's methods would be read as an XListRow.
    auto *r = static_cast<XListRow *>(topLevelItem(row));
    return size_t(column) < r->cells.size() ? &r->cells[size_t(column)] : nullptr;
}

const XListCell *CXListCtrl::Cell(int row, int column) const
{
    // cell() changes nothing itself, and the const result keeps callers from writing through it.
    return const_cast<CXListCtrl *>(this)->cell(row, column);
}

// Returns the index the row really got, or -1 for a negative one. Callers must use the result,
// since a row past the end is moved.
int CXListCtrl::InsertItem(int row, const QString &text, int image)
{
    if (row < 0)
        return -1;
    // Past the end means append: row 10 in a list of 3 becomes 3.
    row = std::min(row, topLevelItemCount());
    auto *r = new XListRow(columnCount());
    // A fresh XListCell has 0, black, for both text and background, so the control's colours are
    // filled in first.
    for (XListCell &c : r->cells) {
        c.textColour = m_windowText;
        c.backColour = m_window;
    }
    r->cells[0].image = image;
    r->setText(0, text);
    insertTopLevelItem(row, r);
    return row;
}

int CXListCtrl::InsertItemText(int row, const QString &text)
{
    return InsertItemColours(row, text, m_windowText, m_window);
}

int CXListCtrl::InsertItemColours(int row, const QString &text, COLORREF textColour, COLORREF backColour)
{
    const int index = InsertItem(row, text, -1);
    if (index < 0)
        return -1;
    XListCell *c = cell(index, 0);
    c->textColour = textColour;
    c->backColour = backColour;
    return index;
}

// Three results: -1 for a negative row, 0 when the cell does not exist, 1 when text and image were
// set.
int CXListCtrl::SetItem(int row, int column, const QString &text, int image)
{
    if (row < 0)
        return -1;
    XListCell *c = cell(row, column);
    if (!c)
        return 0;
    topLevelItem(row)->setText(column, text);
    c->image = image;
    UpdateSubItem(row, column);
    return 1;
}

bool CXListCtrl::SetItemText(int row, int column, const QString &text)
{
    if (!valid(row, column))
        return false;
    topLevelItem(row)->setText(column, text);
    UpdateSubItem(row, column);
    return true;
}

// A null text and an empty one differ: null leaves the text as it is, while an empty non-null
// string clears it.
bool CXListCtrl::SetItemText(int row, int column, const QString &text, COLORREF textColour, COLORREF backColour)
{
    if (!valid(row, column))
        return false;
    if (!text.isNull())
        topLevelItem(row)->setText(column, text);
    if (XListCell *c = cell(row, column)) {
        // The marker is resolved now and the resulting colour is stored, so the cell does not
        // follow later colour changes. RGB values use the low 24 bits, so no real colour equals
        // 0xFFFFFFFF.
        c->textColour = textColour == kDefaultColour ? m_windowText : textColour;
        c->backColour = backColour == kDefaultColour ? m_window : backColour;
    }
    UpdateSubItem(row, column);
    return true;
}

QString CXListCtrl::GetItemText(int row, int column) const
{
    return valid(row, column) ? topLevelItem(row)->text(column) : QString();
}

bool CXListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= topLevelItemCount())
        return false;
    // Closed while the row still exists, because closing repaints the cell the popup belongs to.
    // Nothing is restored, as the text goes with the row.
    if (row == m_comboItem)
        CloseDropDown(false);
    // takeTopLevelItem only detaches the item and passes ownership here; the delete frees it with
    // its cells.
    delete takeTopLevelItem(row);
    return true;
}

bool CXListCtrl::DeleteAllItems()
{
    CloseDropDown(false);
    clear();
    return true;
}

// Turns the cell into a progress bar starting at 0. An empty text makes PaintCell show the
// percentage instead; at 0 neither bar nor text is drawn.
bool CXListCtrl::SetProgress(int row, int column, bool showText, const QString &text)
{
    XListCell *c = cell(row, column);
    if (!c)
        return false;
    c->progress = true;
    c->progressPercent = 0;
    c->progressShowText = showText;
    c->progressText = text;
    UpdateSubItem(row, column);
    return true;
}

void CXListCtrl::UpdateProgress(int row, int column, int percent)
{
    if (XListCell *c = cell(row, column)) {
        // Kept within 0 to 100, so 130 is stored as 100. This does not switch the bar on;
        // SetProgress must have done so.
        c->progressPercent = std::clamp(percent, 0, 100);
        UpdateSubItem(row, column);
    }
}

void CXListCtrl::DeleteProgress(int row, int column)
{
    if (XListCell *c = cell(row, column)) {
        c->progress = false;
        c->progressPercent = 0;
        UpdateSubItem(row, column);
    }
}

// Makes the cell a drop-down choice, or stops it being one, and stores the pointer to the caller's
// strings rather than a copy. The pointer must be non-null even to disable. Disabling leaves text
// and colours alone.
bool CXListCtrl::SetComboBox(int row, int column, bool enable, const QStringList *strings, int dropDownRows,
                             int initial, COLORREF textColour, COLORREF backColour)
{
    XListCell *c = cell(row, column);
    if (!c || !strings)
        return false;
    // An index outside the list falls back to the first string: 5 with three strings becomes 0.
    if (initial < 0 || initial >= strings->size())
        initial = 0;
    c->combo = enable;
    if (enable) {
        c->comboStrings = strings;
        c->comboRows = dropDownRows;
        c->comboInitial = initial;
        // The fallback is an empty string that is not null, so an empty list clears the cell; a
        // null one would leave the old text standing.
        SetItemText(row, column, strings->value(initial, QString("")), textColour, backColour);
    }
    return true;
}

QString CXListCtrl::GetComboText(int row, int column) const
{
    return GetItemText(row, column);
}

int CXListCtrl::GetCurSel() const
{
    for (int r = 0; r < topLevelItemCount(); ++r)
        if (topLevelItem(r)->isSelected())
            return r;
    return -1;
}

// The value lives in the row's first cell. A result of 0 can mean a stored 0 or a row that does
// not exist.
quint32 CXListCtrl::GetItemData(int row) const
{
    const XListCell *c = Cell(row, 0);
    return c ? c->userValue : 0;
}

bool CXListCtrl::SetItemData(int row, quint32 value)
{
    XListCell *c = cell(row, 0);
    if (!c)
        return false;
    c->userValue = value;
    return true;
}

bool CXListCtrl::SetItemToolTipText(int row, int column, const QString &text)
{
    XListCell *c = cell(row, column);
    if (!c)
        return false;
    c->toolTip = text;
    return true;
}

// Takes -1 to remove the box, 0 for unchecked and 1 for checked, and refuses other values. Neither
// the header's check nor CheckboxClicked is touched from here.
bool CXListCtrl::SetCheckbox(int row, int column, int state)
{
    XListCell *c = cell(row, column);
    if (!c || state < -1 || state > 1)
        return false;
    c->checkState = state;
    UpdateSubItem(row, column);
    return true;
}

int CXListCtrl::GetCheckbox(int row, int column) const
{
    const XListCell *c = Cell(row, column);
    return c ? c->checkState : -1;
}

bool CXListCtrl::SetBold(int row, int column, bool bold)
{
    XListCell *c = cell(row, column);
    if (!c)
        return false;
    c->bold = bold;
    UpdateSubItem(row, column);
    return true;
}

bool CXListCtrl::EnableItem(int row, bool enable)
{
    XListCell *c = cell(row, 0);
    if (!c)
        return false;
    c->enabled = enable;
    // The flag in the first cell greys the whole row, so repainting that one cell would not be
    // enough.
    viewport()->update();
    return true;
}

bool CXListCtrl::SetColumnCheck(int column, int state)
{
    if (column < 0 || column >= columnCount() || state < HEADER_NO_CHECK || state > HEADER_CHECKED)
        return false;
    // Brings the vector up to the present column count; new entries start without a check and
    // existing ones keep their state.
    m_headerChecks.resize(size_t(columnCount()), HEADER_NO_CHECK);
    m_headerChecks[size_t(column)] = state;
    headerItem()->setData(column, Qt::DecorationRole, QVariant());
    return true;
}

int CXListCtrl::GetColumnCheck(int column) const
{
    return column >= 0 && size_t(column) < m_headerChecks.size() ? m_headerChecks[size_t(column)] : HEADER_NO_CHECK;
}

void CXListCtrl::UpdateSubItem(int row, int column)
{
    if (!valid(row, column))
        return;
    // Only schedules a repaint, so several changes in a row can be merged into one paint.
    viewport()->update(CellRect(row, column));
}

QRect CXListCtrl::CellRect(int row, int column) const
{
    if (!valid(row, column))
        return {};
    const QRect r = visualItemRect(topLevelItem(row));
    // The row's rectangle gives top and height; left and width come from the header, so scrolling
    // and resized columns are taken into account.
    QRect c(header()->sectionViewportPosition(column), r.top(), header()->sectionSize(column), r.height());
    if (column == 0 && columnCount() >= 2)
        c.setRight(header()->sectionViewportPosition(1) - 1);
    return c;
}

int CXListCtrl::ToolHitTest(const QPoint &pos) const
{
    QTreeWidgetItem *item = itemAt(pos);
    const int column = columnAt(pos.x());
    if (!item || column < 0)
        return -1;
    // Row 2, column 3 gives 2004, and ToolTipText gets them back from 2003 as 2003 / 1000 and 2003
    // % 1000. The added 1 keeps the first cell's id above 0. Columns must stay below 1000.
    return indexOfTopLevelItem(item) * 1000 + column + 1;
}

QString CXListCtrl::ToolTipText(const QPoint &pos) const
{
    const int id = ToolHitTest(pos);
    if (id <= 0)
        return {};
    const XListCell *c = Cell((id - 1) / 1000, (id - 1) % 1000);
    return c ? c->toolTip.left(kToolTipMax) : QString();
}

QString CXListCtrl::EmptyText() const
{
    // Looked up once per language, not at every paint.
    const QString language = CLocale::ProgramLanguage();
    if (m_emptyTextLanguage != language || m_emptyText.isEmpty()) {
        m_emptyText = CLocale::Tr(QString::fromUtf8(kEmptyText));
        m_emptyTextLanguage = language;
    }
    return m_emptyText;
}

bool CXListCtrl::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = ToolTipText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Reporting the event as handled keeps the base class from showing the item's own tooltip.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void CXListCtrl::paintEvent(QPaintEvent *event)
{
    // The base class paints first; the text for an empty list then goes on top of its background.
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0)
        return;
    QPainter p(viewport());
    QRect r = viewport()->rect();
    r.setTop(r.top() + 10);
    p.fillRect(r, toQColor(m_window));
    p.setPen(toQColor(m_windowText));
    QFont f = font();
    p.setFont(f);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, EmptyText());
}

// Draws one cell as the first kind that applies: progress bar, combo box on a selected row, check
// box, or image and text. A combo on an unselected row therefore looks like an ordinary cell.
// Colours are settled before that, with selection overriding the grey of a disabled row.
void CXListCtrl::PaintCell(QPainter *p, const QRect &rect, int row, int column, bool selected) const
{
    const XListCell *c = Cell(row, column);
    const XListCell *first = Cell(row, 0);
    const bool rowEnabled = !first || first->enabled;
    QColor text = toQColor(c ? c->textColour : m_windowText);
    QColor back = toQColor(c ? c->backColour : m_window);
    if (!rowEnabled)
        text = toQColor(m_greyText);
    if (selected) {
        // An open popup takes the focus from the list, so its row would lose the highlight without
        // the second test.
        if (hasFocus() || (m_dropDown && m_comboItem == row)) {
            text = toQColor(m_highlightText);
            back = toQColor(m_highlight);
        } else if (m_showSelectionAlways) {
            text = toQColor(m_windowText);
            back = toQColor(m_btnFace);
        }
    }
    const QString label = GetItemText(row, column);
    const Qt::Alignment align = [&] {
        // Alignment is set per column on the header item; cells have none of their own.
        const int a = headerItem()->textAlignment(column);
        return (a & Qt::AlignHCenter) ? Qt::AlignHCenter : (a & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    }();
    p->save();
    p->setClipRect(rect);
    // Captures back and text by reference, so a change to them before the call takes effect.
    auto plain = [&](QRect r) {
        p->fillRect(r, back);
        if (label.isEmpty())
            return;
        QFont f = p->font();
        if (c && c->bold)
            f.setBold(true);
        p->setFont(f);
        p->setPen(text);
        p->drawText(r.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, label);
    };

    if (c && c->progress) {
        p->fillRect(rect, back);
        // Corners of the frame, inclusive. An outline drawn with a one-pixel pen reaches one pixel
        // beyond its QRect at the right and bottom, hence r - 1 and b - 1 below.
        const int l = rect.left() + 1, t = rect.top(), r = rect.left() + rect.width() - 2,
                  b = rect.top() + rect.height() - 1;
        p->setPen(toQColor(m_btnShadow));
        p->drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
        p->fillRect(QRect(QPoint(l + 1, t + 1), QPoint(r - 2, b - 2)), QColor(224, 224, 224));
        p->setPen(Qt::black);
        p->drawLine(l + 1, t + 1, r - 2, t + 1);
        p->drawLine(l + 1, t + 1, l + 1, b - 2);
        if (c->progressPercent > 0) {
            // With rect.left() 0 and width 103, l is 1 and r is 101. At 50 percent right is 3 + 98
            // * 50 / 100 = 52 and the bar covers 3 to 51. At 100 percent right would be 101, so it
            // is capped at 99 and the bar ends at 98, inside the frame.
            const int right = l + 2 + (r - l - 2) * c->progressPercent / 100;
            const QRect bar(QPoint(l + 2, t + 2), QPoint(std::min(right, r - 2) - 1, b - 2));
            p->fillRect(bar, toQColor(m_highlight));
            if (c->progressShowText) {
                const QString s = c->progressText.isEmpty() ? QString("%1%").arg(c->progressPercent)
                                                            : c->progressText;
                const QRect inner(QPoint(l, t), QPoint(r, b));
                p->setPen(toQColor(c->textColour));
                p->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, s);
                // The text is drawn a second time, clipped to the bar and in the background
                // colour, so it stays readable where the bar runs beneath it.
                p->setClipRect(bar);
                p->setPen(toQColor(c->backColour));
                p->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, s);
            }
        }
    } else if (c && c->combo && selected) {
        p->fillRect(rect, Qt::white);
        p->setPen(toQColor(m_btnShadow));
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        const int h = rect.height();
        // A square as wide as the cell is high, at the right end. mousePressEvent works out its
        // hit area by the same formula, so change both together.
        QRect button(rect.right() - h + 1, rect.top(), h, h);
        button.adjust(2, 2, -2, -2);
        p->setPen(toQColor(rowEnabled ? m_windowText : m_greyText));
        p->drawText(QRect(rect.left() + 3, rect.top(), button.left() - rect.left() - 4, h),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        p->fillRect(button, toQColor(m_btnFace));
        // Moves the arrow one pixel right and down while the button is held.
        int dx = 0;
        if (c->comboPressed) {
            p->setPen(toQColor(m_btnShadow));
            p->drawRect(button.adjusted(0, 0, -1, -1));
            dx = 1;
        } else {
            p->setPen(QColor(255, 255, 255));
            p->drawLine(button.topLeft(), button.topRight());
            p->drawLine(button.topLeft(), button.bottomLeft());
            p->setPen(toQColor(m_btnShadow));
            p->drawLine(button.bottomLeft(), button.bottomRight());
            p->drawLine(button.topRight(), button.bottomRight());
        }
        const int cx = button.center().x() + dx, cy = button.center().y() - 1 + dx;
        p->setPen(Qt::black);
        // The arrow is three rows of 5, 3 and 1 pixels.
        p->drawLine(cx - 2, cy, cx + 2, cy);
        p->drawLine(cx - 1, cy + 1, cx + 1, cy + 1);
        p->drawPoint(cx, cy + 2);
    } else if (c && c->checkState >= 0) {
        p->fillRect(rect, back);
        const int size = rect.height() - 1;
        // Without a label the box is centred in the cell; with one it stands 9 pixels from the
        // left and the text follows it.
        const QRect box = label.isEmpty() ? QRect(rect.left() + (rect.width() - size) / 2, rect.top(), size, size)
                                          : QRect(rect.left() + 9, rect.top(), size, size);
        p->fillRect(box, toQColor(m_window));
        // Sunken edge: dark at the top and left, light at the bottom and right.
        p->setPen(toQColor(m_btnShadow));
        p->drawRect(box.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.top() + 1);
        p->drawLine(box.left() + 1, box.top() + 1, box.left() + 1, box.bottom() - 1);
        if (c->checkState == 1) {
            p->setPen(rowEnabled ? Qt::black : toQColor(m_greyText));
            const int x0 = box.left() + (box.width() - 7) / 2, y0 = box.top() + box.height() / 2 - 1;
            for (int i = 0; i < 7; ++i) {
                // Seven upright strokes of 3 pixels form the tick. Their tops go y0, y0 + 1, y0 +
                // 2 for i 0 to 2, then climb from y0 + 1 at i 3 to y0 - 2 at i 6.
                const int y = i < 3 ? y0 + i : y0 + 4 - i;
                p->drawLine(x0 + i, y, x0 + i, y + 2);
            }
        }
        if (!label.isEmpty()) {
            p->setPen(text);
            p->drawText(QRect(box.right() + 6, rect.top(), rect.right() - box.right() - 6, rect.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        }
    } else {
        QRect r = rect;
        if (c && c->image >= 0) {
            p->fillRect(r, back);
            r.setLeft(r.left() + kImageSpacing);
            // An index beyond the image list draws no picture, but the text keeps the first gap.
            if (c->image < m_images.size()) {
                const QPixmap &img = m_images[c->image];
                const QSize s = img.deviceIndependentSize().toSize();
                p->drawPixmap(r.left(), r.top() + (r.height() - s.height()) / 2, img);
                r.setLeft(r.left() + s.width() + kImageSpacing);
            }
            const QColor saved = back;
            // The whole cell is already filled, so plain() should add only the text; its fill with
            // a transparent colour paints nothing.
            back = Qt::transparent;
            plain(r);
            back = saved;
        } else {
            plain(r);
        }
    }
    p->restore();
}

// Handles a left press by what lies under it; other buttons only record the point and go to the
// base class. The base call is what selects the row, so a path that returns without it leaves the
// selection unchanged.
void CXListCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_lastClick = pos;
    if (event->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    QTreeWidgetItem *item = itemAt(pos);
    if (!item) {
        CloseDropDown(true);
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const int row = indexOfTopLevelItem(item);
    const XListCell *first = Cell(row, 0);
    if (!first || !first->enabled)
        return; // swallowed
    int column = -1;
    for (int c = 0; c < columnCount(); ++c)
        if (CellRect(row, c).contains(pos))
            column = c;
    // No matching column leaves -1, for which cell() returns null.
    XListCell *c = cell(row, column);
    if (!c) {
        CloseDropDown(true);
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (c->checkState >= 0) {
        c->checkState = c->checkState ? 0 : 1;
        UpdateSubItem(row, column);
        emit CheckboxClicked(row, column);
        // A column with a header check follows its cells: checked when no box in it is unchecked.
        // Cells without a box, at -1, do not count against it.
        if (GetColumnCheck(column) != HEADER_NO_CHECK) {
            bool all = true;
            for (int r = 0; r < topLevelItemCount(); ++r)
                if (const XListCell *rc = Cell(r, column); rc && rc->checkState == 0)
                    all = false;
            SetColumnCheck(column, all ? HEADER_CHECKED : HEADER_UNCHECKED);
        }
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (c->combo) {
        // Closes an earlier popup and keeps the text it was showing, whereas a press on an
        // ordinary cell cancels it.
        CloseDropDown(false);
        const QRect cellRect = CellRect(row, column);
        const int h = cellRect.height();
        // Only the button opens the list; a press on the rest of the combo just selects the row.
        // With right edge 199 and height 20 the button begins at x 180.
        if (pos.x() >= cellRect.right() - h + 1) {
            c->comboPressed = true;
            m_comboItem = row;
            m_comboSubItem = column;
            m_comboPressed = true;
            m_comboButtonRect = QRect(cellRect.right() - h + 1, cellRect.top(), h, h);
            m_timers.SetTimer(kButtonTimer, kButtonTimerMs);
            QTreeWidget::mousePressEvent(event); // selects the row: the box shows
            UpdateSubItem(row, column);
            openDropDown(row, column);
            return;
        }
        QTreeWidget::mousePressEvent(event);
        return;
    }
    CloseDropDown(true);
    QTreeWidget::mousePressEvent(event);
}

void CXListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // While the popup is open the button stays down; onTimer or CloseDropDown lets it up.
    if (!m_dropDown)
        releaseButton();
}

// Lets the held button up and repaints its cell. The cell may be gone by now, so it is looked up
// again, and m_comboPressed is cleared either way. A nested call returns at once.
void CXListCtrl::releaseButton()
{
    if (m_releasing)
        return;
    m_releasing = true;
    if (m_comboPressed) {
        if (XListCell *c = cell(m_comboItem, m_comboSubItem)) {
            c->comboPressed = false;
            UpdateSubItem(m_comboItem, m_comboSubItem);
        }
    }
    m_comboPressed = false;
    m_releasing = false;
}

// Runs every 100 ms after a button press. A tick releases the button if the cursor has left it,
// otherwise gives the focus back to an open popup, and stops the timer once there is no popup.
void CXListCtrl::onTimer(int id)
{
    if (id != kButtonTimer)
        return;
    // The open drop-down holds the mouse, so the list sees no moves: the cursor is asked.
    if (m_comboPressed && !m_comboButtonRect.contains(viewport()->mapFromGlobal(QCursor::pos()))) {
        releaseButton();
    } else if (m_dropDown) {
        if (!m_dropDown->hasFocus())
            m_dropDown->setFocus(Qt::PopupFocusReason);
    } else {
        m_timers.KillTimer(kButtonTimer);
    }
}

// Builds the popup under the cell, fills it from the caller's strings and selects the entry
// matching the cell's text. Does nothing while another popup is open.
void CXListCtrl::openDropDown(int row, int column)
{
    const XListCell *c = Cell(row, column);
    if (!c || !c->comboStrings || m_dropDown)
        return;
    const QRect cellRect = CellRect(row, column);
    // The popup is a window of its own, so it is placed in screen coordinates.
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(cellRect.left() + 1, cellRect.bottom() + 1));
    auto *list = new QListWidget(this);
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    list->setObjectName(QStringLiteral("XComboList"));
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    // Rows of the cell's height; the border comes on top.
    const int rowHeight = cellRect.height() - 1;
    const int shown = std::max(1, c->comboRows);
    // A cell 21 high gives rows of 20, so 10 rows need 200 pixels plus the frame at top and
    // bottom.
    m_dropDownRect = QRect(topLeft, QSize(cellRect.width() - 4, rowHeight * shown + 2 * list->frameWidth()));
    list->setFont(font());
    list->setGeometry(m_dropDownRect);
    m_comboSavedText.clear();
    for (const QString &s : *c->comboStrings) {
        // Empty strings are skipped, so a popup row can differ from the index in comboStrings;
        // work with the entry's text, not its number.
        if (s.isEmpty())
            continue;
        auto *entry = new QListWidgetItem(s, list);
        entry->setSizeHint(QSize(0, rowHeight));
    }
    const QString current = GetItemText(row, column);
    int select = 0;
    if (!current.isEmpty()) {
        const auto found = list->findItems(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The match is exact and case-sensitive; a text that is not in the list selects the first
        // entry.
        select = found.isEmpty() ? 0 : list->row(found.first());
    } else if (list->count() > 0) {
        topLevelItem(row)->setText(column, list->item(0)->text());
    }
    list->setCurrentRow(select);
    // This is what a cancel writes back: the text of the entry selected here.
    m_comboSavedText = list->currentItem() ? list->currentItem()->text() : QString();
    // Both need the filter: keys arrive at the list itself, mouse events at its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // Set before show(), because eventFilter ignores the popup's events until m_dropDown points to
    // it.
    m_dropDown = list;
    list->show();
    list->setFocus(Qt::PopupFocusReason);
}

// Turns the popup's events into commit, preview or cancel. These are queued, so the list finishes
// its own event before its choice is read or it is closed. A queued call that arrives after the
// popup has closed finds m_dropDown null and does nothing.
bool CXListCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dropDown && (watched == m_dropDown || watched == m_dropDown->viewport())) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QMetaObject::invokeMethod(this, &CXListCtrl::commitDropDown, Qt::QueuedConnection);
                return true;
            }
            if (key == Qt::Key_Escape) {
                QMetaObject::invokeMethod(this, [this] { CloseDropDown(true); }, Qt::QueuedConnection);
                return true;
            }
            // Other keys move the choice first, then the cell shows it.
            QMetaObject::invokeMethod(this, &CXListCtrl::previewDropDown, Qt::QueuedConnection);
            break;
        }
        case QEvent::MouseButtonRelease:
            if (watched == m_dropDown->viewport()) {
                QMetaObject::invokeMethod(this, &CXListCtrl::commitDropDown, Qt::QueuedConnection);
            }
            break;
        case QEvent::Hide:
            // Closed from outside (a click elsewhere): a cancel.
            if (!m_closing)
                QMetaObject::invokeMethod(this, [this] { CloseDropDown(true); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

// Shows the current entry in the cell without committing: colours stay, no signal goes out, and a
// cancel restores the saved text.
void CXListCtrl::previewDropDown()
{
    if (!m_dropDown || !m_dropDown->currentItem())
        return;
    if (QTreeWidgetItem *item = topLevelItem(m_comboItem)) {
        item->setText(m_comboSubItem, m_dropDown->currentItem()->text());
        UpdateSubItem(m_comboItem, m_comboSubItem);
    }
}

void CXListCtrl::commitDropDown()
{
    if (!m_dropDown)
        return;
    const int choice = m_dropDown->currentRow();
    const int row = m_comboItem, column = m_comboSubItem;
    if (choice >= 0 && valid(row, column)) {
        const QString text = m_dropDown->item(choice)->text();
        // The first entry gets white text on red, the others black on green.
        if (choice == 0)
            SetItemText(row, column, text, RGB(255, 255, 255), RGB(255, 0, 0));
        else
            SetItemText(row, column, text, RGB(0, 0, 0), RGB(0, 255, 0));
        // Closed before the signal, so a handler finds no open popup and may change the list.
        // False keeps the text just set.
        CloseDropDown(false);
        emit ComboSelection(row, column);
        return;
    }
    CloseDropDown(false);
}

// Takes the popup down and, on cancel, first puts the saved text back. Harmless to call when none
// is open.
void CXListCtrl::CloseDropDown(bool cancel)
{
    if (!m_dropDown)
        return;
    if (cancel && valid(m_comboItem, m_comboSubItem)) {
        topLevelItem(m_comboItem)->setText(m_comboSubItem, m_comboSavedText);
        UpdateSubItem(m_comboItem, m_comboSubItem);
    }
    // hide() delivers its Hide event at once. This flag and the cleared pointer keep eventFilter
    // from treating it as a close from outside.
    m_closing = true;
    QListWidget *list = m_dropDown;
    m_dropDown = nullptr;
    list->hide();
    // Deleted later rather than here, since the call may come from within one of the popup's own
    // events.
    list->deleteLater();
    m_closing = false;
    releaseButton();
}

// A click on a header with a check flips it and sets the boxes in that column to match. Cells
// without a box are left alone, and CheckboxClicked is not emitted for these changes.
void CXListCtrl::onColumnClick(int column)
{
    const int state = GetColumnCheck(column);
    if (state != HEADER_UNCHECKED && state != HEADER_CHECKED)
        return;
    const int now = state == HEADER_CHECKED ? HEADER_UNCHECKED : HEADER_CHECKED;
    SetColumnCheck(column, now);
    header()->viewport()->update();
    for (int r = 0; r < topLevelItemCount(); ++r) {
        if (XListCell *c = cell(r, column); c && c->checkState >= 0) {
            c->checkState = now == HEADER_CHECKED ? 1 : 0;
            UpdateSubItem(r, column);
        }
    }
}
