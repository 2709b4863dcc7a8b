#pragma once
// Tariffs and call records built by hand for the call-log tests.
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/TariffRecords.h"
#include "pabxsim/SimCalls.h"
#include "tests/client/tariffs/TariffTestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

namespace calltest {

using tarifftest::band;

inline PrefixTable *addTable(ProviderRecord *p, const QString &name, const QStringList &entries, double peak,
                             double offPeak, double atAnswer)
{
    auto *t = new PrefixTable;
    t->tableId = p->nextTableId++;
    t->name = name;
    t->entries = entries;
    for (int d = 0; d < 7; ++d) {
        t->bands[size_t(d)] << band(0, 0, 7, 59, offPeak, atAnswer);
        t->bands[size_t(d)] << band(8, 0, 18, 59, d < 5 ? peak : offPeak, atAnswer);
        t->bands[size_t(d)] << band(19, 0, 23, 59, offPeak, atAnswer);
    }
    p->tables << t;
    return t;
}

// A realistic set: "Base" without prefix (local, national, mobile and international
// tables, peak and off-peak bands every day) and "Alfa" reached with 1055.
inline void loadTariffs(CConfigModel &model)
{
    model.ClearProviders();
    auto *base = new ProviderRecord;
    base->number = 1;
    base->name = "Base";
    addTable(base, "Locali", {"0522"}, 2.0, 1.0, 6.0);
    addTable(base, "Nazionali", {"0", "-00", "-Locali"}, 4.0, 2.0, 6.0);
    addTable(base, "Cellulari", {"3"}, 15.0, 10.0, 8.0);
    addTable(base, "Internazionali", {"00"}, 40.0, 30.0, 10.0);
    auto *alfa = new ProviderRecord;
    alfa->number = 2;
    alfa->name = "Alfa";
    alfa->accessPrefix = "1055";
    addTable(alfa, "Tutto", {"Tutti"}, 3.0, 3.0, 0.0);
    model.GetProviders() << base << alfa;
    model.ExpandPrefixTables();
}

// Seconds since 2000-01-01 of a local date and time.
inline quint32 stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return quint32(QDate(2000, 1, 1).daysTo(QDate(y, mo, d)) * 86400 + h * 3600 + mi * 60 + s);
}

inline QByteArray record(int a, int b, const QByteArray &number, int kind, int duration, quint32 start,
                         bool transferred = false)
{
    pabxsim::SimCallRecord r;
    r.partyA = a;
    r.partyB = b;
    r.number = number;
    r.kind = kind;
    r.duration = duration;
    r.start = start;
    r.transferred = transferred;
    return r.Bytes();
}

// A plain blue picture of w by h pixels in dir, made the printouts' header picture,
// alone: no header lines, no page number.
inline void useHeaderPicture(const QTemporaryDir &dir, int w, int h)
{
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    CCfgIniFile &cfg = theCfgIniFile();
    ASSERT_TRUE(cfg.SetHeaderImagePath(path));
    cfg.headerPages = 0;
    cfg.showPageNumber = 0;
}

inline const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// What the reader says of a call log a spreadsheet saved: every step that opens the
// file whole (the character set, the file's own or the one named; ';' alone; every
// column as text), and the messages that end with them.
inline QString openSteps(const char *charset = nullptr)
{
    if (!charset)
        return "Per evitarlo, all'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri del file "
               "e come separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare "
               "tutte le colonne e impostarle come \"Testo\".";
    return QString("All'apertura del file nel foglio di calcolo: (1) scegliere il set di caratteri \"%1\" e come "
                   "separatore solo il punto e virgola (\";\"), senza la virgola e la tabulazione; (2) selezionare "
                   "tutte le colonne e impostarle come \"Testo\".")
        .arg(QLatin1String(charset));
}
// Numbers that lost their zeros, or may have: the file saved again from the page or
// asked for again.
inline QString exportAgain(tarifftest::Loss loss, bool rowsNamed = false)
{
    return tarifftest::zerosAdvice(loss,
                                   "Va salvato di nuovo dalla pagina che ha le chiamate, o chiesto di nuovo a chi lo "
                                   "ha dato (o ripreso com'era prima).",
                                   openSteps(), rowsNamed);
}
// Its first mark of reading the columns as numbers, dates and times.
inline QString retypedText(int line, const char *field, const QString &text)
{
    return QString("Riga %1, campo \"%2\": \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come "
                   "numeri, date e orari, e i numeri possono aver perso i loro zeri iniziali. %4")
        .arg(line)
        .arg(QLatin1String(field), text, exportAgain(tarifftest::Possible));
}
// What a number was with its zeros: one reading ("\"0522123456\""), or two.
inline QString was(const char *one, const char *two = nullptr)
{
    return two ? QString("\"%1\" o \"%2\"").arg(QLatin1String(one), QLatin1String(two))
               : QString("\"%1\"").arg(QLatin1String(one));
}
// Called numbers named with what they were: "riga 4, campo "Numero": "522123456" ("0522123456"); ...".
inline QString numberRows(const QList<std::tuple<int, const char *, QString>> &named)
{
    QStringList out;
    for (const auto &[line, number, readings] : named)
        out << QString("riga %1, campo \"Numero\": \"%2\" (%3)").arg(line).arg(QLatin1String(number), readings);
    return out.join("; ");
}
// A called number that is no number of the plan as it stands: it lost its zeros, and
// was what its readings say; the others that did, and those that may have.
inline QString lostNumberText(int line, const QString &number, const QString &readings, const QString &others = {},
                              const QString &open = {})
{
    return QString("Riga %1, campo \"Numero\": il numero \"%2\" ha perso gli zeri iniziali: così com'è non è un "
                   "numero del piano di numerazione, con gli zeri è %3, e un foglio di calcolo che legge una cella "
                   "come numero toglie gli zeri iniziali (\"0522123456\" diventa 522123456).%4%5 Le chiamate sono "
                   "state lette e calcolate sui numeri come sono. %6")
        .arg(line)
        .arg(number, readings, others.isEmpty() ? QString() : " L'hanno perso anche: " + others + ".",
             open.isEmpty() ? QString() : " Possono averlo perso: " + open + ".",
             exportAgain(tarifftest::Certain, true));
}
// A called number the plan has with and without its zeros, that nothing decides.
inline QString openNumberText(int line, const QString &number, const QString &readings, const QString &others = {})
{
    return QString("Riga %1, campo \"Numero\": il numero \"%2\" può essere composto così o essere %3 senza gli zeri "
                   "iniziali, che un foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file "
                   "mostra quale dei due è.%4 Le chiamate sono state lette e calcolate sui numeri come sono. %5")
        .arg(line)
        .arg(number, readings, others.isEmpty() ? QString() : " Lo stesso vale per: " + others + ".",
             exportAgain(tarifftest::Possible, true));
}
// The character set read, as the spreadsheet's dialog lists it.
inline QString readInSet(const char *dialogName)
{
    return QString("Il log chiamate è stato letto nel set di caratteri \"%1\".").arg(QLatin1String(dialogName));
}
// A number in exponent form (in the column "Numero", or the one named).
inline QString exponentText(int line, const QString &number, const char *field = "Numero")
{
    return QString("Riga %1, campo \"%2\": \"%3\" è un numero che un foglio di calcolo ha letto come numero e "
                   "scritto in forma esponenziale, e le sue ultime cifre e gli zeri iniziali sono persi. Va ripreso il "
                   "file com'era prima (o salvato di nuovo dalla pagina). %4 Il file non è stato letto.")
        .arg(line)
        .arg(QLatin1String(field), number, openSteps());
}
// Dates year first beside dates that are not.
inline QString swappedDatesText(int line, const QString &date, int otherLine, const QString &other)
{
    return QString("Riga %1: la data \"%2\" è scritta con l'anno prima, ma alla riga %3 la data \"%4\" no: un foglio "
                   "di calcolo ha letto come date solo alcune di esse e può averne scambiato il giorno e il mese. %5 "
                   "Il file non è stato letto.")
        .arg(line)
        .arg(date)
        .arg(otherLine)
        .arg(other, openSteps());
}
// A file whose letters were lost to UTF-8.
inline QString lostLettersText(int line, int field, const QString &text)
{
    return QString(
               "Riga %1, campo %2: \"%3\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto come "
               "UTF-8 un file in Windows-1252 (salvato da una versione precedente, o scritto da una persona o da un "
               "altro programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima (o "
               "salvato di nuovo dalla pagina). %4 Il file non è stato letto.")
        .arg(line)
        .arg(field)
        .arg(text, openSteps("Europa occidentale (Windows-1252/WinLatin 1)"));
}

} // namespace calltest
