#pragma once
// Small tariff data built by hand for the tariff tests.
#include "client/tariffs/TariffData.h"
#include "model/LeadingZeros.h"

#include <QStringList>
#include <QTime>
#include <initializer_list>

using namespace net;

namespace tarifftest {

using Loss = model::LeadingZeros::Loss;
using enum model::LeadingZeros::Loss;

// What a reader advises of a file that lost zeros (Certain) or may have (Possible):
// the first says they are gone, the second only if; how to get the file again; the
// steps that open it whole; where the message names rows, or type the zeros back
// there, save, and open it again only by the steps.
inline QString zerosAdvice(Loss loss, const char *again, const QString &steps, bool rowsNamed)
{
    QString out = QString(loss == Certain
                              ? "Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più. "
                              : "Se degli zeri sono stati tolti, non tornano aprendo di nuovo il file così com'è. ")
        + again + ' ' + steps;
    if (rowsNamed)
        out += " Oppure, nel foglio di calcolo, vanno scritti di nuovo gli zeri nelle righe nominate dove c'erano, con "
               "l'apostrofo davanti ('0522), e il file salvato come testo CSV (in LibreOffice: Ctrl+S e \"Usa il "
               "formato Testo CSV\"). Il file salvato così va aperto di nuovo solo con quei passi (in LibreOffice, "
               "nella finestra \"Importazione testo\": in \"Separato da\" solo \"Punto e virgola\", tutte le colonne "
               "dell'anteprima selezionate e \"Tipo colonna\": \"Testo\"): con le colonne \"Standard\", che "
               "LibreOffice ripropone dall'apertura precedente, perde di nuovo quegli zeri.";
    return out;
}

inline TimeBand *band(int h1, int m1, int h2, int m2, double perMinute, double atAnswer)
{
    auto *b = new TimeBand;
    b->start = QTime(h1, m1);
    b->end = QTime(h2, m2);
    b->costPerMinute = perMinute;
    b->costAtAnswer = atAnswer;
    return b;
}

inline PrefixTable *table(ProviderRecord *p, const QString &name, const QStringList &entries)
{
    PrefixTable *t = tariffs::AddTable(p, name);
    t->entries = entries;
    return t;
}

inline ProviderRecord *provider(int number, const QString &name, const QString &prefix)
{
    auto *p = new ProviderRecord;
    p->number = number;
    p->name = name;
    p->accessPrefix = prefix;
    return p;
}

// Alfa 1055: "Locali" (0522; Monday 08:00-12:30 at 12.5 per minute and 10 at answer,
// 14:00-18:59 at 1.5 and 0) and "Nazionali" (0, -00, -Locali; no bands).
inline ProviderRecord *alfa(int number = 1)
{
    ProviderRecord *p = provider(number, "Alfa", "1055");
    PrefixTable *locali = table(p, "Locali", {"0522"});
    locali->bands[0].append(band(8, 0, 12, 30, 12.5, 10.0));
    locali->bands[0].append(band(14, 0, 18, 59, 1.5, 0.0));
    table(p, "Nazionali", {"0", "-00", "-Locali"});
    return p;
}

struct Providers {
    tariffs::ProviderList list;
    Providers() = default;
    Providers(std::initializer_list<ProviderRecord *> ps) : list(ps) {}
    explicit Providers(const QList<ProviderRecord *> &ps) : list(ps) {}
    ~Providers() { tariffs::FreeProviders(list); }
    Providers(const Providers &) = delete;
    Providers &operator=(const Providers &) = delete;
};

// Day d's bands as "hh:mm-hh:mm" texts.
inline QStringList bandTexts(const PrefixTable *t, int d)
{
    QStringList out;
    for (const TimeBand *b : t->bands[size_t(d)])
        out << b->start.toString("hh:mm") + "-" + b->end.toString("hh:mm");
    return out;
}

} // namespace tarifftest
