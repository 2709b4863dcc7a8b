#include "pabxsim/SimStore.h"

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
    // A few settings of each kind; later work adds the rest of the exchange's table.
    AddSingle("340", "1");
    AddSingle("350", "");
    AddSingle("351", "00");
    AddSingle("362", "1");
    AddSingle("480", "1");
    AddSingle("540", "", 1);
    AddSingle("541", "");
    AddSingle("610", "90");
    AddSingle("631", "0", 1);
    AddSingle("780", "5");
    AddSingle("910", "0231");
    AddSingle("940", "7482"); // the main password
    const QStringList ext = ExtensionIndexes();
    AddIndexed("400", ext, "8888");
    AddIndexed("440", ext, "01011110", 1);
    AddIndexed("500", ext, "0", 1);
    AddIndexed("690", ext, "0000000");
    AddIndexed("930", ext, "", 1); // extension passwords
    AddIndexed("NAME", ext, "");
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
