#pragma once
// A list whose lines carry their own colours, a disabled look and the object
// they stand for; a click on the selected line renames it in place. What the
// user does is posted to an owner window with a value chosen per list.
#include "platform/widgets/ColorRef.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

struct ColourListItem {
    int index = -1;            // wanted position on insertion; afterwards the list's
    quintptr object = 0;       // the caller's object or value, not owned
    int disabled = 0;
    int editable = 0;
    QString text;
    controls::COLORREF disabledTextColour = 0; // 0: grey
    controls::COLORREF textColour = 0;         // 0: window text
    controls::COLORREF disabledBackColour = 0; // 0: window
    controls::COLORREF backColour = 0;         // 0: window
};

class CColourListBox;

class CColourListEdit : public QLineEdit
{
    Q_OBJECT
public:
    CColourListEdit(CColourListBox *list, int item);
    // Ends the edit once; with store the line takes the text.
    void End(bool store);
    int Item() const { return m_item; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CColourListBox *m_list;
    int m_item;
    QPointer<QObject> m_owner;
    int m_ownerValue = 0;
    bool m_ended = false;
};

class CColourListBox : public QListWidget
{
    Q_OBJECT
public:
    // Notices posted to the owner; lparam is the owner value.
    enum : int {
        WM_CLB_KEYDOWN = 0x800A,
        WM_CLB_SELCHANGE = 0x800B,
        WM_CLB_RBUTTONDOWN = 0x800C,
        WM_CLB_CLICKOUTSIDE = 0x800D,
        WM_CLB_EDITEND = 0x8014,
    };

    explicit CColourListBox(QWidget *parent = nullptr);
    ~CColourListBox() override;

    void SetOwnerPage(QObject *owner, int value);
    QObject *Owner() const { return m_owner; }
    int OwnerValue() const { return m_ownerValue; }

    int AddItem(const ColourListItem &record);
    int InsertItem(const ColourListItem &record);
    bool DeleteItem(int index);
    // The record of a line; null for a bad index.
    const ColourListItem *Record(int index) const;
    quintptr GetItemObject(int index) const;

    // The press point of the last right click (viewport coordinates).
    QPoint RightClickPoint() const { return m_rightClick; }
    // The edit in progress, or null.
    CColourListEdit *Editor() const { return m_editor; }
    void StartEdit(int index);
    // The longest text an edit of a line takes (a name kept in a fixed field); 0: no limit.
    void SetEditLimit(int maxChars) { m_editLimit = maxChars; }
    // The rule an edit of a line keeps, given to each edit as it starts (CommandText.h).
    void SetEditRule(void (*keep)(QLineEdit *)) { m_editRule = keep; }
    // The line the last edit worked on and the text it had when the edit began.
    int EditedIndex() const { return m_editedIndex; }
    QString EditStartText() const { return m_editStartText; }

    // The colours a line is drawn in now.
    controls::COLORREF DrawTextColour(int index, bool selected) const;
    controls::COLORREF DrawBackColour(int index, bool selected) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class CColourListEdit;
    // clickedSelected: a click on the line that was the selected one.
    void onSelectionChange(bool clickedSelected);
    void post(int message, qintptr wparam);
    void finishEdit(int item, bool store, const QString &text);

    int m_lastSelection = -1;
    QPointer<QObject> m_owner;
    int m_ownerValue = 0;
    QPoint m_rightClick;
    QPointer<CColourListEdit> m_editor;
    int m_editedIndex = -1;
    QString m_editStartText;
    int m_editLimit = 0;
    void (*m_editRule)(QLineEdit *) = nullptr;
};
