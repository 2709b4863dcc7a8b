#include "platform/widgets/BitmapComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
constexpr int kBitmapRole = Qt::UserRole + 1;

class BitmapItemDelegate : public QStyledItemDelegate
{
public:
    explicit BitmapItemDelegate(CBitmapComboBox *combo)
        : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool enabled = m_combo->isEnabled();
        if (enabled) {
            const bool selected = option.state & QStyle::State_Selected;
            const QPalette &pal = option.palette;
            const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
            const QColor fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
            painter->fillRect(option.rect, back);
            painter->setPen(fore);
        }
        m_combo->DrawContent(painter, option.rect, index.row());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(m_combo->LargestWidth() + 2, m_combo->ItemHeight());
    }

private:
    CBitmapComboBox *m_combo;
};
} // namespace

CBitmapComboBox::CBitmapComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new BitmapItemDelegate(this));
}

CBitmapComboBox::~CBitmapComboBox() = default;

int CBitmapComboBox::AddBitmap(const QPixmap *bitmap, const QString &text)
{
    return InsertAt(count(), bitmap, text);
}

int CBitmapComboBox::InsertAt(int index, const QPixmap *bitmap, const QString &text)
{
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return CB_ERR;
    insertItem(index, text.isNull() ? QString("") : text);
    setItemData(index, QVariant::fromValue<quintptr>(quintptr(bitmap)), kBitmapRole);
    if (bitmap) {
        const QSize s = bitmap->deviceIndependentSize().toSize();
        m_largestWidth = std::max(m_largestWidth, s.width());
        m_largestHeight = std::max(m_largestHeight, s.height());
    }
    // Every item, and the selection field, take the height of the tallest picture.
    if (view())
        view()->doItemsLayout();
    updateGeometry();
    update();
    return index;
}

const QPixmap *CBitmapComboBox::ItemBitmap(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return reinterpret_cast<const QPixmap *>(itemData(index, kBitmapRole).value<quintptr>());
}

void CBitmapComboBox::DrawContent(QPainter *painter, const QRect &rect, int index) const
{
    const QPixmap *bitmap = ItemBitmap(index);
    if (!bitmap)
        return;
    const QString text = itemText(index);
    const QSize s = bitmap->deviceIndependentSize().toSize();
    if (!text.isEmpty()) {
        const int cy = rect.top() + rect.height() / 2;
        painter->drawPixmap(rect.left() + 2, cy - m_largestHeight / 2, *bitmap);
        const QRect textRect(rect.left() + m_largestWidth + 4, rect.top(),
                             rect.width() - m_largestWidth - 4, rect.height());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    } else {
        painter->drawPixmap(rect.left() + (rect.width() - s.width()) / 2,
                            rect.top() + (rect.height() - s.height()) / 2, *bitmap);
    }
}

QSize CBitmapComboBox::sizeHint() const
{
    QSize s = QComboBox::sizeHint();
    s.setHeight(std::max(s.height(), ItemHeight() + 4));
    return s;
}

QSize CBitmapComboBox::minimumSizeHint() const
{
    QSize s = QComboBox::minimumSizeHint();
    s.setHeight(std::max(s.height(), ItemHeight() + 4));
    return s;
}

void CBitmapComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    DrawContent(&p, field, currentIndex());
}
