// Every text the editors show has its English, Spanish and French translation, and
// the general sheet's pages are pictured in each language.
#include "EditorsFixture.h"
#include "client/editors/Navigator.h"
#include "client/editors/PageAbilitazioniGenerali.h"
#include "client/editors/PageDataOra.h"
#include "client/editors/PageDerivatiGenerali.h"
#include "client/editors/PageNumeriGruppi.h"
#include "client/editors/PageVarie.h"
#include "platform/core/Locale.h"
#include "platform/ui/OutlookBar.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

using namespace net;

TEST_F(Editors, EveryTextOfTheEditorsHasItsTranslations)
{
    // The list starts with texts that are named here because walking the pages may not meet them,
    // such as messages and captions. The walks below add what the pages and the navigator show.
    QStringList texts = {"Programmazioni generali del centralino", "Abilitazioni", "Interni Speciali", "Data e Ora",
                         "Timer", "Numerazione Gruppi/Linee", "Conferma", "Annulla", "Messaggio per l'utente",
                         "Linea", "Interno", "Nessuna risposta da parte del server", "Ora di sistema",
                         "Data di sistema", "Il timer di parcheggio deve avere un valore compreso tra 0 e 300",
                         "La durata è espressa in secondi", "Valore compreso tra 0 e 300", "Valore compreso tra 1 e 99",
                         "Il numero %1 non si trova nel piano di numerazione."};
    int pages = 0;
    runGeneralSheet([&](CCustomPropertysheet &sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            // The page is made the active one before its fixed texts are collected, so they are
            // read as a user would see them.
            sheet.SetActivePage(i);
            texts << fixedTexts(*sheet.GetPage(i));
            ++pages;
        }
        // Ends the sheet without confirming; the walk is there to read texts, not to change the
        // model.
        cancel(sheet);
    });
    // Checked after the run, because a callback that was not called, or a sheet with fewer pages,
    // would otherwise leave texts out unnoticed.
    EXPECT_EQ(pages, 5);
    platform::OutlookBar bar;
    CNavigator navigator(&bar, nullptr);
    navigator.BuildNavigator();
    for (int f = 0; f < bar.FolderCount(); ++f) {
        texts << bar.FolderCaption(f);
        // The captions of these two folders are still checked. Their items are left out because
        // such composed texts have no fixed entry to look up.
        if (f != CNavigator::Linee && f != CNavigator::Interni) // composed with numbers and names
            texts << bar.ItemTexts(f);
    }
    for (const char *entry : {"Proprietà", "Invio dati di programmazione", "Lettura dati di programmazione",
                              "Visualizza", "Copia", "Incolla"})
        texts << QString::fromUtf8(entry);
    // Duplicates go first, so the lower bound that follows counts distinct texts and would catch a
    // walk that gathered almost nothing.
    texts.removeDuplicates();
    EXPECT_GT(texts.size(), 100);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

// Kept for the pictures it writes.
class GeneralSheetPictures : public Editors
{
};

TEST_F(GeneralSheetPictures, EveryPageInEveryLanguage)
{
    // Set once ahead of the loop, so the pictures of the three languages start from the same
    // parameter value.
    theConfigModel().SetParam(21, "011");
    for (const char *language : {"Inglese", "Spagnolo", "Francese"}) {
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        runGeneralSheet([&](CCustomPropertysheet &sheet) {
            // An Italian title here would mean the language had not taken effect and the pictures
            // would be of the wrong one.
            EXPECT_NE(sheet.windowTitle(), "Programmazioni generali del centralino") << language;
            // The names follow the order of the pages and are indexed by page number, so a page
            // added or moved in the sheet needs the same change here.
            const char *names[] = {"abilitazioni", "interni-speciali", "data-e-ora", "timer", "numerazione"};
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                sheet.SetActivePage(i);
                // The page and the language both go into the name, as in
                // "general-sheet-timer-Inglese", so no picture overwrites another.
                picture(sheet, QStringLiteral("general-sheet-%1-%2").arg(names[i], QString::fromLatin1(language)));
            }
            cancel(sheet);
        });
    }
    // Puts Italian back, since the static setting is not undone by the end of this test's sheets.
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}
