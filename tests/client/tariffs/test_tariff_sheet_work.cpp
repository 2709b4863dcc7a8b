// The tariff page's work in its sheet: providers inserted or typed are never lost to
// Escape, Return or Conferma, from either page of the sheet; nothing changed, nothing
// asked. Driven through the sheet's window by clicks and keys over the real model.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/ColourListBox.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffData.h"
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"
#include "platform/ui/PropertySheet.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/TestSupport.h"
#include "tests/common/WindowInput.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace net;
using P = CPageFasceProvider;

namespace {

const QString kDiscard = QStringLiteral(
    "Le modifiche fatte in questa finestra non sono state confermate e andranno perse. Uscire comunque?");

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class TariffSheetWork : public ::testing::Test
{
protected:
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;

    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        CConfigModel &model = theConfigModel();
        model.ClearProviders();
        model.SetParam(1, QStringLiteral("0522"));
        model.tariffSaved = 1;
        model.GetProviders().append(
            tariffs::NewProvider(1, QStringLiteral("Alfa"), QStringLiteral("1011"), QStringLiteral("0522")));
        model.GetProviders().append(
            tariffs::NewProvider(2, QStringLiteral("Beta"), QStringLiteral("1022"), QStringLiteral("0522")));
    }
    void TearDown() override { theConfigModel().ClearProviders(); }

    // Runs the sheet, a call-log page first as the main window adds it; fn works on it
    // with the tariff page shown.
    int runSheet(const std::function<void(platform::PropertySheet &, P &)> &fn)
    {
        platform::PropertyPage logPage;
        logPage.SetTitle(QStringLiteral("Gestione Log"));
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            auto &sheet = dynamic_cast<platform::PropertySheet &>(d);
            sheet.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
            showTab(sheet, 1);
            fn(sheet, dynamic_cast<P &>(*sheet.GetPage(1)));
        });
        return tariffs::RunLogTariffSheet(nullptr, [&](platform::PropertySheet &sheet) { sheet.AddPage(&logPage); });
    }
    static void showTab(platform::PropertySheet &sheet, int tab)
    {
        testsupport::clickThroughWindow(sheet.TabBar(), sheet.TabBar()->tabRect(tab).center());
        settle();
        ASSERT_EQ(sheet.GetActiveIndex(), tab);
    }
    static void clickLine(P &page, int line)
    {
        auto *list = page.Item<CColourListBox>(P::IDC_PROVIDERS);
        testsupport::clickThroughWindow(list->viewport(), list->visualItemRect(list->item(line)).center());
        settle();
    }
    static void typeProvider(P &page, const QString &name, const QString &prefix)
    {
        for (const auto &[id, text] :
             {std::pair{int(P::IDC_PROVIDER_NAME), name}, std::pair{int(P::IDC_PROVIDER_PREFIX), prefix}}) {
            QWidget *field = page.GetDlgItem(id);
            testsupport::clickThroughWindow(field);
            QTest::keyClick(field->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(field->window()->windowHandle(), c.toLatin1());
        }
        settle();
    }
    static void key(QWidget &window, Qt::Key k)
    {
        QTest::keyClick(window.windowHandle(), k);
        settle();
    }
    static QStringList providers()
    {
        QStringList out;
        for (const ProviderRecord *p : theConfigModel().GetProviders())
            out << p->name + u'|' + p->accessPrefix;
        return out;
    }
};

} // namespace

// An inserted provider is work only the sheet holds: Escape asks (Enter stays), and
// Conferma brings it into the model.
TEST_F(TariffSheetWork, EscapeAfterAnInsertAsksAndEnterKeepsIt)
{
    const int result = runSheet([&](platform::PropertySheet &sheet, P &page) {
        typeProvider(page, QStringLiteral("Delta"), QStringLiteral("1044"));
        testsupport::clickThroughWindow(page.GetDlgItem(P::IDC_ADD_PROVIDER));
        settle();
        ASSERT_EQ(page.Providers().size(), 3);
        {
            const testsupport::AnswerWithEnter enter;
            key(sheet, Qt::Key_Escape);
        }
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kDiscard});
        EXPECT_TRUE(sheet.isVisible()) << "Enter keeps the sheet and Delta";
        testsupport::clickThroughWindow(sheet.GetDlgItem(platform::IDOK));
        settle();
    });
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(providers(), (QStringList{"Alfa|1011", "Beta|1022", "Delta|1044"}));
}

// Looking is no change: choosing providers and leaving by Escape asks nothing.
TEST_F(TariffSheetWork, EscapeAfterOnlyLookingAsksNothing)
{
    const int result = runSheet([&](platform::PropertySheet &sheet, P &page) {
        clickLine(page, 1);
        clickLine(page, 0);
        key(sheet, Qt::Key_Escape);
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

// A new provider typed with none highlighted, Return in "Prefisso": inserted, the sheet
// stays open for Conferma.
TEST_F(TariffSheetWork, ReturnInPrefissoInsertsAndNeverClosesTheSheet)
{
    const int result = runSheet([&](platform::PropertySheet &sheet, P &page) {
        typeProvider(page, QStringLiteral("Gamma"), QStringLiteral("1033"));
        key(sheet, Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
        ASSERT_EQ(page.Providers().size(), 3);
        EXPECT_EQ(page.Item<CColourListBox>(P::IDC_PROVIDERS)->currentRow(), 2) << "the new provider highlighted";
        testsupport::clickThroughWindow(sheet.GetDlgItem(platform::IDOK));
        settle();
    });
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(providers(), (QStringList{"Alfa|1011", "Beta|1022", "Gamma|1033"}));
}

// Fields typed on the tariff page, the user on the call-log page: Conferma and Escape
// show the tariff page and ask; Enter stays there with the fields.
TEST_F(TariffSheetWork, FromTheOtherPageConfermaAndEscapeShowTheTypedWorkAndAsk)
{
    for (const Qt::Key how : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(how == Qt::Key_Return ? "Conferma" : "Escape");
        testsupport::clearMessageBoxes();
        const int result = runSheet([&](platform::PropertySheet &sheet, P &page) {
            clickLine(page, 1);
            typeProvider(page, QStringLiteral("BetaNuovo"), QStringLiteral("1099"));
            showTab(sheet, 0);
            {
                const testsupport::AnswerWithEnter enter;
                if (how == Qt::Key_Return)
                    testsupport::clickThroughWindow(sheet.GetDlgItem(platform::IDOK));
                else
                    QTest::keyClick(sheet.windowHandle(), how);
                settle();
            }
            EXPECT_EQ(testsupport::messageBoxes().size(), 1);
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(sheet.GetActivePage(), &page) << "the question comes over the work it is about";
            EXPECT_EQ(page.GetDlgItemText(P::IDC_PROVIDER_NAME), "BetaNuovo");
            // Sì to Conferma's question writes it into Beta.
            testsupport::answerMessageBoxes({platform::IDYES});
            testsupport::clickThroughWindow(sheet.GetDlgItem(platform::IDOK));
            settle();
        });
        EXPECT_EQ(result, platform::IDOK);
        EXPECT_EQ(providers(), (QStringList{"Alfa|1011", "BetaNuovo|1099"}));
        SetUp();
    }
}
