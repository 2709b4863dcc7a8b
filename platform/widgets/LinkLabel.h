#pragma once
// A static text that is a hyperlink: link colours, underline on hover, a hand
// cursor, a tooltip with the target, and the target opened on a click.
#include "platform/widgets/ColorRef.h"

#include <QFont>
#include <QLabel>
#include <functional>

class CLinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CLinkLabel(QWidget *parent = nullptr);
    explicit CLinkLabel(const QString &text, QWidget *parent = nullptr);

    void SetURL(const QString &target);
    QString GetURL() const { return m_target; }
    // hover -1: the system highlight colour.
    void SetColours(controls::COLORREF link, controls::COLORREF visited, qint64 hover = -1);
    void SetVisited(bool visited = true);
    bool GetVisited() const { return m_visited; }
    // 1 always underlined, 0 never, -1 while the mouse is over the link.
    void SetUnderline(int mode);
    int GetUnderline() const { return m_underline; }
    void SetAutoSize(bool fit) { m_fitToText = fit; }
    bool IsMouseOver() const { return m_mouseOver; }
    // The colour the text is drawn in now.
    controls::COLORREF CurrentColour() const;
    bool IsUnderlinedNow() const { return font().underline(); }

    // What the shell's open answers: above 32 is success, else an error code.
    using Opener = std::function<int(const QString &target)>;
    static Opener SetOpener(Opener opener);
    // The error line for a shell result.
    static QString ErrorText(int result);

    // Opens the target; true when it opened (the link is then visited).
    bool Open();

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void attach();
    void fitToText();
    void applyFont();
    void refreshColours();

    controls::COLORREF m_linkColour;
    controls::COLORREF m_visitedColour;
    controls::COLORREF m_hoverColour;
    bool m_mouseOver = false;
    bool m_visited = false;
    int m_underline = -1;
    bool m_fitToText = true;
    bool m_attached = false;
    QString m_target;
};
