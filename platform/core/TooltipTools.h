#pragma once
// The tools of a rich-text tooltip: rectangles of a window, each with its text and
// an id. Code without widgets registers them; the window's tooltip (platform/ui
// HtmlTooltip) shows the text of the tool under the pointer.
#include <QList>
#include <QRect>
#include <QString>

namespace platform {

class TooltipTools
{
public:
    struct Tool {
        int id = 0;
        QRect rect;
        QString text; // Qt rich text
    };

    // Adds a tool; a tool with the same id is replaced.
    void AddTool(int id, const QRect &rect, const QString &text);
    // False when no tool has the id.
    bool RemoveTool(int id);
    void RemoveAllTools() { m_tools.clear(); }
    const QList<Tool> &Tools() const { return m_tools; }
    // The tool with the id, or null.
    const Tool *Find(int id) const;
    // The last added tool whose rectangle holds the point, or null.
    const Tool *HitTest(const QPoint &point) const;

private:
    QList<Tool> m_tools;
};

} // namespace platform
