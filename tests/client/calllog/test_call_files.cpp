// Export and import of the call list: golden CSV and LOG text, spreadsheet-safe CSV,
// and files with a bad line refused whole with a message that names line and field.
#include "CallLogTestSupport.h"
#include "client/calllog/CallRecord.h"
#include "settings/Utility.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

using namespace calltest;
using calllog::CallRow;

namespace {

CallRow row(const QStringList &cells, int image)
{
    CallRow r;
    r.line = cells[0];
    r.extension = cells[1];
    r.type = cells[2];
    r.number = cells[3];
    r.date = cells[4];
    r.start = cells[5];
    r.duration = cells[6];
    r.cost = cells[7];
    r.band = cells[8];
    r.image = image;
    return r;
}

// An outgoing transferred call, an unanswered one and one of another kind.
QList<CallRow> threeRows()
{
    return {row({"81", "41", "U", "0522123456", "05/05/2012", "13:07:09", "00:02:05", "0.35", "Base Locali"}, 4),
            row({"82", "--", "N", "", "06/05/2012", "08:00:00", "00:00:00", "--------", ""}, 0),
            row({"--", "--", "", "0212345678901234567890123", "31/12/2012", "23:59:59", "100:00:00", "--------", ""},
                5)};
}

QString title()
{
    return "VELTO Lirna SpA - Veldmark2Net " + CUtility::GetVersionString(3) + " - Log chiamate telefoniche";
}

QByteArray join(const QStringList &lines)
{
    return (lines.join('\n') + '\n').toLatin1();
}

QByteArray writtenBytes(const QStringList &lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("calls.csv");
    EXPECT_TRUE(calllog::WriteTextFile(path, lines));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CallFiles, ExportsAreGoldenBytes)
{
    const QByteArray head = title().toLatin1() + "\r\n\r\n";
    // "--" and "--------" are no formulas: a spreadsheet shows them as they are.
    EXPECT_EQ(writtenBytes(calllog::ExportLines(threeRows(), true)).toStdString(),
              (head + "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
                      "81;41;U;S;0522123456;05/05/2012;13:07:09;00:02:05;0.35\r\n"
                      "82;--;N;N;;06/05/2012;08:00:00;00:00:00;--------\r\n"
                      "--;--;;N;0212345678901234567890123;31/12/2012;23:59:59;100:00:00;--------\r\n")
                  .toStdString());
    // LOG: fixed columns; a longer value pushes the rest of its line.
    EXPECT_EQ(writtenBytes(calllog::ExportLines(threeRows(), false)).toStdString(),
              (head + "Linea  Interno  Tipo   Trasferita Numero               Data       Ora    Durata     Costo     \r\n"
                      "81     41       U      S          0522123456           05/05/2012 13:07:09 00:02:05   0.35      \r\n"
                      "82     --       N      N                               06/05/2012 08:00:00 00:00:00   --------  \r\n"
                      "--     --              N          0212345678901234567890123 31/12/2012 23:59:59 100:00:00  --------  \r\n")
                  .toStdString());
}

TEST(CallFiles, CsvFieldsNeverRunAsFormulas)
{
    struct Case {
        QString text, field;
    } cases[] = {
        {"=1+2", "'=1+2"}, {"+39", "'+39"}, {"-5+1", "'-5+1"}, {"@A1", "'@A1"}, {"\tx", "'\tx"},
        {"a;b", "\"a;b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"0522", "0522"}, {"", ""},
        {"--", "--"}, {"--------", "--------"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calllog::CsvField(c.text), c.field) << c.text.toStdString();
}

TEST(CallFiles, ExportedFilesReadBack)
{
    for (bool csv : {true, false}) {
        const calllog::ImportResult r = calllog::ReadCallText(join(calllog::ExportLines(threeRows(), csv)), csv);
        ASSERT_TRUE(r.accepted && r.ok) << r.error.toStdString();
        ASSERT_EQ(r.calls.size(), 3);
        const CallLogEntry a = r.calls.at(0);
        EXPECT_EQ(a.line, "81");
        EXPECT_EQ(a.extension, "41");
        EXPECT_EQ(a.type, "U");
        EXPECT_EQ(a.transferred, 1);
        EXPECT_EQ(a.number, "0522123456");
        EXPECT_EQ(a.date, QDate(2012, 5, 5));
        EXPECT_EQ(a.start, QTime(13, 7, 9));
        EXPECT_EQ(a.durationSeconds, 125);
        EXPECT_DOUBLE_EQ(a.cost, 0.35);
        const CallLogEntry b = r.calls.at(1);
        EXPECT_EQ(b.extension, "--");
        EXPECT_EQ(b.number, "");
        EXPECT_EQ(b.date, QDate(2012, 5, 6));
        EXPECT_EQ(b.cost, 0.0);
        // A call of another kind has no type: its blank column is no reason to refuse it.
        const CallLogEntry c = r.calls.at(2);
        EXPECT_EQ(c.line, "--");
        EXPECT_EQ(c.type, "");
        EXPECT_EQ(c.transferred, 0);
        EXPECT_EQ(c.number, "0212345678901234567890123");
        EXPECT_EQ(c.start, QTime(23, 59, 59));
        EXPECT_EQ(c.durationSeconds, 100 * 3600);
    }
}

TEST(CallFiles, ImportReadsTheSpecimenLines)
{
    const QString head = title() + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\n";
    calllog::ImportResult r = calllog::ReadCallText(
        (head + "01;21;U;N;0212345678;05/05/2012;13.07.09;26:02:05;0.35\r\n").toLatin1(), true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.calls.size(), 1);
    EXPECT_EQ(r.calls.at(0).start, QTime(13, 7, 9));
    EXPECT_EQ(r.calls.at(0).durationSeconds, 26 * 3600 + 125);
    // Re-saved by a spreadsheet that writes the decimal comma of its locale.
    r = calllog::ReadCallText((head + "01;21;U;N;0212345678;05/05/2012;13:07:09;00:02:05;0,35\r\n").toLatin1(), true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_DOUBLE_EQ(r.calls.at(0).cost, 0.35);
    // A LOG line whose number column is empty has its date fifth.
    r = calllog::ReadCallText((title() + "\n\nx\n81 41 N N 05/05/2012 13:07:09 00:00:00 --------\n").toLatin1(), false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.calls.at(0).number, "");
    EXPECT_EQ(r.calls.at(0).date, QDate(2012, 5, 5));
}

TEST(CallFiles, BadLinesRefuseTheWholeFile)
{
    const QString head = title() + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\n"
        + "81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;0.35\n";
    struct Case {
        const char *line, *field;
    } cases[] = {
        {"81;41;U;N;0522;05/05;13:07:09;00:02:05;0.35", "Data"},          // no year
        {"81;41;U;N;0522;31/02/2012;13:07:09;00:02:05;0.35", "Data"},     // no such day
        {"81;41;U;N;0522;05/05/12x;13:07:09;00:02:05;0.35", "Data"},
        {"81;41;U;N;0522;05/05/2012;24:00:00;00:02:05;0.35", "Ora"},      // a start is within a day
        {"81;41;U;N;0522;05/05/2012;13:60:00;00:02:05;0.35", "Ora"},
        {"81;41;U;N;0522;05/05/2012;13:07;00:02:05;0.35", "Ora"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:65;0.35", "Durata"},
        {"81;41;X;N;0522;05/05/2012;13:07:09;00:02:05;0.35", "Tipo"},
        {"81;41;U;N;05a2;05/05/2012;13:07:09;00:02:05;0.35", "Numero"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;abc", "Costo"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;nan", "Costo"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;0,3,5", "Costo"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;-0,35", "Costo"},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:05", "Numero di campi"},
        {"81;41;U;N;\"0522;05/05/2012;13:07:09;00:02:05;1", "Numero di campi"},
    };
    for (const Case &c : cases) {
        const calllog::ImportResult r = calllog::ReadCallText((head + c.line + "\n").toLatin1(), true);
        EXPECT_TRUE(r.accepted);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_TRUE(r.calls.isEmpty());
        EXPECT_EQ(r.error, QString("Riga 5, campo \"%1\" non valido: il file non è stato letto.").arg(c.field))
            << c.line;
    }
}

TEST(CallFiles, FilesWithoutTheTitleAreRefusedWithAMessage)
{
    const QString noTitle = "Il file non ha la riga del titolo di un log chiamate: non è stato letto.";
    const struct {
        QString text;
        bool csv;
        bool titled;
    } cases[] = {
        {"Something else\n\n81;41;U;N;0522;05/05/2012;13:07:09;00:02:05;0.35\n", true, false},
        {"Something else\n\n81 41 N N 05/05/2012 13:07:09 00:00:00 --------\n", false, false},
        // The title may be any of the first three lines.
        {"\n\n" + title() + "\n", true, true},
        {"\n\n\n" + title() + "\n", true, false},
        // As spreadsheets write it again: quoted, or with empty fields after it.
        {"\"" + title() + "\"\n", true, true},
        {";;;;;;;;\n" + title() + ";;;;;;;;\n", true, true},
        {"\"" + title() + "\"\n", false, false},
    };
    for (const auto &c : cases) {
        const calllog::ImportResult r = calllog::ReadCallText(c.text.toLatin1(), c.csv);
        EXPECT_TRUE(r.accepted) << c.text.toStdString();
        EXPECT_EQ(r.ok, c.titled) << c.text.toStdString();
        EXPECT_EQ(r.error, c.titled ? QString() : noTitle) << c.text.toStdString();
    }
    QTemporaryDir dir;
    EXPECT_FALSE(calllog::ReadCallFile(dir.filePath("missing.csv"), true).accepted);
}

TEST(CallFiles, DailyFileIsNamedByTheCallsDate)
{
    EXPECT_EQ(calllog::DailyLogName(QDate(2012, 5, 5)), "PrintLog_05-05-2012.txt");
    EXPECT_EQ(calllog::DailyLogName(QDate(2026, 12, 31)), "PrintLog_31-12-2026.txt");
}

} // namespace
