// Every text of the connection dialogs and the program-data dialog has its English,
// Spanish and French translation, and each dialog is pictured in every language.
#include "ConnectionFixture.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/ProgramDataDlg.h"
#include "platform/core/Locale.h"
#include "platform/ui/Controls.h"
#include "tests/common/Snapshot.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

using namespace net;

namespace {

// The fixed texts a dialog shows once opened, in Italian.
QStringList fixedTexts(platform::Dialog &dlg)
{
    QStringList out;
    // The search goes down through nested children, so a label inside a group box is found too.
    for (QWidget *w : dlg.findChildren<QWidget *>()) {
        if (w->property(platform::kTransparentProperty).toBool())
            continue;
        // The text stays empty for a widget that is no label, group box or button, such as an edit
        // field, and the check below then drops it.
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Runs a callback on five freshly opened dialogs, handing it a name for each. Every dialog lives
// in its own block and is destroyed before the next opens, so the callback must not keep the
// reference.
class Translations : public ConnectionFixture
{
protected:
    // The dialogs of the flow, opened in the current language.
    template <class F>
    void eachDialog(F f)
    {
        {
            CConnectModeDlg dlg;
            dlg.Create();
            f(dlg, "connection-mode");
        }
        {
            CConfigModeDlg dlg;
            dlg.Create();
            f(dlg, "configuration-mode");
        }
        {
            CConnectDlg dlg;
            // The mode is set before Create, so the dialog is already in manual search when it
            // opens.
            dlg.SetMode(CConnectDlg::ManualSearch);
            dlg.Create();
            f(dlg, "login");
        }
        // One class gives two dialogs here: the direction goes in before Create, the details
        // command after it, and each direction has its own name so that the pictures stay apart.
        for (quint8 direction : {CProgramDataDlg::Send, CProgramDataDlg::Receive}) {
            CProgramDataDlg dlg;
            dlg.SetDirection(direction);
            dlg.Create();
            dlg.SendCommand(CProgramDataDlg::IDC_DETAILS);
            f(dlg, direction == CProgramDataDlg::Send ? "program-data-send" : "program-data-receive");
        }
    }
};

} // namespace

TEST_F(Translations, EveryTextHasItsTranslationsAndEveryDialogIsPictured)
{
    theConfigModel().SetAccessLevel(2);
    QStringList texts;
    // This pass must come before the loop that changes the language, as its texts join the Italian
    // literals below. Only the title part after the first " - " is kept: "A - B" gives "B", and a
    // title with no separator gives an empty string, removed later.
    eachDialog([&](platform::Dialog &dlg, const char *) {
        texts << fixedTexts(dlg) << dlg.windowTitle().section(" - ", 1);
    });
    for (const char *text :
         {"Messaggio per l'utente",
          "Nessun server attivo in rete",
          "Attendere",
          "Ricerca server centralino in corso",
          "Creazione lista PC in rete",
          "Ricerca server su",
          "Rilevato server su",
          "Inserire l'interno",
          "Inserire l'indirizzo del Server!",
          "Impossibile sfogliare la rete!",
          "Selezionare il computer al quale è collegato il centralino.",
          "Non è stato possibile connettersi al server: controllare che il server sia stato avviato.",
          "Il file di configurazione è danneggiato: non è stato caricato nulla.",
          "Impossibile scrivere il file %1: %2.",
          "Il file %1 è stato salvato, ma non è stato possibile sincronizzare la sua cartella: %2.",
          "Il file selezionato è in sola lettura.Selezionare un altro nome di file per il salvataggio!",
          "Vuoi salvare la configurazione del centralino prima di sostituirla?",
          "Tipo di file errato",
          "Nessun parametro da inviare",
          "ATTENZIONE: collegarsi al server",
          "Deseleziona tutto",
          "Ricevuto",
          "Errore in fase di configurazione: inviato",
          "Parametro non riconosciuto",
          "Copia del file delle tariffazioni non riuscita",
          "ADMINISTRATOR"})
        texts << QString::fromUtf8(text);
    // Texts shared by several dialogs count once. The literals above are 26, so passing the floor
    // of 60 takes at least 35 other texts from the dialogs, and a collection that comes back
    // nearly empty fails.
    texts.removeDuplicates();
    texts.removeAll(QString());
    EXPECT_GT(texts.size(), 60);
    EXPECT_TRUE(testsupport::allTranslated(texts));
    for (const char *language : {"Italiano", "Inglese", "Spagnolo", "Francese"}) {
        // The language is set before eachDialog, which builds new dialogs on each pass.
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        eachDialog([&](platform::Dialog &dlg, const char *name) {
            if (QString::fromLatin1(language) != "Italiano") {
                EXPECT_FALSE(dlg.windowTitle().contains("Modalità") || dlg.windowTitle().contains("dati di programmazione"))
                    << language << " " << name;
            }
            // Dialog and language together make the name, as in "login-Francese", giving 20
            // distinct pictures.
            snapshot(dlg, QStringLiteral("%1-%2").arg(QString::fromLatin1(name), QString::fromLatin1(language)));
        });
    }
    // EXPECT failures do not leave the test, so Italian is put back for later tests even after
    // one.
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}
