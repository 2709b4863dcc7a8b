#pragma once
// Run-time translation over the table "Locale" of a program's translation
// database: one column per language, keyed by the Italian text. Texts the table
// lacks are added, so it collects every text the program shows.
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
class SqliteDb;
}

class CLocale
{
public:
    CLocale(const QString &language, const QString &fileName);
    ~CLocale();

    QString Translate(const QString &text, const QString &fileName);
    QString Lookup(const QString &text, platform::SqliteDb *db);
    // Looks the text up and adds it when missing, dropping the result.
    void Collect(const QString &text);
    int GetLanguages(QStringList *list, const QString &fileName);
    static QString EscapeQuotes(const QString &text);
    void SetKeyLanguage(const QString &name) { m_keyLanguage = name; }
    int SetLanguage(const QString &name);
    QString GetLanguage() const { return m_language; }
    bool IsOpen() const { return m_open; }
    // The translation of text when the table has one (texts are not added).
    bool FindTranslation(const QString &text, QString *translation);

    // Each program names its own database and language once; Tr() then translates
    // with them. The client sets its settings' language, the server its own. Qt's
    // own texts follow: Qt's translation for the language replaces the former one, and
    // Qt's default locale (dates, month names, numbers in its widgets) becomes the
    // language's; windows made afterwards show it.
    static void SetProgramDefaults(const QString &language, const QString &fileName);
    static QString ProgramFileName();
    static QString ProgramLanguage();
    static QString Tr(const QString &text);

    // Closes the program's shared connections (before a test replaces the files).
    static void ReleaseSharedDatabases();

    // One open translation database, shared by every object on it for the life of the
    // program, with the table's columns and the texts looked up so far per column.
    struct SharedTable;

private:
    bool hasColumn(const QString &name);
    // The value of column for the Italian text; false when the table has no such row.
    bool column(const QString &column, const QString &text, QString *value);

    QString m_keyLanguage = QStringLiteral("Italiano");
    bool m_open = true;
    std::shared_ptr<SharedTable> m_table;
    std::shared_ptr<platform::SqliteDb> m_db;
    QString m_language;
    QStringList m_columns;
};

// The one way code translates a fixed Italian text: the program's database and
// language (CLocale::Tr). Its name is its own on purpose: a local helper called
// tr() inside a QObject's member function silently becomes QObject::tr, which
// knows nothing of the table. Write no local wrapper around it.
inline QString Loc(const QString &italian)
{
    return CLocale::Tr(italian);
}
