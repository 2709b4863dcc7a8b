#pragma once
// A small wrapper over the SQLite C API. Values always travel as bound parameters;
// only identifiers the caller has checked are ever put into statement text.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace platform {

class SqliteDb
{
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Opens (or creates) the file with a 60 s busy timeout.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_error; }

    // One connection per file for the whole process; closed with its last user.
    static std::shared_ptr<SqliteDb> shared(const QString &path);

    bool exec(const QString &sql, const QVariantList &params = {});
    // Rows of a query; each row holds the columns in order. Empty on error (see lastError).
    QList<QVariantList> query(const QString &sql, const QVariantList &params = {},
                              QStringList *columnNames = nullptr);
    bool tableExists(const QString &table);
    QStringList columns(const QString &table);
    // Double quotes an identifier for statement text.
    static QString quoteIdentifier(const QString &name);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace platform
