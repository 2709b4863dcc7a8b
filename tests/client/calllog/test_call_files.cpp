// Export and import of the call list: golden CSV and LOG text, spreadsheet-safe CSV,
// and files with a bad line refused whole with a message that names line and field.
#include "CallLogTestSupport.h"
#include "client/calllog/CallFileReader.h"
#include "client/calllog/CallRecord.h"
#include "model/LeadingZeros.h"
#include "tests/common/OwnFilesForgotten.h"
#include "tests/common/ZerosCount.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "settings/Utility.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <algorithm>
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
    r.transferred = image == 3 || image == 4 ? 1 : 0;
    return r;
}

// An outgoing transferred call, an unanswered one and one of another kind.
QList<CallRow> threeRows()
{
    return {
        row({"81", "41", "U", "0522123456", "05/05/2012", "13:07:09", "00:02:05", "0.35", "Base Locali"}, 4),
        row({"82", "--", "N", "", "06/05/2012", "08:00:00", "00:00:00", "--------", ""}, 0),
        row({"--", "--", "", "0212345678901234567890123", "31/12/2012", "23:59:59", "100:00:00", "--------", ""}, 5)};
}

// What the reader says of a file whose dates are all written year first.
QString yearFirst(int line, const QString &date, const QString &read, const QString &swapped)
{
    return QString("Le date del file sono scritte con l'anno prima, come le riscrive un foglio di calcolo: \"%1\" "
                   "(riga %2) è stata letta come %3; se il foglio di calcolo ne ha scambiato il giorno e il mese è %4.")
        .arg(date)
        .arg(line)
        .arg(read, swapped);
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
              (head
               + "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
                 "81;41;U;S;0522123456;05/05/2012;13:07:09;00:02:05;0.35\r\n"
                 "82;--;N;N;;06/05/2012;08:00:00;00:00:00;--------\r\n"
                 "--;--;;N;0212345678901234567890123;31/12/2012;23:59:59;100:00:00;--------\r\n")
                  .toStdString());
    // LOG: fixed columns; a longer value pushes the rest of its line.
    EXPECT_EQ(
        writtenBytes(calllog::ExportLines(threeRows(), false)).toStdString(),
        (head
         + "Linea  Interno  Tipo   Trasferita Numero               Data       Ora    Durata     Costo     \r\n"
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
        {"=1+2", "'=1+2"},
        {"+39", "'+39"},
        {"-5+1", "'-5+1"},
        {"@A1", "'@A1"},
        {"\tx", "'\tx"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"0522", "0522"},
        {"", ""},
        {"--", "--"},
        {"--------", "--------"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calllog::CsvField(c.text), c.field) << c.text.toStdString();
}

TEST(CallFiles, ExportedFilesReadBack)
{
    for (bool csv : {true, false}) {
        const calllog::ImportResult r = calllog::ReadCallText(join(calllog::ExportLines(threeRows(), csv)), csv);
        ASSERT_TRUE(r.fileRead && r.ok) << r.error.toStdString();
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
    calllog::ImportResult r =
        calllog::ReadCallText((head + "01;21;U;N;0212345678;05/05/2012;13.07.09;26:02:05;0.35\r\n").toLatin1(), true);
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
        + "81;41;U;N;0522;15/05/2012;13:07:09;00:02:05;0.35\n";
    const QString badDate =
        "Riga 5, campo \"Data\": \"%1\" non è una data nella forma 07/05/2012 (o 7.5.2012, 7-5-2012): il file non è "
        "stato letto.";
    const QString badTime =
        "Riga 5, campo \"%1\": \"%2\" non è un orario nella forma 13:07:09 (o 01:07:09 PM): il file non è stato "
        "letto.";
    struct Case {
        const char *line;
        QString message; // a field's name: "Riga 5, campo ... non valido"
    } cases[] = {
        {"81;41;U;N;0522;05/05;13:07:09;00:02:05;0.35", badDate.arg("05/05")}, // no year
        {"81;41;U;N;0522;31/02/2012;13:07:09;00:02:05;0.35", "Data"},          // no such day
        {"81;41;U;N;0522;05/05/12x;13:07:09;00:02:05;0.35", badDate.arg("05/05/12x")},
        {"81;41;U;N;0522;05/05/201;13:07:09;00:02:05;0.35", badDate.arg("05/05/201")},
        {"81;41;U;N;0522;05.05-2012;13:07:09;00:02:05;0.35", badDate.arg("05.05-2012")}, // two signs
        {"81;41;U;N;0522;05 05 2012;13:07:09;00:02:05;0.35", badDate.arg("05 05 2012")},
        {"81;41;U;N;0522;05/05/2012;24:00:00;00:02:05;0.35", badTime.arg("Ora", "24:00:00")}, // within a day
        {"81;41;U;N;0522;05/05/2012;13:60:00;00:02:05;0.35", badTime.arg("Ora", "13:60:00")},
        {"81;41;U;N;0522;05/05/2012;13:07;00:02:05;0.35", badTime.arg("Ora", "13:07")},
        // No 13 on a 12-hour clock; its markers are "AM" and "PM".
        {"81;41;U;N;0522;05/05/2012;13:07:09 PM;00:02:05;0.35", badTime.arg("Ora", "13:07:09 PM")},
        {"81;41;U;N;0522;05/05/2012;09:05:07 a.m.;00:02:05;0.35", badTime.arg("Ora", "09:05:07 a.m.")},
        {"81;41;U;N;0522;05/05/2012;13:07:09;00:02:65;0.35", badTime.arg("Durata", "00:02:65")},
        {"81;41;X;N;0522;05/05/2012;13:07:09;00:02:05;0.35", "Tipo"},
        {"81;41;U;N;05a2;05/05/2012;13:07:09;00:02:05;0.35", "Numero"},
        {"81;41;U;N;0522;05/05/2012;13:07:09", "Numero di campi"},
    };
    for (const Case &c : cases) {
        const calllog::ImportResult r = calllog::ReadCallText((head + c.line + "\n").toLatin1(), true);
        EXPECT_TRUE(r.fileRead);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_TRUE(r.calls.isEmpty());
        const QString message = c.message.startsWith("Riga")
            ? c.message
            : QString("Riga 5, campo \"%1\" non valido: il file non è stato letto.").arg(c.message);
        EXPECT_EQ(r.error.toStdString(), message.toStdString()) << c.line;
    }
}

// What the reader says of a file a spreadsheet re-typed: its first mark, and the
// steps that prevent it.
QString retyped(int line, const char *field, const QString &text)
{
    return retypedText(line, field, text);
}

// The page prices every call anew: the costs of a file are read in its own
// convention (a spreadsheet's groups of thousands, a currency), a cost that is no
// number is no reason to refuse the file but is said, and one that may be read two
// ways with nothing in the file to tell refuses it. Dates typed with dots or dashes,
// or written year first, are read.
TEST(CallFiles, CostsInTheFilesConventionAndDatesWithDotsOrDashes)
{
    const QString head = title() + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\n";
    auto call = [](const char *date, const QString &cost) {
        return QString("81;41;U;N;0522;%1;13:07:09;00:02:05;\"%2\"\n").arg(date, cost);
    };
    const QString eitherWay = "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette "
                              "con il giorno prima (31/12/2012).\n";
    const struct {
        const char *name;
        QString calls;
        QList<double> costs;
        QList<QDate> dates;
        QString notice;
    } cases[] = {
        {"groups of an English format",
         call("7.5.2012", "1,234.50") + call("07.05.2012", "1,235"),
         {1234.5, 1235},
         {QDate(2012, 5, 7), QDate(2012, 5, 7)},
         eitherWay + retyped(5, "Costo", "1,235")},
        {"groups of an Italian format",
         call("9-5-2012", "1.234,50") + call("18-05-2012", "1.235"),
         {1234.5, 1235},
         {QDate(2012, 5, 9), QDate(2012, 5, 18)},
         retyped(5, "Costo", "1.235")},
        // "1,235" may be either: the file's other costs tell.
        {"decimal commas elsewhere",
         call("07/05/2012", "1,235") + call("07/05/2012", "0,10"),
         {1.235, 0.10},
         {QDate(2012, 5, 7), QDate(2012, 5, 7)},
         eitherWay + retyped(4, "Costo", "1,235")},
        // Swiss and French groups and currencies, in Windows-1252 (a no-break space is A0).
        {"Swiss and French",
         call("07/05/2012", "1'234.50") + call("07/05/2012", "1\u00A0234,50") + call("07/05/2012", "CHF 0.10")
             + call("07/05/2012", "10,00 \u20AC") + call("07/05/2012", "Fr. 1'234.50")
             + call("07/05/2012", "1.234,50 \u20AC") + call("07/05/2012", "\u00A3 0.10")
             + call("07/05/2012", "$1,234.50"),
         {1234.5, 1234.5, 0.1, 10, 1234.5, 1234.5, 0.1, 1234.5},
         QList<QDate>(8, QDate(2012, 5, 7)),
         eitherWay.chopped(1)},
        // Read without them, and said, with the first one.
        {"costs that are no number",
         call("07/05/2012", "abc") + call("07/05/2012", "0,3,5") + call("07/05/2012", "-1")
             + call("07/05/2012", "0.35"),
         {0, 0, 0, 0.35},
         QList<QDate>(4, QDate(2012, 5, 7)),
         eitherWay
             + "3 chiamate hanno un costo che non è un numero e sono state lette senza (la tariffa le calcola dove "
               "può): la "
               "prima alla riga 4, campo \"Costo\": \"abc\"."},
        // A thousand or more with three decimals (a spreadsheet's "0,000"): their value.
        {"a thousand or more with three decimals",
         call("18/05/2012", "1234,500") + call("18/05/2012", "1500,000") + call("18/05/2012", "1234.500"),
         {1234.5, 1500, 1234.5},
         QList<QDate>(3, QDate(2012, 5, 18)),
         retyped(4, "Costo", "1234,500")},
        // One call: said in the singular.
        {"one cost that is no number",
         call("18/05/2012", "abc") + call("18/05/2012", "0.35"),
         {0, 0.35},
         QList<QDate>(2, QDate(2012, 5, 18)),
         "1 chiamata ha un costo che non è un numero ed è stata letta senza (la tariffa la calcola se può): riga 4, "
         "campo \"Costo\": \"abc\"."},
        // Past the largest cost: a number, said so, apart from the costs that are none.
        {"one cost past the bound",
         call("18/05/2012", "10000,00") + call("18/05/2012", "0.35"),
         {0, 0.35},
         QList<QDate>(2, QDate(2012, 5, 18)),
         "1 chiamata ha un costo più alto di 9999,99, il massimo che un costo può essere, ed è stata letta senza (la "
         "tariffa la calcola se può): riga 4, campo \"Costo\": \"10000,00\"."},
        // "12.500" read once the file's decimal comma is known: 12500, past the bound.
        {"costs past the bound and no number",
         call("18/05/2012", "12.500") + call("18/05/2012", "0,10") + call("18/05/2012", "x")
             + call("18/05/2012", "1.234.567,00") + call("18/05/2012", "y"),
         {0, 0.1, 0, 0, 0},
         QList<QDate>(5, QDate(2012, 5, 18)),
         "2 chiamate hanno un costo che non è un numero e sono state lette senza (la tariffa le calcola dove può): la "
         "prima alla riga 6, campo \"Costo\": \"x\".\n"
         "2 chiamate hanno un costo più alto di 9999,99, il massimo che un costo può essere, e sono state lette senza "
         "(la tariffa le calcola dove può): la prima alla riga 4, campo \"Costo\": \"12.500\".\n"
             + retyped(4, "Costo", "12.500")},
        // Every date written year first: read so, the first one named in both readings.
        {"year first",
         call("2026-05-07", "0.10") + call("2026/12/31", "0.10"),
         {0.1, 0.1},
         {QDate(2026, 5, 7), QDate(2026, 12, 31)},
         yearFirst(4, "2026-05-07", "07/05/2026", "05/07/2026") + "\n" + retyped(4, "Data", "2026-05-07")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const calllog::ImportResult r = calllog::ReadCallText(platform::toCp1252(head + c.calls), true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.notice.toStdString(), c.notice.toStdString());
        ASSERT_EQ(r.calls.size(), c.costs.size());
        for (qsizetype k = 0; k < c.costs.size(); ++k) {
            EXPECT_DOUBLE_EQ(r.calls.at(k).cost, c.costs[k]) << k;
            EXPECT_EQ(r.calls.at(k).date, c.dates[k]) << k;
        }
    }
    // Nothing in the file tells which "1.500" is: refused with both readings, and
    // what the spreadsheet's marks tell.
    const calllog::ImportResult undecided =
        calllog::ReadCallText((head + call("07/05/2012", "1.500") + call("07/05/2012", "12")).toLatin1(), true);
    EXPECT_FALSE(undecided.ok);
    EXPECT_TRUE(undecided.calls.isEmpty());
    EXPECT_EQ(undecided.error.toStdString(),
              ("Riga 4, campo \"Costo\": il costo \"1.500\" vale 1,5 se \".\" è il segno decimale e 1500 se separa le "
               "migliaia, e nessun altro costo del file mostra quale dei due è: il file non è stato letto.\n"
               + retyped(4, "Costo", "1.500"))
                  .toStdString());
    // Without a cost column at all.
    const calllog::ImportResult r = calllog::ReadCallText(
        (title()
         + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata\n81;41;U;N;0522;7.5.2012;13:07:09;00:02:05\n")
            .toLatin1(),
        true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.calls.at(0).cost, 0.0);
}

// The call log the page wrote (calls.csv), its costs formatted by a user in the
// Swiss and French ways and with currencies, or the whole file re-typed by a
// spreadsheet, saved again by LibreOffice Calc and Gnumeric (make-fixtures.sh): every
// cost read to its value, the character set and the spreadsheet's marks said.
TEST(CallFiles, CostsAndCharacterSetsOfSpreadsheetsAreReadToTheirValues)
{
    const QList<double> written = {0.1, 0, 0, 3.1};
    const struct {
        const char *file;
        QList<double> costs;
        QString notice;
    } cases[] = {
        // 1'234.50, CHF 0.10, Fr. 1'234.50, 1'234.50 CHF (Windows-1252).
        {"calls-libreoffice-de-ch-costs.csv", {1234.5, 0.1, 1234.5, 1234.5}, {}},
        // 1 234,50 with a no-break space (A0), 0,10 €, 1 234,50 F, EUR 3,10.
        {"calls-libreoffice-fr-fr-costs.csv", {1234.5, 0.1, 1234.5, 3.1}, {}},
        // € 1,234.50, £ 0.10, $ 1,234.50, 1.234,50 € (UTF-8).
        {"calls-libreoffice-currencies.csv", {1234.5, 0.1, 1234.5, 1234.5}, {}},
        // Gnumeric's groups: ’ (de_CH), a narrow no-break space (fr_FR).
        {"calls-gnumeric-de-ch-costs.csv", {1234.5, 0.1, 1234.5, 3.1}, {}},
        {"calls-gnumeric-fr-fr-costs.csv", {1234.5, 0.1, 1234.5, 3.1}, {}},
        // 1 234,50 € in ISO-8859-15: its euro is A4.
        {"calls-libreoffice-iso8859-15.csv", {1234.5, 0.1, 0, 3.1}, readInSet("Europa occidentale (ISO-8859-15/EURO)")},
        // French titles in IBM-850 and Mac Roman, the calls plain ASCII.
        {"calls-libreoffice-fr-ibm850.csv", written, readInSet("Europa occidentale (DOS/OS2-850/Internazionale)")},
        {"calls-libreoffice-fr-macroman.csv", written, readInSet("Europa occidentale (Apple Macintosh)")},
        // Gnumeric with ';' picked: dates year first, numbers without their zeros.
        {"calls-gnumeric.csv", written,
         yearFirst(4, "2012/05/07", "07/05/2012", "05/07/2012") + "\n"
             + lostNumberText(
                 4, "522123456", was("0522123456"), numberRows({{6, "21234", was("021234")}}),
                 numberRows({{7, "390212345678901234", was("0390212345678901234", "00390212345678901234")}}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(VELDMARK_SPREADSHEET_DIR "/") + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const calllog::ImportResult r = calllog::ReadCallText(file.readAll(), true);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.notice.toStdString(), c.notice.toStdString());
        EXPECT_EQ(r.calls.size(), c.costs.size());
        if (r.calls.size() != c.costs.size())
            continue;
        for (qsizetype k = 0; k < c.costs.size(); ++k)
            EXPECT_DOUBLE_EQ(r.calls.at(k).cost, c.costs[k]) << k;
        EXPECT_EQ(r.calls.at(0).date, QDate(2012, 5, 7));
        EXPECT_EQ(r.calls.at(2).date, QDate(2012, 5, 18));
    }
}

// The numbers of an office's calls: abroad (France, Spain, Slovenia, Switzerland, the
// United Kingdom, Germany, the United States, Italy's own 0039), services, Milan, Rome,
// Florence, Brescia, Como, Bergamo, mobile ones (calls-office.csv's, in its order).
const char *const kOfficeNumbers[] = {"0033142685300",  "0034911234567", "0038614567890", "0041446681800",
                                      "00442079460958", "004930123456",  "0012125551234", "00390612345678",
                                      "800123456",      "199123456",     "0212345678",    "0612345678",
                                      "0551234567",     "0301234567",    "031123456",     "035123456",
                                      "3351234567",     "3471234567",    "3201234567"};

// The office's log as the page writes it, saved again by LibreOffice with its usual
// choices, with the rows its notice names typed back as the notice says, and opened
// again (make-fixtures.sh): every number read as it was, or named with its row and
// what it was with its zeros; and the notice's steps, done, end with every number right.
TEST(CallFiles, AnOfficeLogSavedAgainByLibreOfficeIsReadRightOrNamesEachNumberWithWhatItWas)
{
    const QString fixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR "/");
    const auto bytesOf = [&](const char *file) {
        QFile f(fixtures + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // calls-office.csv is what the page writes for these calls.
    QList<CallRow> rows;
    for (int k = 0; k < int(std::size(kOfficeNumbers)); ++k)
        rows << row({"81", "41", "U", kOfficeNumbers[k], QString("%1/05/2012").arg(13 + k % 16, 2, 10, QChar('0')),
                     QString("%1:%2:00").arg(9 + k % 9, 2, 10, QChar('0')).arg(7 * k % 60, 2, 10, QChar('0')),
                     "00:02:05", QString("0.%1").arg(10 + k), ""},
                    2);
    const QByteArray source = bytesOf("calls-office.csv");
    ASSERT_EQ(source.mid(source.indexOf("\r\n")).toStdString(),
              QByteArray("\r\n" + join(calllog::ExportLines(rows, true).mid(1)).replace("\n", "\r\n")).toStdString());

    // Lines of the calls that lost their zeros for certain, and that may have.
    const QList<int> lost = {8, 11, 14, 15, 18, 19}, services = {12, 13};
    const QList<int> open = {4, 5, 6, 7, 9, 10, 12, 13, 16, 17};
    const struct {
        const char *file;
        QList<int> lost, open; // the lines named
    } cases[] = {
        // The page's own file, from another computer too: its layout shows no
        // spreadsheet saved it, so its numbers are as the page wrote them.
        {"calls-office.csv", {}, {}},
        // The first-open defaults, and ';' alone with the columns "Standard".
        {"calls-office-defaults.csv", lost, open},
        {"calls-office-semicolon.csv", lost, open},
        // Every step of the messages.
        {"calls-office-text.csv", {}, services},
        // The rows named typed back as the notice says, in the sheet opened so; and in
        // the file saved so opened again by every step, whose cells keep the apostrophe.
        {"calls-office-typed.csv", {}, services},
        {"calls-office-semicolon-text-typed.csv", {}, services},
        // The file typed back opened again with ';' alone, "Standard": the same zeros go
        // again; opened by the steps, as it was.
        {"calls-office-typed-semicolon.csv", lost, open},
        {"calls-office-typed-text.csv", {}, services},
    };
    // "Riga 4, campo "Numero": il numero "33142685300"" and "riga 5, campo "Numero": "34911234567" (...)".
    static const QRegularExpression named(
        QStringLiteral("[Rr]iga (\\d+), campo \"Numero\": (?:il numero )?\"(\\d+)\""));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const calllog::ImportResult r = calllog::ReadCallText(bytesOf(c.file), true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.calls.size(), qsizetype(std::size(kOfficeNumbers)));
        QList<int> lines;
        for (auto m = named.globalMatch(r.notice); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            lines << found.captured(1).toInt();
            // Named with what it was among its readings.
            const QString was = QString::fromLatin1(kOfficeNumbers[found.captured(1).toInt() - 4]);
            const qsizetype at = found.capturedEnd();
            EXPECT_TRUE(r.notice.mid(at, r.notice.indexOf(QRegularExpression("[Rr]iga|\\. "), at) - at)
                            .contains('"' + was + '"')
                        || found.captured(2) == was)
                << found.captured(0).toStdString() << " does not say " << was.toStdString();
        }
        // None read otherwise in silence.
        for (qsizetype k = 0; k < r.calls.size(); ++k) {
            if (r.calls.at(k).number != QLatin1String(kOfficeNumbers[k])) {
                EXPECT_TRUE(lines.contains(int(k) + 4)) << "read as " << r.calls.at(k).number.toStdString();
            }
        }
        QList<int> expected = c.lost + c.open;
        std::sort(expected.begin(), expected.end());
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(r.notice.startsWith("Riga " + QString::number(c.lost.value(0)) + ", campo \"Numero\": il numero "),
                  !c.lost.isEmpty());
        EXPECT_EQ(r.notice.contains("ha perso gli zeri"), !c.lost.isEmpty());
    }
    // The first one in full: what it was, the others lost and doubtful with theirs.
    EXPECT_EQ(calllog::ReadCallText(bytesOf("calls-office-semicolon.csv"), true).notice.toStdString(),
              lostNumberText(8, "442079460958", was("00442079460958"),
                             numberRows({{11, "390612345678", was("00390612345678")},
                                         {14, "212345678", was("0212345678")},
                                         {15, "612345678", was("0612345678")},
                                         {18, "31123456", was("031123456")},
                                         {19, "35123456", was("035123456")}}),
                             numberRows({{4, "33142685300", was("0033142685300")},
                                         {5, "34911234567", was("0034911234567")},
                                         {6, "38614567890", was("0038614567890")},
                                         {7, "41446681800", was("0041446681800")},
                                         {9, "4930123456", was("04930123456", "004930123456")},
                                         {10, "12125551234", was("0012125551234")},
                                         {12, "800123456", was("0800123456")},
                                         {13, "199123456", was("0199123456")},
                                         {16, "551234567", was("0551234567")},
                                         {17, "301234567", was("0301234567")}}))
                  .toStdString());
}

// A month of an office's calls (calls-month.csv, 2,000 calls as "Salva" writes them:
// every region's districts, every mobile range 320-393, services, short numbers, calls
// abroad) is the page's own file wherever it is read: from another computer (nothing
// of it remembered here), as a copy whose line ends became LF, and written as LOG. Its
// saves by LibreOffice 7.4 (make-real-size-fixtures.sh: the first-open defaults, ';'
// alone with "Standard" columns, ';' alone with every column "Testo") are never taken
// for it: each is read naming its numbers in doubt, and none is read wrong unnamed.
// How many calls each holds right, lost for certain, or may have lost is shown.
TEST(CallFiles, AMonthsLogIsThePagesOwnWhereverItIsAndItsSpreadsheetSavesAreNeverTakenForIt)
{
    const QString fixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR "/");
    const auto bytesOf = [&](const QString &file) {
        QFile f(fixtures + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray source = bytesOf("calls-month.csv");
    const calllog::ImportResult month = calllog::ReadCallText(source, true);
    ASSERT_TRUE(month.ok) << month.error.toStdString();
    ASSERT_EQ(month.calls.size(), 2000);
    // It is what the page writes for its calls, byte for byte (as CSV and as LOG).
    const auto rowOf = [&](qsizetype k) {
        const CallLogEntry e = month.calls.at(k);
        return calllog::RowOf(e, e.cost * 100, {});
    };
    QTemporaryDir dir;
    const auto written = [&](const char *name) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(calllog::WriteCallFile(path, QFileInfo(path).suffix() == "csv", month.calls.size(), rowOf),
                  calllog::WriteResult::Written);
        QFile::remove(model::OwnFiles::StorePath()); // another computer's file
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_EQ(written("month.csv").toStdString(), source.toStdString());
    const QByteArray log = written("month.log");

    const struct {
        const char *name;
        QByteArray bytes;
        bool csv, own;
    } cases[] = {
        {"calls-month.csv", source, true, true},
        {"calls-month.csv with LF", QByteArray(source).replace("\r\n", "\n"), true, true},
        {"as LOG", log, false, true},
        {"calls-month-defaults.csv", bytesOf("calls-month-defaults.csv"), true, false},
        {"calls-month-semicolon.csv", bytesOf("calls-month-semicolon.csv"), true, false},
        {"calls-month-text.csv", bytesOf("calls-month-text.csv"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const calllog::ImportResult r = calllog::ReadCallText(c.bytes, c.csv);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.calls.size(), month.calls.size());
        testsupport::ZerosCount count;
        for (qsizetype k = 0; k < r.calls.size(); ++k)
            count.add(r.calls.at(k).number, month.calls.at(k).number, model::LeadingZeros::Numbers);
        std::cout << "[ counts   ] " << c.name << ": " << count.text() << "\n";
        EXPECT_EQ(count.silent, 0) << "calls read wrong with nothing to name them";
        if (c.own) {
            EXPECT_EQ(count.right, r.calls.size());
            EXPECT_EQ(r.notice.toStdString(), "") << "the page's own file";
            EXPECT_FALSE(r.numbersInDoubt);
            continue;
        }
        // Never the page's own: every number in doubt is told, and counted past the ten named.
        EXPECT_TRUE(r.numbersInDoubt);
        EXPECT_GT(count.named + count.lost + count.mayHave, 10);
        const model::LeadingZeros::Named counted = [&] {
            model::LeadingZeros zeros(model::LeadingZeros::Numbers);
            for (qsizetype k = 0; k < r.calls.size(); ++k)
                zeros.Note(r.calls.at(k).number, int(k) + 4, "\"Numero\"", 0);
            return count.lost > 0 ? zeros.Lost() : zeros.Doubtful();
        }();
        EXPECT_TRUE(r.notice.contains(model::LeadingZeros::Rows(counted, 1))) << r.notice.toStdString();
    }
}

// What the page's own layout is, and what a spreadsheet's save or another program's
// change makes of it: a file of the page's layout, byte for byte (in another version
// and language too, or with LF), is read as written, the free number 800123456 and
// days of 12 or less with it; the same file with any one thing otherwise is read as
// another's, with both notices.
TEST(CallFiles, ThePagesOwnLayoutIsKnownByteForByteAndAnythingElseIsAnothersFile)
{
    const QByteArray title = "VELTO Lirna SpA - Veldmark2Net 02.31 - Log chiamate telefoniche";
    const QByteArray titles = "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo";
    const QByteArray first = "81;41;U;N;800123456;07/05/2012;09:00:00;00:02:05;0.10";
    const QByteArray second = "42;82;E;S;3351234567;08/05/2012;10:00:00;00:01:00;--------";
    const auto file = [](const QList<QByteArray> &lines) { return lines.join("\r\n") + "\r\n"; };
    const QByteArray own = file({title, "", titles, first, second});
    const struct {
        const char *name;
        QByteArray text;
        bool own;
    } cases[] = {
        {"as the page writes it", own, true},
        {"a copy with LF", QByteArray(own).replace("\r\n", "\n"), true},
        {"another version, in English",
         file({"VELTO Lirna SpA - Veldmark2Net 02.40 - Telephone call log", "",
               "Line;Extension;Type;Transferred;Number;Date;Time;Duration;Cost", first, second}),
         true},
        // What a spreadsheet's save makes of it.
        {"the title line as wide as the calls", file({title + ";;;;;;;;", ";;;;;;;;", titles, first, second}), false},
        {"the title in quotes", file({'"' + title + '"', "", titles, first, second}), false},
        {"the empty line as wide as the calls", file({title, ";;;;;;;;", titles, first, second}), false},
        {"a first line naming the separator", "sep=;\r\n" + own, false},
        {"a cost with one decimal", file({title, "", titles, QByteArray(first).replace("0.10", "0.1"), second}), false},
        {"a date without its leading zero",
         file({title, "", titles, QByteArray(first).replace("07/05", "7/05"), second}), false},
        {"a field in quotes", file({title, "", titles, QByteArray(first).replace("81;", "\"81\";"), second}), false},
        {"a number behind an apostrophe",
         file({title, "", titles, QByteArray(first).replace("800123456", "'800123456"), second}), false},
        {"titles in capitals", file({title, "", titles.toUpper(), first, second}), false},
        {"a title of another kind", file({title + " (copia)", "", titles, first, second}), false},
        // What another program's change makes of it.
        {"line ends of two kinds", title + "\r\n\r\n" + titles + "\r\n" + first + "\n" + second + "\r\n", false},
        {"an empty line at the end", own + "\r\n", false},
        {"no line end at the end", own.chopped(2), false},
        {"the calls in UTF-16",
         QByteArray("\xFF\xFE")
             + QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(own).utf16()), own.size() * 2),
         false},
    };
    const QString days = "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette con "
                         "il giorno prima (31/12/2012).";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const calllog::ImportResult r = calllog::ReadCallText(c.text, true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.calls.size(), 2);
        EXPECT_EQ(r.calls.at(0).number, "800123456");
        if (c.own) {
            EXPECT_EQ(r.notice.toStdString(), "");
            continue;
        }
        EXPECT_TRUE(r.notice.contains(days)) << r.notice.toStdString();
        EXPECT_TRUE(r.notice.contains("il numero \"800123456\" può essere composto così")) << r.notice.toStdString();
        EXPECT_TRUE(r.numbersInDoubt);
    }
}

TEST(CallFiles, FilesWithoutTheTitleAreRefusedWithAMessage)
{
    const QString noTitle = "Il file non ha la riga del titolo di un log chiamate: non è stato letto.";
    const QString calls = "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\n"
                          "81;41;U;N;0522;15/05/2012;13:07:09;00:02:05;0.35\n";
    const struct {
        QString text;
        bool csv;
        bool titled;
    } cases[] = {
        {"Something else\n\n" + calls, true, false},
        {"Something else\n\n81 41 N N 15/05/2012 13:07:09 00:00:00 --------\n", false, false},
        // The title may be any of the first three lines.
        {"\n\n" + title() + "\n" + calls, true, true},
        // As spreadsheets write it again: quoted, or with empty fields after it.
        {"\"" + title() + "\"\n" + calls, true, true},
        {";;;;;;;;\n" + title() + ";;;;;;;;\n" + calls, true, true},
        {"\"" + title() + "\"\n\n81 41 N N 15/05/2012 13:07:09 00:00:00 --------\n", false, false},
    };
    for (const auto &c : cases) {
        const calllog::ImportResult r = calllog::ReadCallText(c.text.toLatin1(), c.csv);
        EXPECT_TRUE(r.fileRead) << c.text.toStdString();
        EXPECT_EQ(r.ok, c.titled) << c.text.toStdString();
        EXPECT_EQ(r.error, c.titled ? QString() : noTitle) << c.text.toStdString();
    }
    QTemporaryDir dir;
    EXPECT_FALSE(calllog::ReadCallFile(dir.filePath("missing.csv"), true).fileRead);
}

// The calls of a file as "line|extension|type|transferred|number|date|start|duration|cost".
QStringList cells(const calllog::CallStore &calls)
{
    QStringList out;
    for (qsizetype k = 0; k < calls.size(); ++k) {
        const CallLogEntry e = calls.at(k);
        out << QStringList{e.line,
                           e.extension,
                           e.type,
                           QString::number(e.transferred),
                           e.number,
                           e.date.toString("yyyy-MM-dd"),
                           e.start.toString("HH:mm:ss"),
                           QString::number(calllog::EntryDuration(e)),
                           QString::number(e.cost)}
                   .join('|');
    }
    return out;
}

// What a spreadsheet may write of a call log the page saved: each read as written,
// or refused (error) or read and told (notice) with the line and what is wrong.
TEST(CallFiles, WhatSpreadsheetsWriteIsReadRightOrRefusedSayingWhy)
{
    const QByteArray t = title().toLatin1();
    const QByteArray titles = "Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo";
    // A spreadsheet's save: its title line as wide as the calls, not the page's own.
    const QByteArray sheet = t + ";;;;;;;;\n;;;;;;;;\n";
    const QStringList mayFirst = {"81|41|U|0|0522|2012-05-07|09:00:00|125|0.1",
                                  "42|82|E|1|335|2012-05-18|10:00:00|60|0"};
    const struct {
        const char *name;
        QByteArray text;
        QStringList calls; // empty: refused
        QString error, notice;
    } cases[] = {
        {"as the page writes it",
         t + "\r\n\r\n" + titles
             + "\r\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\r\n"
               "42;82;E;S;335;18/05/2012;10:00:00;00:01:00;--------\r\n",
         mayFirst,
         {},
         {}},
        {"commas, LF, a byte-order mark",
         "\xEF\xBB\xBF" + t + ",,,,,,,,\n,,,,,,,,\n" + QByteArray(titles).replace(';', ',')
             + "\n81,41,U,N,0522,07/05/2012,09:00:00,00:02:05,\"0,10\"\n42,82,E,S,335,18/05/"
               "2012,10:00:00,00:01:00,--------\n",
         mayFirst,
         {},
         {}},
        {"tabs, quoted cells, CR alone",
         "\"" + t + "\"\r\r\"" + QByteArray(titles).replace(";", "\"\t\"")
             + "\"\r\"81\"\t\"41\"\t\"U\"\t\"N\"\t\"0522\"\t\"07/05/2012\"\t\"09:00:00\"\t\"00:02:05\"\t\"0.10\"\r"
               "42\t82\tE\tS\t335\t18/05/2012\t10:00:00\t00:01:00\t--------",
         mayFirst,
         {},
         {}},
        {"titles in English, in another order, another case",
         t
             + "\n\nextension;LINE;Type;Transferred;Number;Date;Duration;Time;Cost\n"
               "41;81;U;N;0522;07/05/2012;00:02:05;09:00:00;0.10\n82;42;E;S;335;18/05/"
               "2012;00:01:00;10:00:00;--------\n",
         mayFirst,
         {},
         {}},
        {"month first, a day over 12 shows it",
         t + "\n\n" + titles
             + "\n81;41;U;N;0522;05/07/2012;09:00:00;00:02:05;0.10\n"
               "42;82;E;S;335;05/18/2012;10:00:00;00:01:00;--------\n",
         mayFirst,
         {},
         {}},
        // No number of the plan begins with 522: the first one named, whether the title
        // line is padded (a spreadsheet's save) or not (a person's own file).
        {"English (USA): two-digit years, a 12-hour clock",
         t + ",,,,,,,,\n,,,,,,,,\n" + QByteArray(titles).replace(';', ',')
             + "\n81,41,U,N,522123456,05/07/12,09:00:00 AM,12:02:05 AM,0.1\n"
               "42,82,E,S,3351234567,05/18/12,10:00:00 am,12:01:00 AM,--------\n",
         {"81|41|U|0|522123456|2012-05-07|09:00:00|125|0.1", "42|82|E|1|3351234567|2012-05-18|10:00:00|60|0"},
         {},
         lostNumberText(4, "522123456", was("0522123456"))},
        {"English (USA), the title alone on its line",
         t + "\n\n" + QByteArray(titles).replace(';', ',')
             + "\n81,41,U,N,522123456,05/18/12,09:00:00 AM,12:02:05 AM,0.1\n",
         {"81|41|U|0|522123456|2012-05-18|09:00:00|125|0.1"},
         {},
         lostNumberText(4, "522123456", was("0522123456"))},
        // Short numbers (an extension, a service) are what they are: its 12-hour clock said.
        {"English (USA), short numbers",
         t + "\n\n" + QByteArray(titles).replace(';', ',') + "\n81,41,U,N,522,05/18/12,09:00:00 AM,12:02:05 AM,0.1\n",
         {"81|41|U|0|522|2012-05-18|09:00:00|125|0.1"},
         {},
         retyped(4, "Ora", "09:00:00 AM")},
        // A number typed as text kept its zero; the column was still read as numbers.
        {"padded, one number with its zero beside one without",
         t + ";;;;;;;;\n;;;;;;;;\n" + titles
             + "\n81;41;U;N;522123456;07/05/2012;09:00:00;00:02:05;0.10\n"
               "42;82;E;S;0522123456;18/05/2012;10:00:00;00:01:00;--------\n",
         {"81|41|U|0|522123456|2012-05-07|09:00:00|125|0.1", "42|82|E|1|0522123456|2012-05-18|10:00:00|60|0"},
         {},
         lostNumberText(4, "522123456", was("0522123456"))},
        // A mobile number has lost nothing, whatever the tariffs hold.
        {"padded, a mobile number beside one with its zero",
         t + ";;;;;;;;\n;;;;;;;;\n" + titles
             + "\n81;41;U;N;3351234567;07/05/2012;09:00:00;00:02:05;0.10\n"
               "42;82;E;S;0522123456;18/05/2012;10:00:00;00:01:00;--------\n",
         {"81|41|U|0|3351234567|2012-05-07|09:00:00|125|0.1", "42|82|E|1|0522123456|2012-05-18|10:00:00|60|0"},
         {},
         {}},
        // 0105512345 and 0112345678 saved as numbers: neither a carrier's code with
        // the number it carries nor the emergency range; whatever the tariffs hold.
        {"numbers that begin as a carrier's code or an emergency number",
         sheet + titles
             + "\n81;41;U;N;105512345;18/05/2012;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;3351234567;18/05/2012;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;112345678;18/05/2012;09:00:00;00:02:05;0.10\n",
         {"81|41|U|0|105512345|2012-05-18|09:00:00|125|0.1", "81|41|U|0|3351234567|2012-05-18|09:00:00|125|0.1",
          "81|41|U|0|112345678|2012-05-18|09:00:00|125|0.1"},
         {},
         lostNumberText(4, "105512345", was("0105512345"), numberRows({{6, "112345678", was("0112345678")}}))},
        // A mobile number of the 39 range: it may be Monza's 039..., whatever kept its
        // zero beside it (a cell typed as text shows nothing of its neighbours).
        {"a number of the 39 range alone",
         sheet + titles + "\n81;41;U;N;3921234567;18/05/2012;09:00:00;00:02:05;0.10\n",
         {"81|41|U|0|3921234567|2012-05-18|09:00:00|125|0.1"},
         {},
         openNumberText(4, "3921234567", was("03921234567"))},
        {"a number of the 39 range beside one with its zero",
         sheet + titles
             + "\n81;41;U;N;3921234567;18/05/2012;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;0522123456;18/05/2012;09:00:00;00:02:05;0.10\n",
         {"81|41|U|0|3921234567|2012-05-18|09:00:00|125|0.1", "81|41|U|0|0522123456|2012-05-18|09:00:00|125|0.1"},
         {},
         openNumberText(4, "3921234567", was("03921234567"))},
        // A line or an extension a spreadsheet read as a long number: named, as a
        // called number is.
        {"a line in exponent form",
         t + "\n\n" + titles + "\n8,12345678901E+11;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\n",
         {},
         exponentText(4, "8,12345678901E+11", "Linea"),
         {}},
        {"an extension in exponent form",
         t + "\n\n" + titles + "\n81;4,1234567E+10;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\n",
         {},
         exponentText(4, "4,1234567E+10", "Interno"),
         {}},
        // Written without sign or decimals, it is a name a line may have: read, and said.
        {"a line in exponent form without its sign",
         t + "\n\n" + titles + "\n8E11;41;U;N;0522;18/05/2012;09:00:00;00:02:05;0.10\n",
         {"8E11|41|U|0|0522|2012-05-18|09:00:00|125|0.1"},
         {},
         retyped(4, "Linea", "8E11")},
        {"an extension in exponent form without its sign",
         t + "\n\n" + titles + "\n81;41E10;U;N;0522;18/05/2012;09:00:00;00:02:05;0.10\n",
         {"81|41E10|U|0|0522|2012-05-18|09:00:00|125|0.1"},
         {},
         retyped(4, "Interno", "41E10")},
        {"dates that cannot tell",
         t + "\n\n" + titles
             + "\n81;41;U;N;0522;05/07/2012;21:00:00;00:02:05;0.10\n81;41;U;N;0522;06/06/2012;01:00:00 "
               "PM;00:00:05;0.10\n",
         {"81|41|U|0|0522|2012-07-05|21:00:00|125|0.1", "81|41|U|0|0522|2012-06-06|13:00:00|5|0.1"},
         {},
         "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette con il giorno prima "
         "(31/12/2012).\n"
             + retyped(5, "Ora", "01:00:00 PM")},
        {"a note in a tenth column",
         t + ";;;;;;;;;\n;;;;;;;;;\n" + titles
             + ";Nota\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10;\n"
               "42;82;E;S;335;18/05/2012;10:00:00;00:01:00;--------;richiamare\n",
         mayFirst,
         {},
         "1 cella fuori dalle colonne del log chiamate non è stata letta (alla riga 5, campo 10)."},
        {"both orders",
         t + "\n\n" + titles
             + "\n81;41;U;N;0522;18/05/2012;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;0522;05/18/2012;09:00:00;00:02:05;0.10\n",
         {},
         "Riga 5: la data \"05/18/2012\" ha il giorno e il mese nell'ordine opposto a quello delle date prima: il "
         "file non è stato letto.",
         {}},
        {"a date a spreadsheet wrote year first",
         t + "\n\n" + titles + "\n81;41;U;N;522;2012/05/07;09:00:00;00:02:05;0.10\n",
         {"81|41|U|0|522|2012-05-07|09:00:00|125|0.1"},
         {},
         yearFirst(4, "2012/05/07", "07/05/2012", "05/07/2012") + "\n" + retyped(4, "Data", "2012/05/07")},
        // Dates a spreadsheet read as dates are written year first, those it could not
        // (no month 18) stay: their order may have been swapped.
        {"dates year first beside dates day first",
         t + "\n\n" + titles
             + "\n81;41;U;N;0522;2012/07/05;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;0522;18/05/2012;09:00:00;00:02:05;0.10\n",
         {},
         swappedDatesText(4, "2012/07/05", 5, "18/05/2012") + "\n" + retyped(4, "Data", "2012/07/05"),
         {}},
        {"dates day first, then year first",
         t + "\n\n" + titles
             + "\n81;41;U;N;0522;16/12/2026;09:00:00;00:02:05;0.10\n"
               "81;41;U;N;0522;2026-01-12;09:00:00;00:02:05;0.10\n",
         {},
         swappedDatesText(5, "2026-01-12", 4, "16/12/2026") + "\n" + retyped(5, "Data", "2026-01-12"),
         {}},
        {"a column missing",
         t + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Costo\n",
         {},
         "Manca la colonna \"Durata\": il file non è stato letto.",
         {}},
        {"a column twice",
         t + "\n\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo;Interno\n",
         {},
         "Riga 3, campo 10: la colonna \"Interno\" c'è due volte: il file non è stato letto.",
         {}},
        {"calls without the column titles",
         t + "\n\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\n",
         {},
         "Riga 3: non è la riga dei titoli delle colonne di un log chiamate: il file non è stato letto.",
         {}},
        {"the title sorted among the calls",
         titles + "\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\n;;;;;;;;\n\"" + t + "\"\n",
         {},
         "Riga 4: una riga di titoli è fra le chiamate (il file è stato ordinato insieme ai titoli?): non è stato "
         "letto.",
         {}},
        {"the column titles sorted among the calls",
         t + "\n\n" + titles + "\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10\n" + titles + "\n",
         {},
         "Riga 5: una riga di titoli è fra le chiamate (il file è stato ordinato insieme ai titoli?): non è stato "
         "letto.",
         {}},
        {"no call",
         t + "\r\n\r\n" + titles + "\r\n;;;;;;;;\r\n",
         {},
         "Il file non ha chiamate: l'elenco non è cambiato.",
         {}},
        {"a quote never closed, after a cell over two lines",
         t + "\n\n" + titles
             + ";\n81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0.10;\"a\nb\"\n"
               "81;41;U;N;\"0522;07/05/2012;09:00:00;00:02:05;0.10\n",
         {},
         "Riga 6, campo 5: le virgolette aperte non sono chiuse: il file non è stato letto.",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const calllog::ImportResult r = calllog::ReadCallText(c.text, true);
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
        EXPECT_EQ(r.notice.toStdString(), c.notice.toStdString());
        EXPECT_EQ(cells(r.calls).join('\n').toStdString(), c.calls.join('\n').toStdString());
    }
}

// The advice says the zeros are gone only where a number lost them: beside numbers
// that may be as written, or a spreadsheet's marks alone, it says what holds if so.
TEST(CallFiles, TheAdviceSaysZerosAreGoneOnlyWhereANumberLostThem)
{
    const QByteArray t = title().toLatin1();
    // A spreadsheet's save: its title line as wide as the calls.
    const QByteArray titles = ";;;;;;;;\n;;;;;;;;\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\n";
    const QByteArray monza = "81;41;U;N;3921234567;18/05/2012;09:00:00;00:02:05;0.10\n";
    const QByteArray reggio = "81;41;U;N;522123456;18/05/2012;09:00:00;00:02:05;0.10\n";
    const struct {
        const char *name;
        QByteArray text;
        bool lost;
    } cases[] = {
        {"a number of the 39 range alone", t + titles + monza, false},
        {"a 12-hour clock beside short numbers",
         t
             + "\n\nLinea,Interno,Tipo,Trasferita,Numero,Data,Ora,Durata,Costo\n"
               "81,41,U,N,522,05/18/12,09:00:00 AM,12:02:05 AM,0.1\n",
         false},
        {"a number that lost its zero", t + titles + reggio, true},
        {"one that lost it beside one that may have", t + titles + monza + reggio, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const calllog::ImportResult r = calllog::ReadCallText(c.text, true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.notice.contains("gli zeri tolti non ci sono più"), c.lost) << r.notice.toStdString();
        EXPECT_EQ(r.notice.contains("Se degli zeri sono stati tolti, non tornano"), !c.lost) << r.notice.toStdString();
    }
}

// "Salva" writes the titles of the program's language: ASCII as it is (Italian, byte
// for byte as before), UTF-8 behind its mark when a title holds a letter beyond it
// ("Línea", "Transféré"), which every spreadsheet opens as written; both read back.
TEST(CallFiles, SavedTitlesBeyondAsciiAreUtf8BehindItsMarkAndReadBack)
{
    QTemporaryDir dir;
    const QList<CallRow> rows = threeRows();
    const struct {
        const char *language;
        QString titles; // empty: ASCII, as before
    } cases[] = {
        {"Italiano", {}},
        {"Spagnolo",
         QString::fromUtf8("L\u00EDnea;Extensi\u00F3n;Tipo;Transferida;N\u00FAmero;Fecha;Hora;Duraci\u00F3n;Coste")},
        {"Francese",
         QString::fromUtf8("Ligne;Poste;Type;Transf\u00E9r\u00E9;Num\u00E9ro;Date;Heure;Dur\u00E9e;Co\u00FBt")},
    };
    for (const auto &c : cases) {
        for (bool csv : {true, false}) {
            SCOPED_TRACE(std::string(c.language) + (csv ? " CSV" : " LOG"));
            CLocale::SetProgramDefaults(QString::fromLatin1(c.language), QStringLiteral("LocaleCfg.loc"));
            const QString path = dir.filePath(csv ? "calls.csv" : "calls.log");
            ASSERT_EQ(calllog::WriteCallFile(path, csv, rows.size(), [&](qsizetype k) { return rows[k]; }, {}),
                      calllog::WriteResult::Written);
            const QByteArray lines = writtenBytes(calllog::ExportLines(rows, csv));
            CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            if (c.titles.isEmpty()) {
                EXPECT_EQ(bytes.toStdString(), lines.toStdString());
            } else {
                ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
                EXPECT_EQ(QString::fromUtf8(bytes.mid(3)).toStdString(), platform::fromCp1252(lines).toStdString());
                if (csv) {
                    EXPECT_TRUE(QString::fromUtf8(bytes).contains(c.titles)) << bytes.toStdString();
                }
            }
            const calllog::ImportResult r = calllog::ReadCallFile(path, csv, {});
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.notice.toStdString(), "");
            EXPECT_EQ(r.calls.size(), 3);
        }
    }
}

// A log saved with Spanish or French titles in Windows-1252 (as before), opened in
// LibreOffice with its preselected UTF-8 and saved: its letters are U+FFFD, and the
// file is refused saying so and which character set opens it.
TEST(CallFiles, LettersLostToAWrongCharacterSetRefuseTheFileNamingTheSet)
{
    const struct {
        const char *file;
        int field;
        QString title;
    } cases[] = {
        {"calls-libreoffice-es-opened-utf8.csv", 1, QString::fromUtf8("L\uFFFDnea")},
        {"calls-libreoffice-fr-opened-utf8.csv", 4, QString::fromUtf8("Transf\uFFFDr\uFFFD")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const calllog::ImportResult r =
            calllog::ReadCallFile(QStringLiteral(VELDMARK_SPREADSHEET_DIR "/") + c.file, true, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.calls.size(), 0);
        EXPECT_EQ(r.error.toStdString(), lostLettersText(3, c.field, c.title).toStdString());
    }
    // A LOG file too, and a U+FFFD among the calls.
    const QByteArray log = "\xEF\xBB\xBF" + title().toUtf8() + "\r\n\r\nL\xEF\xBF\xBDnea  Interno\r\n";
    EXPECT_TRUE(calllog::ReadCallText(log, false).error.startsWith("Riga 3, campo 1: \"L\uFFFDnea  Interno\""));
    const QByteArray csv = title().toUtf8()
        + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n"
          "81;41;U;N;0522;07/05/2012;09:00:00;00:02:05;0,10 \xEF\xBF\xBD\r\n";
    EXPECT_TRUE(calllog::ReadCallText(csv, true).error.startsWith("Riga 4, campo 9: \"0,10 \uFFFD\""));
}

TEST(CallFiles, TheProgressIsToldAndTheReadingStopsWhenAsked)
{
    QByteArray text = title().toLatin1() + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n";
    for (int k = 0; k < 10000; ++k)
        text += "81;41;U;N;0522" + QByteArray::number(100000 + k) + ";15/05/2012;09:00:00;00:02:05;0.10\r\n";
    QList<int> told;
    calllog::ImportResult r = calllog::ReadCallText(text, true, [&](int permille) {
        told << permille;
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.calls.size(), 10000);
    ASSERT_GE(told.size(), 2);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0);
    EXPECT_LE(told.back(), 1000);
    // Stopped at the second piece: nothing is kept.
    int pieces = 0;
    r = calllog::ReadCallText(text, true, [&](int) { return ++pieces < 2; });
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.calls.isEmpty());
}

// Another program cuts the file short (a log rotated) or writes on while it is read:
// the reading is refused with the reason, and nothing it does ends the program.
TEST(CallFiles, AFileChangedWhileItIsReadIsRefusedAndEndsNothing)
{
    QByteArray text = title().toLatin1() + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n";
    for (int k = 0; k < 40000; ++k)
        text += "81;41;U;N;0522" + QByteArray::number(100000 + k) + ";15/05/2012;09:00:00;00:02:05;0.10\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("calls.csv");
    const auto write = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    };
    const QString said = "Il file " + QDir::toNativeSeparators(path)
        + " è stato cambiato da un altro programma mentre veniva letto: non è stato letto. Riprovare quando l'altro "
          "programma ha finito di scriverlo.";
    // What the other program does after the first piece was read.
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"cut to nothing", [&] { ASSERT_TRUE(QFile::resize(path, 0)); }},
        {"cut in the middle", [&] { ASSERT_TRUE(QFile::resize(path, text.size() / 2)); }},
        {"grown",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("81;41;U;N;0522;15/05/2012;09:00:00;00:02:05;0.10\r\n");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(write());
        int pieces = 0;
        const calllog::ImportResult r = calllog::ReadCallFile(path, true, [&](int) {
            if (++pieces == 1)
                c.change();
            return true;
        });
        EXPECT_GE(pieces, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.calls.isEmpty());
        EXPECT_EQ(r.error.toStdString(), said.toStdString());
    }
    // The same file left alone reads whole.
    ASSERT_NO_FATAL_FAILURE(write());
    const calllog::ImportResult r = calllog::ReadCallFile(path, true, [](int) { return true; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.calls.size(), 40000);
}

// The calls a file may hold: one more is refused at its line, naming the limit.
TEST(CallFiles, AFileOfMoreCallsThanThePageHoldsIsRefusedAtTheFirstOnePast)
{
    QByteArray text = title().toLatin1() + "\r\n\r\nLinea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo\r\n";
    for (int k = 0; k < 4; ++k)
        text += "81;41;U;N;0522;15/05/2012;09:00:00;00:02:05;0.10\r\n";
    for (const qint64 limit : {4, 3}) {
        SCOPED_TRACE(limit);
        calllog::CallFileReader reader(text, true, limit);
        while (reader.Step(1000)) {}
        const calllog::ImportResult r = reader.TakeResult();
        EXPECT_EQ(r.ok, limit == 4);
        EXPECT_EQ(r.calls.size(), limit == 4 ? 4 : 0);
        EXPECT_EQ(r.error.toStdString(),
                  limit == 4 ? ""
                             : "Riga 7: il file ha più di 3 chiamate, quante la pagina ne tiene: non è stato letto.");
    }
}

TEST(CallFiles, DailyFileIsNamedByTheCallsDate)
{
    EXPECT_EQ(calllog::DailyLogName(QDate(2012, 5, 5)), "PrintLog_05-05-2012.txt");
    EXPECT_EQ(calllog::DailyLogName(QDate(2026, 12, 31)), "PrintLog_31-12-2026.txt");
}

} // namespace
