#pragma once
// The exchange's programming values: single codes ("340") and indexed codes ("400"
// per extension), each with its factory value and the login it needs to be written.
#include <QMap>
#include <QString>
#include <QStringList>

namespace pabxsim {

enum Access : int { AccessNone = 0, AccessNoPassword = 1, AccessPrimary = 2, AccessSecondary = 3 };

class SimStore
{
public:
    // writeLevel: 2 main password only, 1 extension password too, 0 any login,
    // 3 nobody (read only).
    struct Entry
    {
        bool indexed = false;
        int writeLevel = 2;
        QMap<QString, QString> values; // by index ("" for single codes)
        QMap<QString, QString> factory;
    };

    SimStore(); // with the factory values
    void AddSingle(const QString &code, const QString &value, int writeLevel = 2);
    void AddIndexed(const QString &code, const QStringList &indexes, const QString &value, int writeLevel = 2);
    const Entry *Find(const QString &code) const;
    bool Value(const QString &code, const QString &index, QString *value) const;
    bool SetValue(const QString &code, const QString &index, const QString &value);
    void RestoreFactory();
    // Every code, in code order.
    QStringList Codes() const { return m_entries.keys(); }

private:
    QMap<QString, Entry> m_entries;
};

// Extension indexes in the numbering-plan form the items carry ("011" to "022").
QStringList ExtensionIndexes();

} // namespace pabxsim
