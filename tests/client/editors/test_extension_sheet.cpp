// The extension sheet over the real model: each page's values in, changes, OK, the
// record's items and their modified flags, the navigator; Cancel; the rights of
// each login, the password shown to no one.
#include "EditorsFixture.h"
#include "client/editors/Navigator.h"
#include "client/editors/PageClassiDerivato.h"
#include "client/editors/PageGruppiDerivato.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "platform/ui/OutlookBar.h"
#include "tests/common/WindowInput.h"

#include <QTimeEdit>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using P = CPagePrestazioniDerivato;

namespace {
enum Tab { TabGeneral, TabClasses, TabFeatures, TabGroups };

struct ItemState {
    QString code;
    QString value;
    bool modified;
};

template <class T>
void add(QList<ItemState> &out, T item)
{
    out << ItemState{item.GetCode(), item.GetValueText(), item.IsModified()};
}

// The extension's seventeen items as the model holds them.
QList<ItemState> itemsOf(int n)
{
    CInternoData e = theConfigModel().GetInterno(n);
    QList<ItemState> out;
    add(out, e.GetName());
    add(out, e.GetSecondaryPassword());
    add(out, e.GetClass());
    add(out, e.GetOutgoingLines());
    add(out, e.GetIncomingLines());
    add(out, e.GetPickupForAbsent());
    add(out, e.GetSupplementaryParams());
    add(out, e.GetDndActive());
    add(out, e.GetDndSetting());
    add(out, e.GetDivertImmediate());
    add(out, e.GetDivertTimed());
    add(out, e.GetDivertBusy());
    add(out, e.GetExternalDivertNumber());
    add(out, e.GetExternalDivertNote());
    add(out, e.GetExternalDivert());
    add(out, e.GetGroups());
    CGeneralParam alarm = e.GetAlarmClock();
    out << ItemState{alarm.GetCode(), alarm.GetValue(), alarm.IsModified()};
    return out;
}

// Codes of the extension's items marked modified, sorted.
QStringList modifiedItems(int n)
{
    QStringList out;
    for (const ItemState &item : itemsOf(n))
        if (item.modified)
            out << item.code;
    out.sort();
    return out;
}

QStringList values(int n)
{
    QStringList out;
    for (const ItemState &item : itemsOf(n))
        out << item.value;
    EXPECT_EQ(out.size(), 17);
    return out;
}

void edit(int n, const std::function<void(CInternoData &)> &fn)
{
    CInternoData e = theConfigModel().GetInterno(n);
    fn(e);
    e.SetAllModified(false);
    theConfigModel().SetInterno(e, n);
    theConfigModel().SetAllModified(false);
    g_configModified = 0;
}

QString number(int n)
{
    return theConfigModel().GetPncNumberText(11 + n);
}

class ExtensionSheet : public Editors
{
protected:
    int runExtension(int n, const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run([this, n] { return editors->OnExtensionSheet(n); }, fn);
    }
};
} // namespace

TEST_F(ExtensionSheet, ConfirmedWithoutAChangeWritesNothing)
{
    // Values shown otherwise than kept: a diversion as a reference, an alarm of hour
    // 24, a class with a letter, a diversion to itself, a line nobody lists.
    edit(0, [](CInternoData &e) {
        QString to = number(1);
        e.SetDivertImmediate(to);
        e.SetAlarmClock("2400");
        e.SetName("Mario");
        e.SetExternalDivert("0");
        e.SetExternalDivertNumber("0612");
    });
    edit(1, [](CInternoData &e) {
        QString self = number(1);
        e.SetDivertBusy(self);
    });
    const QStringList before0 = values(0), before1 = values(1);
    for (int n : {0, 1}) {
        const int result = runExtension(n, [&](CCustomPropertysheet &sheet) {
            EXPECT_EQ(tabs(sheet), "Generale|Assegnazione alle Classi di abilitazione|Prestazioni|Gruppi di chiamata");
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                ASSERT_TRUE(sheet.SetActivePage(i));
                sheet.SendCommand(platform::IDHELP);
            }
            confirm(sheet);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(modifiedItems(n).isEmpty()) << n << ": " << modifiedItems(n).join(',').toStdString();
    }
    EXPECT_EQ(helpPages.mid(0, 4), QStringList({"Generale1.html", "AssegnazioneAlleClassiDiAbilitazione.html",
                                                "Prestazioni1.html", "GruppiDiChiamata.html"}));
    EXPECT_EQ(values(0), before0);
    EXPECT_EQ(values(1), before1);
    EXPECT_EQ(g_configModified, 0);
}

TEST_F(ExtensionSheet, GeneralPageTakesItsSettings)
{
    edit(2, [](CInternoData &e) {
        e.SetName("Mario");
        e.SetSupplementaryParams("01011110");
        e.SetSecondaryPassword("1234");
        e.SetAlarmClock("0715");
    });
    const int result = runExtension(2, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Programmazione interno n° %1 (Mario) ").arg(number(2)));
        auto *page = show<CPageImpostazioniDerivato>(sheet, TabGeneral);
        EXPECT_EQ(page->GetDlgItemText(CPageImpostazioniDerivato::IDC_NUMBER), number(2));
        EXPECT_EQ(page->GetDlgItemText(CPageImpostazioniDerivato::IDC_RELEASE), "[1] 199 ms");
        EXPECT_EQ(page->GetDlgItemText(CPageImpostazioniDerivato::IDC_R_KEY), "[0] 80 ms");
        EXPECT_EQ(page->GetDlgItemText(CPageImpostazioniDerivato::IDC_PHONE_TYPE), "Multifrequenza");
        EXPECT_TRUE(checked(*page, CPageImpostazioniDerivato::IDC_ALARM));
        EXPECT_EQ(page->Item<QTimeEdit>(CPageImpostazioniDerivato::IDC_ALARM_TIME)->time(), QTime(7, 15));
        auto *password = page->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_PASSWORD);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "never in clear";
        picture(sheet, "extension-sheet-generale");
        type(page->GetDlgItem(CPageImpostazioniDerivato::IDC_NAME), "Anna");
        type(password, "9876");
        click(*page, CPageImpostazioniDerivato::IDC_IMMEDIATE);
        choose(page->GetDlgItem(CPageImpostazioniDerivato::IDC_PHONE_TYPE), 2);
        click(*page, CPageImpostazioniDerivato::IDC_ALARM);
        EXPECT_EQ(enabled(*page, {CPageImpostazioniDerivato::IDC_ALARM_TIME}), "0");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    CInternoData e = theConfigModel().GetInterno(2);
    EXPECT_EQ(e.GetName().GetValueText(), "Anna");
    EXPECT_EQ(e.GetSecondaryPassword().GetValueText(), "9876");
    EXPECT_EQ(e.GetSupplementaryParams().GetValueText(), "11011112");
    EXPECT_EQ(e.GetAlarmClock().GetValue(), "");
    EXPECT_EQ(modifiedItems(2), QStringList({"390", "440", "930", "NAME"}));
}

// An extension a cut receive (or a file's marks) left out: the session holds none of its
// values, so the page shows none of them as real, and the supplementary parameters, which
// travel as one value, are taken only whole: one box set alone would carry the factory
// values of the others into the exchange.
TEST_F(ExtensionSheet, ValuesTheSessionDoesNotHoldShowAsNotKnownAndGoOnlyWhole)
{
    // A click on a box's mark, through its window.
    const auto tick = [](QWidget *box) { testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2)); };
    using G = CPageImpostazioniDerivato;
    CConfigModel &model = theConfigModel();
    const QString index = model.GetInterno(3).GetName().GetIndex();
    for (CProgParam *item : model.GetParamVector())
        if (item->Index() == index)
            model.NoteNotReceived(item);
    const QStringList before = values(3);
    const QString refusal = "Il valore \"%1\" non è stato ricevuto dal centralino ed è impostato solo in parte: "
                            "impostarlo tutto, o ricevere prima la programmazione dal centralino.";
    const QString refused = refusal.arg("Parametri Supplementari");
    EXPECT_TRUE(testsupport::allTranslated({"non noto", refusal}));
    // In another language, as a picture.
    CLocale::SetProgramDefaults(QStringLiteral("Inglese"), QStringLiteral("LocaleCfg.loc"));
    runExtension(3, [&](CCustomPropertysheet &sheet) {
        auto *page = show<G>(sheet, TabGeneral);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Item<QLineEdit>(G::IDC_NAME)->placeholderText(), "not known");
        picture(sheet, "extension-sheet-not-known-Inglese");
        cancel(sheet);
    });
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
    const int result = runExtension(3, [&](CCustomPropertysheet &sheet) {
        auto *page = show<G>(sheet, TabGeneral);
        ASSERT_NE(page, nullptr);
        for (int id : {G::IDC_NAME, G::IDC_PASSWORD}) {
            EXPECT_EQ(page->Item<QLineEdit>(id)->text(), "") << id << ": no factory value shown as real";
            EXPECT_EQ(page->Item<QLineEdit>(id)->placeholderText(), "non noto") << id;
        }
        for (int id : {G::IDC_IMMEDIATE, G::IDC_WARNING_TONE, G::IDC_INTRUSION, G::IDC_RING_DAY, G::IDC_RING_NIGHT,
                       G::IDC_ALARM})
            EXPECT_EQ(page->Item<QCheckBox>(id)->checkState(), Qt::PartiallyChecked) << id;
        for (int id : {G::IDC_RELEASE, G::IDC_R_KEY, G::IDC_PHONE_TYPE})
            EXPECT_EQ(page->Item<QComboBox>(id)->currentIndex(), -1) << id;
        picture(sheet, "extension-sheet-not-known");

        // One box ticked alone: refused, the sheet stays with it.
        tick(page->GetDlgItem(G::IDC_IMMEDIATE));
        EXPECT_EQ(page->Item<QCheckBox>(G::IDC_IMMEDIATE)->checkState(), Qt::Checked);
        confirm(sheet);
        EXPECT_EQ(sheet.Result(), 0);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{refused});
        // Every one set: the whole value is the user's.
        for (int id : {G::IDC_WARNING_TONE, G::IDC_INTRUSION, G::IDC_RING_DAY, G::IDC_RING_NIGHT})
            tick(page->GetDlgItem(id));
        tick(page->GetDlgItem(G::IDC_RING_NIGHT)); // and off again: two states now
        EXPECT_EQ(page->Item<QCheckBox>(G::IDC_RING_NIGHT)->checkState(), Qt::Unchecked);
        choose(page->GetDlgItem(G::IDC_RELEASE), 1);
        choose(page->GetDlgItem(G::IDC_R_KEY), 0);
        choose(page->GetDlgItem(G::IDC_PHONE_TYPE), 0);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(model.GetInterno(3).GetSupplementaryParams().GetValueText(), "11011100");
    EXPECT_EQ(modifiedItems(3), QStringList{"440"}) << "the values left not known are not stored";
    QStringList after = values(3);
    after[6] = before[6];
    EXPECT_EQ(after, before);
}

TEST_F(ExtensionSheet, ClassesAndGroups)
{
    edit(3, [](CInternoData &e) {
        e.SetClass("1234");
        e.SetOutgoingLines("101");
        e.SetGroups("1111110");
    });
    const int result = runExtension(3, [&](CCustomPropertysheet &sheet) {
        auto *classes = show<CPageClassiDerivato>(sheet, TabClasses);
        EXPECT_EQ(listItems(classes->GetDlgItem(CPageClassiDerivato::IDC_TEL_DAY)).size(), 9);
        EXPECT_EQ(classes->GetDlgItemText(CPageClassiDerivato::IDC_TEL_DAY), "Classe 1");
        EXPECT_EQ(classes->GetDlgItemText(CPageClassiDerivato::IDC_IC_NIGHT), "Classe 4");
        EXPECT_TRUE(checked(*classes, 1253));
        picture(sheet, "extension-sheet-classi");
        choose(classes->GetDlgItem(CPageClassiDerivato::IDC_TEL_NIGHT), 8);
        click(*classes, 1252);
        auto *groups = show<CPAgeGruppiDerivato>(sheet, TabGroups);
        EXPECT_FALSE(checked(*groups, CPAgeGruppiDerivato::IDC_ALL));
        click(*groups, 1370); // the last missing group
        EXPECT_TRUE(checked(*groups, CPAgeGruppiDerivato::IDC_ALL));
        click(*groups, 1364);
        EXPECT_FALSE(checked(*groups, CPAgeGruppiDerivato::IDC_ALL));
        click(*groups, CPAgeGruppiDerivato::IDC_ALL);
        click(*groups, CPAgeGruppiDerivato::IDC_ALL);
        picture(sheet, "extension-sheet-gruppi");
        click(*groups, 1366);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    CInternoData e = theConfigModel().GetInterno(3);
    EXPECT_EQ(e.GetClass().GetValueText(), "1834");
    EXPECT_EQ(e.GetOutgoingLines().GetValueText(), "111");
    EXPECT_EQ(e.GetGroups().GetValueText(), "0010000");
    EXPECT_EQ(modifiedItems(3), QStringList({"400", "410", "690"}));
}

TEST_F(ExtensionSheet, FeaturesDiversionsAndTheExternalLine)
{
    edit(4, [](CInternoData &e) {
        e.SetDndSetting("1010000");
        e.SetExternalDivertNumber("");
    });
    theConfigModel().SetParam(238, "00011010"); // line 1 private
    theConfigModel().SetAllModified(false);
    const int result = runExtension(4, [&](CCustomPropertysheet &sheet) {
        auto *page = show<P>(sheet, TabFeatures);
        const QStringList immediate = listItems(page->GetDlgItem(P::IDC_IMMEDIATE));
        ASSERT_EQ(immediate.size(), 12);
        EXPECT_EQ(immediate.front(), "Nessuno");
        EXPECT_FALSE(immediate.contains(number(4)));
        EXPECT_EQ(page->GetDlgItemText(P::IDC_BUSY), "Nessuno");
        EXPECT_TRUE(checked(*page, 1331));
        EXPECT_TRUE(checked(*page, 1265));
        EXPECT_EQ(enabled(*page, {P::IDC_EXTERNAL_LINE}), "0");
        EXPECT_EQ(listItems(page->GetDlgItem(P::IDC_EXTERNAL_LINE)),
                  QStringList({"Nessuna", "Prima linea privata libera", "Linea 1 (81)"}));
        type(page->GetDlgItem(P::IDC_EXTERNAL_NUMBER), "0039*12#");
        EXPECT_EQ(enabled(*page, {P::IDC_EXTERNAL_LINE}), "1");
        choose(page->GetDlgItem(P::IDC_EXTERNAL_LINE), 2);
        type(page->GetDlgItem(P::IDC_EXTERNAL_NOTE), "Cellulare");
        qobject_cast<QComboBox *>(page->GetDlgItem(P::IDC_TIMED))->setCurrentText(number(0));
        click(*page, P::IDC_DND);
        picture(sheet, "extension-sheet-prestazioni");
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    CInternoData e = theConfigModel().GetInterno(4);
    EXPECT_EQ(e.GetExternalDivertNumber().GetValueText(), "0039A12C");
    EXPECT_EQ(e.GetExternalDivert().GetValueText(), "1");
    EXPECT_EQ(e.GetExternalDivertNote().GetValueText(), "Cellulare");
    EXPECT_EQ(e.GetDivertTimed().GetValueText(), "011") << "a reference to the numbering plan";
    EXPECT_TRUE(e.GetDndActive().GetBoolValue());
    // The diversion shows as the number again.
    runExtension(4, [&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(show<P>(sheet, TabFeatures)->GetDlgItemText(P::IDC_TIMED), number(0));
        cancel(sheet);
    });
}

TEST_F(ExtensionSheet, NameChangeShowsInTheNavigatorAndCancelChangesNothing)
{
    platform::OutlookBar bar;
    CNavigator navigator(&bar, nullptr);
    navigator.BuildNavigator();
    editors = std::make_unique<CConfigEditors>(&mainWindow, &navigator);
    edit(5, [](CInternoData &e) { e.SetName(""); });
    const QStringList before = values(5);
    EXPECT_EQ(run([&] { return editors->OnExtensionSheet(5); },
                  [&](CCustomPropertysheet &sheet) {
                      EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Programmazione interno n° %1 ").arg(number(5)));
                      type(show<CPageImpostazioniDerivato>(sheet, TabGeneral)->GetDlgItem(1318), "Luca");
                      click(*show<CPAgeGruppiDerivato>(sheet, TabGroups), CPAgeGruppiDerivato::IDC_ALL);
                      cancel(sheet);
                  }),
              IDCANCEL);
    EXPECT_EQ(values(5), before);
    EXPECT_TRUE(modifiedItems(5).isEmpty());
    run([&] { return editors->OnExtensionSheet(5); },
        [&](CCustomPropertysheet &sheet) {
            type(show<CPageImpostazioniDerivato>(sheet, TabGeneral)->GetDlgItem(1318), "Luca");
            confirm(sheet);
        });
    const int folder = bar.FindFolder(CNavigator::FolderCaption(CNavigator::Interni));
    EXPECT_TRUE(bar.ItemTexts(folder).contains(QStringLiteral("Luca n°%1").arg(number(5))))
        << bar.ItemTexts(folder).join('|').toStdString();
}

TEST_F(ExtensionSheet, ControlsAndThePasswordFollowTheLogin)
{
    edit(0, [](CInternoData &e) { e.SetSecondaryPassword("4321"); });
    theConfigModel().SetLoginExtension(number(0));
    struct Case {
        int level;
        const char *general; // name, password, immediate, release, alarm
        const char *password;
        const char *classes; // day list, line box
        const char *features; // dnd, immediate list, number
        const char *groups;
    };
    for (const Case &c : {Case{1, "00000", "", "00", "000", "00"}, Case{2, "11111", "4321", "11", "111", "11"},
                          Case{3, "11111", "4321", "00", "111", "00"}, Case{4, "11111", "4321", "11", "111", "11"}}) {
        theConfigModel().SetAccessLevel(c.level);
        runExtension(0, [&](CCustomPropertysheet &sheet) {
            auto *general = show<CPageImpostazioniDerivato>(sheet, TabGeneral);
            EXPECT_EQ(enabled(*general, {1318, 1314, 1316, 1323, 1449}), c.general) << c.level;
            auto *password = general->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_PASSWORD);
            EXPECT_EQ(password->echoMode(), QLineEdit::Password) << c.level;
            EXPECT_EQ(password->text(), c.password) << c.level;
            if (c.level == 1)
                picture(sheet, "extension-sheet-generale-no-password");
            EXPECT_EQ(enabled(*show<CPageClassiDerivato>(sheet, TabClasses), {1242, 1251}), c.classes) << c.level;
            EXPECT_EQ(enabled(*show<P>(sheet, TabFeatures), {1332, 1468, 1350}), c.features) << c.level;
            EXPECT_EQ(enabled(*show<CPAgeGruppiDerivato>(sheet, TabGroups), {1364, 1459}), c.groups) << c.level;
            confirm(sheet);
        });
        EXPECT_TRUE(modifiedItems(0).isEmpty()) << c.level;
        EXPECT_EQ(theConfigModel().GetInterno(0).GetSecondaryPassword().GetValueText(), "4321");
    }
}

// The exchange's main password of the general sheet follows the same rule.
TEST_F(ExtensionSheet, MainPasswordOnlyInTheWindowOfALoginThatMayChangeIt)
{
    theConfigModel().SetParam(116, "5678");
    theConfigModel().SetAllModified(false);
    for (const auto &[level, shown] : {std::pair{1, ""}, {2, "5678"}, {3, ""}, {4, "5678"}}) {
        theConfigModel().SetAccessLevel(level);
        runGeneralSheet([&](CCustomPropertysheet &sheet) {
            auto *password = sheet.GetPage(0)->Item<QLineEdit>(1228);
            ASSERT_TRUE(sheet.SetActivePage(0));
            ASSERT_NE(password, nullptr);
            EXPECT_EQ(password->text(), shown) << level;
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            confirm(sheet);
        });
        EXPECT_EQ(param(116), "5678") << level;
        EXPECT_TRUE(modifiedParams().isEmpty()) << level;
    }
}
