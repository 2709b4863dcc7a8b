#include "platform/core/SqliteDb.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <sqlite3.h>

namespace platform {

SqliteDb::~SqliteDb()
{
    close();
}

bool SqliteDb::open(const QString &path)
{
    close();
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 60000);
    m_path = path;
    return true;
}

void SqliteDb::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::shared_ptr<SqliteDb> SqliteDb::shared(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<SqliteDb>> open;
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&mutex);
    if (auto db = open.value(key).lock())
        return db;
    auto db = std::make_shared<SqliteDb>();
    if (!db->open(key))
        return nullptr;
    open.insert(key, db);
    return db;
}

namespace {
bool bindAll(sqlite3_stmt *st, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        int rc;
        if (v.isNull())
            rc = sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                 || v.typeId() == QMetaType::Bool)
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant columnValue(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_NULL: return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                   sqlite3_column_bytes(st, c)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)));
    }
}
} // namespace

QList<QVariantList> SqliteDb::query(const QString &sql, const QVariantList &params,
                                    QStringList *columnNames)
{
    QList<QVariantList> rows;
    if (!m_db) {
        m_error = QStringLiteral("database not open");
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return rows;
    }
    if (!bindAll(st, params)) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return rows;
    }
    const int n = sqlite3_column_count(st);
    if (columnNames) {
        columnNames->clear();
        for (int c = 0; c < n; ++c)
            columnNames->append(QString::fromUtf8(sqlite3_column_name(st, c)));
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(columnValue(st, c));
        rows.append(row);
    }
    m_error = (rc == SQLITE_DONE) ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return rows;
}

bool SqliteDb::exec(const QString &sql, const QVariantList &params)
{
    query(sql, params);
    return m_db && m_error.isEmpty();
}

bool SqliteDb::tableExists(const QString &table)
{
    return !query(QStringLiteral("select name from sqlite_master where type='table' and name=?"),
                  {table}).isEmpty();
}

QStringList SqliteDb::columns(const QString &table)
{
    QStringList names;
    for (const QVariantList &row : query("pragma table_info(" + quoteIdentifier(table) + ")"))
        if (row.size() > 1)
            names.append(row[1].toString());
    return names;
}

QString SqliteDb::quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

} // namespace platform
