// The tariffs in Veldmark2Net's main window: the call-log and tariff sheet from its
// command, and the tariff data saved to a file when the window closes.
#include "platform/core/ProcessWide.h"
#include "tests/client/shell/app/Fixture.h"
#include "client/shell/TariffParts.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffFile.h"
#include "model/ProgParam.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/PropertySheet.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace net;

using namespace platform;

namespace {
// The main window with the tariffs registered, as the program builds it.
class MainFrameTariffs : public NetApp
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&SetTariffParts> keepTariffParts;

protected:
    void SetUp() override
    {
        RegisterTariffs();
        NetApp::SetUp();
    }
    void TearDown() override { NetApp::TearDown(); }
};
} // namespace

TEST_F(MainFrameTariffs, TheTariffSheetOpensFromItsCommandAndGivesTheSessionBack)
{
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.SetParam(1, "0522");
    model.tariffSaved = 1;
    startServer();
    session(2, true);
    ASSERT_EQ(theServerLink().GetReceiver(), frame);
    // The navigator's folder "Centralino" leads to the sheet.
    ASSERT_NE(frame->Navigator()->FindItem(1007), nullptr);
    frame->show();
    pump();
    snapshot(*frame, "netapp-tariff-navigator");

    QString caption;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &d) {
        auto &sheet = dynamic_cast<PropertySheet &>(d);
        caption = sheet.windowTitle();
        auto *page = dynamic_cast<CPageFasceProvider *>(sheet.GetPage(sheet.GetPageCount() - 1));
        ASSERT_NE(page, nullptr);
        sheet.SetActivePage(page);
        page->Item<QLineEdit>(CPageFasceProvider::IDC_PROVIDER_NAME)->setText("Alfa");
        page->SendCommand(CPageFasceProvider::IDC_ADD_PROVIDER);
        sheet.SendCommand(IDOK);
    });
    EXPECT_TRUE(frame->RouteCommand(1007));
    EXPECT_EQ(caption, "Gestione Log e Calcolo Tariffe");
    ASSERT_EQ(model.GetProviders().size(), 1);
    EXPECT_EQ(model.GetProviders()[0]->name, "Alfa");
    EXPECT_EQ(model.tariffSaved, 0);
    EXPECT_EQ(model.tariffFlag, 1);
    EXPECT_EQ(theServerLink().GetReceiver(), frame);

    // Closing asks about the tariffs and writes them where the user says.
    QTemporaryDir dir;
    const QString file = dir.filePath("tariffe.trf");
    g_configModified = 0;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const FileDialogRequest &r) {
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.defaultExtension, "trf");
        return QStringList{file};
    });
    testsupport::answerMessageBoxes({IDYES});
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Vuoi salvare la configurazione delle tariffazioni prima di uscire dall'applicativo?"});
    tariffs::ProviderList back;
    EXPECT_EQ(ReadTariffFile(nullptr, file, nullptr, nullptr, &back), 2);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0]->tables.size(), 2); // with its standard tables
    tariffs::FreeProviders(back);
    model.ClearProviders();
}
