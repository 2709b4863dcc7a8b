// "Numeri telefonici" over the real model: the seven tabs with their kinds, numbers
// in display form, the black list's extension lists and masks, the intercom codes,
// Conferma, Annulla and editing rights.
#include "EditorsFixture.h"
#include "client/editors/BlackList.h"
#include "client/editors/PageCodiciCitofonici.h"
#include "client/editors/PageNumTelegestione.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QListWidget>
#include <QTest>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using K = CPageNumTelegestione;
using B = CBlackList;
using C = CPageCodiciCitofonici;

namespace {
enum Tab { TabManagement, TabEmergency, TabRelays, TabFax, TabBlackList, TabActivation, TabCodes };

QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void select(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found[0]);
}

void focusIn(QWidget *edit)
{
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(edit, &in);
}
} // namespace

class PhoneNumbers : public EditorsWithFiles
{
protected:
    int runSheet(const std::function<void(CCustomPropertysheet &)> &fn)
    {
        return run<CCustomPropertysheet>([this] { return editors->OnNumeriTelefoniciSheet(); }, fn);
    }
};

TEST_F(PhoneNumbers, TabsShowTheirKindsAndNumbersInDisplayForm)
{
    CConfigModel &model = theConfigModel();
    model.SetParam(127, "112");
    model.SetParam(138, "0A12C");
    model.SetParam(205, "1");
    model.SetAllModified(false);
    const int result = runSheet([&](CCustomPropertysheet &sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Numeri telefonici");
        QStringList tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs << sheet.GetPage(i)->Title();
        EXPECT_EQ(tabs, QStringList({"Telegestione", "Emergenza", "Tel. relay + room remoto", "Riconoscimento fax",
                                     "Black list", "Numeri per attivazione relè", "Codici citofonici"}));
        const struct {
            int tab;
            quint8 kind;
            bool active;
            const char *start;
        } kinds[] = {
            {TabManagement, K::Telemanagement, false, "Inserire i numeri telefonici degli utenti autorizzati all'amministrazione"},
            {TabEmergency, K::Emergency, false, "Inserire i numeri di emergenza"},
            {TabRelays, K::RelayRemote, true, "Inserire i numeri telefonici degli utenti autorizzati al teleazionamento"},
            {TabFax, K::Fax, true, "Inserire i numeri telefonici delle chiamate da considerare sempre come fax."},
            {TabActivation, K::RelayActivation, false, "Inserire i numeri telefonici che possono utilizzare"},
        };
        for (const auto &k : kinds) {
            auto *page = show<K>(sheet, k.tab);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->Kind(), k.kind);
            EXPECT_EQ(page->GetDlgItem(K::IDC_ACTIVE)->isVisibleTo(page), k.active) << k.tab;
            const QString instruction = page->GetDlgItemText(K::IDC_INSTRUCTION);
            EXPECT_TRUE(instruction.startsWith(QString::fromUtf8(k.start))) << instruction.toStdString();
            EXPECT_EQ(instruction.endsWith("se è presente il servizio CLI."),
                      k.kind == K::Telemanagement || k.kind == K::RelayRemote || k.kind == K::Fax);
        }
        auto *management = show<K>(sheet, TabManagement);
        EXPECT_EQ(management->GetDlgItemText(K::SlotId(1)), "0*12#");
        picture(sheet, "phone-numbers-telegestione");
        auto *fax = show<K>(sheet, TabFax);
        EXPECT_TRUE(fax->Item<QCheckBox>(K::IDC_ACTIVE)->isChecked());
        picture(sheet, "phone-numbers-fax");
        auto *emergency = show<K>(sheet, TabEmergency);
        EXPECT_EQ(emergency->GetDlgItemText(K::SlotId(0)), "112");
        type(emergency->GetDlgItem(K::SlotId(9)), "1*5#P");
        auto *relays = show<K>(sheet, TabRelays);
        relays->Item<QCheckBox>(K::IDC_ACTIVE)->setChecked(true);
        type(relays->GetDlgItem(K::SlotId(2)), "0521 1");
        EXPECT_EQ(relays->GetDlgItemText(K::SlotId(2)), "0521 1") << "set by code: the filter is for typing";
        type(relays->GetDlgItem(K::SlotId(2)), QString(27, u'1'));
        EXPECT_EQ(relays->GetDlgItemText(K::SlotId(2)).size(), 26);
        sheet.SendCommand(platform::IDHELP);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList{"NumeriTelefonici1.html"});
    EXPECT_EQ(param(136), "1A5CB");
    EXPECT_EQ(param(204), "1");
    EXPECT_EQ(param(176), QString(26, u'1'));
    EXPECT_EQ(param(138), "0A12C");
    EXPECT_EQ(modifiedParams(), QList<int>({136, 176, 204}));
}

TEST_F(PhoneNumbers, BlackListMovesExtensionsPerNumber)
{
    CConfigModel &model = theConfigModel();
    model.SetParam(147, "899");
    model.SetParam(150, "144");
    model.SetParam(157, "110000000000");
    model.SetParam(160, "000000000000");
    model.SetAllModified(false);
    const int result = runSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<B>(sheet, TabBlackList);
        QListWidget *allowed = page->Item<QListWidget>(B::IDC_ALLOWED);
        QListWidget *barred = page->Item<QListWidget>(B::IDC_BARRED);
        EXPECT_EQ(page->ShownSlot(), 0);
        EXPECT_EQ(texts(barred), QStringList({"41", "42"}));
        EXPECT_EQ(allowed->count(), 10);
        picture(sheet, "phone-numbers-black-list");

        focusIn(page->GetDlgItem(B::SlotId(3)));
        EXPECT_EQ(page->ShownSlot(), 3);
        EXPECT_EQ(barred->count(), 0);
        EXPECT_EQ(allowed->count(), 12);
        // Nothing selected: the buttons do nothing.
        allowed->setCurrentItem(nullptr);
        page->SendCommand(B::IDC_BAR);
        EXPECT_EQ(barred->count(), 0);
        select(allowed, "42");
        page->SendCommand(B::IDC_BAR);
        select(allowed, "45");
        page->SendCommand(B::IDC_BAR);
        select(barred, "45");
        page->SendCommand(B::IDC_UNBAR);
        EXPECT_EQ(texts(barred), QStringList{"42"});
        EXPECT_EQ(page->GetMask(3), "000000000000") << "taken when another number is chosen, or on OK";

        // Back to slot 0: slot 3's mask is taken from the lists.
        focusIn(page->GetDlgItem(B::SlotId(0)));
        EXPECT_EQ(page->GetMask(3), "010000000000");
        EXPECT_EQ(texts(barred), QStringList({"41", "42"}));
        select(barred, "41");
        page->SendCommand(B::IDC_UNBAR);
        page->Item<QCheckBox>(B::IDC_ACTIVE)->setChecked(true);
        confirm(sheet);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(160), "010000000000");
    EXPECT_EQ(param(157), "010000000000") << "the shown number's mask is taken on OK";
    EXPECT_EQ(param(206), "1");
    EXPECT_EQ(modifiedParams(), QList<int>({157, 160, 206}));
}

TEST_F(PhoneNumbers, ConfirmedUnchangedOrCancelledWritesNothing)
{
    CConfigModel &model = theConfigModel();
    model.SetParam(158, "1"); // a mask the lists could not give back as it is
    model.SetParam(8, " 12");
    model.SetAllModified(false);
    g_configModified = 0;
    for (const int button : {IDOK, IDCANCEL}) {
        runSheet([&](CCustomPropertysheet &sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                sheet.SetActivePage(i);
            auto *page = show<B>(sheet, TabBlackList);
            focusIn(page->GetDlgItem(B::SlotId(1)));
            focusIn(page->GetDlgItem(B::SlotId(2)));
            if (button == IDCANCEL) {
                select(page->Item<QListWidget>(B::IDC_BARRED), "43");
                page->SendCommand(B::IDC_UNBAR);
                auto *codes = show<C>(sheet, TabCodes);
                type(codes->GetDlgItem(C::IDC_37), "9");
            }
            sheet.SendCommand(button);
        });
        EXPECT_TRUE(modifiedParams().isEmpty()) << button;
        EXPECT_EQ(g_configModified, 0) << button;
        EXPECT_EQ(param(158), "1");
    }
}

TEST_F(PhoneNumbers, IntercomCodesAreTrimmedAndStoredInPabxForm)
{
    theConfigModel().SetParam(12, "C34");
    theConfigModel().SetAllModified(false);
    runSheet([&](CCustomPropertysheet &sheet) {
        auto *page = show<C>(sheet, TabCodes);
        EXPECT_EQ(page->GetDlgItemText(C::IDC_HASH34), "#34");
        auto *edit = page->Item<QLineEdit>(C::IDC_34);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "*1P");
        type(page->GetDlgItem(C::IDC_36), " 3*6 ");
        type(page->GetDlgItem(C::IDC_35), "12345678901");
        EXPECT_EQ(page->GetDlgItemText(C::IDC_35), "1234567890");
        picture(sheet, "phone-numbers-codici");
        confirm(sheet);
    });
    EXPECT_EQ(param(8), "A1B");
    EXPECT_EQ(param(9), "1234567890");
    EXPECT_EQ(param(10), "3A6");
    EXPECT_EQ(modifiedParams(), QList<int>({8, 9, 10}));
}

TEST_F(PhoneNumbers, ReadOnlyLoginsSeeEveryTabDisabled)
{
    for (int level : {1, 3}) {
        theConfigModel().SetAccessLevel(level);
        runSheet([&](CCustomPropertysheet &sheet) {
            auto *fax = show<K>(sheet, TabFax);
            EXPECT_EQ(enabled(*fax, {K::SlotId(0), K::SlotId(9), K::IDC_ACTIVE}), "000") << level;
            auto *blackList = show<B>(sheet, TabBlackList);
            EXPECT_EQ(enabled(*blackList, {B::SlotId(0), B::IDC_ALLOWED, B::IDC_BARRED, B::IDC_BAR, B::IDC_UNBAR,
                                           B::IDC_ACTIVE}),
                      "000000")
                << level;
            if (level == 3)
                picture(sheet, "phone-numbers-black-list-level3");
            auto *codes = show<C>(sheet, TabCodes);
            EXPECT_EQ(enabled(*codes, {C::IDC_34, C::IDC_HASH34}), "00") << level;
            confirm(sheet);
        });
    }
    EXPECT_TRUE(modifiedParams().isEmpty());
}
