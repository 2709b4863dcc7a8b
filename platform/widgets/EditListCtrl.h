#pragma once
// A report list whose cells are edited in place: EditSubItem opens an edit over
// one cell; the keyboard moves the edit from cell to cell (Tab, Shift+Tab, Enter,
// Up, Down, Page Up, Page Down, Ctrl+Home, Ctrl+End), and every edit ends with one
// notice to the list's owner: the text, or none when Esc cancelled it. An edit
// that loses the focus ends and goes away.
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

class CCellEdit;

// The end-of-edit notice: which list and editor, which cell, and the text
// (null when the edit was cancelled).
struct ListEndEdit {
    int listId = 0;
    int editorId = 0;
    int item = -1;
    int subItem = -1;
    bool cancelled = false;
    QString text;
};

class CEditListCtrl : public QTreeWidget
{
public:
    explicit CEditListCtrl(QWidget *parent = nullptr);
    ~CEditListCtrl() override;

    // Opens an editor over the cell, adding the row when it does not exist yet.
    // Null when the column is outside the list or the row cannot be had.
    CCellEdit *EditSubItem(int row, int column);
    CCellEdit *Editor() const { return m_editor; }
    int RowsPerPage() const;

    // Who receives the end-of-edit notices; the list also writes a confirmed text into its cell.
    using EndEditHandler = std::function<void(const ListEndEdit &)>;
    void SetEndEditHandler(EndEditHandler handler) { m_handler = std::move(handler); }
    // Called by the editor.
    void NotifyEndEdit(const ListEndEdit &notice);

private:
    QPointer<CCellEdit> m_editor;
    EndEditHandler m_handler;
};

class CCellEdit : public QLineEdit
{
public:
    static constexpr int kControlId = 1001;

    CCellEdit(CEditListCtrl *list, int row, int column, const QString &initial);

    int Row() const { return m_row; }
    int Column() const { return m_column; }
    bool IsCancelled() const { return m_cancelled != 0; }
    // Sends the end notice (once per edit) and lets the editor go.
    void EndEdit();
    // The list goes away: no notice any more.
    void Abandon() { m_noticeSent = m_ending = true; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void sendEndNotice();
    void moveTo(int row, int column);
    void widenToText();

    QPointer<CEditListCtrl> m_list;
    int m_row;
    int m_column;
    QString m_initial;
    int m_cancelled = 0;
    bool m_noticeSent = false;
    bool m_ending = false;
};
