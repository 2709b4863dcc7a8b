// Every text of the call log's windows, files and messages has its English, Spanish
// and French translation; pictures of the windows in each language.
#include "PageFixture.h"
#include "client/calllog/SetupPages.h"
#include "client/calllog/StampaContinua.h"
#include "platform/core/Locale.h"
#include "tests/common/Snapshot.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

using namespace net;

namespace {

QStringList fixedTexts(QWidget &w)
{
    QStringList out;
    for (QLabel *l : w.findChildren<QLabel *>())
        if (!l->property("transparent").toBool() && !l->text().isEmpty())
            out << l->text();
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        if (!b->text().isEmpty())
            out << b->text();
    for (QGroupBox *g : w.findChildren<QGroupBox *>())
        out << g->title();
    return out;
}

TEST(CallLogTexts, EveryTextIsTranslated)
{
    CPageGestioneTrafficoTelefonico page;
    CSetupLogStampa log;
    CSetupCampPage camp;
    QStringList texts = fixedTexts(page) + fixedTexts(log) + fixedTexts(camp);
    for (const char *t : {"Linea Urbana",
                          "Interno",
                          "Tipo",
                          "Numero",
                          "Data",
                          "Ora",
                          "Durata",
                          "Costo",
                          "Fascia",
                          "Linea",
                          "Int.",
                          "Tp.",
                          "Inizio",
                          "Trasferita",
                          "Pagina",
                          "Totale",
                          "Totale parziale",
                          "Tutti",
                          "Sfoglia",
                          "Leggi",
                          "Stampa",
                          "Salva",
                          "Stampa continua",
                          "LU",
                          "T",
                          "Trasf.",
                          "Valori separati da virgola",
                          "Log chiamate telefoniche",
                          "tutti i file",
                          "Le chiamate cancellate non potranno più essere recuperate.",
                          "Confermi la cancellazione?",
                          "Tutte le chiamate",
                          "Chiamate entranti",
                          "Chiamate uscenti",
                          "Chiamate non risposte",
                          "di tutti gli interni",
                          "sono state cancellate",
                          "dell'interno",
                          "chiamate nel log del PABX",
                          "Nessuna risposta da parte del server",
                          "ATTENZIONE: Il server è stato chiuso!",
                          "Messaggio per l'utente",
                          "Riga %1, campo \"%2\" non valido: il file non è stato letto.",
                          "Il file è troppo grande.",
                          "Numero di campi",
                          "Nascondi numero chiamante",
                          "Visualizza numero chiamante",
                          "Visualizza ma nascondi ultime 3 cifre",
                          "Gestione Log",
                          "Stampante/Log",
                          "Campo lampade",
                          "Impossibile scrivere il file %1."})
        texts << QString::fromUtf8(t);
    texts.removeDuplicates();
    EXPECT_GT(texts.size(), 60);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

class CallLogLanguages : public CallLogPageTest
{
};

// Kept for the pictures it writes.
class CallLogPictures : public CallLogLanguages
{
};

TEST_F(CallLogPictures, InEveryLanguage)
{
    for (const char *language : {"Italiano", "Inglese", "Spagnolo", "Francese"}) {
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        seen = stub.Texts().size();
        open(false);
        EXPECT_NE(page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_SAVE).isEmpty(), true);
        if (QByteArray(language) != "Italiano") {
            EXPECT_NE(page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_DELETE), "Cancella") << language;
        }
        snapshot(*page, QStringLiteral("calllog-page-%1").arg(QString::fromLatin1(language)));
        page.reset();
        CStampaContinuaPage print;
        print.resize(900, 120);
        print.show();
        snapshot(print, QStringLiteral("calllog-continuous-print-%1").arg(QString::fromLatin1(language)));
        CSetupLogStampa log;
        log.EnsureInitialized();
        log.resize(560, 160);
        log.show();
        snapshot(log, QStringLiteral("calllog-log-printer-page-%1").arg(QString::fromLatin1(language)));
        CSetupCampPage camp;
        camp.SetSettings("21");
        camp.EnsureInitialized();
        camp.resize(560, 160);
        camp.show();
        snapshot(camp, QStringLiteral("calllog-camp-page-%1").arg(QString::fromLatin1(language)));
    }
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}

} // namespace
