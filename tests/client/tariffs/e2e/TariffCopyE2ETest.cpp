// The tariff file to and from the server PC end to end: the client's copy dialog
// against the file service of the real Veldmark2 program, and the model's tariff
// data replaced only by a whole, sound file.
#include "platform/core/ProcessWide.h"
#include "tests/client/tariffs/TariffTestSupport.h"
#include "client/link/ServerLink.h"
#include "client/tariffs/TariffFile.h"
#include "client/tariffs/TariffTransfer.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/ui/Dialog.h"
#include "tests/common/ServerE2E.h"

#include <QDir>
#include <QFile>

using namespace net;

using namespace tarifftest;
using testsupport::waitFor;

namespace {

QString serverFile()
{
    return CUtility::GetDataFolder("ServerFiles") + "Tariffazione.trf";
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Alfa, and Beta with bands on every day: a file of several blocks.
void fillModel()
{
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.GetProviders() << alfa(1) << provider(2, "Beta", "1033");
    PrefixTable *t = table(model.GetProviders()[1], "Mobili", {"3", "-38"});
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 12; ++h)
            t->bands[size_t(d)] << band(2 * h, 0, 2 * h + 1, 59, h * 0.5, 6);
    model.SetParam(1, "0522");
    model.tariffFlag = 1;
}

class TariffCopyE2E : public e2e::ServerE2E
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;

protected:
    void SetUp() override
    {
        e2e::ServerE2E::SetUp();
        testsupport::clearMessageBoxes();
        // The copy dialog runs modally: wait for it to end by itself.
        platform::Dialog::SetModalResponder([](platform::Dialog &d) {
            EXPECT_TRUE(waitFor([&] { return d.Result() != 0; }, testsupport::kUntilTheBound)) << "the copy ended";
        });
        ASSERT_NO_FATAL_FAILURE(StartAll());
        ASSERT_EQ(theServerLink().CreateAndConnect("127.0.0.1", port), 1);
    }
    void TearDown() override
    {
        theServerLink().Close();
        theConfigModel().ClearProviders();
        e2e::ServerE2E::TearDown();
    }
};

TEST_F(TariffCopyE2E, TariffDataGoToTheServerPcAndComeBack)
{
    fillModel();
    CConfigModel &model = theConfigModel();
    model.tariffSaved = 0;
    ASSERT_TRUE(tariffs::SendTariffFileToServer(nullptr));
    // A copy on the server PC is no save of the user's: no file of theirs holds the
    // data, and the close still offers to save them.
    EXPECT_EQ(model.tariffSaved, 0);
    const QByteArray sent = TariffFile::Encode("0522", 1, model.GetProviders(), CUtility::GetVersionString(3));
    ASSERT_GT(sent.size(), 3 * 1024);
    EXPECT_EQ(readFile(serverFile()), sent);

    // Another day: the model holds something else, then fetches the server PC's data.
    model.ClearProviders();
    model.GetProviders() << provider(1, "Vecchio", "");
    model.tariffFlag = 0;
    // A tariff file the user put in the folder the copy is received into.
    const QString own = CUtility::GetTmpFileFolder() + "Mie tariffe.trf";
    QFile ownFile(own);
    ASSERT_TRUE(ownFile.open(QIODevice::WriteOnly) && ownFile.write("mine") == 4);
    ownFile.close();
    EXPECT_EQ(tariffs::FetchTariffFileFromServer(nullptr), tariffs::FetchResult::Loaded);
    ASSERT_EQ(model.GetProviders().size(), 2);
    EXPECT_EQ(model.GetProviders()[0]->name, "Alfa");
    EXPECT_EQ(model.GetProviders()[1]->tables[0]->bands[6].size(), 12);
    EXPECT_EQ(model.tariffFlag, 1);
    // Expanded for the costing, and no copy left behind; the user's file stays.
    EXPECT_EQ(model.GetProviders()[1]->tables[0]->excluded, QStringList{"38"});
    EXPECT_EQ(QDir(CUtility::GetTmpFileFolder()).entryList({"*.trf"}), QStringList{"Mie tariffe.trf"});
    EXPECT_EQ(readFile(own), "mine");
    EXPECT_EQ(TariffFile::Encode("0522", 1, model.GetProviders(), CUtility::GetVersionString(3)), sent);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());
}

// A file on the server PC with two providers of one name, one of them with two tables
// of one name: received, the names are made unique and the user told.
TEST_F(TariffCopyE2E, RepeatedNamesOfAReceivedFileAreMadeUniqueAndSaid)
{
    tariffs::ProviderList repeated;
    repeated << provider(1, "Tim", "1055") << provider(2, "Tim", "1066");
    table(repeated[0], "Locali", {"0522"});
    table(repeated[0], "Locali", {"0044"});
    QFile onServer(serverFile());
    ASSERT_TRUE(onServer.open(QIODevice::WriteOnly));
    onServer.write(TariffFile::Encode("0522", 1, repeated, "02.31"));
    onServer.close();
    tariffs::FreeProviders(repeated);
    CConfigModel &model = theConfigModel();
    EXPECT_EQ(tariffs::FetchTariffFileFromServer(nullptr), tariffs::FetchResult::Loaded);
    ASSERT_EQ(model.GetProviders().size(), 2);
    EXPECT_EQ(model.GetProviders()[0]->name, "Tim");
    EXPECT_EQ(model.GetProviders()[1]->name, "Tim_1");
    ASSERT_EQ(model.GetProviders()[0]->tables.size(), 2);
    EXPECT_EQ(model.GetProviders()[0]->tables[1]->name, "Locali_1");
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].endsWith(
        "la tabella \"Locali\" del provider \"Tim\" è ora \"Locali_1\"\nil provider \"Tim\" è ora \"Tim_1\""))
        << testsupport::messageBoxTexts()[0].toStdString();
}

TEST_F(TariffCopyE2E, AMissingOrDamagedFileOnTheServerPcChangesNothing)
{
    fillModel();
    CConfigModel &model = theConfigModel();
    QFile::remove(serverFile());
    EXPECT_EQ(tariffs::FetchTariffFileFromServer(nullptr), tariffs::FetchResult::NotOnServer);
    EXPECT_EQ(model.GetProviders().size(), 2);
    EXPECT_TRUE(testsupport::messageBoxes().isEmpty());

    // A file cut in the middle of a provider.
    QByteArray cut = TariffFile::Encode("0522", 1, model.GetProviders(), "02.31");
    cut.chop(700);
    QFile damaged(serverFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(cut);
    damaged.close();
    model.tariffFlag = 0;
    EXPECT_EQ(tariffs::FetchTariffFileFromServer(nullptr), tariffs::FetchResult::Failed);
    ASSERT_EQ(model.GetProviders().size(), 2);
    EXPECT_EQ(model.GetProviders()[1]->tables[0]->bands[6].size(), 12);
    EXPECT_EQ(model.tariffFlag, 0);
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.contains("danneggiato"));
    EXPECT_TRUE(QDir(CUtility::GetTmpFileFolder()).entryList({"*.trf"}).isEmpty());
}

} // namespace
