// The client session end to end: CServerLink and CTransferDlg against the real
// Veldmark2 program on the substitute exchange. The whole programming comes into the
// model, changed values go back into the exchange, and what the exchange refuses or
// never answers reaches the user.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/GradientPainter.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "client/link/SessionControl.h"
#include "client/shell/ConfigFile.h"
#include "client/shell/TransferDlg.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "model/SectionData.h"
#include "pabxsim/SimProgramming.h"
#include "platform/core/Codec.h"
#include "platform/ui/WindowTimers.h"
#include "server/DataItems.h"
#include "tests/client/shell/e2e/ClientE2E.h"
#include "tests/client/shell/e2e/ModelItems.h"

using namespace net;

using e2e::changedValue;
using e2e::findItem;
using e2e::valueText;
using testsupport::waitFor;

namespace {

// Stands in for the main frame: a renewed login is cancelled.
class Session : public CSessionControl
{
public:
    void DisconnectFromServer(bool) override { theServerLink().Close(); }
    int ReLogin() override { return 4; }
};

// The items the server answers itself, by the name of its data item ("*HEAD1#" -> HEAD1).
QMap<QString, CProgParam *> serverKeptItems()
{
    QMap<QString, CProgParam *> out;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        const int type = item->GetMessageType();
        if (type != MSG_SERVER_COMMAND && type != MSG_MONITORED_COMMAND)
            continue;
        QString read;
        item->BuildReadCommand(read);
        out.insert(read.mid(1, read.size() - 2), item);
    }
    return out;
}

// A value of the server's own for an item it keeps, unlike the factory one.
QString serverValue(const QString &name, int n)
{
    if (name == "PARCL")
        return "11";
    return QString::fromUtf8("Nota %1 città").arg(n);
}

// What the model holds for a value of the exchange: the "not set" values are empty.
QString asModelHolds(const QString &code, const QString &value)
{
    if ((code == "7620" || code == "7621") && value == pabxsim::kNoTimeBand)
        return {};
    if (code == "390" && value == pabxsim::kNoAlarm)
        return {};
    return value;
}

class ShellE2E : public e2e::ClientE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&SetSessionControl> keepSession;

protected:
    void SetUp() override
    {
        e2e::ClientE2E::SetUp();
        SetSessionControl(&session);
    }
    void TearDown() override
    {
        if (theServerLink().IsConnected())
            theServerLink().SendText(QString(), MSG_GOODBYE);
        theServerLink().Close();
        e2e::ClientE2E::TearDown();
    }

    // Logs in having stated the identity first.
    QString Login(const char *password) { return LogInLink(password, "ADMIN"); }

    // Starts a receive of the sections in mask; once a few items came, the exchange
    // falls silent with a question unanswered.
    void ReceiveUntilTheExchangeFallsSilent(CTransferDlg &dlg, quint32 mask)
    {
        dlg.SetDirection(CTransferDlg::Receive);
        dlg.SetSectionMask(mask);
        dlg.Create();
        ASSERT_TRUE(waitFor([&] { return dlg.Progress()->GetPos() >= 510; }));
        sim->Simulator().SetFaults([] {
            pabxsim::SimFaults f;
            f.silent = true;
            return f;
        }());
        ASSERT_TRUE(waitFor([&] { return sim->Simulator().AnswersWithheld() > 0; }));
    }

    int Transfer(quint8 direction, quint32 mask, CTransferDlg &dlg)
    {
        dlg.SetDirection(direction);
        dlg.SetSectionMask(mask);
        dlg.Create();
        EXPECT_TRUE(waitFor([&] { return dlg.Result() != 0; }, testsupport::kUntilTheBound)) << "the transfer ended";
        return dlg.Result();
    }

    QString StoreValue(const QString &code, const QString &index = {})
    {
        QString v = "<none>";
        sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.Value(code, index, &v); });
        return v;
    }

    Session session;
};

} // namespace

TEST_F(ShellE2E, ReceivesTheWholeProgrammingThenSendsChangesBack)
{
    // The server keeps values of its own in every item it answers itself.
    const QMap<QString, CProgParam *> kept = serverKeptItems();
    QMap<QString, QString> keptValues;
    {
        CDataServer data;
        int n = 0;
        for (const QString &name : kept.keys()) {
            ServerDataItem *item = data.Find(name.toLatin1());
            ASSERT_NE(item, nullptr) << name.toStdString();
            keptValues.insert(name, serverValue(name, n++));
            item->SetValue(platform::toCp1252(keptValues.value(name)));
        }
        ASSERT_TRUE(data.Save());
    }
    ASSERT_GT(kept.size(), 100);
    ASSERT_NO_FATAL_FAILURE(StartAll());
    // The exchange holds values of its own in nearly every setting.
    QMap<QString, QString> expected; // "code/index" -> value
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) {
        int n = 0;
        for (const QString &code : s.Codes()) {
            for (const QString &index : s.Find(code)->values.keys()) {
                const QString v = changedValue(code, index, n++);
                if (!v.isEmpty())
                    s.SetValue(code, index, v);
                QString now;
                s.Value(code, index, &now);
                expected.insert(code + "/" + index, now);
            }
        }
    });
    ASSERT_EQ(Login("7482"), "*PRIMARY#");

    {
        CTransferDlg dlg;
        EXPECT_EQ(Transfer(CTransferDlg::Receive, section::All, dlg), platform::IDOK)
            << testsupport::messageBoxTexts().join("\n").toStdString();
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
            << testsupport::messageBoxTexts().join("\n").toStdString();
        EXPECT_TRUE(dlg.RefusedItems().isEmpty());
        EXPECT_TRUE(dlg.UnansweredItems().isEmpty());
    }
    // Every value of the exchange is in the model.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString code = it.key().section('/', 0, 0);
        const QString index = it.key().section('/', 1);
        CProgParam *item = findItem(code, index);
        ASSERT_NE(item, nullptr) << it.key().toStdString();
        EXPECT_EQ(valueText(item), asModelHolds(code, it.value())) << it.key().toStdString();
    }
    EXPECT_GT(expected.size(), 600);
    // And every value the server keeps.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(valueText(it.value()), keptValues.value(it.key())) << it.key().toStdString();

    // A few changes in the model go back into the exchange.
    CConfigModel &model = theConfigModel();
    ASSERT_TRUE(model.SetParam(0, "0"));      // 340
    ASSERT_TRUE(model.SetParam(18, "45"));    // 610
    ASSERT_TRUE(model.SetParam(150, "0039")); // 8593, general black list
    CInternoData ext = model.GetInterno(2);   // extension 13
    ASSERT_TRUE(ext.SetName("Rossi"));
    ASSERT_TRUE(ext.SetClass("1234"));
    model.SetInterno(ext, 2);
    CClassiData classes = model.GetClassi();
    ASSERT_TRUE(classes.SetClassFlags("101010101010", 4));
    model.SetClassi(classes);
    kept.value("HEAD1")->UpdateString(QString::fromUtf8("Ditta Rossi & figli, Forlì"));
    kept.value("PARCL")->UpdateString("01");
    {
        CTransferDlg dlg;
        EXPECT_EQ(Transfer(CTransferDlg::Send, section::All, dlg), platform::IDOK)
            << testsupport::messageBoxTexts().join("\n").toStdString();
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
            << testsupport::messageBoxTexts().join("\n").toStdString();
    }
    EXPECT_EQ(StoreValue("340"), "0");
    EXPECT_EQ(StoreValue("610"), "45");
    EXPECT_EQ(StoreValue("8593"), "0039");
    EXPECT_EQ(StoreValue("NAME", "013"), "Rossi");
    EXPECT_EQ(StoreValue("400", "013"), "1234");
    EXPECT_EQ(StoreValue("4014"), "101010101010");
    // What was not changed is as it was.
    EXPECT_EQ(StoreValue("400", "012"), expected.value("400/012"));
    EXPECT_EQ(StoreValue("910"), "0231") << "the firmware version is never written";

    // The server holds what the model sent it: its file, written as it ends, says so.
    ASSERT_TRUE(StopServer());
    CDataServer saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(platform::fromCp1252(saved.Find("HEAD1")->Value()), QString::fromUtf8("Ditta Rossi & figli, Forlì"));
    EXPECT_EQ(saved.Find("PARCL")->Value(), "01");
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(platform::fromCp1252(saved.Find(it.key().toLatin1())->Value()), valueText(it.value()))
            << it.key().toStdString();
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

TEST_F(ShellE2E, RefusedItemIsReportedAndTheTransferDoesNotSucceed)
{
    pabxsim::SimOptions options;
    options.faults.refuseCode = "610";
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    ASSERT_EQ(Login("7482"), "*PRIMARY#");
    ASSERT_TRUE(theConfigModel().SetParam(18, "45"));
    // An item written after the refused one, with a value the exchange does not hold yet.
    ASSERT_EQ(StoreValue("620"), "25");
    ASSERT_TRUE(theConfigModel().SetParam(19, "33"));

    CTransferDlg dlg;
    const int result = Transfer(CTransferDlg::Send, section::General, dlg);
    EXPECT_NE(result, platform::IDOK);
    EXPECT_EQ(result, CTransferDlg::IDINCOMPLETE);
    ASSERT_EQ(dlg.RefusedItems().size(), 1);
    EXPECT_EQ(dlg.RefusedItems().first()->GetCode(), "610");
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1) << testsupport::messageBoxTexts().join("\n").toStdString();
    EXPECT_TRUE(testsupport::messageBoxTexts().first().contains("*610#"))
        << testsupport::messageBoxTexts().first().toStdString();
    EXPECT_EQ(StoreValue("610"), "90") << "the refused value did not reach the exchange";
    EXPECT_EQ(StoreValue("620"), "33") << "the items after it went on";
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}

TEST_F(ShellE2E, SilentExchangeIsReportedAndTheTransferDoesNotSucceed)
{
    ASSERT_NO_FATAL_FAILURE(StartAll());
    ASSERT_EQ(Login("7482"), "*PRIMARY#");
    platform::ScopedHook<&platform::WindowTimers::SetManual> manualTimers(true);

    CTransferDlg dlg;
    // The dialog asks one item at a time: once the exchange has left a question
    // unanswered, no answer is on its way any more.
    ASSERT_NO_FATAL_FAILURE(ReceiveUntilTheExchangeFallsSilent(dlg, section::General));
    // The watchdog elapses as often as it is armed: re-sends, the login again, its
    // re-sends. Then the server is asked something it answers by itself: its answer
    // is waited for, not timed out.
    int fired = 0;
    while (dlg.Result() == 0 && fired < 20) {
        ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0 || dlg.Timers().IsSet(CTransferDlg::kWatchdogTimer); }));
        if (dlg.Timers().Interval(CTransferDlg::kWatchdogTimer) == kServerAnswerMs)
            break;
        if (dlg.Timers().Fire(CTransferDlg::kWatchdogTimer))
            ++fired;
    }
    ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; })) << "the server's answer ends the dialog";
    EXPECT_NE(dlg.Result(), platform::IDOK);
    EXPECT_LE(fired, 8);
    // The server answers, the exchange does not: the user is told so.
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"Il server risponde, ma il centralino no: controllare che il centralino sia acceso e "
                          "collegato al server."});
    // What came is the exchange's; the rest is marked as not received.
    ProgParamList general;
    theConfigModel().SelectItems(general, 2, 1, QString(), section::General);
    EXPECT_TRUE(theConfigModel().IsReceivedInPart());
    EXPECT_GT(theConfigModel().NotReceivedCount(), 0);
    EXPECT_LT(theConfigModel().NotReceivedCount(), int(general.size()));
}

// A receive stopped part-way, saved to a file and loaded again, still knows what did
// not come: a send of everything leaves it out, and the exchange keeps its own values
// (extension 41's name here).
TEST_F(ShellE2E, AReceiveStoppedPartWaySavedAndLoadedNeverSendsWhatDidNotCome)
{
    CConfigModel &model = theConfigModel();
    const qsizetype ext41 = model.GetExtensionNumberList()->indexOf("41");
    ASSERT_GE(ext41, 0);
    const QString nameIndex = model.GetInterno(int(ext41)).GetName().CommandIndex();
    CProgParam *name41 = nullptr;
    for (CProgParam *item : model.GetParamVector())
        if (item->GetCode() == "NAME" && item->CommandIndex() == nameIndex)
            name41 = item;
    ASSERT_NE(name41, nullptr);
    const QString index = name41->CommandIndex();
    ASSERT_NO_FATAL_FAILURE(StartAll());
    sim->Simulator().WithStore([&](pabxsim::SimStore &s) { s.SetValue("NAME", index, "Magazzino"); });
    ASSERT_EQ(Login("7482"), "*PRIMARY#");
    {
        CTransferDlg dlg;
        // A few items come in; the exchange then falls silent and the user stops.
        ASSERT_NO_FATAL_FAILURE(ReceiveUntilTheExchangeFallsSilent(dlg, section::All));
        dlg.SendCommand(platform::IDCANCEL);
        ASSERT_TRUE(waitFor([&] { return dlg.Result() != 0; }));
        EXPECT_EQ(dlg.Result(), platform::IDCANCEL);
    }
    sim->Simulator().SetFaults(pabxsim::SimFaults());
    ASSERT_TRUE(model.IsReceivedInPart());
    ASSERT_TRUE(model.WasNotReceived(name41));

    // Saved, then loaded into a model that starts afresh.
    const QString path = testsupport::tempRoot() + "/parte.lir";
    ASSERT_TRUE(configfile::WriteFile(path, configfile::Build(model)));
    model.RestoreSavedValues(0xFFFFFFFFu);
    ASSERT_FALSE(model.IsReceivedInPart());
    configfile::Contents contents;
    ASSERT_EQ(configfile::ReadFile(path, model, contents), configfile::Check::Ok) << contents.fault.toStdString();
    configfile::Apply(model, contents);
    configfile::ArmLoadedForSend(model, contents);
    EXPECT_TRUE(model.WasNotReceived(name41));

    {
        CTransferDlg dlg;
        EXPECT_EQ(Transfer(CTransferDlg::Send, section::All, dlg), platform::IDOK)
            << testsupport::messageBoxTexts().join("\n").toStdString();
    }
    EXPECT_EQ(StoreValue("NAME", index), "Magazzino");
    EXPECT_EQ(SentAgain().join(" / ").toStdString(), "") << "each answer came once, to the first send";
}
