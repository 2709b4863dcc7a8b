#pragma once
// A report list that sorts by a column when its header is clicked (comparing
// hexadecimal and decimal numbers, dates and text), edits cells in place, keeps
// per-cell colours and three check-box behaviours, and tells its parent.
#include "platform/widgets/ColorRef.h"
#include "platform/core/AppMessage.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    // Sent to the parent.
    enum : int {
        WM_SLC_CHECKSELECT = platform::WM_APP + 10000, // row, mouse message
        WM_SLC_SORTED = platform::WM_APP + 10001,      // column, 1 ascending / 0 descending
        WM_SLC_EDITED = platform::WM_APP + 10002,      // row, column
    };
    // Row state word.
    enum : unsigned {
        RS_ALL = 1, RS_SELECTED = 2, RS_UNSELECTED = 4, RS_CHECKED = 8, RS_UNCHECKED = 16,
        RS_FOCUSED = 32, RS_UNFOCUSED = 64,
    };
    // Mouse messages reported with a check-driven selection.
    enum : int { WM_LBUTTONDOWN = 0x0201, WM_RBUTTONDOWN = 0x0204, WM_MBUTTONDOWN = 0x0207 };

    explicit CSortListCtrl(QWidget *parent = nullptr);
    ~CSortListCtrl() override;

    int InsertRow(int row, const QStringList &texts);
    int GetRowCount() const { return topLevelItemCount(); }
    QString GetCellText(int row, int column) const;
    bool SetCellText(int row, int column, const QString &text);
    bool SetCellColours(int row, int column, controls::COLORREF text, controls::COLORREF back);
    controls::COLORREF CellTextColour(int row, int column) const;
    controls::COLORREF CellBackColour(int row, int column) const;
    void SetBlockMarker(const QString &marker) { m_blockMarker = marker; }
    void SetEditable(bool editable) { m_editable = editable; }
    // 0 ignored, 1 a check change selects the row, 2 as 1 with one checked row at most, 3 read-only.
    void SetCheckMode(int mode);
    // Rows show check boxes (in column 0).
    void SetCheckBoxes(bool on);
    int CheckMode() const { return m_checkMode; }
    bool SetCheck(int row, bool checked);
    bool GetCheck(int row) const;
    unsigned RowState(int row) const;

    void SortByColumn(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }
    bool BeginEdit(int row, int column);
    bool EndEdit(bool keep);
    int EditRow() const { return m_editItem; }
    int EditColumn() const { return m_editSubItem; }
    QLineEdit *Editor() const { return m_edit; }
    int DeleteRows(unsigned stateMask);
    bool DeleteRow(int row, bool selectNext);

    // <0, 0, >0 as a sorts before, with or after b.
    static int CompareCells(const QString &a, const QString &b);
    // The hexadecimal and decimal readings the comparison uses.
    static bool ParseHex(const QString &text, quint32 *value);
    static bool ParseDecimal(const QString &text, double *value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onColumnClick(int column);
    void sortBlock(int first, int last, int column, bool ascending);
    void afterButton(Qt::MouseButton button, int message);
    void send(int message, qintptr wparam, qintptr lparam);

    QPointer<QLineEdit> m_edit;
    QString m_blockMarker;
    bool m_editable = false;
    int m_editItem = -1;
    int m_editSubItem = -1;
    int m_checkMode = 0;
    bool m_checkBoxes = false;
    Qt::Alignment m_editAlign = Qt::AlignLeft;
    int m_sortColumn = -1;
    bool m_sortAscending = true;

    // What a button press saw, for the check logic once the press is handled.
    struct Press {
        int row = -1;
        int column = -1;
        bool hadCheck = false;
        Qt::CheckState check = Qt::Unchecked;
        bool editWasOpen = false;
        bool selectedAndFocused = false;
        bool valid = false;
    } m_press;
};
