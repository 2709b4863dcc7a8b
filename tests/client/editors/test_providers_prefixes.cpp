// "Gestori e prefissi" and "Prefissi abilitati" over the real model: values in
// display form, a change, Conferma, Annulla, the provider code's length check,
// tabs never opened, editing rights; and the prefix selection dialog with no known places.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "client/editors/PageGestori.h"
#include "client/editors/PagePrefissiAbilitati.h"
#include "client/tariffs/PrefissiDlg.h"

#include <QListWidget>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using G = CPageGestori;
using P = CPagePrefissiAbilitati;

namespace {
QString providerText(int i)
{
    return theConfigModel().GetGestori().GetProvider(i).GetValueText();
}
QString prefixText(int i, int j)
{
    return theConfigModel().GetGestori().GetPrefix(i, j).GetValueText();
}
// Items of the providers section marked modified, as "provider" or "provider.prefix".
QStringList modifiedProviderItems()
{
    QStringList out;
    const CGestoriData g = theConfigModel().GetGestori();
    for (int i = 0; i < CGestoriData::kProviders; ++i) {
        if (g.GetProvider(i).IsModified())
            out << QString::number(i);
        for (int j = 0; j < CGestoriData::kPrefixes; ++j)
            if (g.GetPrefix(i, j).IsModified())
                out << QStringLiteral("%1.%2").arg(i).arg(j);
    }
    return out;
}
} // namespace

class ProvidersPrefixes : public EditorsWithFiles
{
protected:
    void SetUp() override
    {
        EditorsWithFiles::SetUp();
        CConfigModel &model = theConfigModel();
        CGestoriData g = model.GetGestori();
        g.SetProvider("10A5", 0);
        g.SetPrefix("0C", 0, 0);
        g.SetPrefix("3", 0, 9);
        g.SetProvider("1055", 2);
        model.SetGestori(g);
        model.SetParam(207, "0A");
        model.SetParam(236, "00C");
        model.SetAllModified(false);
        g_configModified = 0;
    }
    int runSheet(int (CConfigEditors::*launcher)(), const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run<CCustomPropertysheet>([this, launcher] { return (editors.get()->*launcher)(); }, fn);
    }
};

TEST_F(ProvidersPrefixes, ProvidersShowDisplayFormAndConfermaStoresPabxForm)
{
    const int result = runSheet(&CConfigEditors::OnGestoriSheet, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Gestori e prefissi");
        QStringList tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs << sheet.GetPage(i)->Title();
        EXPECT_EQ(tabs, QStringList({"Gestore 0", "Gestore 1", "Gestore 2", "Gestore 3", "Gestore 4", "Gestore 5"}));
        auto *first = show<G>(sheet, 0);
        EXPECT_EQ(first->GetDlgItemText(G::IDC_CODE), "10*5");
        EXPECT_EQ(first->GetDlgItemText(G::IDC_PREFIX0), "0#");
        EXPECT_EQ(first->GetDlgItemText(G::IDC_PREFIX0 + 9), "3");
        picture(sheet, "providers-sheet");
        type(first->GetDlgItem(G::IDC_PREFIX0 + 1), "0*9");
        // A prefix of five characters cannot be typed.
        type(first->GetDlgItem(G::IDC_PREFIX0 + 2), "01234");
        EXPECT_EQ(first->GetDlgItemText(G::IDC_PREFIX0 + 2), "0123");
        auto *fourth = show<G>(sheet, 3);
        type(fourth->GetDlgItem(G::IDC_CODE), "10#55");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(prefixText(0, 1), "0A9");
    EXPECT_EQ(prefixText(0, 2), "0123");
    EXPECT_EQ(providerText(3), "10C55");
    EXPECT_EQ(providerText(0), "10A5") << "written back in PABX form";
    EXPECT_EQ(providerText(2), "1055") << "a tab never opened is kept";
    EXPECT_EQ(modifiedProviderItems(), QStringList({"0.1", "0.2", "3"}));
}

TEST_F(ProvidersPrefixes, AProviderCodeOfOneToThreeDigitsIsRefused)
{
    const int result = runSheet(&CConfigEditors::OnGestoriSheet, [&](CCustomPropertysheet &sheet) {
        auto *page = show<G>(sheet, 1);
        type(page->GetDlgItem(G::IDC_CODE), "105");
        EXPECT_FALSE(sheet.SetActivePage(2)) << "the page cannot be left";
        confirm(sheet);
        EXPECT_EQ(sheet.Result(), 0) << "nor the sheet confirmed";
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList({"ATTENZIONE: Il Gestore deve essere di almeno 4 cifre!",
                               "ATTENZIONE: Il Gestore deve essere di almeno 4 cifre!"}));
        EXPECT_EQ(testsupport::messageBoxes().value(0).title, "Messaggio per l'utente");
        type(page->GetDlgItem(G::IDC_CODE), "");
        EXPECT_TRUE(sheet.SetActivePage(2)) << "an empty code passes";
        page = show<G>(sheet, 1);
        type(page->GetDlgItem(G::IDC_CODE), "1055");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(providerText(1), "1055");
    EXPECT_EQ(modifiedProviderItems(), QStringList{"1"});
}

TEST_F(ProvidersPrefixes, ProvidersCancelledOrConfirmedUnchangedWriteNothing)
{
    for (const int button : {IDCANCEL, IDOK}) {
        runSheet(&CConfigEditors::OnGestoriSheet, [&](CCustomPropertysheet &sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                show<G>(sheet, i);
            if (button == IDCANCEL) {
                auto *page = show<G>(sheet, 4);
                type(page->GetDlgItem(G::IDC_CODE), "10999");
                type(page->GetDlgItem(G::IDC_PREFIX0), "7");
            }
            sheet.SendCommand(button);
        });
        EXPECT_TRUE(modifiedProviderItems().isEmpty()) << button;
        EXPECT_EQ(providerText(4), "");
        EXPECT_EQ(g_configModified, 0) << button;
    }
}

TEST_F(ProvidersPrefixes, EnabledPrefixesShowDisplayFormAndStoreChangedSlots)
{
    const int result = runSheet(&CConfigEditors::OnPrefissiAbilitatiSheet, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Prefissi abilitati");
        QStringList tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs << sheet.GetPage(i)->Title();
        EXPECT_EQ(tabs, QStringList({"Prefissi Locali", "Prefissi Nazionali", "Prefissi Internazionali"}));
        auto *local = show<P>(sheet, 0);
        EXPECT_EQ(local->Kind(), P::Local);
        EXPECT_EQ(local->GetDlgItemText(P::IDC_SLOT0), "0*");
        type(local->GetDlgItem(P::IDC_SLOT0 + 3), "05211");
        EXPECT_EQ(local->GetDlgItemText(P::IDC_SLOT0 + 3), "0521") << "at most four characters";
        picture(sheet, "enabled-prefixes-sheet");
        auto *international = show<P>(sheet, 2);
        EXPECT_EQ(international->GetDlgItemText(P::IDC_SLOT0 + 9), "00#");
        type(international->GetDlgItem(P::IDC_SLOT0 + 4), "0P");
        sheet.SendCommand(platform::IDHELP);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList{"PrefissiAbilitati.html"});
    EXPECT_EQ(param(210), "0521");
    EXPECT_EQ(param(231), "0B");
    EXPECT_EQ(param(207), "0A");
    EXPECT_EQ(modifiedParams(), QList<int>({210, 231})) << "the national tab, never opened, is kept";

    theConfigModel().SetAllModified(false);
    runSheet(&CConfigEditors::OnPrefissiAbilitatiSheet, [&](CCustomPropertysheet &sheet) {
        auto *national = show<P>(sheet, 1);
        type(national->GetDlgItem(P::IDC_SLOT0), "39");
        cancel(sheet);
    });
    EXPECT_TRUE(modifiedParams().isEmpty());

    // Every tab opened and confirmed without a change.
    g_configModified = 0;
    runSheet(&CConfigEditors::OnPrefissiAbilitatiSheet, [&](CCustomPropertysheet &sheet) {
        for (int i = 0; i < 3; ++i)
            show<P>(sheet, i);
        confirm(sheet);
    });
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_EQ(g_configModified, 0);
}

TEST_F(ProvidersPrefixes, ReadOnlyLoginsSeeButCannotChange)
{
    for (int level : {1, 3}) {
        theConfigModel().SetAccessLevel(level);
        runSheet(&CConfigEditors::OnGestoriSheet, [&](CCustomPropertysheet &sheet) {
            auto *page = show<G>(sheet, 0);
            EXPECT_EQ(enabled(*page, {G::IDC_CODE, G::IDC_PREFIX0, G::IDC_PREFIX0 + 9}), "000") << level;
            EXPECT_EQ(page->GetDlgItemText(G::IDC_CODE), "10*5");
            if (level == 3)
                picture(sheet, "providers-sheet-level3");
            confirm(sheet);
        });
        runSheet(&CConfigEditors::OnPrefissiAbilitatiSheet, [&](CCustomPropertysheet &sheet) {
            auto *page = show<P>(sheet, 2);
            EXPECT_EQ(enabled(*page, {P::IDC_SLOT0, P::IDC_SLOT0 + 9}), "00") << level;
            confirm(sheet);
        });
    }
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_TRUE(modifiedProviderItems().isEmpty());
}

TEST_F(ProvidersPrefixes, PrefixSelectionWithoutKnownPlacesOffersNothing)
{
    CConfigModel &model = theConfigModel();
    model.ClearKnownPrefixes();
    const QStringList entries = {"-Roma"};
    CPrefissiDlg dlg(&mainWindow);
    dlg.SetEntries(&entries);
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([](platform::Dialog &d) { d.SendCommand(IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.List()->count(), 0);
    EXPECT_TRUE(dlg.Result().isEmpty());
}
