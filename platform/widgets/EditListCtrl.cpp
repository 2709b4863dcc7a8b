/*
 * Opens one line edit at a time over a cell of a tree used as a flat list, and passes the result
 * on when that edit ends. A key in the editor goes through moveTo to EditSubItem, which first ends
 * the open editor and then places a new one, so the editor that handled the key is already
 * finished when control returns to it. Ending leads through sendEndNotice to NotifyEndEdit, where
 * the owner's handler may run arbitrary code; hence the QPointer checks and the two flags that
 * stop repeats.
 */
#include "platform/widgets/EditListCtrl.h"

#include "platform/ui/Controls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

CEditListCtrl::CEditListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CEditListCtrl::~CEditListCtrl()
{
    // An open editor goes first, while the list is whole, and tells nobody.
    if (CCellEdit *editor = m_editor) {
        editor->Abandon();
        delete editor;
    }
}

// Gives the page size for Page Up and Page Down from the height of the first row, or from the font
// when the list is empty. A viewport of 205 pixels with rows of 20 gives 10; the result is at
// least 1, so a page key can still move in a very low list.
int CEditListCtrl::RowsPerPage() const
{
    const int rowHeight = topLevelItemCount() > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    const int height = rowHeight > 0 ? rowHeight : fontMetrics().height() + 4;
    return std::max(1, viewport()->height() / height);
}

CCellEdit *CEditListCtrl::EditSubItem(int row, int column)
{
    if (row < 0 || column < 0 || column >= header()->count())
        return nullptr;
    while (topLevelItemCount() <= row) {
        // A row past the end is added, with empty texts.
        auto *added = new QTreeWidgetItem;
        insertTopLevelItem(topLevelItemCount(), added);
    }
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return nullptr;
    scrollToItem(item);
    // The column comes into view too.
    const int left = header()->sectionViewportPosition(column);
    // A column cut off at either side is scrolled to the left edge. With left 180, width 60 and a
    // viewport of 200, the end at 240 is outside, so the bar moves on by 180, as far as its range
    // allows.
    if (left < 0 || left + header()->sectionSize(column) > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left);
    // The editor in place takes over: the one before ends as on losing the focus.
    if (CCellEdit *previous = m_editor)
        previous->EndEdit();
    // The cell is measured only after both scrolls and after the old editor has ended, since each
    // can change where it lies.
    const QRect cell = visualRect(indexFromItem(item, column));
    auto *editor = new CCellEdit(this, row, column, item->text(column));
    const Qt::Alignment align = Qt::Alignment(header()->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    editor->setAlignment((align & Qt::AlignHorizontal_Mask) ? (align & Qt::AlignHorizontal_Mask) : Qt::AlignLeft);
    editor->setGeometry(cell);
    m_editor = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    return editor;
}

// The cell is written before the handler runs, so the owner already finds the new text in the
// list.
void CEditListCtrl::NotifyEndEdit(const ListEndEdit &notice)
{
    if (!notice.cancelled)
        if (QTreeWidgetItem *item = topLevelItem(notice.item))
            item->setText(notice.subItem, notice.text);
    if (m_handler) {
        const EndEditHandler handler = m_handler; // it may replace itself
        handler(notice);
    }
}

CCellEdit::CCellEdit(CEditListCtrl *list, int row, int column, const QString &initial)
    : QLineEdit(list->viewport()), m_list(list), m_row(row), m_column(column), m_initial(initial)
{
    platform::SetControlId(this, kControlId);
    setFont(list->font());
    setFrame(false);
    setText(initial);
    setCursorPosition(int(initial.size()));
}

void CCellEdit::sendEndNotice()
{
    if (m_noticeSent || !m_list)
        return;
    // Set before the owner is called, so a handler that moves the focus or opens another cell
    // cannot cause a second notice.
    m_noticeSent = true; // one notice per edit
    ListEndEdit notice;
    notice.listId = platform::ControlId(m_list);
    notice.editorId = kControlId;
    notice.item = m_row;
    notice.subItem = m_column;
    notice.cancelled = m_cancelled != 0;
    if (!notice.cancelled)
        notice.text = text();
    m_list->NotifyEndEdit(notice);
}

void CCellEdit::EndEdit()
{
    if (m_ending)
        return;
    // hide() takes the focus away and so re-enters here through focusOutEvent; the flag makes that
    // call return. Deletion is deferred because a key handler of this same editor may still be on
    // the stack.
    m_ending = true;
    QPointer<CCellEdit> self(this);
    sendEndNotice();
    // The owner may have torn the list (and this editor) down meanwhile.
    if (!self)
        return;
    hide();
    deleteLater();
}

void CCellEdit::moveTo(int row, int column)
{
    if (m_list)
        m_list->EditSubItem(row, column); // ends this editor
}

bool CCellEdit::event(QEvent *event)
{
    // Tab and Shift+Tab belong to the editor, not to the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CCellEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_list) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int last = m_list->topLevelItemCount() - 1;
    const int lastColumn = m_list->header()->count() - 1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QPointer<CCellEdit> self(this);
    switch (event->key()) {
    case Qt::Key_End:
        if (ctrl) {
            moveTo(last, m_column);
            return;
        }
        break;
    case Qt::Key_Home:
        if (ctrl) {
            moveTo(0, m_column);
            return;
        }
        break;
    case Qt::Key_Up:
        if (m_row > 0)
            moveTo(m_row - 1, m_column);
        return;
    case Qt::Key_Down:
        // On the last row this appends a new one, because EditSubItem creates missing rows.
        moveTo(m_row + 1, m_column);
        return;
    case Qt::Key_Backtab:
        if (m_column > 0)
            moveTo(m_row, m_column - 1);
        else if (m_row > 0)
            moveTo(m_row - 1, lastColumn);
        return;
    case Qt::Key_Tab:
        if (event->modifiers() & Qt::ShiftModifier) {
            if (m_column > 0)
                moveTo(m_row, m_column - 1);
            else if (m_row > 0)
                moveTo(m_row - 1, lastColumn);
        } else if (m_column < lastColumn) {
            moveTo(m_row, m_column + 1);
        } else {
            moveTo(m_row + 1, 0);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The notice goes out before the move; the EndEdit that the move triggers then finds it
        // sent and only removes the editor.
        sendEndNotice();
        if (self)
            moveTo(m_row + 1, 0);
        return;
    case Qt::Key_Escape:
        // Must be set before the focus moves, because losing the focus ends the edit at once and
        // the notice reads this flag.
        m_cancelled = 1;
        m_list->setFocus(Qt::OtherFocusReason);
        if (self)
            EndEdit(); // as the lost focus would
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    if (self && !event->text().isEmpty())
        widenToText();
}

void CCellEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (m_list) {
        const int last = m_list->topLevelItemCount() - 1;
        if (event->key() == Qt::Key_PageUp) {
            // Stops at the first row: with 10 rows a page, row 12 goes to 2 and row 4 to 0. Page
            // Down stops at the last row and, unlike Down, adds none.
            moveTo(std::max(0, m_row - m_list->RowsPerPage()), m_column);
            return;
        }
        if (event->key() == Qt::Key_PageDown) {
            moveTo(std::min(last, m_row + m_list->RowsPerPage()), m_column);
            return;
        }
    }
    QLineEdit::keyReleaseEvent(event);
}

// Grows the editor to the right, up to the parent's edge, and never shrinks it. At x 50 and width
// 100 in a parent of 160, a text of 120 wants its right side at 175, gets 160, and the width
// becomes 110.
void CCellEdit::widenToText()
{
    QWidget *parent = parentWidget();
    const int wanted = fontMetrics().horizontalAdvance(text());
    if (!parent || wanted <= width() - 5)
        return;
    const int right = std::min(x() + wanted + 5, parent->width());
    resize(std::max(width(), right - x()), height());
}

void CCellEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    EndEdit();
}
