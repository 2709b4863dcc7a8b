// The classes of service sheet over the real model: a class's switches in, a change,
// OK, the items and their modified flags; Cancel; the rights of each login.
#include "EditorsFixture.h"
#include "client/editors/PageClassiGenerali.h"

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

namespace {
// Both this and intercom() read the model afresh on each call, so a text taken before the sheet
// runs can be compared with the one after it.
QString telephone(int k)
{
    return theConfigModel().GetClassi().GetClassFlags(k).GetValueText();
}
QString intercom(int k)
{
    return theConfigModel().GetClassi().GetIntercomClassFlags(k).GetValueText();
}
// A class whose telephone and intercom texts are both marked is listed once, and the numbers come
// out in ascending order, so a case can compare the list directly.
QList<int> modifiedClasses()
{
    QList<int> out;
    const CClassiData classes = theConfigModel().GetClassi();
    for (int k = 0; k < CClassiData::kClasses; ++k)
        if (classes.GetClassFlags(k).IsModified() || classes.GetIntercomClassFlags(k).IsModified())
            out << k;
    return out;
}
// Edits a copy and stores it back whole. The marks are cleared on the copy first, so whatever
// modifiedClasses() finds later was marked after this setup.
void setClass(int k, const char *tel, const char *ic)
{
    CClassiData classes = theConfigModel().GetClassi();
    classes.SetClassFlags(QString::fromLatin1(tel), k);
    classes.SetIntercomClassFlags(QString::fromLatin1(ic), k);
    classes.SetAllModified(false);
    theConfigModel().SetClassi(classes);
}

class ClassesSheet : public Editors
{
protected:
    int runClasses(const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run([this] { return editors->OnClassesSheet(); }, fn);
    }
};
} // namespace

TEST_F(ClassesSheet, ShowsAClassAndWritesBackOnlyTheChangedOne)
{
    setClass(3, "101010101010", "110000");
    // Zeroed after the setup, so the 1 expected at the end can only come from the sheet.
    g_configModified = 0;
    const int result = runClasses([&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Classi di abilitazione Giorno/Notte");
        EXPECT_EQ(tabs(sheet), "Classe 0|Classe 1|Classe 2|Classe 3|Classe 4|Classe 5|Classe 6|Classe 7|Classe 8");
        auto *page = show<CPageClassiGenerali>(sheet, 3);
        QString shownTel, shownIc;
        // Character i of the telephone text belongs to control 1088 + i, and character i of the
        // intercom text to 1100 + i; the ranges 1088-1099 and 1100-1105 adjoin.
        for (int i = 0; i < 12; ++i)
            shownTel += checked(*page, 1088 + i) ? '1' : '0';
        for (int i = 0; i < 6; ++i)
            shownIc += checked(*page, 1100 + i) ? '1' : '0';
        EXPECT_EQ(shownTel, "101010101010");
        EXPECT_EQ(shownIc, "110000");
        EXPECT_EQ(page->GetDlgItemText(1511), "Abilitazione chiamate uscenti verso i telefoni cellulari");
        picture(sheet, "classes-sheet");
        // 1099 is 1088 + 11, so the last telephone digit goes from 0 to 1 and the text ends in 11.
        // 1101 is 1100 + 1, so the second intercom digit goes from 1 to 0: 110000 becomes 100000.
        click(*page, 1099); // mobile phones
        click(*page, 1101); // bell 1 rings
        sheet.SendCommand(platform::IDHELP);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(telephone(3), "101010101011");
    EXPECT_EQ(intercom(3), "100000");
    EXPECT_EQ(modifiedClasses(), QList<int>{3});
    EXPECT_EQ(g_configModified, 1);
    EXPECT_EQ(helpPages, QStringList{"ClassiDiAbilitazioneGiornoNotte.html"});
}

TEST_F(ClassesSheet, ConfirmedWithoutAChangeWritesNothingEvenAClassThePageCannotShow)
{
    // A class the exchange answered one character short: shown all off, kept as it is.
    setClass(2, "111111111111", "111111");
    // Eleven digits stand between the last asterisk and the hash, one fewer than the twelve
    // switches. The text lands in class 5, as the size check below confirms.
    theConfigModel().ParseReply(QStringLiteral("*4015*11111111111#")); // as a reception stores it
    CClassiData classes = theConfigModel().GetClassi();
    classes.SetAllModified(false);
    theConfigModel().SetClassi(classes);
    const QString shortText = telephone(5);
    ASSERT_EQ(shortText.size(), 11);
    g_configModified = 0;

    const int result = runClasses([&](CCustomPropertysheet &sheet) {
        // Each tab is activated before OK, so the confirmation covers pages that have really been
        // shown, class 5 among them.
        for (int k = 0; k < sheet.GetPageCount(); ++k)
            ASSERT_TRUE(sheet.SetActivePage(k));
        auto *page = show<CPageClassiGenerali>(sheet, 5);
        // The stored text is all ones while the switches are all off. Writing the switches back
        // unasked would replace it with twelve zeros, which the comparison with shortText would
        // catch.
        for (int i = 0; i < 12; ++i)
            EXPECT_FALSE(checked(*page, 1088 + i)) << i;
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(modifiedClasses().isEmpty());
    EXPECT_EQ(g_configModified, 0);
    EXPECT_EQ(telephone(5), shortText);
    EXPECT_EQ(telephone(2), "111111111111");
}

TEST_F(ClassesSheet, CancelAfterChangesOnSeveralTabsChangesNothing)
{
    const QString before0 = telephone(0), before8 = intercom(8);
    const int result = runClasses([&](CCustomPropertysheet &sheet) {
        click(*show<CPageClassiGenerali>(sheet, 0), 1088);
        // 1105 is the last intercom switch and 1088 the first telephone one, so the two clicks
        // take both ends of the control range, on the first and last tabs.
        click(*show<CPageClassiGenerali>(sheet, 8), 1105);
        cancel(sheet);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(telephone(0), before0);
    EXPECT_EQ(intercom(8), before8);
    EXPECT_TRUE(modifiedClasses().isEmpty());
}

TEST_F(ClassesSheet, SwitchesFollowTheLogin)
{
    for (const auto &[level, editable] : {std::pair{1, false}, {2, true}, {3, false}, {4, true}, {0, true}}) {
        theConfigModel().SetAccessLevel(level);
        runClasses([&](CCustomPropertysheet &sheet) {
            auto *page = show<CPageClassiGenerali>(sheet, 1);
            // One character for each of the 12 telephone and 6 intercom switches, 1 where the
            // control is enabled.
            const QString all = editable ? QString(18, '1') : QString(18, '0');
            EXPECT_EQ(enabled(*page, {1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1098, 1099, 1100,
                                      1101, 1102, 1103, 1104, 1105}),
                      all)
                << "level " << level;
            if (level == 3)
                picture(sheet, "classes-sheet-extension-login");
            // Closed with OK rather than Cancel, so the check below also shows that confirming an
            // untouched sheet marks no class at any of these levels.
            confirm(sheet);
        });
        EXPECT_TRUE(modifiedClasses().isEmpty()) << level;
    }
}
