// "Importa" of a provider file as spreadsheets save it again (the fixtures of
// tests/client/spreadsheets, made by its make-fixtures.sh), columns found by their
// titles, and every value held to the rule of the page's field that edits it.
#include "PageTestSupport.h"
#include "client/tariffs/ProviderCsv.h"
#include "client/tariffs/TariffFile.h"
#include "model/LeadingZeros.h"
#include "tests/common/OwnFilesForgotten.h"
#include "tests/common/ZerosCount.h"
#include "platform/core/Codec.h"
#include "platform/core/CsvReader.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <iostream>
#include <tuple>

using namespace tarifftest;
using P = CPageFasceProvider;

namespace {

const QString kFixtures = QStringLiteral(VELDMARK_SPREADSHEET_DIR);

// The provider of provider.csv: what the tariff page exports for it.
ProviderRecord *nord()
{
    ProviderRecord *p = provider(1, QStringLiteral("Societ\u00E0 Nord"), "1055");
    PrefixTable *locali = table(p, "Locali", {"0522", "0523"});
    locali->bands[0] << band(8, 0, 18, 59, 1.5, 10) << band(19, 0, 23, 59, 0.9, 10);
    locali->bands[6] << band(0, 0, 23, 59, 0.75, 0);
    table(p, "Nazionali", {"0", "-00", "-Locali"});
    return p;
}

// Every step that opens a file whole: the character set (the file's own, or the
// one named), ';' alone, every column as text.
const QString kSteps =
    "Per evitarlo, all'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri del file e come "
    "separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare tutte le "
    "colonne e impostarle come \"Testo\".";
QString stepsWith(const char *charset)
{
    return QString("All'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri \"%1\" e come "
                   "separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare "
                   "tutte le colonne e impostarle come \"Testo\".")
        .arg(QLatin1String(charset));
}

// The set names as LibreOffice's dialog lists them.
const char *const kCp1252 = "Europa occidentale (Windows-1252/WinLatin 1)";
const char *const kLatin9 = "Europa occidentale (ISO-8859-15/EURO)";
const char *const kDos = "Europa occidentale (DOS/OS2-850/Internazionale)";
const char *const kMac = "Europa occidentale (Apple Macintosh)";

// A file whose prefixes lost their zeros, or may have: exported again from the program
// that holds the provider, else asked for again from whoever gave it.
QString getAgain(bool exported, Loss loss, bool rowsNamed = false)
{
    return zerosAdvice(loss,
                       exported ? "Va esportato di nuovo dal programma (o ripreso com'era prima)."
                                : "Va chiesto di nuovo a chi lo ha dato (o ripreso com'era prima).",
                       kSteps, rowsNamed);
}
const QString kExportAgain = getAgain(true, Certain), kAskAgain = getAgain(false, Certain);

// What the importer says of a file a spreadsheet re-typed: its first mark, and the
// steps that prevent it.
QString retyped(int line, int field, const QString &text, bool exported = false)
{
    return QString("Riga %1, campo %2: \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come "
                   "numeri e orari, e i prefissi possono aver perso i loro zeri iniziali. %4")
        .arg(line)
        .arg(field)
        .arg(text, getAgain(exported, Possible));
}

// What a prefix was with its zeros: one reading ("\"0522\""), or two.
QString was(const char *one, const char *two = nullptr)
{
    return two ? QString("\"%1\" o \"%2\"").arg(QLatin1String(one), QLatin1String(two))
               : QString("\"%1\"").arg(QLatin1String(one));
}
// Prefixes named in a message with what they were: "riga 4, campo 4: "523" ("0523"); ...".
QString rows(const QList<std::tuple<int, int, const char *, QString>> &named)
{
    QStringList out;
    for (const auto &[line, field, text, readings] : named)
        out << QString("riga %1, campo %2: \"%3\" (%4)").arg(line).arg(field).arg(QLatin1String(text), readings);
    return out.join("; ");
}
// A prefix that nothing of the numbering plan begins with: it lost its zeros, and was
// what its readings say; the others that did, and those that may have. Refused.
QString lostPrefix(int line, int field, const QString &text, const QString &readings, const QString &others = {},
                   const QString &open = {}, bool exported = false)
{
    return QString("Riga %1, campo %2: il prefisso \"%3\" ha perso gli zeri iniziali: nessun numero del piano di "
                   "numerazione comincia così, con gli zeri è %4, e un foglio di calcolo che legge una cella come "
                   "numero toglie gli zeri iniziali (\"0522\" diventa 522).%5%6 %7 Nessun provider è stato importato.")
        .arg(line)
        .arg(field)
        .arg(text, readings, others.isEmpty() ? QString() : " L'hanno perso anche: " + others + ".",
             open.isEmpty() ? QString() : " Possono averlo perso: " + open + ".", getAgain(exported, Certain, true));
}
// A prefix the plan has with and without its zeros, that nothing of the file
// decides: read, and named with its readings and the others so.
QString openPrefix(int line, int field, const QString &text, const QString &readings, const QString &others = {},
                   bool exported = false)
{
    return QString("Riga %1, campo %2: il prefisso \"%3\" può essere scritto così o essere %4 senza gli zeri iniziali, "
                   "che un foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file mostra "
                   "quale dei due è.%5 Il file è stato importato com'è: se i prefissi non sono quelli giusti, va tolto "
                   "il provider importato. %6")
        .arg(line)
        .arg(field)
        .arg(text, readings, others.isEmpty() ? QString() : " Lo stesso vale per: " + others + ".",
             getAgain(exported, Possible, true));
}
// The export of a provider the page holds, come back with a prefix without its zeros.
QString heldWithoutZeros(int line, int field, const QString &text, const QString &table, const QString &held)
{
    return QString("Riga %1, campo %2: \"%3\" nella tabella \"%4\" è \"%5\" del provider \"Societ\u00E0 Nord\" che il "
                   "programma ha, senza gli zeri iniziali: un foglio di calcolo che ha letto la colonna come numeri "
                   "toglie gli zeri iniziali a ogni prefisso che non è scritto come testo (\"0522\" diventa 522, e "
                   "\"-00\" diventa \"0\", che prende ogni numero). %6 Nessun provider è stato importato.")
        .arg(line)
        .arg(field)
        .arg(text, table, held, kExportAgain);
}
// A prefix "0" in a table that excludes another holding "0": where "-00" was.
QString voidZero(int line, int field, const QString &table, const QString &excluded)
{
    return QString("Riga %1, campo %2: il prefisso \"0\" della tabella \"%3\" non prende nessun numero, perché la "
                   "tabella esclude \"%4\", che ha anch'essa \"0\": è quello che un foglio di calcolo che legge i "
                   "prefissi come numeri fa dell'esclusione \"-00\", e toglie gli zeri iniziali anche agli altri "
                   "prefissi (\"0522\" diventa 522). %5 Nessun provider è stato importato.")
        .arg(line)
        .arg(field)
        .arg(table, excluded, kAskAgain);
}

// What the importer says of a file read in its set where another reads a text otherwise.
QString otherReading(const char *charset, int line, int field, const QString &text, const char *other,
                     const QString &otherText)
{
    return QString("Il file di provider è stato letto nel set di caratteri \"%1\": alla riga %2, campo %3, \"%4\" in "
                   "\"%5\" si legge \"%6\". Se è questo il testo giusto: %7 Poi salvare il file come testo CSV con il "
                   "set di "
                   "caratteri \"Unicode (UTF-8)\" (in LibreOffice: \"Salva con nome\", \"Modifica impostazioni "
                   "filtro\") e importarlo di nuovo.")
        .arg(QLatin1String(charset))
        .arg(line)
        .arg(field)
        .arg(text, QLatin1String(other), otherText, stepsWith(other));
}

// An export's text: UTF-8 behind its mark, else Windows-1252.
QString exportText(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : platform::fromCp1252(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray headers()
{
    return QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
}

// 28 empty band fields after the four leading ones.
QByteArray line(const QByteArray &lead)
{
    return lead + QByteArray(28, ';') + "\r\n";
}

class ProviderImport : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        open();
    }
    // "Importa" from the provider list's popup, the file dialog answered with path.
    void import(const QString &path)
    {
        testsupport::clearMessageBoxes();
        nextFiles << path;
        popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT);
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QStringList providerLines() { return lines(list(P::IDC_PROVIDERS)); }
    // The user's road to a command of the provider list's own menu: a right click in the
    // window at the row (below the lines for none), then in the menu's own loop Down
    // until `item` is the active one, and Enter. A menu without it is closed with Escape
    // after a round of its items. The items met.
    QStringList chooseFromProvidersMenu(const QString &item, int row = -1)
    {
        CPageFasceProvider::SetMenuRunner({});
        if (!page->isVisible()) {
            page->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        }
        QStringList seen;
        bool closed = false;
        QTimer keys;
        QObject::connect(&keys, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->windowHandle() || !menu->isVisible())
                return;
            const bool chosen = menu->activeAction() && menu->activeAction()->text() == item;
            if (chosen || seen.size() > menu->actions().size()) {
                keys.stop();
                closed = true;
                QTest::keyClick(menu->windowHandle(), chosen ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
            seen << (menu->activeAction() ? menu->activeAction()->text() : QString());
        });
        keys.start(10);
        CColourListBox *providers = list(P::IDC_PROVIDERS);
        const QPoint at = row >= 0 ? providers->visualItemRect(providers->item(row)).center()
                                   : QPoint(5, providers->viewport()->height() - 3);
        QTest::mouseClick(page->windowHandle(), Qt::RightButton, {}, providers->viewport()->mapTo(page.get(), at));
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed && !QApplication::activePopupWidget(); }, 10000))
            << "menu items met: " << seen.join(", ").toStdString();
        drain();
        EXPECT_TRUE(seen.contains(item)) << "menu items met: " << seen.join(", ").toStdString();
        return seen;
    }
};

TEST_F(ProviderImport, FilesSavedAgainBySpreadsheetsAreImportedCellByCellOrRefusedSayingWhy)
{
    Providers source{nord()};
    const QByteArray exported = ProviderCsv::Export(*source.list[0]);
    // provider.csv is what the page exported before, in Windows-1252; it now exports
    // the same text in UTF-8 behind its byte-order mark.
    ASSERT_EQ(platform::fromCp1252(fileBytes(kFixtures + "/provider.csv")), exportText(exported))
        << "provider.csv is what the page exports";
    ASSERT_TRUE(exported.startsWith("\xEF\xBB\xBF"));
    const QString converted = "Riga 3, campo 5: l'orario \"08:00:00\" è stato riscritto da un foglio di calcolo che ha "
                              "letto le colonne come numeri e orari, e i prefissi possono aver perso i loro zeri "
                              "iniziali. "
        + getAgain(false, Possible) + " Nessun provider è stato importato.";
    // "Nazionali" with "02" in place of "0": its "-00" alone in the table.
    const QByteArray alone00 = QByteArray(exported).replace(";;Nazionali;0;", ";;Nazionali;02;");
    // Without bands: Locali 0522 0523, Cellulari 335.
    Providers noBands{provider(1, QStringLiteral("Societ\u00E0 Nord"), "1055")};
    table(noBands.list[0], "Locali", {"0522", "0523"});
    table(noBands.list[0], "Cellulari", {"335"});
    const QString zeroReadings = "\"00\" o \"-00\"";
    // A cost a user formatted with Italian settings: "1.234,50".
    const QByteArray costFormatted = QByteArray(exported).replace("18:59;10,00;1,50", "18:59;1234,50;1,50");
    const struct {
        const char *file;
        QString message;   // imported: what the user is told, if anything; else why not
        QByteArray back{}; // imported: the provider exported again, when not as the source
        bool imported = true;
    } cases[] = {
        {"provider.csv", {}},
        // UTF-16 with its byte-order mark; ISO-8859-15 ("à" is the same byte).
        {"provider-libreoffice-utf16.csv", {}},
        {"provider-libreoffice-iso8859-15.csv", {}},
        {"provider-libreoffice-cost.csv", {}, costFormatted},
        // A note in a column titled "NOTE": left out, and said.
        {"provider-libreoffice-note.csv",
         "1 cella fuori dalle colonne di un file di provider non è stata letta (alla riga 3, campo 33)."},
        // UTF-8 ("Società" stays itself), ',' and tab between fields, quoted texts.
        {"provider-libreoffice-utf8.csv", {}},
        {"provider-libreoffice-comma.csv", {}},
        {"provider-libreoffice-tab-quoted.csv", {}},
        // Monday's two costs in each other's places, found by their titles.
        {"provider-libreoffice-moved.csv", {}},
        // Gnumeric's quoting (PROVIDER;"PREFISSO PROVIDER";...), UTF-8, CR line ends.
        {"provider-gnumeric-text.csv", {}},
        // Read as numbers and times: 0522 became 522, -00 became 0.
        {"provider-libreoffice.csv", converted, {}, false},
        {"provider-gnumeric.csv", converted, {}, false},
        // Gnumeric's "preserve" keeps the times as they were ("8:00"): only the "0"
        // that "-00" became, twice in its table, shows the damage.
        {"provider-gnumeric-preserve.csv",
         "Riga 6, campo 4: \"0\" è già nella tabella (un foglio di calcolo che legge i prefissi come numeri fa \"0\" "
         "di "
         "\"-00\" e toglie gli zeri iniziali). Nessun provider è stato importato.\n"
             + retyped(3, 5, "8:00"),
         {},
         false},
        // The export of now, opened in LibreOffice with its "Unicode (UTF-8)" and saved.
        {"provider-libreoffice-export-utf8.csv", {}},
        // The export of before, opened so and saved: "Società" became "Societ\uFFFD".
        {"provider-libreoffice-opened-utf8.csv",
         "Riga 3, campo 1: \"Societ\uFFFD Nord\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto "
         "come UTF-8 un file in Windows-1252 (esportato da una versione precedente, o scritto da una persona o da un "
         "altro programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima (o "
         "esportato di nuovo). "
             + stepsWith("Europa occidentale (Windows-1252/WinLatin 1)") + " Nessun provider è stato importato.",
         {},
         false},
        // Today's export opened as Windows-1252 and saved in UTF-8: its mark is text.
        {"provider-libreoffice-export-opened-1252.csv",
         "Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che esporta in "
         "UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri \"Europa occidentale "
         "(Windows-1252/WinLatin 1)\" e lo ha salvato, e le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al "
         "posto di \"\u00E8\"). Va ripreso "
         "il file com'era prima (o esportato di nuovo). "
             + stepsWith("Unicode (UTF-8)") + " Nessun provider è stato importato.",
         {},
         false},
        // The split's advice of before done exactly (';' alone, the columns left
        // "Standard"): 0522 became 522, 02 became 2, "-00" the prefix "0". No number
        // of the plan begins so: refused, naming each.
        {"provider-libreoffice-semicolon.csv",
         lostPrefix(3, 4, "522", was("0522", "00522"),
                    rows({{4, 4, "523", was("0523", "00523")}, {5, 4, "2", was("02", "002")}}),
                    rows({{6, 4, "0", zeroReadings}})),
         {},
         false},
        // Every step of the messages: ';' alone, every column as text.
        {"provider-libreoffice-semicolon-text.csv", {}, alone00},
        // Without bands, the first-open defaults split nothing: 0522 became 522; the
        // mobile 335 lost nothing.
        {"provider-libreoffice-no-bands-defaults.csv",
         lostPrefix(3, 4, "522", was("0522", "00522"), rows({{4, 4, "523", was("0523", "00523")}}),
                    rows({{5, 4, "335", was("00335")}})),
         {},
         false},
        // The mobile 335 may have been 00335: another's file cannot tell.
        {"provider-libreoffice-no-bands-text.csv", openPrefix(5, 4, "335", was("00335")),
         ProviderCsv::Export(*noBands.list[0])},
        {"provider-gnumeric-onecolumn.csv",
         "Il file è stato salvato da un foglio di calcolo che lo aveva letto in una sola colonna. " + kSteps
             + " Nessun provider è stato importato.",
         {},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        open();
        import(kFixtures + "/" + c.file);
        const QStringList told = testsupport::messageBoxTexts();
        EXPECT_EQ(told.join('\n').toStdString(), c.message.toStdString());
        if (!c.imported) {
            EXPECT_EQ(page->Providers().size(), 0);
            EXPECT_EQ(providerLines(), QStringList());
            continue;
        }
        ASSERT_EQ(page->Providers().size(), 1);
        EXPECT_EQ(providerLines(), QStringList{QStringLiteral("Societ\u00E0 Nord")});
        // Every cell as the page would export it again.
        EXPECT_EQ(QString::fromLatin1(ProviderCsv::Export(*page->Providers()[0])).toStdString(),
                  QString::fromLatin1(c.back.isEmpty() ? exported : c.back).toStdString());
    }
}

// The provider of the files with one cell typed by hand (make-fixtures.sh): Locali
// with the exclusions "-00" and "-Nazionali", Nazionali with "0" beside "02" and "06".
ProviderRecord *withExclusions()
{
    ProviderRecord *p = provider(1, QStringLiteral("Societ\u00E0 Nord"), "1055");
    PrefixTable *locali = table(p, "Locali", {"0522", "0521", "-00", "-Nazionali"});
    locali->bands[0] << band(8, 0, 18, 59, 1.5, 10) << band(19, 0, 23, 59, 0.9, 10);
    locali->bands[6] << band(0, 0, 23, 59, 0.75, 0);
    table(p, "Nazionali", {"02", "06", "0"});
    return p;
}

// Mobile prefixes alone: no zero to lose.
ProviderRecord *mobile()
{
    ProviderRecord *p = provider(1, "Mobile Sud", "1077");
    table(p, "Cellulari", {"3", "34"})->bands[0] << band(8, 0, 18, 59, 0.25, 0.15);
    return p;
}

// Its export opened with ';' alone and the columns left "Standard" (what LibreOffice
// offers once it remembers an earlier open), one prefix typed as text ('0522 over the
// 522 the column made of it, or a new '0533), and saved; the same with the line ends
// of a save on the other desktop system (CR LF). Coming back to the page that holds
// the provider, each is refused naming the prefix and the held one it was; on a page
// that does not, naming the prefixes no number of the plan begins with. With every
// column as text, or a file that lost nothing (mobile prefixes, our own layout with
// LF), it comes in.
TEST_F(ProviderImport, AnExportWithOneCellTypedAsTextIsRefusedWhereItsZerosAreGone)
{
    Providers source{withExclusions()};
    // The source the fixtures were made from: provider.csv's first rows and the
    // exclusions below them, as the page exports them.
    QByteArray made = platform::fromCp1252(fileBytes(kFixtures + "/provider.csv")).toUtf8();
    made = made.left(made.indexOf(";;Nazionali;0;")).replace(";;;0523;", ";;;0521;");
    for (const char *lead : {";;;-00", ";;;-Nazionali", ";;Nazionali;02", ";;;06", ";;;0"})
        made += lead + QByteArray(28, ';') + "\r\n";
    ASSERT_EQ(exportText(ProviderCsv::Export(*source.list[0])).toStdString(), made.toStdString());

    Providers mobileSource{mobile()};
    const QByteArray mobileFile = ProviderCsv::Export(*mobileSource.list[0]);
    ASSERT_EQ(QByteArray(mobileFile).replace("\r\n", "\n").toStdString(),
              fileBytes(kFixtures + "/provider-mobile-lf.csv").toStdString());
    Providers alone00Source{nord()};
    alone00Source.list[0]->tables[1]->entries[0] = "02";
    Providers noBands{provider(1, QStringLiteral("Societ\u00E0 Nord"), "1055")};
    table(noBands.list[0], "Locali", {"0522", "0523"});
    table(noBands.list[0], "Cellulari", {"335"});

    // Not the page's: no number of the plan begins with 521, 2 or 6, whatever the line
    // ends; the "0"s that "-00" became, or "00", are named.
    const QString zeroReadings = "\"00\" o \"-00\"";
    const QString zerosOpen = rows({{5, 4, "0", zeroReadings}, {9, 4, "0", zeroReadings}});
    const QString typed0522 =
        lostPrefix(4, 4, "521", was("0521", "00521"),
                   rows({{7, 4, "2", was("02", "002")}, {8, 4, "6", was("06", "006")}}), zerosOpen);
    const QString typed0533 = lostPrefix(
        3, 4, "522", was("0522", "00522"),
        rows({{4, 4, "521", was("0521", "00521")}, {7, 4, "2", was("02", "002")}, {8, 4, "6", was("06", "006")}}),
        zerosOpen);
    const QString mobileNamed = openPrefix(3, 4, "3", was("03", "003"), rows({{4, 4, "34", was("034", "0034")}}));
    const auto held = [](const Providers &p) {
        tariffs::ProviderList copy;
        tariffs::CopyProviders(p.list, copy);
        return copy;
    };
    const struct {
        const char *file;
        const Providers *held; // the page's provider, or none
        QString message;
        QByteArray back{}; // imported: the provider exported again; empty: refused
    } cases[] = {
        {"provider-libreoffice-typed-0522.csv", &source, heldWithoutZeros(4, 4, "521", "Locali", "0521")},
        {"provider-libreoffice-typed-0522-crlf.csv", &source, heldWithoutZeros(4, 4, "521", "Locali", "0521")},
        {"provider-libreoffice-typed-0533.csv", &source, heldWithoutZeros(3, 4, "522", "Locali", "0522")},
        {"provider-libreoffice-typed-0533-crlf.csv", &source, heldWithoutZeros(3, 4, "522", "Locali", "0522")},
        // The old advice's save and the first-open defaults, their own export coming back.
        {"provider-libreoffice-semicolon.csv", &alone00Source, heldWithoutZeros(3, 4, "522", "Locali", "0522")},
        {"provider-libreoffice-no-bands-defaults.csv", &noBands, heldWithoutZeros(3, 4, "522", "Locali", "0522")},
        {"provider-libreoffice-typed-0522.csv", nullptr, typed0522},
        {"provider-libreoffice-typed-0522-crlf.csv", nullptr, typed0522},
        {"provider-libreoffice-typed-0533.csv", nullptr, typed0533},
        {"provider-libreoffice-typed-0533-crlf.csv", nullptr, typed0533},
        // Every column as text: read as written, beside the provider it was.
        {"provider-libreoffice-semicolon-text.csv",
         &alone00Source,
         {},
         ProviderCsv::Export(*alone00Source.list[0]).replace("Nord;1055", "Nord_1;1055")},
        // Mobile prefixes, our layout with LF (a line-end conversion) and LibreOffice's
        // save of it: nothing lost, held or not, whatever the line ends.
        {"provider-mobile-lf.csv", &mobileSource, {}, QByteArray(mobileFile).replace("Sud;1077", "Sud_1;1077")},
        {"provider-libreoffice-mobile.csv",
         &mobileSource,
         {},
         QByteArray(mobileFile).replace("Sud;1077", "Sud_1;1077")},
        // Not held: "3" and "34" are the mobile ranges, or the 03x districts, or abroad.
        {"provider-mobile-lf.csv", nullptr, mobileNamed, mobileFile},
        {"provider-libreoffice-mobile.csv", nullptr, mobileNamed, mobileFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.held ? " (held)" : ""));
        open("0522", c.held ? held(*c.held) : tariffs::ProviderList());
        const qsizetype before = page->Providers().size();
        import(kFixtures + "/" + c.file);
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        if (c.back.isEmpty()) {
            EXPECT_EQ(page->Providers().size(), before);
            continue;
        }
        ASSERT_EQ(page->Providers().size(), before + 1);
        EXPECT_EQ(exportText(ProviderCsv::Export(*page->Providers().back())).toStdString(),
                  exportText(c.back).toStdString());
    }
}

// The entries of a provider's tables: "Locali [0522|0]; Nazionali [0|-00|-Locali]".
QString tablesOf(const ProviderRecord *p)
{
    QStringList out;
    for (const PrefixTable *t : p->tables)
        out << QString("%1 [%2]").arg(t->name, t->entries.join('|'));
    return out.join("; ");
}

// Mobile prefixes beside Italy's own 0039, as the page exports them.
ProviderRecord *mobileAnd0039()
{
    ProviderRecord *p = provider(1, "Mobile Sud", "1077");
    table(p, "Cellulari", {"3", "34"})->bands[0] << band(8, 0, 18, 59, 0.25, 0.15);
    table(p, "Italia", {"0039"})->bands[0] << band(8, 0, 18, 59, 0.25, 0.15);
    return p;
}

// Files LibreOffice saved after a user's typing (make-fixtures.sh, through its own
// cell input) or as it opens them, and our own exports, with the provider the page
// holds or without it: the zeros a spreadsheet took are known by what each prefix can
// be, whoever made the file and whatever its line ends. Each is read right, refused
// naming its rows, or read naming the rows that may have lost them; a file that lost
// nothing is read without a word.
TEST_F(ProviderImport, TheZerosASpreadsheetTookAreToldByWhatEachPrefixCanBeHeldOrNot)
{
    Providers nordSource{nord()}, mobileSource{mobileAnd0039()};
    const QByteArray mobileFile = ProviderCsv::Export(*mobileSource.list[0]);
    ASSERT_EQ(mobileFile.toStdString(), fileBytes(kFixtures + "/provider-mobile-0039.csv").toStdString())
        << "provider-mobile-0039.csv is what the page exports";
    const QString zeroReadings = "\"00\" o \"-00\"";
    const auto newTable = [](bool held) {
        return lostPrefix(8, 4, "533", was("0533", "00533"), rows({{9, 4, "534", was("0534", "00534")}}), {}, held);
    };
    // Telefonia Est's "0" that "-00" became, Internazionali's "0" and "-39", Cellulari's "3".
    const QString estOpen = rows({{4, 4, "0", zeroReadings},
                                  {5, 4, "0", zeroReadings},
                                  {6, 4, "-39", was("-039", "-0039")},
                                  {7, 4, "3", was("03", "003")}});
    const struct {
        const char *file;
        const Providers *held; // the page's provider, or none
        QString message;
        const char *tables = nullptr; // read: the tables of the provider read; else refused
    } cases[] = {
        // Opened as the messages say, every column "Testo"; a new table typed below the
        // last row: the new cells were "Standard", and 0533 and 0534 lost their zeros.
        {"provider-libreoffice-text-new-table.csv", &nordSource, newTable(true)},
        {"provider-libreoffice-text-new-table.csv", nullptr, newTable(false)},
        {"provider-libreoffice-text-new-prefix-en-us.csv", &nordSource,
         lostPrefix(8, 4, "533", was("0533", "00533"), {}, {}, true)},
        {"provider-libreoffice-text-new-prefix-en-us.csv", nullptr, lostPrefix(8, 4, "533", was("0533", "00533"))},
        // Another's provider opened with ';' alone and "Standard" columns, '0522 typed
        // as text over 522: the "0" beside it takes 0522 in, so it was "-00", and what
        // Internazionali holds ("0" and "-39") may have lost its zeros too. LF or CR LF.
        {"provider-libreoffice-est-typed.csv", nullptr,
         openPrefix(4, 4, "0", zeroReadings, estOpen.mid(estOpen.indexOf("riga 5"))),
         "Locali [0522|0]; Internazionali [0|-39]; Cellulari [3]"},
        {"provider-libreoffice-est-typed-crlf.csv", nullptr,
         openPrefix(4, 4, "0", zeroReadings, estOpen.mid(estOpen.indexOf("riga 5"))),
         "Locali [0522|0]; Internazionali [0|-39]; Cellulari [3]"},
        // So opened without a cell typed, saved with CR LF: 522 shows it.
        {"provider-libreoffice-est-crlf.csv", nullptr, lostPrefix(3, 4, "522", was("0522", "00522"), {}, estOpen)},
        // International tables alone: "0" and "39", each what the plan has both ways.
        {"provider-libreoffice-international-crlf.csv", nullptr,
         openPrefix(3, 4, "0", zeroReadings, rows({{4, 4, "39", was("039", "0039")}})),
         "Internazionali [0]; Italia [39]"},
        // The page's own exports, CR LF and LF: a table of mobiles ("3", and "34") beside
        // Italy's 0039, which kept its zeros: the column was read as text, as written.
        {"provider-mobile-0039.csv", nullptr, {}, "Cellulari [3|34]; Italia [0039]"},
        {"provider-mobile-0039-lf.csv", nullptr, {}, "Cellulari [3|34]; Italia [0039]"},
        {"provider-mobile-0039.csv", &mobileSource, {}, "Cellulari [3|34]; Italia [0039]"},
        {"provider-mobile-0039-lf.csv", &mobileSource, {}, "Cellulari [3|34]; Italia [0039]"},
        // Tables of mobiles, "3" alone and TIM's "33" beside 360-368, beside prefixes that
        // kept their zeros (Nazionali 0 beside -00, Italia 0039; France's 0033): the
        // export and LibreOffice's save with every column "Testo" come in without a word.
        // Saved with ';' alone and "Standard" columns: "-00" became a second "0"; TIM's
        // "33" and France's are both "33", and both named.
        {"provider-mobiles-3.csv", nullptr, {}, "Nazionali [0|-00]; Cellulari [3]; Italia [0039]"},
        {"provider-mobiles-3-text.csv", nullptr, {}, "Nazionali [0|-00]; Cellulari [3]; Italia [0039]"},
        {"provider-mobiles-3-semicolon.csv", nullptr,
         "Riga 4, campo 4: \"0\" è già nella tabella (un foglio di calcolo che legge i prefissi come numeri fa \"0\" "
         "di \"-00\" e toglie gli zeri iniziali). Nessun provider è stato importato.\n"
             + retyped(4, 4, "0")},
        {"provider-mobiles-33.csv", nullptr, {}, "TIM [33|360|363|366|368]; Francia [0033]"},
        {"provider-mobiles-33-text.csv", nullptr, {}, "TIM [33|360|363|366|368]; Francia [0033]"},
        {"provider-mobiles-33-semicolon.csv", nullptr,
         openPrefix(3, 4, "33", was("033", "0033"),
                    rows({{5, 4, "363", was("0363", "00363")},
                          {6, 4, "366", was("00366")},
                          {7, 4, "368", was("00368")},
                          {8, 4, "33", was("033", "0033")}}))
             + "\n" + retyped(8, 8, "0,2"),
         "TIM [33|360|363|366|368]; Francia [33]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.held ? " (held)" : ""));
        tariffs::ProviderList held;
        if (c.held)
            tariffs::CopyProviders(c.held->list, held);
        open("0522", held);
        const qsizetype before = page->Providers().size();
        import(kFixtures + "/" + c.file);
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        if (!c.tables) {
            EXPECT_EQ(page->Providers().size(), before);
            continue;
        }
        ASSERT_EQ(page->Providers().size(), before + 1);
        EXPECT_EQ(tablesOf(page->Providers().back()).toStdString(), c.tables);
    }
}

// The user's road: the provider list's own menu opened by a right click in the window,
// "Importa" chosen with the keyboard, the file dialog answered; the refusal names the
// rows typed below the data, and the page keeps what it had.
TEST_F(ProviderImport, ImportaFromTheListsMenuNamesTheRowsThatLostTheirZeros)
{
    tariffs::ProviderList held;
    Providers source{nord()};
    tariffs::CopyProviders(source.list, held);
    open("0522", held);
    nextFiles << kFixtures + "/provider-libreoffice-text-new-table.csv";
    testsupport::clearMessageBoxes();
    chooseFromProvidersMenu("Importa");
    EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(),
              lostPrefix(8, 4, "533", was("0533", "00533"), rows({{9, 4, "534", was("0534", "00534")}}), {}, true)
                  .toStdString());
    EXPECT_EQ(providerLines(), QStringList{QStringLiteral("Societ\u00E0 Nord")});
}

// "Esporta" and "Importa" from the provider list's menu, by the user's road: the page's
// own export, untouched, comes back as written without a word (mobile, service and
// international prefixes, "0" alone), though the page no longer holds the provider; the
// same bytes where this program did not export them (a file from another computer) keep
// every notice due.
TEST_F(ProviderImport, ThePagesOwnUntouchedExportIsReadAsWrittenAndTheSameBytesFromElsewhereKeepTheirNotices)
{
    ProviderRecord *p = provider(1, "Telefonia Ufficio", "1066");
    table(p, "Cellulari", {"3"})->bands[0] << band(8, 0, 18, 59, 0.25, 0.15);
    table(p, "Servizi", {"800", "892", "199"});
    table(p, "Internazionali", {"0"});
    open("0522", {p});
    const QString path = dir.filePath("ufficio.csv");
    nextFiles << path;
    chooseFromProvidersMenu("Esporta Telefonia Ufficio", 0);
    ASSERT_TRUE(QFileInfo(path).isFile());
    const struct {
        const char *name;
        QString notice;
    } cases[] = {
        {"exported here", {}},
        {"from another computer",
         openPrefix(3, 4, "3", was("03", "003"),
                    rows({{4, 4, "800", was("0800", "00800")},
                          {5, 4, "892", was("0892")},
                          {6, 4, "199", was("0199", "00199")},
                          {7, 4, "0", "\"00\" o \"-00\""}}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.notice.isEmpty())
            QFile::remove(model::OwnFiles::StorePath());
        open(); // a page that does not hold it
        nextFiles << path;
        testsupport::clearMessageBoxes();
        chooseFromProvidersMenu("Importa");
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.notice.toStdString());
        ASSERT_EQ(page->Providers().size(), 1);
        EXPECT_EQ(tablesOf(page->Providers()[0]).toStdString(),
                  "Cellulari [3]; Servizi [800|892|199]; Internazionali [0]");
    }
}

// An office's provider as the page exports it (provider-office.csv): prefixes abroad
// (France, Spain, the United Kingdom), Milan, Rome, Florence, Brescia, Como, Bergamo,
// services and the mobile ones.
ProviderRecord *office()
{
    ProviderRecord *p = provider(1, "Telefonia Ufficio", "1066");
    for (const auto &[name, entries] : {std::pair<const char *, QStringList>{"Europa", {"0033", "0034", "0044"}},
                                        {"Milano", {"02"}},
                                        {"Roma", {"06"}},
                                        {"Firenze", {"055"}},
                                        {"Lombardia", {"030", "031", "035"}},
                                        {"Servizi", {"800", "892"}},
                                        {"Cellulari", {"3"}}})
        table(p, name, entries)->bands[0] << band(8, 0, 18, 59, 0.25, 0.15);
    return p;
}

// The office's provider saved again by LibreOffice with its usual choices, with the rows
// the refusal names typed back as it says, and opened again (make-fixtures.sh): each
// imported with every prefix as it was, what may have lost zeros named with its row and
// what it was; or refused naming every row that lost them or may have. The refusal's
// steps, done, end with every prefix right.
TEST(ProviderImportZeros, AnOfficesProviderSavedAgainByLibreOfficeIsReadRightOrNamesEachPrefix)
{
    Providers source{office()};
    const QByteArray exported = ProviderCsv::Export(*source.list[0]);
    ASSERT_EQ(exported.toStdString(), fileBytes(kFixtures + "/provider-office.csv").toStdString())
        << "provider-office.csv is what the page exports";
    const char *const tables = "Europa [0033|0034|0044]; Milano [02]; Roma [06]; Firenze [055]; Lombardia "
                               "[030|031|035]; Servizi [800|892]; Cellulari [3]";
    // What another's file cannot tell: the services may be Bari's and Salerno's, the
    // mobile prefix a district's or abroad.
    const QString services = openPrefix(12, 4, "800", was("0800", "00800"),
                                        rows({{13, 4, "892", was("0892")}, {14, 4, "3", was("03", "003")}}));
    // With ';' alone and "Standard" columns: Milan and Rome lost their zeros, the rest may have.
    const QString lost = lostPrefix(6, 4, "2", was("02", "002"), rows({{7, 4, "6", was("06", "006")}}),
                                    rows({{3, 4, "33", was("033", "0033")},
                                          {4, 4, "34", was("034", "0034")},
                                          {5, 4, "44", was("044", "0044")},
                                          {8, 4, "55", was("055", "0055")},
                                          {9, 4, "30", was("030", "0030")},
                                          {10, 4, "31", was("031", "0031")},
                                          {11, 4, "35", was("035", "0035")},
                                          {12, 4, "800", was("0800", "00800")},
                                          {13, 4, "892", was("0892")},
                                          {14, 4, "3", was("03", "003")}}));
    const struct {
        const char *file;
        QString message;
        bool imported;
    } cases[] = {
        {"provider-office.csv", services, true},
        // The first-open defaults split each cost at its decimal comma.
        {"provider-office-defaults.csv",
         "Riga 3, campo 9: l'orario \"0\" è un numero solo, senza \":\". Un foglio di calcolo che ha preso anche la "
         "virgola come separatore ha diviso i costi al loro segno decimale (\"0,12\" in \"0\" e \"12\") e ha spostato "
         "i "
         "valori che seguono nelle colonne dopo. "
             + kSteps + " Nessun provider è stato importato.",
         false},
        {"provider-office-semicolon.csv", lost, false},
        {"provider-office-text.csv", services, true},
        // The rows named typed back as the refusal says, in the sheet opened so; and in
        // the file saved so opened again by every step, whose cells keep the apostrophe.
        {"provider-office-typed.csv", services, true},
        {"provider-office-semicolon-text-typed.csv", services, true},
        // The file typed back opened again with ';' alone, "Standard": the same zeros go
        // again; opened by the steps, as it was.
        {"provider-office-typed-semicolon.csv", lost, false},
        {"provider-office-typed-text.csv", services, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ProviderCsv::ImportResult r =
            ProviderCsv::Import(fileBytes(kFixtures + "/" + c.file), 1, [](const QString &) { return false; });
        Providers back(r.providers);
        EXPECT_EQ((c.imported ? r.notice : r.error).toStdString(), c.message.toStdString());
        ASSERT_EQ(r.status == ProviderCsv::ImportStatus::Imported, c.imported);
        if (c.imported) {
            ASSERT_EQ(back.list.size(), 1);
            EXPECT_EQ(tablesOf(back.list[0]).toStdString(), tables);
        }
    }
}

// A real tariff (provider-tariff.csv: 18 tables, 109 prefixes, as the page exports it)
// and its saves by LibreOffice 7.4 by each road (make-real-size-fixtures.sh: the
// first-open defaults, ';' alone with "Standard" columns, ';' alone with every column
// "Testo"): how many prefixes each holds right, lost for certain or may have lost, and
// none taken wrong in silence: a file whose prefixes are not the export's is refused,
// or imported naming them ("0" and "1" of "00" and "001" above all).
TEST(ProviderImportZeros, ARealTariffByEachRoadIsNeverTakenWrongInSilence)
{
    const auto none = [](const QString &) { return false; };
    const QByteArray source = fileBytes(kFixtures + "/provider-tariff.csv");
    {
        const ProviderCsv::ImportResult r = ProviderCsv::Import(source, 1, none);
        Providers back(r.providers);
        ASSERT_EQ(back.list.size(), 1);
        ASSERT_EQ(ProviderCsv::Export(*back.list[0]).toStdString(), source.toStdString())
            << "provider-tariff.csv is what the page exports";
        ASSERT_EQ(back.list[0]->tables.size(), 18);
    }
    // The prefix column of each line below the titles, as the file holds it.
    const auto prefixes = [](const QByteArray &bytes) {
        QStringList out;
        platform::csv::Reader reader(bytes);
        for (int k = 1; reader.Next(); ++k)
            if (k > 2)
                out << model::LeadingZeros::WithoutTextMark(QStringView(reader.field(3))).toString();
        return out;
    };
    const QStringList original = prefixes(source);
    ASSERT_EQ(original.size() - original.count(QString()), 109);
    for (const char *file : {"provider-tariff.csv", "provider-tariff-defaults.csv", "provider-tariff-semicolon.csv",
                             "provider-tariff-text.csv"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = fileBytes(kFixtures + "/" + file);
        const QStringList held = prefixes(bytes);
        ASSERT_EQ(held.size(), original.size());
        testsupport::ZerosCount count;
        for (qsizetype k = 0; k < held.size(); ++k)
            if (!original[k].isEmpty())
                count.add(held[k], original[k], model::LeadingZeros::Prefixes);
        std::cout << "[ counts   ] " << file << ": " << count.text() << "\n";
        EXPECT_EQ(count.silent, 0) << "prefixes wrong with nothing to name them";
        const ProviderCsv::ImportResult r = ProviderCsv::Import(bytes, 1, none);
        Providers back(r.providers);
        if (r.status != ProviderCsv::ImportStatus::Imported)
            continue;
        EXPECT_EQ(count.lost + count.mayHave, 0) << "imported with prefixes that are not the export's";
        EXPECT_EQ(ProviderCsv::Export(*back.list[0]).replace("\r\n", "\n").toStdString(),
                  QByteArray(source).replace("\r\n", "\n").toStdString());
    }
}

// A file from elsewhere, judged by what each prefix can be on the numbering plan,
// whatever its line ends: one nothing of the plan begins with refuses it; one the
// plan has both ways is read and named, unless a prefix of its table kept its zero
// (read as text) and nothing of the file lost one.
TEST(ProviderImportZeros, WhatEachPrefixCanBeDecidesWhateverTheLineEnds)
{
    const auto lf = [](QByteArray text) { return text.replace("\r\n", "\n"); };
    const QString zeroReadings = "\"00\" o \"-00\"";
    const QString zeroAndThree = openPrefix(3, 4, "0", zeroReadings, rows({{4, 4, "3", was("03", "003")}}));
    const struct {
        const char *name;
        QByteArray file;
        QString error{}, notice{}; // error: refused
    } cases[] = {
        {"a table with 0522 and 521", headers() + line("Alfa;;Locali;0522") + line(";;;521"),
         lostPrefix(4, 4, "521", was("0521", "00521"))},
        {"the same with LF", lf(headers() + line("Alfa;;Locali;0522") + line(";;;521")),
         lostPrefix(4, 4, "521", was("0521", "00521"))},
        // A mobile prefix may be abroad or a district's without its zeros, whatever kept its own.
        {"a mobile prefix beside an exclusion kept",
         headers() + line("Alfa;;T;335") + line(";;;-00"),
         {},
         openPrefix(3, 4, "335", was("00335"))},
        // A table of mobiles ("3": all of them) beside a prefix that kept its zero, with
        // nothing else open: the column was read as text.
        {"tables of their own", headers() + line("Alfa;;Locali;0522") + line(";;Cellulari;3"), {}, {}},
        {"mobile ranges that are neither",
         headers() + line("Alfa;;Cellulari;320") + line(";;;347"),
         {},
         openPrefix(4, 4, "347", was("00347"))},
        // "0" is what "00" and "-00" become: beside "-00" it is written so; beside
        // "0522", which it takes in, one of them was; alone, nothing tells.
        {"0 beside -00", headers() + line("Alfa;;Nazionali;0") + line(";;;-00"), {}, {}},
        {"0 beside 0522",
         headers() + line("Alfa;;Locali;0522") + line(";;;0"),
         {},
         openPrefix(4, 4, "0", zeroReadings)},
        {"0 beside 3", headers() + line("Alfa;;T;0") + line(";;;3"), {}, zeroAndThree},
        {"0 beside 3 with LF", lf(headers() + line("Alfa;;T;0") + line(";;;3")), {}, zeroAndThree},
        {"0 beside 522 with LF", lf(headers() + line("Alfa;;T;522") + line(";;;0")),
         lostPrefix(3, 4, "522", was("0522", "00522"), {}, rows({{4, 4, "0", zeroReadings}}))},
        // A "0" that its table's exclusion of a table holding "0" voids stands where "-00" was.
        {"a 0 its table's exclusion voids",
         headers() + line("Alfa;;Locali;0") + line(";;;-Nazionali") + line(";;Nazionali;0"),
         voidZero(3, 4, "Locali", "Nazionali")},
        // 0039 and a mobile 39; 055 and a nomadic 55.
        {"0 and 39",
         headers() + line("Alfa;;Internazionali;0") + line(";;;39"),
         {},
         openPrefix(3, 4, "0", zeroReadings, rows({{4, 4, "39", was("039", "0039")}}))},
        // A zero kept (typed as text) shows nothing of the cells beside it.
        {"39 beside 0039",
         headers() + line("Alfa;;Internazionali;0039") + line(";;;39"),
         {},
         openPrefix(4, 4, "39", was("039", "0039"))},
        {"55 beside 0522 of another table",
         headers() + line("Alfa;;Locali;0522") + line(";;Toscana;55"),
         {},
         openPrefix(4, 4, "55", "\"055\" o \"0055\"")},
        // A cost as a spreadsheet writes a number ("10") is said beside a prefix that
        // may have lost its zeros, not alone.
        {"a cost without decimals",
         headers() + "Alfa;;T;0522;08:00;09:00;10;1,50" + QByteArray(24, ';') + "\r\n",
         {},
         {}},
        {"a cost without decimals beside a service prefix",
         headers() + line("Alfa;;Locali;0522") + ";;Speciali;199;08:00;09:00;10;1,50" + QByteArray(24, ';') + "\r\n",
         {},
         openPrefix(4, 4, "199", "\"0199\" o \"00199\"") + "\n" + retyped(4, 7, "10")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProviderCsv::ImportResult r = ProviderCsv::Import(c.file, 1, [](const QString &) { return false; });
        Providers back(r.providers);
        EXPECT_EQ(r.status == ProviderCsv::ImportStatus::Imported, c.error.isEmpty());
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
        EXPECT_EQ(r.notice.toStdString(), c.notice.toStdString());
    }
}

// The advice says the zeros are gone only where a prefix lost them: beside prefixes
// that may be as written, or a spreadsheet's marks alone, it says what holds if so.
TEST(ProviderImportZeros, TheAdviceSaysZerosAreGoneOnlyWhereAPrefixLostThem)
{
    const auto timed = [](const char *start) {
        return headers() + "Alfa;;T;0522;" + start + ";09:00;1,50;1,50" + QByteArray(24, ';') + "\r\n";
    };
    const struct {
        const char *name;
        QByteArray file;
        bool lost;
    } cases[] = {
        {"a mobile prefix beside an exclusion kept", headers() + line("Alfa;;T;335") + line(";;;-00"), false},
        {"a time as a spreadsheet writes it", timed("8:00"), false},
        {"a time rewritten with seconds", timed("08:00:00"), false},
        {"a table with 0522 and 521", headers() + line("Alfa;;Locali;0522") + line(";;;521"), true},
        {"a 0 its table's exclusion voids",
         headers() + line("Alfa;;Locali;0") + line(";;;-Nazionali") + line(";;Nazionali;0"), true},
        {"one that lost them beside one that may have", headers() + line("Alfa;;T;521") + line(";;;335"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProviderCsv::ImportResult r = ProviderCsv::Import(c.file, 1, [](const QString &) { return false; });
        Providers back(r.providers);
        const QString said = r.error + '\n' + r.notice;
        EXPECT_EQ(said.contains("gli zeri tolti non ci sono più"), c.lost) << said.toStdString();
        EXPECT_EQ(said.contains("Se degli zeri sono stati tolti, non tornano"), !c.lost) << said.toStdString();
    }
}

// The provider's costs formatted in the Swiss and French ways and with currencies,
// its names in ISO-8859-15, its columns re-typed by Gnumeric, its costs written
// without decimals: each read to its values, and what was read so said, or refused
// saying why.
TEST_F(ProviderImport, CostsNamesAndRetypingOfSpreadsheetsAreReadOrRefusedSayingWhy)
{
    Providers source{nord()};
    const QByteArray exported = ProviderCsv::Export(*source.list[0]);
    // Monday's first cost formatted with groups: 1234,50.
    const QByteArray grouped = QByteArray(exported).replace("18:59;10,00;1,50", "18:59;1234,50;1,50");
    const QString latin9Name = QStringLiteral("\u0160\u00E1rka \u017Di\u017E \u20AC \u0161\u017E \u0152\u0153");
    const QByteArray latin9 = "\xEF\xBB\xBF"
        + exportText(exported)
              .replace(QStringLiteral("Societ\u00E0 Nord"), latin9Name)
              .replace("Locali;", QStringLiteral("Locali \u0160;"))
              .toUtf8();
    // The provider with another name and tables (its exclusion "-Locali" follows the
    // first, behind the apostrophe of a text a spreadsheet may run).
    const auto renamed = [&](const QString &name, const QString &first, const QString &second) {
        return "\xEF\xBB\xBF"
            + exportText(exported)
                  .replace(QStringLiteral("Societ\u00E0 Nord"), name)
                  .replace(";-Locali;", ";" + platform::csv::QuoteField("-" + first) + ";")
                  .replace("Locali", first)
                  .replace("Nazionali", second)
                  .toUtf8();
    };
    const QString typographyName = QStringLiteral("Telefonia\u2122 L\u201CEconomica\u201D");
    // The first name in both readings.
    const QString latin9Read =
        otherReading(kLatin9, 3, 1, latin9Name, kCp1252,
                     QStringLiteral("\u00A6\u00E1rka \u00B4i\u00B8 \u00A4 \u00A8\u00B8 \u00BC\u00BD"));
    const struct {
        const char *file;
        QString message;
        QByteArray back; // empty: refused
        QString name = QStringLiteral("Societ\u00E0 Nord");
    } cases[] = {
        // 1'234.50, CHF 1.50, Fr. 10.00, 0.90 CHF.
        {"provider-libreoffice-de-ch-costs.csv", {}, grouped},
        // 1 234,50 (A0), 1,50 €, 10,00 F, $ 0.90.
        {"provider-libreoffice-fr-fr-costs.csv", {}, grouped},
        // 1’234.50, CHF 1.50; 1 234,50 (a narrow no-break space), 1,50 €.
        {"provider-gnumeric-de-ch-costs.csv", {}, grouped},
        {"provider-gnumeric-fr-fr-costs.csv", {}, grouped},
        {"provider-libreoffice-iso8859-15-names.csv", latin9Read, latin9, latin9Name},
        {"provider-gnumeric-iso8859-15.csv", latin9Read, latin9, latin9Name},
        // Italian typography in Windows-1252, saved as such by LibreOffice: read as
        // written, no other set's reading beside it.
        {"provider-libreoffice-typography.csv",
         {},
         renamed(typographyName, QStringLiteral("Lun\u2013Ven\u2026"),
                 QStringLiteral("Casa\u2022Ufficio\u2014Tariffa\u2020")),
         typographyName},
        // Saved in Mac Roman and in IBM-850: read in Windows-1252, the other reading shown.
        {"provider-libreoffice-macroman.csv",
         otherReading(kCp1252, 3, 1, QStringLiteral("\u00E9 Sera"), kMac, QStringLiteral("\u00C8 Sera")),
         renamed(QStringLiteral("\u00E9 Sera"), QStringLiteral("\u00CBncora"), QStringLiteral("Merc\u02C6to")),
         QStringLiteral("\u00E9 Sera")},
        {"provider-libreoffice-ibm850.csv",
         otherReading(kCp1252, 3, 1, QStringLiteral("\u00D4 Sera"), kDos, QStringLiteral("\u00C8 Sera")),
         renamed(QStringLiteral("\u00D4 Sera"), QStringLiteral("\u00B7ncora"), QStringLiteral("Merc\u2026to")),
         QStringLiteral("\u00D4 Sera")},
        // Written in capitals: the accent ending a word ("SOCIETÀ", "PIÙ", "PERCHÉ").
        {"provider-libreoffice-ibm850-capitals.csv",
         otherReading(kCp1252, 3, 1, QStringLiteral("SOCIET\u00B7 NORD"), kDos, QStringLiteral("SOCIET\u00C0 NORD")),
         renamed(QStringLiteral("SOCIET\u00B7 NORD"), QStringLiteral("CITT\u00B7"), QStringLiteral("PI\u00EB CARE")),
         QStringLiteral("SOCIET\u00B7 NORD")},
        {"provider-libreoffice-macroman-capitals.csv",
         otherReading(kCp1252, 3, 1, QStringLiteral("PERCH\u0192 NO"), kMac, QStringLiteral("PERCH\u00C9 NO")),
         renamed(QStringLiteral("PERCH\u0192 NO"), QStringLiteral("CAFF\u00E9"), QStringLiteral("PI\u00F4 CARE")),
         QStringLiteral("PERCH\u0192 NO")},
        // The IBM-850 file opened as that notice says and saved in UTF-8: read as meant.
        {"provider-libreoffice-ibm850-reopened.csv",
         {},
         renamed(QStringLiteral("\u00C8 Sera"), QStringLiteral("\u00C0ncora"), QStringLiteral("Merc\u00E0to")),
         QStringLiteral("\u00C8 Sera")},
        // Re-typed: "0522" became 522 and "-00" is gone (its "8:00" shows it too).
        {"provider-gnumeric-retyped.csv",
         lostPrefix(3, 4, "522", was("0522", "00522"), rows({{4, 4, "523", was("0523", "00523")}}),
                    rows({{5, 4, "0", "\"00\" o \"-00\""}})),
         {}},
        {"provider-libreoffice-undecided.csv",
         "Riga 3, campo 7: il costo \"1.500\" vale 1,5 se \".\" è il segno decimale e 1500 se separa le migliaia, e "
         "nessun altro costo del file mostra quale dei due è. Nessun provider è stato importato.",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        open();
        import(kFixtures + "/" + c.file);
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        if (c.back.isEmpty()) {
            EXPECT_EQ(page->Providers().size(), 0);
            continue;
        }
        EXPECT_EQ(page->Providers().size(), 1);
        if (page->Providers().size() != 1)
            continue;
        EXPECT_EQ(providerLines(), QStringList{c.name});
        EXPECT_EQ(exportText(ProviderCsv::Export(*page->Providers()[0])).toStdString(),
                  exportText(c.back).toStdString());
    }
}

// Two exports one below the other (the second one's rows pasted under the first,
// or the whole second file with its title lines): each provider comes in whole,
// under its own name and prefix, with tables of the same names in both.
TEST_F(ProviderImport, EachProviderOfAFileIsImported)
{
    Providers source{nord()};
    const QByteArray nordFile = ProviderCsv::Export(*source.list[0]);
    QString est = exportText(nordFile);
    est.replace(QStringLiteral("Societ\u00E0 Nord;1055"), QStringLiteral("Telefonia Est;1066"));
    const QByteArray estFile = est.toLatin1(); // ASCII alone
    const QByteArray nordAgain = QByteArray(nordFile).replace("Nord;1055", "Nord_1;1055");
    const struct {
        QString file;
        QStringList names;
        QByteArray second; // the second provider as the page exports it
    } cases[] = {
        // Saved again by LibreOffice, every column as text.
        {kFixtures + "/provider-two-libreoffice.csv", {QStringLiteral("Societ\u00E0 Nord"), "Telefonia Est"}, estFile},
        {write("titoli.csv", nordFile + estFile), {QStringLiteral("Societ\u00E0 Nord"), "Telefonia Est"}, estFile},
        // The same provider twice: the second under a name of its own.
        {write("due.csv", nordFile + nordFile.mid(nordFile.indexOf(headers()) + headers().size())),
         {QStringLiteral("Societ\u00E0 Nord"), QStringLiteral("Societ\u00E0 Nord_1")},
         nordAgain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        open();
        import(c.file);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
        EXPECT_EQ(providerLines(), c.names);
        ASSERT_EQ(page->Providers().size(), 2);
        EXPECT_EQ(page->Providers()[0]->number, 1);
        EXPECT_EQ(page->Providers()[1]->number, 2);
        EXPECT_EQ(page->nextProvider, 3);
        EXPECT_EQ(ProviderCsv::Export(*page->Providers()[0]).toStdString(), nordFile.toStdString());
        EXPECT_EQ(ProviderCsv::Export(*page->Providers()[1]).toStdString(), c.second.toStdString());
    }
    // A second provider without a name after the title lines again: refused.
    open();
    import(write("senza.csv", nordFile + headers() + line(";1066;T;0")));
    EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(),
              "Il file non dà il nome del provider (colonna \"PROVIDER\"). Nessun provider è stato importato.");
    EXPECT_EQ(page->Providers().size(), 0);
}

// "Importa" holds the page's naming rule: a name of blanks alone is refused (for a
// provider as for a table), blanks around a name are no part of it, so " Tim " is
// Tim's name taken and " Locali" a table the provider holds already.
TEST_F(ProviderImport, NamesOfBlanksOrWithBlanksAroundThemHoldThePagesRule)
{
    const struct {
        const char *name;
        QByteArray file;
        QStringList said, providers;
    } cases[] = {
        {"a provider of blanks",
         line("   ;1066;Locali;0522"),
         {"Riga 3, campo 1: il nome \"   \" è vuoto. Nessun provider è stato importato."},
         {"Tim"}},
        {"a table of blanks",
         line("Wind;1066;  ;0522"),
         {"Riga 3, campo 3: il nome \"  \" è vuoto. Nessun provider è stato importato."},
         {"Tim"}},
        {"blanks around a name the page holds", line(" Tim ;1066;Locali;0522"), {}, {"Tim", "Tim_1"}},
        {"blanks around a table's name the provider holds",
         line("Wind;1066;Locali;0522") + line(";; Locali ;0523"),
         {"Riga 4, campo 3: la tabella \"Locali\" c'è già. Nessun provider è stato importato."},
         {"Tim"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open("0522", {provider(1, "Tim", "1055")});
        import(write("nomi.csv", headers() + c.file));
        EXPECT_EQ(testsupport::messageBoxTexts(), c.said);
        EXPECT_EQ(providerLines(), c.providers);
    }
}

// A provider without tables goes out with its name and prefix and comes back; a file
// of the title lines alone says so and leaves the page as it was.
TEST_F(ProviderImport, AnEmptyProviderComesBackAndAFileOfNothingChangesNothing)
{
    open("0522", {provider(1, "Vuoto", "1077")});
    const QString path = dir.filePath("vuoto.csv");
    nextFiles << path;
    clickLine(P::IDC_PROVIDERS, 0);
    popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT);
    import(path);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    EXPECT_EQ(providerLines(), (QStringList{"Vuoto", "Vuoto_1"}));
    ASSERT_EQ(page->Providers().size(), 2);
    EXPECT_EQ(page->Providers()[1]->accessPrefix, "1077");
    EXPECT_TRUE(page->Providers()[1]->tables.isEmpty());

    open();
    page->saved = 1;
    import(write("titoli.csv", headers()));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il file ha solo le righe dei titoli, nessun provider: non è stato importato nulla."});
    EXPECT_EQ(page->Providers().size(), 0);
    EXPECT_EQ(page->saved, 1);
    EXPECT_EQ(page->nextProvider, 1);
}

TEST_F(ProviderImport, ColumnsAreFoundByTheirTitlesInAnyOrderCaseOrQuoting)
{
    // Titles in lower case and quoted, the four leading columns turned round, and
    // Sunday's group moved before Monday's with its start and end swapped.
    QStringList titles1 = QString::fromLatin1(ProviderCsv::kHeaderLine1).split(';');
    QStringList titles2 = QString::fromLatin1(ProviderCsv::kHeaderLine2).split(';');
    const QList<int> order = {3,  2,  1,  0,  29, 28, 30, 31, 4,  5,  6,  7,  8,  9,  10, 11,
                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    auto reorder = [&](QStringList fields) {
        QStringList out;
        for (int k : order)
            out << fields.value(k);
        return out.join(';');
    };
    titles1[28] = "\"domenica\"";
    titles1[1] = "\"Prefisso Provider\"";
    titles2[5] = "fine";
    // Sunday's name goes with its start column wherever that is.
    std::swap(titles1[28], titles1[29]);
    // Monday's band and Sunday's, the days between empty.
    QStringList data = {"Beta", "1066", "Tutto", "02", "08:00", "12:00", "1,00", "2,00"};
    data += QStringList(20, QString());
    data += QStringList{"10:00", "11:00", "3,00", "4,00"};
    const QByteArray file = (reorder(titles1) + "\r\n" + reorder(titles2) + "\r\n" + reorder(data) + "\r\n").toLatin1();
    import(write("ordine.csv", file));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    ASSERT_EQ(page->Providers().size(), 1);
    const ProviderRecord *beta = page->Providers()[0];
    EXPECT_EQ(beta->name, "Beta");
    EXPECT_EQ(beta->accessPrefix, "1066");
    ASSERT_EQ(beta->tables.size(), 1);
    EXPECT_EQ(beta->tables[0]->entries, QStringList{"02"});
    EXPECT_EQ(bandTexts(beta->tables[0], 0), QStringList{"08:00-12:00"});
    EXPECT_EQ(beta->tables[0]->bands[0][0]->costAtAnswer, 1.0);
    EXPECT_EQ(beta->tables[0]->bands[0][0]->costPerMinute, 2.0);
    EXPECT_EQ(bandTexts(beta->tables[0], 6), QStringList{"10:00-11:00"});
    EXPECT_EQ(beta->tables[0]->bands[6][0]->costAtAnswer, 3.0);
    EXPECT_EQ(beta->tables[0]->bands[6][0]->costPerMinute, 4.0);
}

TEST_F(ProviderImport, FilesThatCannotBeReadRightAreRefusedNamingLineAndField)
{
    const QByteArray head = headers();
    const QByteArray h1 = ProviderCsv::kHeaderLine1, h2 = ProviderCsv::kHeaderLine2;
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", "",
         "Il file non è il file di un provider: la sua prima riga non ha i titoli \"PROVIDER\" e "
         "\"PREFISSO PROVIDER\". Nessun provider è stato importato."},
        {"a call log", "VELTO Lirna SpA - Veldmark2Net\r\n\r\nLinea;Interno\r\n",
         "Il file non è il file di un provider: la sua prima riga non ha i titoli \"PROVIDER\" e \"PREFISSO "
         "PROVIDER\". Nessun provider è stato importato."},
        {"no second title line", h1 + "\r\n",
         "Manca la seconda riga dei titoli (\"INIZIO\", \"FINE\" ...). Nessun provider è stato importato."},
        {"a column missing", h1 + "\r\n" + h2.left(h2.lastIndexOf(';')) + "\r\n",
         "Manca la colonna \"DOMENICA COSTO AL MINUTO\". Nessun provider è stato importato."},
        // A column of another title is not read: the one it stands for is missing.
        {"a title of no column", QByteArray(h1).replace("TABELLE", "NOME") + "\r\n" + h2 + "\r\n",
         "Manca la colonna \"TABELLE\". Nessun provider è stato importato."},
        {"a day's name over another day's columns", QByteArray(h1).replace("SABATO", "NOTE") + "\r\n" + h2 + "\r\n",
         "Riga 1, campo 25: \"NOTE\" non è il titolo di una colonna di un file di provider. Nessun provider è stato "
         "importato."},
        {"a column twice", QByteArray(h1).replace("TABELLE", "PREFISSI") + "\r\n" + h2 + "\r\n",
         "Riga 1, campo 4: la colonna \"PREFISSI\" c'è due volte. Nessun provider è stato importato."},
        {"an entry before a table", head + line("Alfa;1055;;0522"),
         "Riga 3, campo 4: \"0522\" viene prima del nome di una tabella. Nessun provider è stato importato."},
        {"a band before a table", head + "Alfa;;;;08:00;09:00;1;1" + QByteArray(24, ';') + "\r\n",
         "Riga 3, campo 5: \"08:00\" viene prima del nome di una tabella. Nessun provider è stato importato."},
        {"no name", head + line(";1055;T;0"),
         "Il file non dà il nome del provider (colonna \"PROVIDER\"). Nessun provider è stato importato."},
        // After a line whose quoted (empty) cell holds a line end: the line of the file.
        {"a line after a cell over two lines",
         head + "Alfa;;T;0" + QByteArray(29, ';') + "\"\r\n\"\r\n" + line(";;;1;y"),
         "Riga 5, campo 5: \"y\" non è un orario valido. Nessun provider è stato importato."},
        {"a band without its start", head + "Alfa;;T;0;;09:00;1;1" + QByteArray(24, ';') + "\r\n",
         "Riga 3, campo 5: \"\" non è un orario valido. Nessun provider è stato importato."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        import(write("rifiutato.csv", c.bytes));
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        EXPECT_EQ(page->Providers().size(), 0);
    }
}

// The page's fields: a provider name of 49 characters, a table name of 48 (it also
// fits an entry as "-" + name), an access prefix of ten digits, prefixes of digits,
// names unique, bands that do not overlap, costs of "####,##".
TEST_F(ProviderImport, ValuesAreHeldToTheRulesOfThePageFieldsThatEditThem)
{
    const QByteArray head = headers();
    const QByteArray longName(TariffFile::kProviderNameLength + 1, 'N');
    const QByteArray longTable(TariffFile::kTableNameLength + 1, 'T');
    auto monday = [](const QByteArray &lead, const QByteArray &band) {
        return lead + ";" + band + QByteArray(24, ';') + "\r\n";
    };
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } cases[] = {
        {"a name longer than the field", line(longName + ";;T;0"),
         "Riga 3, campo 1: \"" + longName + "\" è più lungo di 49 caratteri. Nessun provider è stato importato."},
        {"a table name longer than the field", line("Alfa;;" + longTable + ";0"),
         "Riga 3, campo 3: \"" + longTable + "\" è più lungo di 48 caratteri. Nessun provider è stato importato."},
        {"two tables of one name", line("Alfa;;T;0") + line(";;T;1"),
         "Riga 4, campo 3: la tabella \"T\" c'è già. Nessun provider è stato importato."},
        {"an access prefix of letters", line("Alfa;abc*#;T;0"),
         "Riga 3, campo 2: il prefisso \"abc*#\" non è di sole cifre (al massimo 10). Nessun provider è stato "
         "importato."},
        {"an access prefix too long", line("Alfa;10551055105;T;0"),
         "Riga 3, campo 2: il prefisso \"10551055105\" non è di sole cifre (al massimo 10). Nessun provider è stato "
         "importato."},
        {"a prefix of other characters", line("Alfa;;T;05a2"),
         "Riga 3, campo 4: il prefisso \"05a2\" non è di sole cifre. Nessun provider è stato importato."},
        {"an exclusion of other characters", line("Alfa;;T;-0*#"),
         "Riga 3, campo 4: il prefisso \"-0*#\" non è di sole cifre. Nessun provider è stato importato."},
        // With how to open the file so that the "-00" stays itself.
        {"an entry twice", line("Alfa;;T;0") + line(";;;0"),
         "Riga 4, campo 4: \"0\" è già nella tabella (un foglio di calcolo che legge i prefissi come numeri fa \"0\" "
         "di "
         "\"-00\" e toglie gli zeri iniziali). Nessun provider è stato importato.\n"
             + retyped(4, 4, "0")},
        {"an entry longer than the field", line("Alfa;;T;-" + QByteArray(TariffFile::kEntryLength, 'L')),
         "Riga 3, campo 4: \"-" + QString(TariffFile::kEntryLength, u'L')
             + "\" è più lungo di 49 caratteri. Nessun provider è stato importato."},
        {"bands that overlap", monday("Alfa;;T;0", "08:00;12:00;1,00;1,00") + monday(";;;", "11:00;13:00;1,00;1,00"),
         "Riga 4, campo 5: la fascia oraria si sovrappone a un'altra dello stesso giorno. Nessun provider è stato "
         "importato."},
        {"a cost past the field", monday("Alfa;;T;0", "08:00;12:00;10000,00;1"),
         "Riga 3, campo 7: il costo \"10000,00\" è più alto di 9999,99, il massimo che la pagina tiene. Nessun "
         "provider è stato importato."},
        {"a cost of 308 digits", monday("Alfa;;T;0", "08:00;12:00;1" + QByteArray(307, '0') + ",00;1"),
         "Riga 3, campo 7: il costo \"1" + QString(307, u'0')
             + ",00\" è più alto di 9999,99, il massimo che la pagina tiene. Nessun provider è stato importato."},
        {"a cost of three decimals", monday("Alfa;;T;0", "08:00;12:00;1,00;1,125"),
         "Riga 3, campo 8: il costo \"1,125\" ha più dei due decimali che la pagina tiene. Nessun provider è stato "
         "importato."},
        {"a cost that is no number", monday("Alfa;;T;0", "08:00;12:00;1,00;uno"),
         "Riga 3, campo 8: \"uno\" non è un costo valido. Nessun provider è stato importato."},
        // Mac Roman's "è" is a byte Windows-1252 has no character for.
        {"a name in another character set", line("Caff\x8F;;T;0"),
         "Riga 3, campo 1: \"Caff\u008F\" ha byte che non sono né UTF-8 né Windows-1252: il file è stato salvato in un "
         "altro set di caratteri (come \"Europa occidentale (DOS/OS2-850/Internazionale)\" o \"Europa occidentale "
         "(Apple Macintosh)\"). Va aperto nel foglio di calcolo con il suo set di caratteri e salvato di nuovo con "
         "\"Unicode (UTF-8)\", \"Unicode\" o \"Europa occidentale (Windows-1252/WinLatin 1)\". Nessun provider è "
         "stato importato."},
        // Costs in the file's convention: groups of thousands are read, three
        // decimals are not.
        {"a cost with groups past the field", monday("Alfa;;T;0", "08:00;12:00;10.000,00;1"),
         "Riga 3, campo 7: il costo \"10.000,00\" è più alto di 9999,99, il massimo che la pagina tiene. Nessun "
         "provider è stato importato."},
        {"a name the tariff file cannot hold",
         QString("\u0141\u00F3d\u017A;;T;0" + QString(28, u';') + "\r\n").toUtf8(),
         "Riga 3, campo 1: \"\u0141\u00F3d\u017A\" ha caratteri che un file di tariffe non può tenere. Nessun "
         "provider è stato importato."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        import(write("regole.csv", head + c.body));
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        EXPECT_EQ(page->Providers().size(), 0);
    }

    // Within the rules: names of the fields' whole length, "_1" for a name taken kept
    // within it too; saved and opened again, every name is still its own.
    const QByteArray name49(TariffFile::kProviderNameLength, 'N');
    const QByteArray table48a = QByteArray(TariffFile::kTableNameLength - 1, 'T') + "A";
    const QByteArray table48b = QByteArray(TariffFile::kTableNameLength - 1, 'T') + "B";
    const QString file = write("nomi.csv",
                               head + line(name49 + ";1055;" + table48a + ";0522") + line(";;;-" + table48b)
                                   + line(";;" + table48b + ";0") + line(";;;-" + table48a));
    import(file);
    import(file);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
    ASSERT_EQ(page->Providers().size(), 2);
    const QString renamed = QString(name49.left(TariffFile::kProviderNameLength - 2)) + "_1";
    EXPECT_EQ(providerLines(), (QStringList{name49, renamed}));
    const QString trf = dir.filePath("nomi.trf");
    nextFiles << trf;
    click(P::IDC_SAVE);
    tariffs::ProviderList back;
    ASSERT_GT(ReadTariffFile(nullptr, trf, nullptr, nullptr, &back), 0);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1]->name, renamed);
    EXPECT_EQ(back[0]->tables[0]->name, QString(table48a));
    EXPECT_EQ(back[0]->tables[1]->name, QString(table48b));
    EXPECT_EQ(back[0]->tables[0]->entries, (QStringList{"0522", "-" + table48b}));
    tariffs::FreeProviders(back);
}

// Every name the page takes comes back from "Esporta" then "Importa" as it was, with
// nothing to tell: the signs another character set reads otherwise included.
TEST(ProviderExport, EveryNameThePageTakesReadsBackAsWritten)
{
    const QString names[] = {
        // The eight signs where ISO-8859-15 has its own.
        QStringLiteral("Piano \u00BD ora"),
        QStringLiteral("Fascia \u00BC Nord"),
        QStringLiteral("Notte \u00BE"),
        QStringLiteral("Telefonia dell\u00B4Adda"),
        QStringLiteral("Rete \u00A4 \u00A6 \u00A8 \u00B8"),
        // Windows-1252's letters and signs of 80-9F, read as letters by the DOS and Mac sets.
        QStringLiteral("\u0160koda \u0152uvre \u0178 \u017D\u017E \u0161\u0153 \u0192"),
        QStringLiteral("Nord \u2013 Sud \u2014 \u201Cx\u201D \u2018y\u2019 \u2026 \u20AC \u2122 \u2020"),
        QStringLiteral("Societ\u00E0 \u00C8 \u00F2 \u00F9 \u00EC \u00E9 \u00E7 \u00DF \u00D1"),
        QStringLiteral("Plain ASCII"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        Providers source{provider(1, name, "1055")};
        table(source.list[0], name.left(TariffFile::kTableNameLength), {"0522"});
        const ProviderCsv::ImportResult r =
            ProviderCsv::Import(ProviderCsv::Export(*source.list[0]), 1, [](const QString &) { return false; });
        ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported) << r.error.toStdString();
        Providers back(r.providers);
        ASSERT_EQ(r.providers.size(), 1);
        EXPECT_EQ(r.notice.toStdString(), "");
        EXPECT_EQ(back.list[0]->name.toStdString(), name.toStdString());
        ASSERT_EQ(back.list[0]->tables.size(), 1);
        EXPECT_EQ(back.list[0]->tables[0]->name.toStdString(), name.left(TariffFile::kTableNameLength).toStdString());
    }
}

// Windows-1252 is the format's own set: its typography glued to words is read as
// written and never refused. Where the DOS or Mac set reads an accented vowel in the
// place of a character (the capitals and inner letters of a file saved there), the
// file is still read in Windows-1252, and the first such text shown in both readings.
TEST(ProviderImportCharsets, Windows1252IsReadAsWrittenAndAnotherSetsReadingIsShown)
{
    const QByteArray head = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
    const struct {
        QByteArray name;
        const char *read;
        const char *set = nullptr; // where another set reads it otherwise
        const char *other = nullptr;
    } cases[] = {
        // "…" beside a word: IBM-850's "à" there is no Italian word's letter.
        {"Societ\xE0\x85", "Societ\u00E0\u2026"},
        {"Tariffe estive\x85", "Tariffe estive\u2026"},
        {"Altri operatori\x85", "Altri operatori\u2026"},
        {"Nord\x85", "Nord\u2026", kDos, "Nord\u00E0"},
        {"Lun\x96Ven", "Lun\u2013Ven"},
        {"Tratta Milano\x96Roma", "Tratta Milano\u2013Roma"},
        {"Serie A\226B", "Serie A\u2013B"},
        {"Casa\x97Ufficio", "Casa\u2014Ufficio"},
        {"Telefonia\x99", "Telefonia\u2122"},
        {"Casa\x95Ufficio", "Casa\u2022Ufficio"},
        {"Tariffa\x86", "Tariffa\u2020"},
        {"dell\221Adda", "dell\u2018Adda"},
        {"Telefonia dell\222Adda", "Telefonia dell\u2019Adda"},
        {"L\223Economica\x94", "L\u201CEconomica\u201D"},
        {"Kra\x9A Trieste", "Kra\u0161 Trieste"},
        {"Nord \x96 Sud", "Nord \u2013 Sud"},
        {"\x8Akoda", "\u0160koda"},
        {"Tariffa 10\x80", "Tariffa 10\u20AC"},
        {"Societ\xE0 Citt\xE0 Pi\xF9", "Societ\u00E0 Citt\u00E0 Pi\u00F9"},
        // Saved by a Mac or in DOS: capitals beginning a word, small letters ending it.
        {"\xE9 Sera", "\u00E9 Sera", kMac, "\u00C8 Sera"},
        {"\xCBncora", "\u00CBncora", kMac, "\u00C0ncora"},
        {"\xD4 Sera", "\u00D4 Sera", kDos, "\u00C8 Sera"},
        {"Societ\x85", "Societ\u2026", kDos, "Societ\u00E0"},
        {"Pi\x97 Sera", "Pi\u2014 Sera", kDos, "Pi\u00F9 Sera"},
        // No Italian word has one inside it.
        {"Merc\x88to", "Merc\u02C6to"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        // The name in the provider's column and as a table's.
        const ProviderCsv::ImportResult r =
            ProviderCsv::Import(head + c.name + ";1055;" + c.name + ";0522" + QByteArray(28, ';') + "\r\n", 1,
                                [](const QString &) { return false; });
        Providers back(r.providers);
        ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported) << r.error.toStdString();
        EXPECT_EQ(back.list[0]->name.toStdString(), c.read);
        ASSERT_EQ(back.list[0]->tables.size(), 1);
        EXPECT_EQ(back.list[0]->tables[0]->name.toStdString(), c.read);
        EXPECT_EQ(r.notice.toStdString(),
                  c.set ? otherReading(kCp1252, 3, 1, QString::fromUtf8(c.read), c.set, QString::fromUtf8(c.other))
                              .toStdString()
                        : "");
    }
}

// A provider file opened with the spreadsheet's dialog as it comes (Tab, Comma and
// Semicolon ticked) has each cost split at its decimal comma: the parts land in the
// next day's times or past the last title. Refused at the first such line, saying
// why and how to open the file; nothing of it imported, not even a table whose days
// are not all filled (whose parts would read as other costs and bands).
TEST_F(ProviderImport, CostsSplitAtTheirDecimalCommaAreRefusedSayingHowToOpenTheFile)
{
    const QString cause =
        "Un foglio di calcolo che ha preso anche la virgola come separatore ha diviso i costi al loro "
        "segno decimale (\"0,12\" in \"0\" e \"12\") e ha spostato i valori che seguono nelle "
        "colonne dopo. "
        + kSteps;
    auto bare = [&](int line, int field, const char *text) {
        return QString("Riga %1, campo %2: l'orario \"%3\" è un numero solo, senza \":\". %4 Nessun provider è stato "
                       "importato.")
            .arg(line)
            .arg(field)
            .arg(text, cause);
    };
    auto beyond = [&](int line, int field, const char *text) {
        return QString("Riga %1, campo %2: \"%3\" è oltre l'ultima colonna dei titoli. %4 Nessun provider è stato "
                       "importato.")
            .arg(line)
            .arg(field)
            .arg(text, cause);
    };
    const QByteArray head = headers();
    const struct {
        const char *name;
        QString file;
        QString message;
    } cases[] = {
        // LibreOffice (make-fixtures.sh), saved again as Ctrl+S does (',' between
        // fields): one Monday band, 0,12 and 0,25 (else read as 0 and 12 with a
        // Tuesday band 00:00-00:25); every day filled.
        {"a table with Monday alone", kFixtures + "/provider-libreoffice-split-monday.csv", bare(3, 9, "0")},
        {"every day of the week", kFixtures + "/provider-libreoffice-split-week.csv", bare(3, 9, "0")},
        // The export with its "-00", which the "Standard" columns made a second "0"
        // on the line before the band: the split is told, and the "0" as the mark of
        // the re-typing, with how to open the file so that neither happens.
        {"a band after the re-typed \"-00\"", kFixtures + "/provider-libreoffice-split-after-00.csv",
         bare(7, 9, "0") + "\n" + retyped(6, 4, "0")},
        // A Sunday band alone: its costs' parts past the titles.
        {"a Sunday band",
         write("domenica.csv", head + "Alfa;;T;0" + QByteArray(24, ';') + ";00:00;23:59;0;10;0;75\r\n"),
         beyond(3, 33, "0")},
        // On a later line, after lines that read right.
        {"a later line",
         write("dopo.csv", head + line("Alfa;;T;0") + ";;;1;08:00;18:59;0;10;0;75" + QByteArray(22, ';') + "\r\n"),
         bare(4, 9, "0")},
        // Digits alone in a time on a line whose first cost is cut in two.
        {"a time of digits beside a cut cost",
         write("cifre.csv", head + "Alfa;;T;0;08:00;19;1;00;1,00" + QByteArray(23, ';') + "\r\n"), bare(3, 6, "19")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        import(c.file);
        EXPECT_EQ(testsupport::messageBoxTexts().join('\n').toStdString(), c.message.toStdString());
        EXPECT_EQ(page->Providers().size(), 0);
        EXPECT_EQ(providerLines(), QStringList());
    }
}

// A band time of digits alone is minutes ("45" is 00:45) where the line shows no split
// cost; past 59 it is no time.
TEST(ProviderImportTimes, DigitsAloneAreMinutesWhereNoCostIsCut)
{
    const struct {
        const char *band;
        QTime start, end;
        const char *error = nullptr;
    } cases[] = {
        {"00:10;45;1,00;1,50", QTime(0, 10), QTime(0, 45)},
        {"5;45;1,00;1,50", QTime(0, 5), QTime(0, 45)},
        {"0;8.30;1,00;1,50", QTime(0, 0), QTime(8, 30)},
        {"00:10;75;1,00;1,50",
         {},
         {},
         "Riga 3, campo 6: \"75\" non è un orario valido. Nessun provider è stato importato."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.band);
        const ProviderCsv::ImportResult r = ProviderCsv::Import(
            headers() + "Alfa;;T;0;" + c.band + QByteArray(24, ';') + "\r\n", 1, [](const QString &) { return false; });
        Providers back(r.providers);
        if (c.error) {
            EXPECT_EQ(r.error.toStdString(), c.error);
            EXPECT_EQ(r.providers.size(), 0);
            continue;
        }
        ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported) << r.error.toStdString();
        ASSERT_EQ(back.list[0]->tables[0]->bands[0].size(), 1);
        EXPECT_EQ(back.list[0]->tables[0]->bands[0][0]->start, c.start);
        EXPECT_EQ(back.list[0]->tables[0]->bands[0][0]->end, c.end);
    }
}

// Three decimals whose last is a zero are the value a spreadsheet's "0,000" shows;
// "sep=;" above the titles names the separator.
TEST(ProviderImportCosts, ExtraZeroDecimalsAreTheValueAndASeparatorLineIsRead)
{
    const QByteArray head = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
    const QByteArray band = "Alfa;;T;0;08:00;12:00;0,150;1,500" + QByteArray(24, ';') + "\r\n";
    for (const QByteArray &text : {head + band, "sep=;\r\n" + head + band}) {
        const ProviderCsv::ImportResult r = ProviderCsv::Import(text, 1, [](const QString &) { return false; });
        ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported) << r.error.toStdString();
        Providers back(r.providers);
        ASSERT_EQ(back.list[0]->tables.size(), 1);
        ASSERT_EQ(back.list[0]->tables[0]->bands[0].size(), 1);
        EXPECT_DOUBLE_EQ(back.list[0]->tables[0]->bands[0][0]->costAtAnswer, 0.15);
        EXPECT_DOUBLE_EQ(back.list[0]->tables[0]->bands[0][0]->costPerMinute, 1.5);
    }
}

// A cost of a thousand or more with three decimals (a spreadsheet's "0,000"): no group
// has four digits, so its sign is the decimal sign, whatever the file's other costs show.
TEST(ProviderImportCosts, AThousandOrMoreWithThreeDecimalsIsItsValue)
{
    const struct {
        const char *atAnswer, *perMinute;
        double answer, minute;
    } cases[] = {
        {"1234,500", "1500,000", 1234.5, 1500},
        {"1234.500", "0.10", 1234.5, 0.1},
        {"9999,990", "1,500", 9999.99, 1.5},
        // Beside a cost that shows a comma: still the decimal reading.
        {"1234.500", "0,10", 1234.5, 0.1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.atAnswer) + " " + c.perMinute);
        const QByteArray text = headers() + "Alfa;;T;0;08:00;12:00;" + c.atAnswer + ";" + c.perMinute
                                + QByteArray(24, ';') + "\r\n";
        const ProviderCsv::ImportResult r = ProviderCsv::Import(text, 1, [](const QString &) { return false; });
        ASSERT_EQ(r.status, ProviderCsv::ImportStatus::Imported) << r.error.toStdString();
        Providers back(r.providers);
        ASSERT_EQ(back.list[0]->tables.size(), 1);
        ASSERT_EQ(back.list[0]->tables[0]->bands[0].size(), 1);
        EXPECT_DOUBLE_EQ(back.list[0]->tables[0]->bands[0][0]->costAtAnswer, c.answer);
        EXPECT_DOUBLE_EQ(back.list[0]->tables[0]->bands[0][0]->costPerMinute, c.minute);
    }
}

TEST(ProviderImportTexts, EveryMessageIsTranslated)
{
    QStringList texts;
    for (const char *t :
         {"Il file non è il file di un provider: la sua prima riga non ha i titoli \"PROVIDER\" e \"PREFISSO "
          "PROVIDER\". Nessun provider è stato importato.",
          "Il file è stato salvato da un foglio di calcolo che lo aveva letto in una sola colonna. %1 Nessun "
          "provider è stato importato.",
          "Manca la seconda riga dei titoli (\"INIZIO\", \"FINE\" ...). Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" non è il titolo di una colonna di un file di provider. Nessun provider è stato "
          "importato.",
          "Riga %1, campo %2: la colonna \"%3\" c'è due volte. Nessun provider è stato importato.",
          "Riga %1, campo %2: le quattro colonne di un giorno vanno insieme, sotto il suo nome. Nessun provider è "
          "stato importato.",
          "Manca la colonna \"%1\". Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" ha caratteri che un file di tariffe non può tenere. Nessun provider è stato "
          "importato.",
          "Riga %1, campo %2: \"%3\" è più lungo di %4 caratteri. Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" ha byte che non sono né UTF-8 né Windows-1252: il file è stato salvato in un "
          "altro set di caratteri (come \"%4\" o \"%5\"). Va aperto nel foglio di calcolo con il suo set di caratteri "
          "e salvato di nuovo con \"%6\", \"%7\" o \"%8\". Nessun provider è stato importato.",
          "%1 celle fuori dalle colonne di un file di provider non sono state lette (la prima alla riga %2, campo %3).",
          "1 cella fuori dalle colonne di un file di provider non è stata letta (alla riga %1, campo %2).",
          "Riga %1, campo %2: il prefisso \"%3\" non è di sole cifre (al massimo %4). Nessun provider è stato "
          "importato.",
          "Riga %1, campo %2: la tabella \"%3\" c'è già. Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" viene prima del nome di una tabella. Nessun provider è stato importato.",
          "Riga %1, campo %2: il prefisso \"%3\" non è di sole cifre. Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" è già nella tabella (un foglio di calcolo che legge i prefissi come numeri fa "
          "\"0\" di \"-00\" e toglie gli zeri iniziali). Nessun provider è stato importato.",
          "Riga %1, campo %2: l'orario \"%3\" è stato riscritto da un foglio di calcolo che ha letto le colonne come "
          "numeri e orari, e i prefissi possono aver perso i loro zeri iniziali. %4 Nessun provider è stato "
          "importato.",
          "Riga %1, campo %2: la fascia oraria si sovrappone a un'altra dello stesso giorno. Nessun provider è stato "
          "importato.",
          "Il file non dà il nome del provider (colonna \"PROVIDER\"). Nessun provider è stato importato.",
          "Il file ha solo le righe dei titoli, nessun provider: non è stato importato nulla.",
          "Riga %1, campo %2: \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come numeri e "
          "orari, e i prefissi possono aver perso i loro zeri iniziali. %4",
          "Riga %1, campo %2: il costo \"%3\" vale %4 se \"%5\" è il segno decimale e %6 se separa le migliaia, e "
          "nessun altro costo del file mostra quale dei due è. Nessun provider è stato importato.",
          "Il file di provider è stato letto nel set di caratteri \"%1\".",
          "Riga %1, campo %2: il costo \"%3\" è più alto di %4, il massimo che la pagina tiene. Nessun provider è "
          "stato importato.",
          "Riga %1, campo %2: il costo \"%3\" ha più dei due decimali che la pagina tiene. Nessun provider è stato "
          "importato.",
          "%1 Nessun provider è stato importato.",
          "Il file di provider è stato letto nel set di caratteri \"%1\": alla riga %2, campo %3, \"%4\" in \"%5\" si "
          "legge \"%6\". Se è questo il testo giusto: %7 Poi salvare il file come testo CSV con il set di caratteri "
          "\"Unicode (UTF-8)\" (in LibreOffice: \"Salva con nome\", \"Modifica impostazioni filtro\") e importarlo "
          "di nuovo.",
          "Riga %1, campo %2: \"%3\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto come UTF-8 "
          "un file in Windows-1252 (esportato da una versione precedente, o scritto da una persona o da un altro "
          "programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima (o esportato di "
          "nuovo). %4 Nessun provider è stato importato.",
          "Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che esporta in "
          "UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri \"%1\" e lo ha salvato, e "
          "le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al posto di \"\u00E8\"). Va ripreso il file "
          "com'era "
          "prima (o esportato di nuovo). %2 Nessun provider è stato importato.",
          "Riga %1, campo %2: \"%3\" nella tabella \"%4\" è \"%5\" del provider \"%6\" che il programma ha, senza "
          "gli zeri iniziali: un foglio di calcolo che ha letto la colonna come numeri toglie gli zeri iniziali a ogni "
          "prefisso che non è scritto come testo (\"0522\" diventa 522, e \"-00\" diventa \"0\", che prende ogni "
          "numero). %7 Nessun provider è stato importato.",
          "Riga %1, campo %2: il prefisso \"0\" della tabella \"%3\" non prende nessun numero, perché la tabella "
          "esclude \"%4\", che ha anch'essa \"0\": è quello che un foglio di calcolo che legge i prefissi come numeri "
          "fa dell'esclusione \"-00\", e toglie gli zeri iniziali anche agli altri prefissi (\"0522\" diventa 522). "
          "%5 Nessun provider è stato importato.",
          "Riga %1, campo %2: il prefisso \"%3\" ha perso gli zeri iniziali: nessun numero del piano di numerazione "
          "comincia così, con gli zeri è %4, e un foglio di calcolo che legge una cella come numero toglie gli zeri "
          "iniziali (\"0522\" diventa 522).%5%6 %7 Nessun provider è stato importato.",
          "Riga %1, campo %2: il prefisso \"%3\" può essere scritto così o essere %4 senza gli zeri iniziali, che un "
          "foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file mostra quale dei due è.%5 "
          "Il file è stato importato com'è: se i prefissi non sono quelli giusti, va tolto il provider importato. %6",
          "L'hanno perso anche: %1.",
          "Possono averlo perso: %1.",
          "Lo stesso vale per: %1.",
          "Per evitarlo, all'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri del file e "
          "come separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare tutte "
          "le colonne e impostarle come \"Testo\".",
          "All'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri \"%1\" e come separatore "
          "solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare tutte le colonne e "
          "impostarle come \"Testo\".",
          "Europa occidentale (Windows-1252/WinLatin 1)",
          "Europa occidentale (ISO-8859-15/EURO)",
          "Europa occidentale (DOS/OS2-850/Internazionale)",
          "Europa occidentale (Apple Macintosh)",
          "Riga %1, campo %2: \"%3\" è oltre l'ultima colonna dei titoli. %4 Nessun provider è stato importato.",
          "Riga %1, campo %2: l'orario \"%3\" è un numero solo, senza \":\". %4 Nessun provider è stato importato.",
          "Un foglio di calcolo che ha preso anche la virgola come separatore ha diviso i costi al loro segno decimale "
          "(\"0,12\" in \"0\" e \"12\") e ha spostato i valori che seguono nelle colonne dopo. %1"})
        texts << QString::fromUtf8(t);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

} // namespace
