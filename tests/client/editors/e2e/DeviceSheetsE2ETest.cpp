// A line, a feature and an extension changed in their editors reach the substitute
// exchange through the real Veldmark2 when the programming is sent.
#include "platform/core/ProcessWide.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/PageAccessoLinea.h"
#include "client/editors/PageAltre.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "client/shell/TransferDlg.h"
#include "platform/core/Codec.h"
#include "tests/common/UserInput.h"
#include "tests/client/editors/e2e/EditorsE2E.h"

#include <QComboBox>
#include <QLineEdit>

using namespace net;

using testsupport::waitFor;

namespace {

class DeviceSheetsE2E : public EditorsE2E
{
protected:
    // Runs a launcher; fn changes the sheet, which is then confirmed.
    static void edit(const std::function<int()> &launch, const std::function<void(CCustomPropertysheet &)> &fn)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
            ASSERT_NE(sheet, nullptr);
            fn(*sheet);
            sheet->SendCommand(platform::IDOK);
        });
        EXPECT_EQ(launch(), platform::IDOK);
    }
};

// Sends the extensions' section as "Invia" does; no box may come.
void sendExtensions()
{
    CTransferDlg dlg;
    dlg.SetDirection(CTransferDlg::Send);
    dlg.SetSectionMask(section::Extensions);
    dlg.Create();
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }, testsupport::kUntilTheBound));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    for (const auto &box : testsupport::messageBoxes())
        ADD_FAILURE() << box.text.toStdString();
}
} // namespace

TEST_F(DeviceSheetsE2E, ALineAFeatureAndAnExtensionReachTheExchange)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(MainPasswordSession());
    ASSERT_EQ(StoreValue("451"), "00010010");
    ASSERT_EQ(StoreValue("560"), "");

    QWidget mainWindow;
    CConfigEditors editors(&mainWindow);
    edit([&] { return editors.OnLineSheet(0); }, [](CCustomPropertysheet &sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));
        auto *page = dynamic_cast<CPageAccessoLinea *>(sheet.GetPage(0));
        ASSERT_NE(page, nullptr);
        page->Item<QComboBox>(CPageAccessoLinea::IDC_DISA_DAY)->setCurrentIndex(2);
        page->Item<QComboBox>(CPageAccessoLinea::IDC_KIND)->setCurrentIndex(1);
    });
    edit([&] { return editors.OnFeaturesSheet(); }, [](CCustomPropertysheet &sheet) {
        ASSERT_TRUE(sheet.SetActivePage(2));
        auto *page = dynamic_cast<CPageAltre *>(sheet.GetPage(2));
        ASSERT_NE(page, nullptr);
        page->Item<QLineEdit>(CPageAltre::IDC_NUMBER)->setText("0039*12#");
    });
    edit([&] { return editors.OnExtensionSheet(2); }, [](CCustomPropertysheet &sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));
        auto *general = dynamic_cast<CPageImpostazioniDerivato *>(sheet.GetPage(0));
        ASSERT_NE(general, nullptr);
        general->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_NAME)->setText("Bianchi");
        ASSERT_TRUE(sheet.SetActivePage(2));
        auto *features = dynamic_cast<CPagePrestazioniDerivato *>(sheet.GetPage(2));
        ASSERT_NE(features, nullptr);
        features->Item<QComboBox>(CPagePrestazioniDerivato::IDC_BUSY)->setCurrentIndex(1); // the first other one
    });
    const QString busyTarget = theConfigModel().GetInterno(2).GetDivertBusy().GetValueText();
    EXPECT_EQ(busyTarget, "011");

    CTransferDlg dlg;
    dlg.SetDirection(CTransferDlg::Send);
    dlg.SetSectionMask(section::Line1 | section::Services | section::Extensions);
    dlg.Create();
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }, testsupport::kUntilTheBound));
    EXPECT_EQ(dlg.Result(), platform::IDOK);
    for (const auto &box : testsupport::messageBoxes())
        ADD_FAILURE() << box.text.toStdString();

    EXPECT_EQ(StoreValue("451"), "20011010");
    EXPECT_EQ(StoreValue("560"), "0039A12C");
    EXPECT_EQ(StoreValue("NAME", "013"), "Bianchi");
    EXPECT_EQ(StoreValue("530", "013"), "011");
    EXPECT_EQ(StoreValue("452"), "00010010") << "line 2 untouched";
}

TEST_F(DeviceSheetsE2E, APastedNumberOrNameReachesTheExchangeOnlyAsItsEditTookIt)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(MainPasswordSession());
    QWidget mainWindow;
    CConfigEditors editors(&mainWindow);
    // Typed, then a paste after it: a refused paste leaves the edit as it was.
    const auto typeThenPaste = [](QLineEdit *edit, const QString &typed, const QString &pasted, bool byMenu) {
        ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(edit));
        ASSERT_TRUE(edit->hasFocus());
        userinput::key(edit, Qt::Key_A, Qt::ControlModifier);
        userinput::type(edit, typed);
        if (byMenu)
            userinput::contextPaste(edit, pasted);
        else
            userinput::paste(edit, pasted, false);
        EXPECT_EQ(edit->text(), typed);
    };
    edit([&] { return editors.OnExtensionSheet(2); }, [&](CCustomPropertysheet &sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));
        auto *general = dynamic_cast<CPageImpostazioniDerivato *>(sheet.GetPage(0));
        ASSERT_NE(general, nullptr);
        typeThenPaste(general->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_NAME), "Verdi", "xy*Z1", false);
        ASSERT_TRUE(sheet.SetActivePage(2));
        auto *features = dynamic_cast<CPagePrestazioniDerivato *>(sheet.GetPage(2));
        ASSERT_NE(features, nullptr);
        // "Numero deviazione"
        typeThenPaste(features->Item<QLineEdit>(CPagePrestazioniDerivato::IDC_EXTERNAL_NUMBER), "0521*3", "xy*Z1", true);
    });

    ASSERT_NO_FATAL_FAILURE(sendExtensions());
    EXPECT_EQ(StoreValue("551", "013"), "0521A3");
    EXPECT_EQ(StoreValue("NAME", "013"), "Verdi");
}

TEST_F(DeviceSheetsE2E, ANameReachesTheExchangeOnlyInCharactersTheWireCarries)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_NO_FATAL_FAILURE(MainPasswordSession());
    QWidget mainWindow;
    CConfigEditors editors(&mainWindow);
    const QString accented = QStringLiteral("Città Perù €");
    edit([&] { return editors.OnExtensionSheet(2); },
         [&](CCustomPropertysheet &sheet) {
             ASSERT_TRUE(sheet.SetActivePage(0));
             auto *general = dynamic_cast<CPageImpostazioniDerivato *>(sheet.GetPage(0));
             ASSERT_NE(general, nullptr);
             auto *name = general->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_NAME);
             ASSERT_NO_FATAL_FAILURE(userinput::clickInWindow(name));
             userinput::paste(name, accented);
             EXPECT_EQ(name->text(), accented);
             // Pasted whole: refused whole. Typed: what the wire cannot carry stays out.
             for (const QString &refused : {QStringLiteral("Łódź Ωmega €"), QStringLiteral("G\u0090X")}) {
                 userinput::paste(name, refused);
                 EXPECT_EQ(name->text(), accented);
             }
             userinput::key(name, Qt::Key_End);
             userinput::type(name, QStringLiteral("Ł\u0090"));
             EXPECT_EQ(name->text(), accented);
         });

    ASSERT_NO_FATAL_FAILURE(sendExtensions());
    // The exchange holds the bytes it was sent, one per character.
    EXPECT_EQ(StoreValue("NAME", "013"), QString::fromLatin1(platform::toCp1252(accented)));
}
