// Every window and message of the server in English, Spanish and French: the
// language is switched as a user switches it (Options), then each window is
// opened the way a user opens it and every text it shows is walked.
#include "tests/languages/TextWalk.h"
#include "tests/common/CaseName.h"
#include "tests/server/windows/Fixture.h"

#include "platform/core/Locale.h"
#include "platform/ui/Controls.h"
#include "server/windows/OptionsDlg.h"
#include "server/windows/StatusLamp.h"

#include <QComboBox>
#include <QPushButton>

using namespace server;

using namespace platform;

namespace {

class ServerLanguages : public ServerWindow, public ::testing::WithParamInterface<const char *>
{
protected:
    void TearDown() override
    {
        ServerWindow::TearDown();
        CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc");
    }
    void switchLanguage(const QString &language)
    {
        answerNextDialogs([language](Dialog &d) {
            d.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES)->setCurrentText(language);
            d.Item<QPushButton>(IDOK)->click();
        });
        FindAction(&dlg->SystemMenu(), CServerDlg::IDM_OPTIONS)->trigger();
        answerNextDialogs({});
    }
};

// The server's windows and messages, each reached as a user reaches it. A new window
// gets its line here.
const struct {
    const char *name;
    void (*open)(CServerDlg &dlg);
} kWindows[] = {
    {"COM", [](CServerDlg &dlg) { FindAction(&dlg.TrayMenu(), CServerDlg::ID_COM)->trigger(); }},
    {"Options", [](CServerDlg &dlg) { FindAction(&dlg.SystemMenu(), CServerDlg::IDM_OPTIONS)->trigger(); }},
    {"About", [](CServerDlg &dlg) { FindAction(&dlg.SystemMenu(), CServerDlg::IDM_ABOUTBOX)->trigger(); }},
    {"Help", [](CServerDlg &dlg) { dlg.Item<QPushButton>(CServerDlg::IDC_HELP)->click(); }},
};

} // namespace

TEST_P(ServerLanguages, EveryWindowSpeaksTheLanguage)
{
    open();
    restore();
    const QString language = QString::fromLatin1(GetParam());
    switchLanguage(language);
    textwalk::Walker walk(QStringLiteral("LocaleServ.loc"), language);

    walk.Window("CServerDlg", dlg.get());
    walk.Actions("CServerDlg / system menu", dlg->SystemMenu().actions());
    walk.Actions("CServerDlg / tray menu", dlg->TrayMenu().actions());
    for (int id : {CServerDlg::IDC_PABX_RX, CServerDlg::IDC_PABX_TX, CServerDlg::IDC_CLIENT_RX,
                   CServerDlg::IDC_CLIENT_TX})
        walk.Text("CServerDlg / lamps", dlg->Lamp(id)->Caption()); // painted
    for (const auto &w : kWindows) {
        textwalk::Watch watch(walk, QString::fromLatin1(w.name));
        w.open(*dlg);
        EXPECT_FALSE(watch.Opened().isEmpty()) << w.name << " opened nothing";
    }
    {
        // The messages of the core: no exchange on the ports (the window's notice, then
        // the COM dialog from the tray), a busy port, clients connected at closing.
        textwalk::Watch watch(walk, QStringLiteral("messages"));
        testsupport::clearMessageBoxes();
        core.ReportNoPabx();
        walk.Text("CServerDlg / notice", dlg->GetDlgItemText(CServerDlg::IDC_NOTICE));
        dlg->OnCommand(CServerDlg::ID_SHOW);
        ASSERT_TRUE(testsupport::waitFor([&] { return watch.Opened().contains("server::CComDlg"); }));
        link.busy = true;
        dlg->SendCommand(CServerDlg::IDC_CONNECT);
        addClient("PC", "1");
        testsupport::answerMessageBoxes({IDNO});
        dlg->SendCommand(CServerDlg::ID_CLOSE);
        ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::messageBoxes().size() == 2; }));
        EXPECT_TRUE(dlg->IsRunning());
    }
    EXPECT_GT(walk.TextsSeen(), 30);
    EXPECT_TRUE(walk.Faults().isEmpty()) << qPrintable(walk.Report());
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerLanguages, ::testing::Values("Inglese", "Spagnolo", "Francese"),
                         testsupport::NameByText());
