#pragma once
// A drop-down list whose items are a small picture followed by a text, and the
// records the editors fill it from.
#include <QComboBox>
#include <QPixmap>
#include <QString>

class CBitmapComboBox : public QComboBox
{
    Q_OBJECT
public:
    enum { CB_ERR = -1 };
    explicit CBitmapComboBox(QWidget *parent = nullptr);
    ~CBitmapComboBox() override;

    // The bitmap stays the caller's and must live as long as the item is shown.
    int AddBitmap(const QPixmap *bitmap, const QString &text);
    int InsertAt(int index, const QPixmap *bitmap, const QString &text);
    // Items without a picture are refused.
    int AddString(const QString &) { return CB_ERR; }
    const QPixmap *ItemBitmap(int index) const;
    int LargestWidth() const { return m_largestWidth; }
    int LargestHeight() const { return m_largestHeight; }
    int ItemHeight() const { return m_largestHeight + 6; }

    // Draws one item's picture and text into rect (the popup's and the field's look).
    void DrawContent(QPainter *painter, const QRect &rect, int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_largestWidth = 0;
    int m_largestHeight = 0;
};

// One device a setting may point to, as the editors list it.
struct DeviceChoiceEntry {
    enum Kind : quint8 { None = 0, Line = 1, FirstFreeLine = 4 };
    static constexpr quint8 kNotListed = 255;

    QString name;
    QString number;
    QString numberingPlanNumber;
    quint8 listIndex = 0;
    qint32 state1 = 0;
    qint32 state2 = 0;
    qint32 showAll = 0;
    qint32 present = 0;
    quint8 kind = None;
};
