// Every text of the call log's windows, files and messages has its English, Spanish
// and French translation; pictures of the windows in each language.
#include "PageFixture.h"
#include "client/calllog/LetturaLogDlg.h"
#include "client/calllog/SetupPages.h"
#include "client/calllog/StampaContinua.h"
#include "platform/core/Locale.h"
#include "tests/common/Snapshot.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

using namespace net;

namespace {

// Collects the texts of the child widgets at every depth, by kind: labels, then buttons, then
// group boxes. A text shown twice comes twice, and the choices of a combo box are not read, so
// callers add those themselves.
QStringList fixedTexts(QWidget &w)
{
    QStringList out;
    // Labels whose "transparent" property is set are left out; a label without the property gives
    // an invalid value, which reads as false, so it stays in.
    for (QLabel *l : w.findChildren<QLabel *>())
        if (!l->property("transparent").toBool() && !l->text().isEmpty())
            out << l->text();
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        if (!b->text().isEmpty())
            out << b->text();
    // A group box is not a QAbstractButton, so it needs its own search; its title goes in without
    // the check for empty text made above.
    for (QGroupBox *g : w.findChildren<QGroupBox *>())
        out << g->title();
    return out;
}

// Gathers the Italian texts from two sources, the widgets of the windows and a list written by
// hand, and asks for the translations of all of them in one call. A new message needs a line in
// the list, as nothing links the list to the code that shows the message.
TEST(CallLogTexts, EveryTextIsTranslated)
{
    CPageGestioneTrafficoTelefonico page;
    CSetupLogStampa log;
    CSetupCampPage camp;
    QStringList texts = fixedTexts(page) + fixedTexts(log) + fixedTexts(camp);
    // The search through child widgets does not reach message boxes, printouts and saved files,
    // nor the choices of the caller list, so their texts are written out here. Messages keep their
    // %1, %2 places because the text to look up is the pattern, not the filled sentence.
    // Neighbouring literals with no comma between them join into one text, so a lost comma would
    // merge two entries into one that matches neither.
    for (const char *t :
         {"Linea Urbana", "Interno", "Tipo", "Numero", "Data", "Ora", "Durata", "Costo", "Fascia", "Linea", "Int.",
          "Tp.", "Inizio", "Trasferita", "Pagina", "Totale", "Totale parziale", "Tutti", "Sfoglia", "Leggi", "Stampa",
          "Salva", "Stampa continua", "LU", "T", "Trasf.", "Valori separati da virgola", "Log chiamate telefoniche",
          "tutti i file", "Le chiamate cancellate non potranno più essere recuperate.", "Confermi la cancellazione?",
          "Tutte le chiamate", "Chiamate entranti", "Chiamate uscenti", "Chiamate non risposte", "di tutti gli interni",
          "sono state cancellate", "dell'interno", "chiamate nel log del PABX", "Nessuna risposta da parte del server",
          "ATTENZIONE: Il server è stato chiuso!", "Messaggio per l'utente",
          "Riga %1, campo \"%2\" non valido: il file non è stato letto.", "Il file è troppo grande.", "Numero di campi",
          "Nascondi numero chiamante", "Visualizza numero chiamante", "Visualizza ma nascondi ultime 3 cifre",
          "Gestione Log", "Stampante/Log", "Campo lampade", "Impossibile scrivere il file %1.",
          "Impossibile scrivere il file di log %1: %2. Le chiamate non scritte restano in memoria e sono scritte "
          "appena il file le accetta.",
          "Più di %1 chiamate attendono di essere scritte nel file di log: la più vecchia (%2) è stata scartata, e "
          "così sarà per una ad ogni nuova chiamata finché il file non le accetta.",
          "%1 chiamate non sono state scritte nel file di log %2: %3. Se il programma si chiude ora, sono perse. "
          "Chiudere comunque?",
          // Reading a file: its window and what it tells.
          "Lettura del log chiamate", "Lettura dati", "Il file non ha chiamate: l'elenco non è cambiato.",
          // Saving and printing a long list: the same window, and the question before many pages.
          "Salvataggio del log chiamate", "Scrittura dati", "Stampa del log chiamate",
          "La stampa è di %1 pagine: stampare comunque?", "Manca la colonna \"%1\": il file non è stato letto.",
          "Riga %1, campo %2: la colonna \"%3\" c'è due volte: il file non è stato letto.",
          "Riga %1: non è la riga dei titoli delle colonne di un log chiamate: il file non è stato letto.",
          "Riga %1: una riga di titoli è fra le chiamate (il file è stato ordinato insieme ai titoli?): non è stato "
          "letto.",
          "Riga %1, campo %2: le virgolette aperte non sono chiuse: il file non è stato letto.",
          "Riga %1: la data \"%2\" ha il giorno e il mese nell'ordine opposto a quello delle date prima: il file non è "
          "stato letto.",
          "Le date del file si possono leggere con il giorno o con il mese prima: sono state lette con il giorno prima "
          "(31/12/2012).",
          "%1 celle fuori dalle colonne del log chiamate non sono state lette (la prima alla riga %2, campo %3).",
          "1 cella fuori dalle colonne del log chiamate non è stata letta (alla riga %1, campo %2).",
          "Riga %1, campo \"%2\": \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come numeri, "
          "date e orari, e i numeri possono aver perso i loro zeri iniziali. %4",
          "Riga %1, campo \"%2\": il costo \"%3\" vale %4 se \"%5\" è il segno decimale e %6 se separa le "
          "migliaia, e nessun altro costo del file mostra quale dei due è: il file non è stato letto.",
          "Il log chiamate è stato letto nel set di caratteri \"%1\".", "Europa occidentale (ISO-8859-15/EURO)",
          "Europa occidentale (DOS/OS2-850/Internazionale)", "Europa occidentale (Apple Macintosh)",
          "Riga %1, campo %2: \"%3\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto come UTF-8 "
          "un file in Windows-1252 (salvato da una versione precedente, o scritto da una persona o da un altro "
          "programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima (o salvato di "
          "nuovo dalla pagina). %4 Il file non è stato letto.",
          "Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che salva in "
          "UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri \"%1\" e lo ha salvato, e "
          "le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al posto di \"\u00E8\"). Va ripreso il file "
          "com'era prima (o salvato di nuovo dalla pagina). %2 Il file non è stato letto.",
          "Riga %1, campo \"%2\": \"%3\" è un numero che un foglio di calcolo ha letto come numero e scritto in forma "
          "esponenziale, e le sue ultime cifre e gli zeri iniziali sono persi. Va ripreso il file com'era prima (o "
          "salvato di nuovo dalla pagina). %4 Il file non è stato letto.",
          "Riga %1, campo %2: il numero \"%3\" ha perso gli zeri iniziali: così com'è non è un numero del piano di "
          "numerazione, con gli zeri è %4, e un foglio di calcolo che legge una cella come numero toglie gli zeri "
          "iniziali (\"0522123456\" diventa 522123456).%5%6 Le chiamate sono state lette e calcolate sui numeri come "
          "sono. %7",
          "Riga %1, campo %2: il numero \"%3\" può essere composto così o essere %4 senza gli zeri iniziali, che un "
          "foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file mostra quale dei due è.%5 "
          "Le chiamate sono state lette e calcolate sui numeri come sono. %6",
          "L'hanno perso anche: %1.", "Possono averlo perso: %1.", "Lo stesso vale per: %1.", "\"%1\"",
          "Riga %1: la data \"%2\" è scritta con l'anno prima, ma alla riga %3 la data \"%4\" no: un foglio di "
          "calcolo ha letto come date solo alcune di esse e può averne scambiato il giorno e il mese. %5 Il file non "
          "è stato letto.",
          "%1 chiamate hanno un costo che non è un numero e sono state lette senza (la tariffa le calcola dove può): "
          "la prima alla riga %2, campo \"%3\": \"%4\".",
          "1 chiamata ha un costo che non è un numero ed è stata letta senza (la tariffa la calcola se può): riga %1, "
          "campo \"%2\": \"%3\".",
          "1 chiamata ha un costo più alto di %1, il massimo che un costo può essere, ed è stata letta senza (la "
          "tariffa la calcola se può): riga %2, campo \"%3\": \"%4\".",
          "%1 chiamate hanno un costo più alto di %2, il massimo che un costo può essere, e sono state lette senza (la "
          "tariffa le calcola dove può): la prima alla riga %3, campo \"%4\": \"%5\".",
          "Riga %1, campo %2: \"%3\" è oltre l'ultima colonna dei titoli: un foglio di calcolo che ha preso anche la "
          "virgola come separatore ha diviso i costi al loro segno decimale (\"0,35\" in \"0\" e \"35\"). %4 Il "
          "file non è stato letto.",
          "Riga %1, campo \"%2\": \"%3\" non è una data nella forma 07/05/2012 (o 7.5.2012, 7-5-2012): il file non è "
          "stato letto."})
        texts << QString::fromUtf8(t);
    // The name only goes to the constructor; the test creates no file for it.
    CLetturaLogDlg reading(QStringLiteral("calls.csv"));
    texts << fixedTexts(reading);
    // Words such as "Stampa" can come from both a window and the list; with repeats gone, the
    // count below is of different texts.
    texts.removeDuplicates();
    EXPECT_GT(texts.size(), 60);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

// Adds nothing to the page fixture. GoogleTest names a suite after its fixture class, so the class
// derived from it below gives the picture test a suite name of its own, which a filter can pick or
// leave out.
class CallLogLanguages : public CallLogPageTest
{};

// Kept for the pictures it writes.
class CallLogPictures : public CallLogLanguages
{};

// Each round sets the language first and only then builds its windows, so that they take their
// texts in it. The windows are locals of the loop body, or reset by hand in the case of the page,
// so none lives on into the next language. Every picture name ends in the language, which keeps
// one round from overwriting the pictures of another.
TEST_F(CallLogPictures, InEveryLanguage)
{
    for (const char *language : {"Italiano", "Inglese", "Spagnolo", "Francese"}) {
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        // Moves the mark up to the texts the stub already holds, so those of earlier rounds lie
        // before it when the page opens again.
        seen = stub.Texts().size();
        // A failed ASSERT inside open() leaves only open(); this wrapper ends the test as well,
        // before the lines below use the page.
        ASSERT_NO_FATAL_FAILURE(open(false));
        // The save button must have some text in every language, Italian included.
        EXPECT_NE(page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_SAVE).isEmpty(), true);
        // QByteArray compares the characters; a plain == between two const char pointers would
        // compare addresses. Italian is left out because "Cancella" is the right text there.
        if (QByteArray(language) != "Italiano") {
            // Catches a language that was not applied: the page would still open and be pictured,
            // but in Italian.
            EXPECT_NE(page->GetDlgItemText(CPageGestioneTrafficoTelefonico::IDC_DELETE), "Cancella") << language;
        }
        snapshot(*page, QStringLiteral("calllog-page-%1").arg(QString::fromLatin1(language)));
        // The page belongs to the fixture, not to the loop body, so it is destroyed here before
        // the other windows are shown and the language changes.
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
        // Set before EnsureInitialized, which fills the controls from it: the picture shows the
        // third choice of the list and a checked box.
        camp.SetSettings("21");
        camp.EnsureInitialized();
        camp.resize(560, 160);
        camp.show();
        snapshot(camp, QStringLiteral("calllog-camp-page-%1").arg(QString::fromLatin1(language)));
        // A full path with a space and a long name, to show how the window lays out such a text.
        CLetturaLogDlg reading(QStringLiteral("/home/utente/Documenti/chiamate 2012.csv"));
        reading.Create();
        // No file is being read: the test moves the progress itself, so the picture shows the same
        // stage on every run.
        reading.Progress(400);
        snapshot(reading, QStringLiteral("calllog-reading-window-%1").arg(QString::fromLatin1(language)));
        // Switches the same window to its next stage, so the picture of the reading stage has to
        // be taken before this call.
        reading.SetListing();
        reading.Progress(900);
        snapshot(reading, QStringLiteral("calllog-reading-window-listing-%1").arg(QString::fromLatin1(language)));
        // The task is the third argument, so the parent must be given as nullptr to reach it; the
        // reading window above leaves both to their defaults.
        CLetturaLogDlg saving(QStringLiteral("/home/utente/Documenti/chiamate 2012.csv"), nullptr,
                              CLetturaLogDlg::Task::Saving);
        saving.Create();
        saving.Progress(400);
        snapshot(saving, QStringLiteral("calllog-saving-window-%1").arg(QString::fromLatin1(language)));
        // The same class again, with the printing task and a PDF as its target; only the task and
        // the name set it apart from the saving window.
        CLetturaLogDlg printing(QStringLiteral("/home/utente/Documenti/chiamate.pdf"), nullptr,
                                CLetturaLogDlg::Task::Printing);
        printing.Create();
        printing.Progress(250);
        snapshot(printing, QStringLiteral("calllog-printing-window-%1").arg(QString::fromLatin1(language)));
    }
    // The language holds for the whole process. Left in French, the last of the loop, it would
    // break later tests in the same run that compare Italian texts.
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}

} // namespace
