#include "platform/core/TooltipTools.h"

namespace platform {

void TooltipTools::AddTool(int id, const QRect &rect, const QString &text)
{
    RemoveTool(id);
    m_tools.append({id, rect, text});
}

bool TooltipTools::RemoveTool(int id)
{
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i).id == id) {
            m_tools.removeAt(i);
            return true;
        }
    }
    return false;
}

const TooltipTools::Tool *TooltipTools::Find(int id) const
{
    for (const Tool &t : m_tools) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

const TooltipTools::Tool *TooltipTools::HitTest(const QPoint &point) const
{
    for (qsizetype i = m_tools.size() - 1; i >= 0; --i) {
        if (m_tools.at(i).rect.contains(point))
            return &m_tools.at(i);
    }
    return nullptr;
}

} // namespace platform
