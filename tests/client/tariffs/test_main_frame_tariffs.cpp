// The tariffs in Veldmark2Net's main window: the call-log and tariff sheet from its
// command, and the tariff data saved to a file when the window closes.
#include "platform/core/ProcessWide.h"
#include "tests/client/shell/app/Fixture.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainMenu.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TariffParts.h"
#include "client/shell/TransferDlg.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffFile.h"
#include "model/ProgParam.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/PropertySheet.h"
#include "settings/CfgIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QFileInfo>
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

// A receive with "Tariffazione" ticked replaces the tariff data with the server's file:
// tariff data not saved is asked about first, and only a "No" or a save lets the
// receive start.
TEST_F(MainFrameTariffs, AReceiveOfTheTariffFileAsksAboutTariffsNotSaved)
{
    const QString question = "Vuoi salvare la configurazione delle tariffazioni prima di sostituirla?";
    EXPECT_TRUE(testsupport::allTranslated({question}));
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    auto *alfa = new ProviderRecord;
    alfa->name = "Alfa";
    model.GetProviders() << alfa;
    model.tariffSaved = 0;
    startServer();
    session(2, true);
    frame->ApplyAccessLevel(2);
    frame->show();
    pump();

    QTemporaryDir dir;
    QString saveAs;
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs(
        [&](const FileDialogRequest &) { return saveAs.isEmpty() ? QStringList() : QStringList{saveAs}; });
    const struct {
        const char *name;
        int answer;
        QString file; // the save dialog's answer; empty: cancelled
        bool starts;
    } cases[] = {
        {"Annulla", IDCANCEL, {}, false},
        {"Sì, the save cancelled", IDYES, {}, false},
        {"Sì, saved", IDYES, dir.filePath("tariffe.trf"), true},
    };
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        saveAs = c.file;
        bool started = false;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &d) {
            auto *dlg = dynamic_cast<CProgramDataDlg *>(&d);
            if (!dlg) { // the copy of the tariff file, once started: not here
                d.SendCommand(IDCANCEL);
                return;
            }
            dlg->Item<QCheckBox>(CProgramDataDlg::IDC_TARIFF)->setChecked(true);
            dlg->SendCommand(IDOK);
            started = dlg->IsStarted();
            dlg->SendCommand(IDCANCEL);
        });
        ASSERT_TRUE(frame->RouteCommand(ID_RECEIVE_PROGRAM_DATA)) << c.name;
        EXPECT_EQ(testsupport::messageBoxTexts().value(0), question) << c.name;
        EXPECT_EQ(started, c.starts) << c.name;
        EXPECT_EQ(QFileInfo::exists(dir.filePath("tariffe.trf")), c.starts) << c.name;
        ASSERT_EQ(model.GetProviders().size(), 1) << c.name;
        EXPECT_EQ(model.GetProviders()[0]->name, "Alfa") << c.name;
    }
    model.ClearProviders();
}

// The login's receive fetches the tariff file from the server PC, which replaces the
// tariff data: data not saved is asked about first. "Annulla" keeps it and starts no
// receive; "No" lets the receive replace it.
TEST_F(MainFrameTariffs, ALoginsReceiveAsksAboutTariffsNotSaved)
{
    const QString question = "Vuoi salvare la configurazione delle tariffazioni prima di sostituirla?";
    CConfigModel &model = theConfigModel();
    startServer();
    theCfgIniFile().serverPort = server->Port();
    frame->SetFirstStart(false);
    const struct {
        const char *name;
        int answer;
        bool received;
    } cases[] = {
        {"Annulla", IDCANCEL, false},
        {"No", IDNO, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        model.ClearProviders();
        auto *alfa = new ProviderRecord;
        alfa->name = "Alfa";
        model.GetProviders() << alfa;
        model.tariffSaved = 0;
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        int modes = 0;
        bool receiveOpened = false;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.Item<QRadioButton>(CConnectModeDlg::IDC_MANUAL_SEARCH)->setChecked(true);
                d.SendCommand(++modes > 1 ? IDCANCEL : IDOK);
            } else if (dynamic_cast<CConnectDlg *>(&d)) {
                d.Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
                d.Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("1234");
                d.Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(true);
                d.SendCommand(IDOK);
                EXPECT_TRUE(testsupport::waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound));
            } else {
                receiveOpened = receiveOpened || dynamic_cast<CTransferDlg *>(&d) != nullptr;
                d.SendCommand(IDCANCEL);
            }
        });
        server->received.clear();
        ASSERT_EQ(frame->ConnectionFlow(), 1);
        // The pass ends with the login's identity; what the server answers to it is no
        // answer to the next case's login.
        ASSERT_TRUE(testsupport::waitFor([&] { return server->Count("*IDCL*ADMIN#") == 1; }));
        EXPECT_EQ(testsupport::messageBoxTexts().value(0), question);
        EXPECT_EQ(receiveOpened, c.received);
        if (!c.received) {
            ASSERT_EQ(model.GetProviders().size(), 1);
            EXPECT_EQ(model.GetProviders()[0]->name, "Alfa");
            EXPECT_EQ(model.tariffSaved, 0);
        }
    }
    model.ClearProviders();
}
