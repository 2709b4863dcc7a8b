#include "platform/widgets/ColourListBox.h"

#include "platform/widgets/VirtualKey.h"
#include "platform/core/AppMessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace controls;

namespace {
// The list keeps its own copy of each record, freed with the line.
class ColourListRow : public QListWidgetItem
{
public:
    explicit ColourListRow(const ColourListItem &r)
        : QListWidgetItem(r.text), record(r) {}
    ColourListItem record;
};

class ColourListDelegate : public QStyledItemDelegate
{
public:
    explicit ColourListDelegate(CColourListBox *list)
        : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColourListItem *r = m_list->Record(index.row());
        if (!r)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, toQColor(m_list->DrawBackColour(index.row(), selected)));
        painter->setPen(toQColor(m_list->DrawTextColour(index.row(), selected)));
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          r->text);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(toQColor(m_list->DrawTextColour(index.row(), selected)), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    CColourListBox *m_list;
};
} // namespace

CColourListEdit::CColourListEdit(CColourListBox *list, int item)
    : QLineEdit(list->viewport())
    , m_list(list)
    , m_item(item)
    , m_owner(list->Owner())
    , m_ownerValue(list->OwnerValue())
{
    setObjectName(QStringLiteral("CColourListEdit"));
    setProperty("ctrlId", 1);
    setFont(list->font());
    setFrame(true);
    const QRect r = list->visualItemRect(list->item(item)).adjusted(-1, -1, 1, 1);
    setGeometry(r);
    if (const ColourListItem *rec = list->Record(item))
        setText(rec->text);
    show();
    setFocus(Qt::OtherFocusReason);
    // A press anywhere else ends the edit, as the mouse capture did.
    qApp->installEventFilter(this);
}

void CColourListEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        End(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        End(true);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CColourListEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_ended)
        End(true);
}

bool CColourListEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_ended && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
        if (!rect().contains(local))
            End(true);
    }
    return false;
}

void CColourListEdit::End(bool store)
{
    if (m_ended)
        return;
    m_ended = true;
    qApp->removeEventFilter(this);
    const QString value = text();
    hide();
    if (m_list)
        m_list->finishEdit(m_item, store, value);
    if (m_owner)
        platform::PostAppMessage(m_owner, CColourListBox::WM_CLB_EDITEND, 0, m_ownerValue);
    deleteLater();
}

CColourListBox::CColourListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new ColourListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CColourListBox::~CColourListBox()
{
    if (m_editor)
        delete m_editor.data();
}

void CColourListBox::SetOwnerPage(QObject *owner, int value)
{
    m_owner = owner;
    m_ownerValue = value;
}

void CColourListBox::post(int message, qintptr wparam)
{
    if (m_owner)
        platform::PostAppMessage(m_owner, message, wparam, m_ownerValue);
}

int CColourListBox::AddItem(const ColourListItem &record)
{
    ColourListItem copy = record;
    copy.index = count();
    auto *row = new ColourListRow(copy);
    addItem(row);
    return copy.index;
}

int CColourListBox::InsertItem(const ColourListItem &record)
{
    int index = record.index;
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return -1;
    ColourListItem copy = record;
    copy.index = index;
    insertItem(index, new ColourListRow(copy));
    return index;
}

bool CColourListBox::DeleteItem(int index)
{
    if (index < 0 || index >= count())
        return false;
    delete takeItem(index);
    return true;
}

const ColourListItem *CColourListBox::Record(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    auto *row = dynamic_cast<ColourListRow *>(item(index));
    return row ? &row->record : nullptr;
}

quintptr CColourListBox::GetItemObject(int index) const
{
    const ColourListItem *r = Record(index);
    return r ? r->object : 0;
}

COLORREF CColourListBox::DrawTextColour(int index, bool selected) const
{
    const ColourListItem *r = Record(index);
    if (!r)
        return GetSysColor(COLOR_WINDOWTEXT);
    const bool disabled = r->disabled || !isEnabled();
    if (disabled)
        return r->disabledTextColour ? r->disabledTextColour : RGB(128, 128, 128);
    if (selected)
        return GetSysColor(COLOR_HIGHLIGHTTEXT);
    return r->textColour ? r->textColour : GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF CColourListBox::DrawBackColour(int index, bool selected) const
{
    const ColourListItem *r = Record(index);
    if (!r)
        return GetSysColor(COLOR_WINDOW);
    const bool disabled = r->disabled || !isEnabled();
    if (disabled)
        return r->disabledBackColour ? r->disabledBackColour : GetSysColor(COLOR_WINDOW);
    if (selected)
        return GetSysColor(COLOR_HIGHLIGHT);
    return r->backColour ? r->backColour : GetSysColor(COLOR_WINDOW);
}

void CColourListBox::keyPressEvent(QKeyEvent *event)
{
    post(WM_CLB_KEYDOWN, VirtualKey(event->key()));
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0)
        onSelectionChange(false);
}

void CColourListBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        m_rightClick = pos;
        post(WM_CLB_RBUTTONDOWN, 0);
        QListWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    QListWidgetItem *hit = itemAt(pos);
    if (!hit) {
        clearSelection();
        setCurrentRow(-1, QItemSelectionModel::Clear);
        post(WM_CLB_CLICKOUTSIDE, 0);
        QListWidget::mousePressEvent(event);
        return;
    }
    // Only the line the user had selected is renamed by a second click: one the
    // owner put the selection back from (a question the user stayed at) is not, nor
    // one a Ctrl+click (or Shift+click) takes the highlight off.
    const bool wasSelected =
        hit == currentItem() && hit->isSelected() && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    QListWidget::mousePressEvent(event);
    // A click reports the selection even when it did not move (a second click edits).
    onSelectionChange(wasSelected);
}

void CColourListBox::onSelectionChange(bool clickedSelected)
{
    const int index = currentRow();
    const ColourListItem *r = Record(index);
    if (!r)
        return;
    post(WM_CLB_SELCHANGE, index);
    if (clickedSelected && !r->disabled && r->editable && index == m_lastSelection)
        StartEdit(index);
    m_lastSelection = index;
}

void CColourListBox::StartEdit(int index)
{
    if (m_editor)
        m_editor->End(true);
    if (index < 0 || index >= count())
        return;
    m_editedIndex = index;
    m_editStartText = Record(index) ? Record(index)->text : QString();
    m_editor = new CColourListEdit(this, index);
    if (m_editLimit > 0)
        m_editor->setMaxLength(m_editLimit);
    if (m_editRule)
        m_editRule(m_editor);
}

void CColourListBox::finishEdit(int item, bool store, const QString &text)
{
    if (!store)
        return;
    const ColourListItem *old = Record(item);
    if (!old)
        return;
    ColourListItem renamed = *old;
    renamed.text = text;
    renamed.index = item;
    const QSignalBlocker block(this);
    delete takeItem(item);
    insertItem(item, new ColourListRow(renamed));
    setCurrentRow(item);
}
