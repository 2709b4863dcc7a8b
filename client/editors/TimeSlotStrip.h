#pragma once
// A row of character cells in a rounded frame that takes typed characters like a
// calculator display: each new character enters at the right and pushes the
// others left. The answering machine's time bands put one of two cells on each hour
// and minute. The strip tells its dialog (the nearest platform::Dialog above it)
// through posted messages, with its control id as wparam:
//   WM_STRIP_FOCUS when it gains the focus, WM_STRIP_CHANGED whenever its content changes.
// It never reads the configuration model.
#include "platform/core/AppMessage.h"

#include <QString>
#include <QWidget>
#include <vector>

namespace net {

class CTimeSlotStrip : public QWidget
{
    Q_OBJECT
    // What the user typed into it, as a dialog's typed work reads it.
    Q_PROPERTY(QString text READ GetText USER true)
public:
    enum : int { WM_STRIP_FOCUS = platform::WM_APP + 8, WM_STRIP_CHANGED = platform::WM_APP + 9 };

    explicit CTimeSlotStrip(QWidget *parent = nullptr);
    ~CTimeSlotStrip() override;

    // Replaces the cells by n empty ones; false (cells kept) when n < 1.
    bool SetCellCount(int n);
    int CellCount() const { return int(m_cells.size()); }
    // The characters of the non-empty cells, left to right.
    QString GetText() const;
    // Empties the cells and shifts text in (it ends right-aligned; only its last
    // cells' worth remains); notify posts the change message. False for no text.
    bool SetText(const QString &text, bool notify);
    void SetDigitsOnly(bool flag) { m_digitsOnly = flag; }
    void SetReadOnly(bool flag);
    bool IsReadOnly() const { return m_readOnly; }
    // At most one of the two marks is set: each setter clears the other.
    void SetErrorMark(bool flag);
    void SetMissingMark(bool flag);
    bool HasErrorMark() const { return m_error; }
    bool HasMissingMark() const { return m_missing; }
    // The cell rectangles in client coordinates.
    QRect CellRect(int i) const { return m_cells[size_t(i)].rect; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Cell {
        QRect rect;
        QChar c;
    };
    void layoutCells();
    void shiftIn(QChar c);
    void post(int message);

    std::vector<Cell> m_cells;
    bool m_hasFocus = false;
    bool m_readOnly = false;
    bool m_error = false;
    bool m_missing = false;
    bool m_digitsOnly = false;
};

} // namespace net
