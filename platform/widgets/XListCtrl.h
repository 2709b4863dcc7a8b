#pragma once
// The client's report list whose every cell can carry its own colours, an
// image, a tooltip, a progress bar, a check box or a drop-down choice list.
#include "platform/widgets/ColorRef.h"
#include "platform/ui/WindowTimers.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

class QListWidget;

struct XListCell {
    bool enabled = true; // kept in the row's first cell for the whole row
    bool bold = false;
    int image = -1;
    QString toolTip;
    bool combo = false;
    bool comboPressed = false;
    const QStringList *comboStrings = nullptr; // the caller's, kept alive while used
    int comboRows = 10;
    int comboInitial = 0;
    controls::COLORREF textColour = 0;
    controls::COLORREF backColour = 0;
    bool progress = false;
    int progressPercent = 0;
    QString progressText;
    bool progressShowText = true;
    int checkState = -1; // -1 none, 0 unchecked, 1 checked
    quint32 userValue = 0;
};

class CXListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    // A colour argument that stands for the control's own colour.
    static constexpr controls::COLORREF kDefaultColour = 0xFFFFFFFFu;
    // Column check images of the header.
    enum { HEADER_NO_CHECK = 0, HEADER_UNCHECKED = 1, HEADER_CHECKED = 2 };
    static constexpr int kImageSpacing = 6;
    static constexpr int kToolTipMax = 80;
    // While a drop-down button is held: released once the mouse leaves it.
    static constexpr int kButtonTimer = 1;
    static constexpr int kButtonTimerMs = 100;

    explicit CXListCtrl(QWidget *parent = nullptr);
    ~CXListCtrl() override;

    int InsertItem(int row, const QString &text, int image = -1);
    int InsertItemText(int row, const QString &text);
    int InsertItemColours(int row, const QString &text, controls::COLORREF textColour,
                          controls::COLORREF backColour);
    int SetItem(int row, int column, const QString &text, int image);
    bool SetItemText(int row, int column, const QString &text);
    // A null text leaves the text; kDefaultColour takes the control's colours.
    bool SetItemText(int row, int column, const QString &text, controls::COLORREF textColour,
                     controls::COLORREF backColour);
    QString GetItemText(int row, int column) const;
    bool DeleteItem(int row);
    bool DeleteAllItems();
    bool SetProgress(int row, int column, bool showText = true, const QString &text = {});
    void UpdateProgress(int row, int column, int percent);
    void DeleteProgress(int row, int column);
    bool SetComboBox(int row, int column, bool enable, const QStringList *strings, int dropDownRows,
                     int initial, controls::COLORREF textColour = kDefaultColour,
                     controls::COLORREF backColour = kDefaultColour);
    QString GetComboText(int row, int column) const;
    int GetCurSel() const;
    quint32 GetItemData(int row) const;
    bool SetItemData(int row, quint32 value);
    bool SetItemToolTipText(int row, int column, const QString &text);
    void UpdateSubItem(int row, int column);
    int GetColumns() const { return columnCount(); }

    // Setters the client never needs, for a complete control.
    bool SetCheckbox(int row, int column, int state);
    int GetCheckbox(int row, int column) const;
    bool SetBold(int row, int column, bool bold);
    bool EnableItem(int row, bool enable);
    bool SetColumnCheck(int column, int state);
    int GetColumnCheck(int column) const;
    void SetImageList(const QVector<QPixmap> &images) { m_images = images; viewport()->update(); }
    // Whether a selected row keeps a (button-face) selection look while the list has
    // no focus; without it the row shows its own colours then.
    void SetShowSelectionAlways(bool on) { m_showSelectionAlways = on; viewport()->update(); }
    bool ShowSelectionAlways() const { return m_showSelectionAlways; }

    const XListCell *Cell(int row, int column) const;
    // The cell's rectangle (column 0 stops where column 1 begins), viewport coordinates.
    QRect CellRect(int row, int column) const;
    // Client point of the last left or right press.
    QPoint GetLastClick() const { return m_lastClick; }
    // Tool id of a point: row x 1000 + column + 1 on an item, else -1.
    int ToolHitTest(const QPoint &pos) const;
    QString ToolTipText(const QPoint &pos) const;
    QString EmptyText() const;

    // The open drop-down list, or null.
    QListWidget *DropDown() const { return m_dropDown; }
    bool IsComboPressed() const { return m_comboPressed; }
    void CloseDropDown(bool cancel);
    platform::WindowTimers &Timers() { return m_timers; }

    // Paints one cell (the delegate's work).
    void PaintCell(QPainter *painter, const QRect &rect, int row, int column, bool selected) const;

signals:
    void ComboSelection(int row, int column);
    void CheckboxClicked(int row, int column);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    XListCell *cell(int row, int column);
    bool valid(int row, int column) const;
    void readColours();
    void openDropDown(int row, int column);
    void commitDropDown();
    void previewDropDown();
    void releaseButton();
    void onColumnClick(int column);
    void onTimer(int id);

    QPoint m_lastClick;
    controls::COLORREF m_windowText = 0;
    controls::COLORREF m_window = 0;
    controls::COLORREF m_greyText = 0;
    controls::COLORREF m_highlight = 0;
    controls::COLORREF m_highlightText = 0;
    controls::COLORREF m_btnFace = 0;
    controls::COLORREF m_btnShadow = 0;
    bool m_comboPressed = false;
    int m_comboItem = -1;
    int m_comboSubItem = -1;
    QRect m_comboButtonRect; // the held button, viewport coordinates
    QRect m_dropDownRect;
    QPointer<QListWidget> m_dropDown;
    QString m_comboSavedText;
    bool m_releasing = false;
    bool m_closing = false;
    QVector<QPixmap> m_images;
    std::vector<int> m_headerChecks;
    mutable QString m_emptyText;
    mutable QString m_emptyTextLanguage;
    bool m_showSelectionAlways = false;
    platform::WindowTimers m_timers{this, [this](int id) { onTimer(id); }};
};
