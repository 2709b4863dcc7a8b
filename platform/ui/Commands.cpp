#include "platform/ui/Commands.h"

namespace platform {

void CommandTable::OnRange(int first, int last, Handler handler, Rule rule)
{
    m_entries.push_back(Entry{first, last, std::move(handler), std::move(rule)});
}

const CommandTable::Entry *CommandTable::find(int id) const
{
    // The latest listing wins, so a command may be listed again over a range.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (id >= it->first && id <= it->last)
            return &*it;
    return nullptr;
}

CommandTable::Entry *CommandTable::find(int id)
{
    return const_cast<Entry *>(static_cast<const CommandTable *>(this)->find(id));
}

void CommandTable::SetHandler(int id, Handler handler)
{
    Entry *e = find(id);
    if (e && e->first == id && e->last == id)
        e->handler = std::move(handler);
    else
        On(id, std::move(handler), e ? e->rule : Rule());
}

void CommandTable::SetRule(int id, Rule rule)
{
    Entry *e = find(id);
    if (e && e->first == id && e->last == id)
        e->rule = std::move(rule);
    else
        On(id, e ? e->handler : Handler(), std::move(rule));
}

bool CommandTable::HasHandler(int id) const
{
    const Entry *e = find(id);
    return e && e->handler;
}

bool CommandTable::Update(CmdUI &ui) const
{
    const Entry *e = find(ui.Id());
    if (!e)
        return false;
    ui.Enable(bool(e->handler));
    if (e->rule && e->handler)
        e->rule(ui);
    else if (e->rule) {
        // A rule may still set the check of a command nobody handles yet.
        e->rule(ui);
        ui.Enable(false);
    }
    return true;
}

bool CommandTable::Dispatch(int id) const
{
    const Entry *e = find(id);
    if (!e || !e->handler)
        return false;
    if (e->rule) {
        CmdUI ui(id);
        e->rule(ui);
        if (!ui.IsEnabled())
            return false;
    }
    const Handler handler = e->handler; // the handler may change the table
    handler(id);
    return true;
}

QList<int> CommandTable::Ids() const
{
    QList<int> ids;
    for (const Entry &e : m_entries)
        for (int id = e.first; id <= e.last; ++id)
            if (!ids.contains(id))
                ids.append(id);
    return ids;
}

} // namespace platform
