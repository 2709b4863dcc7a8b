/*
 * Holds programming values in a map by code, each entry pairing its current values with a factory
 * copy. The constructor has the factory programming added through AddSingle and AddIndexed; after
 * that SetValue changes only the current side, and RestoreFactory copies the other back. Single
 * codes use the same layout, with an empty string as their one index.
 */
#include "pabxsim/SimStore.h"

#include "pabxsim/SimProgramming.h"

namespace pabxsim {

QStringList ExtensionIndexes()
{
    QStringList out;
    for (int i = 11; i <= 22; ++i)
        out.append(QStringLiteral("0%1").arg(i));
    return out;
}

SimStore::SimStore()
{
    AddFactoryProgramming(*this);
}

void SimStore::AddSingle(const QString &code, const QString &value, int writeLevel)
{
    Entry e;
    e.writeLevel = writeLevel;
    e.values.insert(QString(), value);
    e.factory = e.values;
    m_entries.insert(code, e);
}

void SimStore::AddIndexed(const QString &code, const QStringList &indexes, const QString &value, int writeLevel)
{
    Entry e;
    e.indexed = true;
    e.writeLevel = writeLevel;
    for (const QString &i : indexes)
        e.values.insert(i, value);
    e.factory = e.values;
    m_entries.insert(code, e);
}

const SimStore::Entry *SimStore::Find(const QString &code) const
{
    auto it = m_entries.constFind(code);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

bool SimStore::Value(const QString &code, const QString &index, QString *value) const
{
    const Entry *e = Find(code);
    if (!e || !e->values.contains(index))
        return false;
    *value = e->values.value(index);
    return true;
}

bool SimStore::SetValue(const QString &code, const QString &index, const QString &value)
{
    // Only an existing code and index can be set. writeLevel is not checked here, so callers have
    // to compare it with the login.
    auto it = m_entries.find(code);
    if (it == m_entries.end() || !it->values.contains(index))
        return false;
    it->values[index] = value;
    return true;
}

void SimStore::RestoreFactory()
{
    for (Entry &e : m_entries)
        e.values = e.factory;
}

} // namespace pabxsim
