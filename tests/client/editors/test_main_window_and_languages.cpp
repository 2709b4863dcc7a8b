// The new editors in Veldmark2Net's main window (each navigator item opens its
// window), every text they show with its English, Spanish and French translation,
// and each window pictured in the four languages.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "client/editors/MainFrameEditors.h"
#include "client/editors/RispFasceDlg.h"
#include "client/editors/TimeSlotStrip.h"
#include "client/shell/Veldmark2NetApp.h"
#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>

using namespace net;

namespace {

// Each window of the new editors: its command and a name for its pictures.
const struct {
    // The command is also the navigator item's id: the last test passes it both to QueryCommand
    // and to ClickItem.
    int command;
    const char *name;
    // Compared as a prefix in the pictures' test, since a window may add to it: the intercom's
    // caption goes on with " [4+n]" or " [Dulex]".
    const char *title; // Italian
} kWindows[] = {
    {1008, "intercom", "Impostazioni interfaccia citofonica"},
    {1010, "phone-book", "Rubrica di sistema"},
    {1011, "providers", "Gestori e prefissi"},
    {1012, "enabled-prefixes", "Prefissi abilitati"},
    {1013, "phone-numbers", "Numeri telefonici"},
    {1021, "answering-abilitazioni", "Abilitazioni"},
    {1022, "answering-fasce", "Fasce orarie giorno/aperto"},
    {1023, "answering-messaggi", "Messaggi risponditore"},
    {1024, "answering-selezione", "Selezione dall'esterno"},
};

} // namespace

// The phone-number, provider and prefix, intercom, answering-machine and phone-book
// windows, each opened by its command.
class ServiceWindows : public EditorsWithFiles
{
protected:
    void SetUp() override
    {
        EditorsWithFiles::SetUp();
        hardware("1110111111111111110"); // an intercom interface "4+n"
        theConfigModel().SetParam(52, "1");
        // Comes last, so that the two settings above do not count as changes when a window opens.
        theConfigModel().SetAllModified(false);
    }
    void TearDown() override
    {
        // The language holds for the whole process. The pictures' test ends in French, and a later
        // test that expects Italian captions would fail without this.
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
        EditorsWithFiles::TearDown();
    }
    // Runs the window of the command with fn on it (every page of a sheet shown in turn).
    void openWindow(int command, const std::function<void(platform::Dialog &, int page)> &fn)
    {
        // The windows are modal and are handled while Dispatch below is still running. The
        // responder captures fn by reference, so it must be unhooked before openWindow returns,
        // which the scope sees to.
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            if (auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d)) {
                for (int i = 0; i < sheet->GetPageCount(); ++i) {
                    // The page is made active before fn runs, so fn can rely on GetActivePage()
                    // being page i.
                    sheet->SetActivePage(i);
                    fn(*sheet, i);
                }
            } else {
                fn(d, 0);
            }
            d.SendCommand(platform::IDCANCEL);
        });
        // A table filled by the editors alone is enough to run a command without a main window.
        // The check on Dispatch matters: for an unregistered command fn would never run and the
        // test would pass in silence.
        platform::CommandTable table;
        editors->Register(table);
        EXPECT_TRUE(table.Dispatch(command)) << command;
    }
};

TEST_F(ServiceWindows, EveryTextHasItsTranslations)
{
    QStringList texts = {"Messaggio per l'utente",
                         "Tipo di file errato",
                         "Il file %1 è danneggiato: la rubrica non è stata modificata.",
                         "Impossibile scrivere il file %1.",
                         "Impossibile aprire il file %1: %2.",
                         "Sei sicuro di volere uscire senza salvare?",
                         "Rubrica di sistema (*.rub)|*.rub||",
                         "ATTENZIONE: Il Gestore deve essere di almeno 4 cifre!",
                         "La durata della chiamata citofonica deve avere un valore compreso tra 0 e 60",
                         "Nessuna scheda urbana montata sul PABX",
                         "Gestore",
                         "Linea",
                         "Messaggio",
                         "Campanello",
                         "Temporizzato",
                         "secondo",
                         "secondi",
                         "Tutti",
                         "Termina conversazione",
                         "Nessuna",
                         "Prima linea libera",
                         "Testo",
                         "Prefisso",
                         "Dal",
                         "Al",
                         "Indice",
                         "Nome",
                         "Indici non impostati",
                         "Codice",
                         "Numero",
                         "Note",
                         "NB: Questa prestazione è utilizzabile se è presente il servizio CLI.",
                         " [Dispositivo non presente]",
                         " [4+n]",
                         " [1+n]",
                         " [Dulex]",
                         " [Dorvox]"};
    for (const auto &w : kWindows)
        openWindow(w.command, [&](platform::Dialog &d, int page) {
            // A sheet calls fn once a page, but the caption belongs to the whole sheet, so it is
            // taken at the first page.
            if (page == 0)
                texts << d.windowTitle();
            auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
            // In a sheet the search is limited to the page now shown; a plain dialog is searched
            // whole.
            QWidget &shown = sheet ? *static_cast<QWidget *>(sheet->GetActivePage()) : d;
            if (sheet)
                texts << sheet->GetActivePage()->Title();
            texts << fixedTexts(shown);
        });
    texts.removeDuplicates();
    // Composed with a number: their words are in the list above.
    static const QRegularExpression composed(
        QStringLiteral("^(Gestore|Linea|Campanello|Messaggio) \\d|^Temporizzato \\d |\\[4\\+n\\]$"));
    // "Linea 2" is dropped because a space and a digit follow the word, while plain "Linea" stays
    // and stands for it.
    texts.removeIf([](const QString &t) { return composed.match(t).hasMatch(); });
    // The list above has fewer than forty entries, so the count passes 100 only if the windows
    // were really opened and their texts found.
    EXPECT_GT(texts.size(), 100);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

// Kept for the pictures it writes.
class ServiceWindowPictures : public ServiceWindows
{
};

TEST_F(ServiceWindowPictures, EachWindowInEveryLanguage)
{
    for (const char *language : {"Italiano", "Inglese", "Spagnolo", "Francese"}) {
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        for (const auto &w : kWindows)
            openWindow(w.command, [&](platform::Dialog &d, int page) {
                // Checks both ways: the caption must begin with the Italian title in Italian and
                // must not in the other three languages, so a title left untranslated fails too.
                // QByteArray makes the comparison one of characters, not of pointers.
                EXPECT_EQ(d.windowTitle().startsWith(QString::fromUtf8(w.title)), QByteArray(language) == "Italiano")
                    << language << " " << w.name;
                if (auto *fasce = dynamic_cast<CRispFasceDlg *>(&d))
                    fasce->Strip(2, 2)->SetText("75", true);
                // Gives names such as "phone-book-0-Inglese". The page number keeps the pages of
                // one sheet from sharing a name.
                picture(d, QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(w.name)).arg(page).arg(QString::fromLatin1(language)));
            });
    }
}

// The navigator's items in the real main window open the new editors.
TEST(ServiceWindowsInTheMainWindow, NavigatorItemsOpenTheirWindows)
{
    // These hooks are declared before the application, so they are undone after it is gone.
    platform::ScopedHook<&platform::WindowTimers::SetManual> manualTimers(true);
    platform::ScopedHook<&SetNavigatorPartsFactory> navigatorParts;
    RegisterConfigurationEditors();
    auto app = std::make_unique<CVeldmark2NetApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    CMainFrame *frame = app->GetMainFrame();
    platform::OutlookBar *bar = frame->Navigator();
    theConfigModel().SetAccessLevel(2);
    // The fixture's hardware string but for a 3 in place of the 1 before the final 0; the caption
    // expected below then ends in "[Dulex]" instead of "[4+n]".
    theConfigModel().SetParam(125, "1110111111111111130"); // a Dulex bus
    const QStringList expected = {"Impostazioni interfaccia citofonica [Dulex]",
                                  "Rubrica di sistema", "Gestori e prefissi", "Prefissi abilitati", "Numeri telefonici",
                                  "Abilitazioni", "Fasce orarie giorno/aperto", "Messaggi risponditore",
                                  "Selezione dall'esterno"};
    QStringList opened;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        opened << d.windowTitle();
        EXPECT_EQ(d.parentWidget(), frame);
        d.SendCommand(platform::IDCANCEL);
    });
    for (const auto &w : kWindows) {
        EXPECT_TRUE(frame->QueryCommand(w.command).IsEnabled()) << w.command;
        bar->ClickItem(w.command);
    }
    // One comparison of the whole list, in the order of kWindows, also catches a window that
    // opened twice or not at all.
    EXPECT_EQ(opened, expected);
    // Ends the application while the responder is still hooked; left to the end of the scope, it
    // would outlive the responder, which is declared after it.
    app.reset();
}
