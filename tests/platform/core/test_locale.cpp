/*
 * Checks how CLocale looks up, learns and keeps translations: a shipped SQLite table in the
 * program folder is copied to the suite's data folder, and texts are looked up in and added to
 * that copy. The fixture builds a small shipped table, and the tests then go round CLocale,
 * opening the copy or the shipped file directly to see or change what it works on. Databases and
 * looked-up texts are shared between CLocale objects, so calling ReleaseSharedDatabases partway
 * through a test stands for a program restart. The last two tests use no fixture: they cover the
 * built databases and Qt's own texts.
 */
#include "platform/core/Locale.h"
#include "platform/core/SqliteDb.h"
#include "platform/core/System.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// A shipped database in a program folder of the test's own.
class LocaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        programDir = testsupport::tempRoot() + "/program/";
        QDir().mkpath(programDir);
        qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(programDir));
        platform::SqliteDb db;
        ASSERT_TRUE(db.open(programDir + "Test.loc"));
        // Creating the table fails if it exists already, so each test needs a program folder
        // without a Test.loc from an earlier one.
        ASSERT_TRUE(db.exec("create table Locale (Italiano char(255), Inglese char(255), "
                            "Francese char(255))"));
        ASSERT_TRUE(db.exec("insert into Locale values (?,?,?)", {"Chiudi", "Close", "Fermer"}));
        // The empty Inglese makes a row that is present but untranslated, a different case from a
        // text with no row; the fallback tests rest on it.
        ASSERT_TRUE(db.exec("insert into Locale values (?,?,?)", {"Linee", "", "Lignes"}));
    }
    // Shared databases outlive the CLocale objects that used them; without this, texts looked up
    // in one test could answer in the next.
    void TearDown() override { CLocale::ReleaseSharedDatabases(); }

    // Counts in the copy, through a connection of its own, so it sees what really reached the file
    // and not what CLocale remembers. The text is bound, so quotes in it match literally.
    int rowsFor(const QString &text)
    {
        platform::SqliteDb db;
        db.open(copyPath());
        return int(db.query("select * from Locale where Italiano = ?", {text}).size());
    }

    static QString copyPath() { return platform::suiteDataFolder("Language") + "Test.loc"; }

    QString programDir;
};
} // namespace

TEST_F(LocaleTest, TranslatesKnownTextsAndFallsBackToItalian)
{
    CLocale en("Inglese", "Test.loc");
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Close");
    EXPECT_EQ(en.Translate("Linee", "Test.loc"), "Linee"); // no English yet
    EXPECT_EQ(en.Translate("Chiudi", ""), "Chiudi");       // no file name: unchanged
    EXPECT_EQ(en.Translate("", "Test.loc"), "");
    CLocale fr("Francese", "Test.loc");
    EXPECT_EQ(fr.Translate("Linee", "Test.loc"), "Lignes");
    // An empty language name means Italiano, the column that holds the source texts, so a lookup
    // gives back its own key.
    CLocale it("", "Test.loc");
    EXPECT_EQ(it.GetLanguage(), "Italiano");
    EXPECT_EQ(it.Translate("Chiudi", "Test.loc"), "Chiudi");
}

TEST_F(LocaleTest, MissingTextIsAddedOnceAndReturnedAsGiven)
{
    CLocale en("Inglese", "Test.loc");
    const QString text = "Messaggio per l'utente";
    EXPECT_EQ(en.Translate(text, "Test.loc"), text);
    EXPECT_EQ(en.Translate(text, "Test.loc"), text);
    EXPECT_EQ(rowsFor(text), 1);
    EXPECT_EQ(rowsFor(""), 0);
}

TEST_F(LocaleTest, HostileTextsCannotChangeTheTable)
{
    CLocale en("Inglese", "Test.loc");
    // Each text holds a quote that would end a string literal if it were pasted into the SQL;
    // bound as data, it is just one more unknown text to add.
    const QString attacks[] = {"x'); drop table Locale; --", "'; delete from Locale; '",
                               "a\"b; update Locale set Inglese='pwned'"};
    for (const QString &t : attacks)
        EXPECT_EQ(en.Translate(t, "Test.loc"), t);
    // This one lookup covers all three: a dropped table or deleted rows would give back "Chiudi",
    // and the update would give "pwned".
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Close");
    for (const QString &t : attacks)
        EXPECT_EQ(rowsFor(t), 1);
}

TEST_F(LocaleTest, UnknownOrHostileLanguageColumnPassesTextsThrough)
{
    // SQL cannot bind a column name as it binds a value, so the language needs a check of its own:
    // one that is no column leaves texts as they are.
    CLocale bad("Inglese from Locale; drop table Locale; --", "Test.loc");
    EXPECT_EQ(bad.Translate("Chiudi", "Test.loc"), "Chiudi");
    CLocale en("Inglese", "Test.loc");
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Close");
}

TEST_F(LocaleTest, LanguagesAreTheTableColumns)
{
    CLocale loc("Italiano", "Test.loc");
    QStringList languages;
    EXPECT_EQ(loc.GetLanguages(&languages, "Test.loc"), 1);
    EXPECT_EQ(languages, QStringList({"Italiano", "Inglese", "Francese"}));
    // With nowhere to put the names, or no file to read them from, the result is 0.
    EXPECT_EQ(loc.GetLanguages(nullptr, "Test.loc"), 0);
    EXPECT_EQ(loc.GetLanguages(&languages, ""), 0);
}

TEST_F(LocaleTest, LearntTextsSurviveARestartWhileTheShippedFileIsUnchanged)
{
    {
        CLocale loc("Inglese", "Test.loc");
        loc.Translate("Nuovo testo", "Test.loc");
    }
    CLocale::ReleaseSharedDatabases(); // as after a restart
    // The copy is newer than the shipped file and the shipped file is older than
    // ever: neither matters while its content is the one copied.
    QFile shipped(programDir + "Test.loc");
    ASSERT_TRUE(shipped.open(QIODevice::ReadWrite));
    // An hour ahead makes the shipped file look newer than the copy; a choice made by file time
    // would copy it again and lose the learnt text.
    shipped.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
    shipped.close();
    // Constructing the object is enough to settle which copy is used. A Translate before the count
    // would add the text again and hide its loss.
    CLocale again("Inglese", "Test.loc");
    EXPECT_EQ(rowsFor("Nuovo testo"), 1);
}

TEST_F(LocaleTest, AChangedShippedDatabaseReplacesTheCopyWhateverTheFileTimes)
{
    {
        CLocale loc("Inglese", "Test.loc");
        loc.Translate("Nuovo testo", "Test.loc"); // rewrites the copy: it is now newer
    }
    CLocale::ReleaseSharedDatabases();
    {
        platform::SqliteDb db; // an upgrade of the program ships a new translation
        ASSERT_TRUE(db.open(programDir + "Test.loc"));
        ASSERT_TRUE(db.exec("update Locale set Inglese = ? where Italiano = ?", {"Shut", "Chiudi"}));
    }
    QFile shipped(programDir + "Test.loc");
    ASSERT_TRUE(shipped.open(QIODevice::ReadWrite));
    // Thirty days back makes the changed file look older than the copy, so only its content can
    // show the upgrade.
    shipped.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime);
    shipped.close();
    CLocale fresh("Inglese", "Test.loc");
    EXPECT_EQ(fresh.Translate("Chiudi", "Test.loc"), "Shut");
    // Replacing the copy drops the texts learnt in it; they are added again when next asked for.
    EXPECT_EQ(rowsFor("Nuovo testo"), 0);
}

TEST_F(LocaleTest, ADamagedCopyIsRepairedFromTheShippedDatabase)
{
    {
        CLocale loc("Inglese", "Test.loc");
        EXPECT_EQ(loc.Translate("Chiudi", "Test.loc"), "Close");
    }
    CLocale::ReleaseSharedDatabases();
    QFile copy(copyPath());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These bytes lack the SQLite header, so the copy is no database. The shipped file has not
    // changed, so comparing its content alone would not bring about the repair.
    copy.write(QByteArray(4096, '\x5a'));
    copy.close();
    CLocale repaired("Inglese", "Test.loc");
    EXPECT_TRUE(repaired.IsOpen());
    EXPECT_EQ(repaired.Translate("Chiudi", "Test.loc"), "Close");
}

TEST_F(LocaleTest, MissingShippedFileGivesAnItalianOnlyTable)
{
    // No such file is in the program folder, so the table has just the Italiano column, and
    // Inglese falls back to the text given.
    CLocale loc("Inglese", "Absent.loc");
    EXPECT_EQ(loc.Translate("Chiudi", "Absent.loc"), "Chiudi");
    QStringList languages;
    loc.GetLanguages(&languages, "Absent.loc");
    EXPECT_EQ(languages, QStringList({"Italiano"}));
}

TEST_F(LocaleTest, SharedConnectionSeesTextsAddedByAnotherObject)
{
    CLocale a("Inglese", "Test.loc");
    // Made before the text is added, so b cannot have picked it up while opening.
    CLocale b("Inglese", "Test.loc");
    a.Translate("Condiviso", "Test.loc");
    QString found;
    EXPECT_FALSE(b.FindTranslation("Condiviso", &found)); // present, but untranslated
    EXPECT_TRUE(b.FindTranslation("Chiudi", &found));
    EXPECT_EQ(found, "Close");
}

TEST_F(LocaleTest, LookedUpTextsAreKeptPerLanguageForEveryObject)
{
    CLocale en("Inglese", "Test.loc");
    // Both lookups must come before the outside change: what is kept is the answer found here,
    // "Close" for one and no translation for the other.
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Close");
    EXPECT_EQ(en.Translate("Linee", "Test.loc"), "Linee");
    // Changed behind the program's back, to see what it keeps: every object on the
    // database shares what was looked up.
    {
        platform::SqliteDb other;
        ASSERT_TRUE(other.open(copyPath()));
        ASSERT_TRUE(other.exec("update Locale set Inglese = 'Shut' where Italiano = 'Chiudi'"));
        ASSERT_TRUE(other.exec("update Locale set Inglese = 'Lines' where Italiano = 'Linee'"));
    }
    CLocale again("Inglese", "Test.loc");
    EXPECT_EQ(again.Translate("Chiudi", "Test.loc"), "Close");
    QString found;
    EXPECT_TRUE(again.FindTranslation("Chiudi", &found));
    EXPECT_EQ(found, "Close");
    EXPECT_FALSE(again.FindTranslation("Linee", &found)) << "no English when it was looked up";

    // Another language is another column, looked up on its own.
    en.SetLanguage("Francese");
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Fermer");
    en.SetLanguage("Inglese");
    EXPECT_EQ(en.Translate("Chiudi", "Test.loc"), "Close");

    // A text added is known at once, in every language, as it was added.
    EXPECT_EQ(again.Translate("Nuovo testo", "Test.loc"), "Nuovo testo");
    EXPECT_EQ(en.Translate("Nuovo testo", "Test.loc"), "Nuovo testo");
    EXPECT_FALSE(en.FindTranslation("Nuovo testo", &found));
    EXPECT_EQ(rowsFor("Nuovo testo"), 1);
    // A text not looked up in a language before is read from the table as it is now.
    CLocale fr("Francese", "Test.loc");
    EXPECT_EQ(fr.Translate("Linee", "Test.loc"), "Lignes");
    // A new program start reads the table afresh.
    CLocale::ReleaseSharedDatabases();
    CLocale restarted("Inglese", "Test.loc");
    // The outside changes show now because the kept answers are gone while the copy stays: the
    // shipped content is the same, so it is not copied again.
    EXPECT_EQ(restarted.Translate("Chiudi", "Test.loc"), "Shut");
    EXPECT_EQ(restarted.Translate("Linee", "Test.loc"), "Lines");
}

TEST(ShippedLocale, BuiltDatabasesHoldTheFourLanguages)
{
    for (const char *file : {"LocaleCfg.loc", "LocaleServ.loc", "LocaleClp.loc", "LocaleLcr.loc"}) {
        CLocale loc("Inglese", file);
        QStringList languages;
        loc.GetLanguages(&languages, file);
        EXPECT_EQ(languages, QStringList({"Italiano", "Inglese", "Spagnolo", "Francese"})) << file;
        EXPECT_EQ(loc.Translate("Impossibile trovare il file di help", file), "Help file not found");
    }
}

// The program's language brings Qt's own texts with it, and a change of language
// replaces them: a standard button, a file dialog's label.
TEST(QtTranslation, FollowsTheProgramLanguageAndItsChanges)
{
    struct Case {
        const char *language;
        const char *cancel;
        const char *lookIn;
    };
    const Case cases[] = {
        {"Spagnolo", "Cancelar", "Ver en:"},
        {"Francese", "Annuler", "Voir dans :"},
        {"Italiano", "Annulla", "Cerca in:"},
        {"Inglese", "Cancel", "Look in:"},
        {"Klingon", "Cancel", "Look in:"}, // no Qt translation: Qt's English
        {"Spagnolo", "Cancelar", "Ver en:"},
    };
    // Spagnolo comes first and last, so the final round shows that a language can be returned to
    // after others, including one with no Qt translation.
    for (const Case &c : cases) {
        CLocale::SetProgramDefaults(QString::fromUtf8(c.language), QStringLiteral("Test.loc"));
        // Context and source text must match Qt's own exactly; otherwise translate gives back the
        // English source whatever the language.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel)) << c.language;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn)) << c.language;
    }
    // The defaults belong to the whole process, so later tests would otherwise start in Spanish.
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}
