#include "platform/core/Locale.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/SqliteDb.h"
#include "platform/core/System.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLibraryInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTranslator>

#include <cstdio>

namespace {
const QString kTable = QStringLiteral("Locale");
const QString kKeyColumn = QStringLiteral("Italiano");

struct ProgramDefaults {
    QString language = QStringLiteral("Italiano");
    QString fileName = QStringLiteral("LocaleCfg.loc");
};
void installQtTranslation(const QString &language);

ProgramDefaults &defaults()
{
    static ProgramDefaults d;
    // Back to Qt's own English texts, as before any program language was set.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("CLocale::SetProgramDefaults", [] {
        installQtTranslation(QString());
        d = ProgramDefaults();
    });
    return d;
}

// Qt's own texts (standard buttons, file, print and colour dialogs, an edit's menu)
// come from Qt's translation for the program's language, as the table's columns
// name it. English, and a language Qt has no file for, keep Qt's English texts.
QString qtLanguageCode(const QString &language)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("Italiano"), QStringLiteral("it")},
        {QStringLiteral("Spagnolo"), QStringLiteral("es")},
        {QStringLiteral("Francese"), QStringLiteral("fr")},
    };
    return codes.value(language);
}

void installQtTranslation(const QString &language)
{
    static QPointer<QTranslator> installed;
    static QPointer<QTranslator> supplement;
    static QString installedCode;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QString code = qtLanguageCode(language);
    if (installed && installedCode == code)
        return;
    for (QPointer<QTranslator> *t : {&installed, &supplement}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete t->data();
        }
    }
    installedCode.clear();
    if (code.isEmpty())
        return;
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    installedCode = code;
    // What Qt's translation lacks, shipped beside the program: installed last, it is
    // asked first.
    auto *more = new QTranslator(app);
    if (more->load(QStringLiteral("veldmark_qt_") + code, platform::programFolder())) {
        QCoreApplication::installTranslator(more);
        supplement = more;
    } else {
        delete more;
    }
}

// Dates, month names and numbers in Qt's own widgets (date pickers, spin boxes) speak
// the program's language too; a language the table names but Qt's locales do not
// know leaves the machine's.
void setQtLocale(const QString &language)
{
    static const QHash<QString, QLocale> locales = {
        {QStringLiteral("Italiano"), QLocale(QLocale::Italian, QLocale::Italy)},
        {QStringLiteral("Inglese"), QLocale(QLocale::English, QLocale::UnitedKingdom)},
        {QStringLiteral("Spagnolo"), QLocale(QLocale::Spanish, QLocale::Spain)},
        {QStringLiteral("Francese"), QLocale(QLocale::French, QLocale::France)},
    };
    QLocale::setDefault(locales.value(language, QLocale::system()));
}

} // namespace

struct CLocale::SharedTable
{
    std::shared_ptr<platform::SqliteDb> db;
    QStringList columns; // read once the table exists
    // Per column, the values looked up so far, by Italian text; a text added is entered
    // as it was added. A language is a column, so switching it reads another map.
    QHash<QString, QHash<QString, QString>> found;
};

namespace {

// Connections stay open for the life of the program: short-lived CLocale objects
// share them, and the per-user copy is never replaced under an open connection.
QHash<QString, std::shared_ptr<CLocale::SharedTable>> &openDatabases()
{
    static QHash<QString, std::shared_ptr<CLocale::SharedTable>> dbs;
    // The copies live in the data folder, which a test empties between cases.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("CLocale shared databases", [] { dbs.clear(); });
    return dbs;
}

// What the copy was taken from: a digest of the shipped file's bytes, kept beside
// the copy. A time comparison cannot work, as every learnt text rewrites the copy.
QByteArray shippedDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

QByteArray recordedDigest(const QString &copy)
{
    QFile file(copy + QStringLiteral(".source"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// A copy that SQLite cannot read as a translation table is as good as missing.
bool isSoundCopy(const QString &copy)
{
    if (!QFileInfo(copy).isFile())
        return false;
    platform::SqliteDb db;
    return db.open(copy) && db.columns(kTable).contains(kKeyColumn);
}

// Taken beside the copy and renamed over it: another program of the user taking it at
// the same moment (two run commands at once) opens a whole copy, never a half-written one.
void takeShippedCopy(const QString &shipped, const QString &copy, const QByteArray &digest)
{
    QFile::remove(copy + QStringLiteral(".source"));
    const QString part = copy + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    if (!QFile::copy(shipped, part))
        return;
    QFile::setPermissions(part, QFile::permissions(part) | QFileDevice::WriteOwner);
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(part);
        return;
    }
    QSaveFile source(copy + QStringLiteral(".source"));
    if (source.open(QIODevice::WriteOnly) && source.write(digest) == digest.size())
        platform::commitDurably(source);
}

std::shared_ptr<CLocale::SharedTable> openCopy(const QString &fileName)
{
    const QString destination = platform::suiteDataFolder(QStringLiteral("Language")) + fileName;
    auto &dbs = openDatabases();
    if (auto table = dbs.value(destination))
        return table;
    // The copy holds the texts learnt at run time: it is kept while it is sound and
    // was taken from the shipped file as it is now.
    const QString shipped = platform::programFolder() + fileName;
    const QByteArray digest = shippedDigest(shipped);
    if (!digest.isEmpty() && (recordedDigest(destination) != digest || !isSoundCopy(destination)))
        takeShippedCopy(shipped, destination, digest);
    auto db = platform::SqliteDb::shared(destination);
    if (!db)
        return {};
    auto table = std::make_shared<CLocale::SharedTable>();
    table->db = db;
    dbs.insert(destination, table);
    return table;
}
} // namespace

CLocale::CLocale(const QString &language, const QString &fileName)
    : m_language(language.isEmpty() ? kKeyColumn : language)
{
    m_table = openCopy(fileName);
    if (!m_table) {
        m_open = false;
        return;
    }
    m_db = m_table->db;
    if (m_table->columns.isEmpty()) {
        if (!m_db->tableExists(kTable)) {
            m_db->exec(QString("create table %1 (%2 char(%3));").arg(kTable, kKeyColumn).arg(255));
            if (!m_db->tableExists(kTable)) {
                m_open = false;
                return;
            }
            m_db->exec(QString("create index indice ON %1 (%2);").arg(kTable, kKeyColumn));
        }
        m_table->columns = m_db->columns(kTable);
    }
    m_columns = m_table->columns;
}

bool CLocale::column(const QString &name, const QString &text, QString *value)
{
    QHash<QString, QString> &known = m_table->found[name];
    const auto hit = known.constFind(text);
    if (hit != known.constEnd()) {
        *value = *hit;
        return true;
    }
    // Column names come from the table itself; the text travels as a bound value.
    const QList<QVariantList> rows = m_db->query(QString("select %1 from %2 where %3 = ?;")
                                                     .arg(platform::SqliteDb::quoteIdentifier(name), kTable,
                                                          platform::SqliteDb::quoteIdentifier(m_keyLanguage)),
                                                 {text});
    if (!m_db->lastError().isEmpty() || rows.isEmpty())
        return false;
    *value = rows.first().value(0).toString();
    known.insert(text, *value);
    return true;
}

CLocale::~CLocale() = default;

bool CLocale::hasColumn(const QString &name)
{
    return m_columns.contains(name);
}

int CLocale::SetLanguage(const QString &name)
{
    m_language = name;
    return 1;
}

QString CLocale::EscapeQuotes(const QString &text)
{
    QString out = text;
    out.replace('\'', QStringLiteral("''"));
    return out;
}

QString CLocale::Translate(const QString &text, const QString &fileName)
{
    if (text.isEmpty() || fileName.isEmpty() || !m_open)
        return text;
    return Lookup(text, m_db.get());
}

QString CLocale::Lookup(const QString &text, platform::SqliteDb *db)
{
    if (text.isEmpty())
        return {};
    if (!db || !m_open || !hasColumn(m_keyLanguage))
        return text;
    const QString name = hasColumn(m_language) ? m_language : m_keyLanguage;
    QString found;
    if (db == m_db.get()) {
        if (column(name, text, &found))
            return found.isEmpty() ? text : found;
        if (!m_db->lastError().isEmpty())
            return text;
    } else {
        const QList<QVariantList> rows = db->query(QString("select %1 from %2 where %3 = ?;")
                                                       .arg(platform::SqliteDb::quoteIdentifier(name), kTable,
                                                            platform::SqliteDb::quoteIdentifier(m_keyLanguage)),
                                                   {text});
        if (!db->lastError().isEmpty())
            return text;
        if (!rows.isEmpty()) {
            found = rows.first().value(0).toString();
            return found.isEmpty() ? text : found;
        }
    }
    QStringList marks(m_columns.size(), QStringLiteral("''"));
    marks[0] = QStringLiteral("?");
    const bool added = db->exec(QString("insert into %1 values (%2);").arg(kTable, marks.join(',')), {text});
    // The new row is known as it now stands: the text itself, no translation yet.
    if (added && db == m_db.get()) {
        for (auto it = m_table->found.begin(); it != m_table->found.end(); ++it)
            it->insert(text, it.key() == m_keyLanguage ? text : QString());
    }
    return text;
}

void CLocale::Collect(const QString &text)
{
    if (m_open)
        Lookup(text, m_db.get());
}

bool CLocale::FindTranslation(const QString &text, QString *translation)
{
    if (!m_open || text.isEmpty() || !hasColumn(m_keyLanguage) || !hasColumn(m_language))
        return false;
    QString found;
    if (!column(m_language, text, &found) || found.isEmpty())
        return false;
    if (translation)
        *translation = found;
    return true;
}

int CLocale::GetLanguages(QStringList *list, const QString &fileName)
{
    if (!list || fileName.isEmpty() || !m_open)
        return 0;
    list->append(m_columns);
    return 1;
}

void CLocale::SetProgramDefaults(const QString &language, const QString &fileName)
{
    defaults().language = language.isEmpty() ? kKeyColumn : language;
    defaults().fileName = fileName;
    installQtTranslation(defaults().language);
    setQtLocale(defaults().language);
}

QString CLocale::ProgramFileName()
{
    return defaults().fileName;
}

QString CLocale::ProgramLanguage()
{
    return defaults().language;
}

QString CLocale::Tr(const QString &text)
{
    CLocale locale(defaults().language, defaults().fileName);
    return locale.Translate(text, defaults().fileName);
}

void CLocale::ReleaseSharedDatabases()
{
    openDatabases().clear();
}
