// The provider CSV: golden text of a known provider, quoting and formula guards,
// the way back into a provider, and files that are refused with nothing made.
#include "TariffTestSupport.h"
#include "client/tariffs/ProviderCsv.h"
#include "platform/core/CsvReader.h"

#include <gtest/gtest.h>

using namespace net;

using namespace tarifftest;

namespace {

QString empties(int n)
{
    return QString(n, u';');
}

// Alfa 1055 with "Locali" (0522, Monday 08:00-18:00 at 10 at answer and 1.5 a
// minute) and "Nazionali" (0, -00, -Locali, no bands).
ProviderRecord *alfaForCsv()
{
    ProviderRecord *p = provider(1, "Alfa", "1055");
    table(p, "Locali", {"0522"})->bands[0].append(band(8, 0, 18, 0, 1.5, 10));
    table(p, "Nazionali", {"0", "-00", "-Locali"});
    return p;
}

auto nothingTaken = [](const QString &) { return false; };

// The records of a text after a title line with ';' (the file's separator).
QList<QStringList> records(const QByteArray &text)
{
    platform::csv::Reader reader("T;T\r\n" + text);
    QList<QStringList> out;
    reader.Next();
    while (reader.Next())
        out << reader.fields();
    return out;
}

TEST(ProviderCsv, KnownProviderGivesTheGoldenBytes)
{
    Providers p{alfaForCsv()};
    // Exclusions go out as the tables hold them: any reader sees "-00", not "'-00".
    const QByteArray expected = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n"
        + "Alfa;1055;Locali;0522;08:00;18:00;10,00;1,50" + empties(24).toLatin1() + "\r\n"
        + ";;Nazionali;0" + empties(28).toLatin1() + "\r\n"
        + ";;;-00" + empties(28).toLatin1() + "\r\n"
        + ";;;-Locali" + empties(28).toLatin1() + "\r\n";
    EXPECT_EQ(ProviderCsv::Export(*p.list[0]).toStdString(), expected.toStdString());
    EXPECT_EQ(QString::fromLatin1(ProviderCsv::kHeaderLine2).count(';'), 31);
    EXPECT_EQ(QString::fromLatin1(ProviderCsv::kHeaderLine1).count(';'), 31);
}

TEST(ProviderCsv, TablesWithoutRowsAndProvidersWithoutTables)
{
    Providers bare{provider(1, "Solo", "")};
    const QByteArray headers = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
    // Without tables: its name and prefix, so that the file brings it back.
    bare.list[0]->accessPrefix = "1055";
    EXPECT_EQ(ProviderCsv::Export(*bare.list[0]), headers + "Solo;1055" + QByteArray(30, ';') + "\r\n");
    ProviderCsv::ImportResult back = ProviderCsv::Import(ProviderCsv::Export(*bare.list[0]), 1, nothingTaken);
    Providers got{back.providers};
    ASSERT_EQ(back.providers.size(), 1);
    EXPECT_EQ(back.providers[0]->name, "Solo");
    EXPECT_EQ(back.providers[0]->accessPrefix, "1055");
    EXPECT_TRUE(back.providers[0]->tables.isEmpty());
    bare.list[0]->accessPrefix.clear();
    tariffs::AddTable(bare.list[0], "Vuota");
    EXPECT_EQ(ProviderCsv::Export(*bare.list[0]), headers + "Solo;;Vuota" + QByteArray(29, ';') + "\r\n");
    // Bands run beside the entries; the longest list sets the rows.
    PrefixTable *t = tariffs::AddTable(bare.list[0], "Lunga");
    t->entries << "06";
    t->bands[6] << band(0, 0, 7, 59, 0.5, 0) << band(8, 0, 23, 59, 2, 5);
    const QStringList lines = QString::fromLatin1(ProviderCsv::Export(*bare.list[0])).split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[3], ";;Lunga;06" + empties(24) + ";00:00;07:59;0,00;0,50");
    EXPECT_EQ(lines[4], ";;;" + empties(24) + ";08:00;23:59;5,00;2,00");
}

TEST(ProviderCsv, TextsThatWouldBreakTheFileOrRunInASpreadsheet)
{
    struct Case {
        QString text, written;
    } cases[] = {
        {"Tele;Net", "\"Tele;Net\""},
        {"Il \"Gestore\"", "\"Il \"\"Gestore\"\"\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+39", "'+39"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        // Exclusions of digits, of a table or place by name: as they are.
        {"-00", "-00"},
        {"-0*2#P", "-0*2#P"},
        {"-Locali", "-Locali"},
        {"-L'Aquila", "-L'Aquila"},
        {"--", "--"},
        // A '-' before anything else is a formula again.
        {"-2+3", "'-2+3"},
        {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"-SUM(A1)", "'-SUM(A1)"},
        {"-", "-"},
        {"Rete, fissa", "Rete, fissa"}, // commas are no separator here
        {"'quota", "'quota"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(platform::csv::QuoteField(c.text), c.written);
        EXPECT_EQ(records((c.written + ";x\r\n").toLatin1()), (QList<QStringList>{{c.text, "x"}}));
    }
    // Older exports wrote every field beginning with '-' behind an apostrophe.
    EXPECT_EQ(records(";;;'-00\r\n"), (QList<QStringList>{{"", "", "", "-00"}}));
}

TEST(ProviderCsv, ImportGivesTheProviderBackUnderAFreeName)
{
    Providers src{alfaForCsv()};
    PrefixTable *odd = tariffs::AddTable(src.list[0], "Tele;\"Net\"");
    odd->entries << "=1+1" << "-Locali";
    odd->bands[6] << band(20, 0, 23, 59, 0.75, 2.5); // Sunday, last field of its line
    QByteArray data = ProviderCsv::Export(*src.list[0]);

    auto taken = [](const QString &n) { return n == "Alfa"; };
    ProviderCsv::ImportResult r = ProviderCsv::Import(data, 5, taken);
    ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported);
    Providers got{r.providers};
    ASSERT_EQ(r.providers.size(), 1);
    const ProviderRecord *p = r.providers[0];
    EXPECT_EQ(p->name, "Alfa_1");
    EXPECT_EQ(p->number, 5);
    EXPECT_EQ(p->accessPrefix, "1055");
    EXPECT_EQ(p->currentTable, nullptr);
    ASSERT_EQ(p->tables.size(), 3);
    EXPECT_EQ(p->tables[0]->entries, QStringList{"0522"});
    EXPECT_EQ(bandTexts(p->tables[0], 0), QStringList{"08:00-18:00"});
    EXPECT_EQ(p->tables[0]->bands[0][0]->costAtAnswer, 10.0);
    EXPECT_EQ(p->tables[0]->bands[0][0]->costPerMinute, 1.5);
    EXPECT_EQ(p->tables[1]->entries, (QStringList{"0", "-00", "-Locali"}));
    EXPECT_EQ(p->tables[2]->name, "Tele;\"Net\"");
    EXPECT_EQ(p->tables[2]->entries, (QStringList{"=1+1", "-Locali"}));
    ASSERT_EQ(p->tables[2]->bands[6].size(), 1);
    EXPECT_EQ(p->tables[2]->bands[6][0]->costPerMinute, 0.75);

    // Without the final line end, and with LF alone, the last cost still counts.
    data.chop(2);
    ProviderCsv::ImportResult cut = ProviderCsv::Import(data.replace("\r\n", "\n"), 1, nothingTaken);
    ASSERT_EQ(cut.status, ProviderCsv::ImportStatus::Imported);
    Providers got2{cut.providers};
    ASSERT_EQ(cut.providers.size(), 1);
    EXPECT_EQ(cut.providers[0]->name, "Alfa");
    EXPECT_EQ(cut.providers[0]->tables[2]->bands[6][0]->costPerMinute, 0.75);
}

TEST(ProviderCsv, TheHeaderLinesAloneAreAFileWithNothingInIt)
{
    const QByteArray headers = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
    const ProviderCsv::ImportResult none = ProviderCsv::Import(headers, 1, nothingTaken);
    EXPECT_EQ(none.status, ProviderCsv::ImportStatus::Nothing);
    EXPECT_TRUE(none.providers.isEmpty());
    // Names that are titles, on a line of tariffs: a provider, not the title lines again.
    const ProviderCsv::ImportResult named = ProviderCsv::Import(
        headers + "PROVIDER;;PREFISSO PROVIDER;LUNEDI'" + QByteArray(28, ';') + "\r\n", 1, nothingTaken);
    Providers hold{named.providers};
    ASSERT_EQ(named.providers.size(), 1) << named.error.toStdString();
    EXPECT_EQ(named.providers[0]->name, "PROVIDER");
    EXPECT_EQ(named.providers[0]->tables[0]->name, "PREFISSO PROVIDER");
    EXPECT_EQ(named.providers[0]->tables[0]->entries, QStringList{"LUNEDI'"});
}

TEST(ProviderCsv, TimesAndCostsAreCheckedFieldByField)
{
    const QByteArray head = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n"
                            + "Alfa;1055;Locali;0522" + QByteArray(28, ';') + "\r\n;;;;";
    struct Case {
        QByteArray tuesday; // start;end;at answer;per minute of Tuesday, line 4
        int field;          // the field the message names, 0 when accepted
    } cases[] = {
        {";;;;08:00;18:00;10,00;1,50", 0},
        {";;;;8.5;9.05;1.25;0", 0},
        // Groups of thousands as a spreadsheet's format writes them.
        {";;;;08:00;18:00;1.234,50;1.234", 0},
        {";;;;08:00;18:00;1,234.50;0", 0},
        {";;;;24:00;18:00;1;1", 9},
        {";;;;08:60;18:00;1;1", 9},
        {";;;;ore 8;18:00;1;1", 9},
        {";;;;08:00;18:0x;1;1", 10},
        {";;;;08:00;;1;1", 10},
        {";;;;18:00;08:00;1;1", 10},
        // Digits alone are minutes; past 59 no time; beside a cost cut in two ("1;50")
        // what the cut left.
        {";;;;45;59;;", 0},
        {";;;;90;;;", 9},
        {";;;;45;59;1;50", 9},
        {";;;;08:00;18:00;1,2,3;1", 11},
        {";;;;08:00;18:00;1;-1", 12},
        {";;;;08:00;18:00;1;1e3", 12},
        {";;;;08:00;18:00;nan;1", 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tuesday.toStdString());
        ProviderCsv::ImportResult r = ProviderCsv::Import(head + c.tuesday + "\r\n", 1, nothingTaken);
        Providers hold{r.providers};
        if (c.field == 0) {
            ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported);
            EXPECT_EQ(r.providers[0]->tables[0]->bands[1].size(), 1u);
        } else {
            EXPECT_EQ(r.status, ProviderCsv::ImportStatus::Invalid);
            EXPECT_TRUE(r.providers.isEmpty());
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("Riga 4, campo %1:").arg(c.field))) << r.error.toStdString();
        }
    }
    ProviderCsv::ImportResult ok = ProviderCsv::Import(head + ";;;;8.5;9.05;1.25;0\r\n", 1, nothingTaken);
    Providers hold{ok.providers};
    const TimeBand *b = ok.providers[0]->tables[0]->bands[1][0];
    EXPECT_EQ(b->start, QTime(8, 5));
    EXPECT_EQ(b->end, QTime(9, 5));
    EXPECT_EQ(b->costAtAnswer, 1.25);
}

} // namespace
