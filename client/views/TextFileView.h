#pragma once
// A plain text file in a window of its own: the document holds the file's lines,
// the view draws them one under the other in a scrolling window.
#include "platform/ui/DocView.h"

#include <QAbstractScrollArea>
#include <QStringList>

class QPainter;

namespace net {

class CTextFileDoc : public platform::Document
{
public:
    // Loading reads every line (without its line end); storing writes each line and "\n".
    void Serialize(platform::Archive &archive) override;
    const QStringList &GetLines() const { return m_lines; }

private:
    QStringList m_lines;
};

class CTextFileView : public platform::ViewWindow<QAbstractScrollArea>
{
public:
    explicit CTextFileView(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    // Draws the lines on a device context (printing).
    void OnDraw(platform::DeviceContext &dc) override;

    // Height of all lines drawn in the last paint, in device units.
    int GetTotalHeight() const { return m_totalHeight; }
    // The scrolling extent.
    QSize GetTotalSize() const { return m_totalSize; }
    // The font the lines are drawn in on a device of that vertical resolution.
    static QFont LineFont(int dpiY);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Draws every line from the top-left corner; the widest line and the height of all.
    QSize drawLines(QPainter &painter, int dpiY);
    void setScrollSizes(QSize total);

    int m_totalHeight = 0;
    QSize m_totalSize{100, 100};
};

} // namespace net
