// One Veldmark2Net logged into several exchanges in turn, each behind the real Veldmark2
// on a substitute exchange, as an installer goes from one to the next: the phone book's
// edits made on one are never offered as a send to another (the same creation date behind
// another server, another date, the factory date every exchange never created anew
// carries), and are to the same exchange after a reconnection. Every question is answered
// by Return on its box, as the user's Enter.
#include "client/editors/MainFrameEditors.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainFrame.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TransferDlg.h"
#include "client/shell/Veldmark2NetApp.h"
#include "pabxsim/ServerProcess.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/widgets/GradientPainter.h"
#include "settings/CfgIniFile.h"
#include "tests/client/editors/PhoneBookInput.h"
#include "tests/client/editors/e2e/EditorsE2E.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/RunsByItself.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

using namespace net;
using phonebookinput::editEntry;
using phonebookinput::entry;
using testsupport::waitFor;

namespace {

const QString kCreated = "0102271200"; // created anew on 01/02/27 at 12:00
const QString kFactory = "1403260930"; // never created anew

QString unkept(const QString &created)
{
    return "Le modifiche alla rubrica di sistema, fatte sul centralino con la programmazione creata il " + created
        + ", non sono salvate né inviate al centralino, e il file di configurazione non le contiene: andrebbero "
          "perse.";
}
const QString kSaveToFile = " Vuoi salvare la rubrica di sistema in un suo file (.rub)?";

class ExchangeIdentityE2E : public MainWindowE2E
{
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        // No phone-book file is picked: a save the user asks for is cancelled in its dialog.
        platform::SetFileDialogHandler([](const platform::FileDialogRequest &) { return QStringList(); });
    }
    void TearDown() override
    {
        MainWindowE2E::TearDown();
        pabxsim::StopServerProcess(server);
        for (auto &s : others)
            s->Stop();
    }

    // Another substitute exchange on a line of its own.
    pabxsim::SimRunner *exchange(const QString &created, const QString &path)
    {
        pabxsim::SimOptions options;
        options.created = created;
        options.linkPath = path;
        others.push_back(std::make_unique<pabxsim::SimRunner>(options));
        QString error;
        EXPECT_TRUE(others.back()->Start(&error)) << error.toStdString();
        return others.back().get();
    }

    // The server is Veldmark2 on the PC cabled to the exchange of path, listening on
    // port (another port: another PC). The one before ends first: Veldmark2Net leaves it.
    void serve(const QString &path, quint16 serverPort)
    {
        frame->DisconnectFromServer(theServerLink(), true);
        pabxsim::StopServerProcess(server);
        QString error;
        ASSERT_TRUE(pabxsim::StartServerProcess(server, ServerBinary(), path, serverPort, &error))
            << error.toStdString();
        theCfgIniFile().serverPort = serverPort;
    }

    // "Connetti": a manual search for 127.0.0.1, the main password, "Carica configurazione"
    // ticked; every question answered by Return. A send a question opens, the receive and
    // the tariffs' copy run to their end. What the questions said.
    QStringList logIn()
    {
        int modes = 0;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.Item<QRadioButton>(CConnectModeDlg::IDC_MANUAL_SEARCH)->setChecked(true);
                d.SendCommand(++modes > 1 ? platform::IDCANCEL : platform::IDOK);
            } else if (auto *login = dynamic_cast<CConnectDlg *>(&d)) {
                login->Item<QComboBox>(CConnectDlg::IDC_ADDRESS)->setEditText("127.0.0.1");
                login->Item<QLineEdit>(CConnectDlg::IDC_PASSWORD)->setText("7482");
                login->Item<QCheckBox>(CConnectDlg::IDC_LOAD)->setChecked(true);
                // While the server still frames the exchange, the login goes again on the
                // dialog's watchdog.
                while (login->Result() == 0) {
                    if (login->GetState() != CConnectDlg::WaitLogin)
                        login->SendCommand(platform::IDOK);
                    if (!waitFor([&] { return login->Result() != 0; }, 2000)
                        && login->GetState() == CConnectDlg::WaitLogin)
                        login->Timers().Fire(CConnectDlg::kLoginTimer);
                }
            } else if (auto *data = dynamic_cast<CProgramDataDlg *>(&d)) {
                testsupport::clickThroughWindow(data->GetDlgItem(platform::IDOK));
                EXPECT_TRUE(testsupport::runsToItsEnd(
                    *data, [&] { return !data->IsStarted(); }, [&] { return data->Progress()->GetPos(); },
                    CProgramDataDlg::kWatchdogTimer));
                sends << data->Succeeded();
                data->SendCommand(platform::IDCANCEL);
            } else if (auto *transfer = dynamic_cast<CTransferDlg *>(&d)) {
                EXPECT_TRUE(testsupport::runsToItsEnd(
                    d, [&] { return d.Result() != 0; }, [&] { return transfer->Progress()->GetPos(); },
                    CTransferDlg::kWatchdogTimer));
                EXPECT_EQ(d.Result(), platform::IDOK) << "the login's receive";
            } else {
                EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound))
                    << d.objectName().toStdString() << " ended"; // the tariffs' copy
            }
        });
        testsupport::clearMessageBoxes();
        {
            const testsupport::AnswerWithEnter enter;
            EXPECT_EQ(frame->ConnectionFlow(), 1);
        }
        platform::Dialog::SetModalResponder({});
        EXPECT_TRUE(theServerLink().IsLoggedIn());
        return testsupport::messageBoxTexts();
    }

    static QString numberOn(pabxsim::SimRunner *exchange, const QString &code)
    {
        QString v = "<none>";
        exchange->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value(code, {}, &v); });
        return v;
    }

    std::vector<std::unique_ptr<pabxsim::SimRunner>> others;
    QList<bool> sends;
};

} // namespace

TEST_F(ExchangeIdentityE2E, EditsAreOfferedOnlyToTheExchangeKnownToBeTheirs)
{
    // A and B: programmings created anew the same minute; F and G: two never created anew.
    pabxsim::SimOptions a;
    a.created = kCreated;
    ASSERT_NO_FATAL_FAILURE(StartExchange(a));
    pabxsim::SimRunner *exchangeA = sim.get();
    pabxsim::SimRunner *exchangeB = exchange(kCreated, linkPath + "-b");
    pabxsim::SimRunner *exchangeF = exchange(kFactory, linkPath + "-f");
    pabxsim::SimRunner *exchangeG = exchange(kFactory, linkPath + "-g");

    // On A: its programming received, entry 000 confirmed.
    ASSERT_NO_FATAL_FAILURE(serve(linkPath, port));
    const quint16 otherPc = pabxsim::FreeLoopbackPort(); // A's server holds its own
    ASSERT_NE(otherPc, 0);
    ASSERT_NE(otherPc, port);
    EXPECT_TRUE(logIn().isEmpty());
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 0, "0611111111", "Ufficio A"));

    // B, the same date behind another PC's server: not known to be A. The question says
    // why and offers only the file; Enter there, its dialog cancelled: the receive does not
    // replace the edit, and B gets nothing.
    const QString dateA = "01/02/27 12:00";
    ASSERT_NO_FATAL_FAILURE(serve(linkPath + "-b", otherPc));
    EXPECT_EQ(logIn(),
              QStringList{unkept(dateA) + " Il centralino collegato ora ha la programmazione creata il " + dateA
                          + " come quello delle modifiche, ma è raggiunto attraverso un altro server: non "
                            "è possibile stabilire se è lo stesso, e non gli vengono inviate."
                          + kSaveToFile});
    EXPECT_EQ(entry(0), "0611111111|Ufficio A");

    // F, on A's PC, another date: another exchange.
    ASSERT_NO_FATAL_FAILURE(serve(linkPath + "-f", port));
    EXPECT_EQ(logIn(),
              QStringList{unkept(dateA)
                          + " Il centralino collegato ora è un altro (programmazione "
                            "creata il 14/03/26 09:30): non gli vengono inviate."
                          + kSaveToFile});

    // A again after a reconnection, its server started anew: offered; Enter sends them,
    // then the receive brings A's book back with the entry.
    ASSERT_NO_FATAL_FAILURE(serve(linkPath, port));
    EXPECT_EQ(logIn(), QStringList{unkept(dateA) + " Vuoi inviarle ora al centralino?"});
    EXPECT_EQ(sends, QList<bool>{true});
    EXPECT_EQ(numberOn(exchangeA, "000"), "0611111111");
    EXPECT_EQ(entry(0), "0611111111|Ufficio A");
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());

    // The two factory exchanges in turn on one PC, as the fault was met: edits on F are
    // not offered to G, whose date is F's.
    ASSERT_NO_FATAL_FAILURE(serve(linkPath + "-f", port));
    EXPECT_TRUE(logIn().isEmpty());
    ASSERT_NO_FATAL_FAILURE(editEntry(frame->Navigator(), 1, "0622222222", "Ufficio F"));
    ASSERT_NO_FATAL_FAILURE(serve(linkPath + "-g", port));
    EXPECT_EQ(logIn(),
              QStringList{unkept("14/03/26 09:30")
                          + " Il centralino collegato ora ha la programmazione creata il 14/03/26 09:30, la "
                            "data di fabbrica di ogni centralino la cui programmazione non è mai stata "
                            "creata di nuovo: non è possibile stabilire se è quello delle modifiche, e non "
                            "gli vengono inviate."
                          + kSaveToFile});
    EXPECT_EQ(entry(1), "0622222222|Ufficio F");
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());

    // Nothing reached another exchange.
    EXPECT_EQ(sends, QList<bool>{true});
    for (pabxsim::SimRunner *other : {exchangeB, exchangeF, exchangeG})
        EXPECT_EQ(numberOn(other, "000"), "");
    EXPECT_EQ(numberOn(exchangeG, "001"), "");
}
