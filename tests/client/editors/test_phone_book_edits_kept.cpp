// The system phone book's edits in Veldmark2Net's main window, offline: they travel in
// files of their own (.rub), never in a saved configuration. A configuration save says
// so; the close and every road that drops them asks (save them to their file, or drop
// them), a "Sì" never ends with them lost, and a load of a configuration keeps them.
#include "client/editors/RubFile.h"
#include "client/editors/SysRubDlg.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/MainMenu.h"
#include "model/ProgParam.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/client/editors/MainFrameFixture.h"
#include "tests/client/editors/PhoneBookInput.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>

using namespace net;
using namespace platform;

namespace {

const QString kSaveBook = "Le modifiche alla rubrica di sistema non sono salvate né inviate al centralino, e il file "
                          "di configurazione non le contiene: andrebbero perse. Vuoi salvare la rubrica di sistema "
                          "in un suo file (.rub)?";
const QString kNotInTheFile = "Le modifiche alla rubrica di sistema non sono nel file di configurazione, che non "
                              "contiene la rubrica: salvarla nel suo file (.rub) dalla finestra \"Rubrica di "
                              "sistema\", o inviarla al centralino.";

QString entry000()
{
    return phonebookinput::entry(0);
}

class PhoneBookEditsKept : public MainFrameFixture
{
protected:
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        frame->SetFirstStart(false);
        frame->ApplyAccessLevel(2); // a new offline configuration of the main password
        frame->show();
        // Each kind of file the test's: an empty answer is a cancelled dialog.
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            asked << r.kind;
            const QString answer = files.value(r.kind);
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        });
    }

    void editEntry000(const QString &number, const QString &note) { phonebookinput::editEntry(bar, 0, number, note); }

    // The connection flow's "Nuova configurazione", its first row confirmed.
    void newOfflineConfiguration()
    {
        int modes = 0;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            if (dynamic_cast<CConnectModeDlg *>(&d)) {
                d.Item<QRadioButton>(CConnectModeDlg::IDC_NEW_OFFLINE)->setChecked(true);
                d.SendCommand(++modes > 1 ? IDCANCEL : IDOK); // a road given up comes back here
            } else if (dynamic_cast<CConfigModeDlg *>(&d)) {
                d.SendCommand(IDOK);
            } else {
                ADD_FAILURE() << d.objectName().toStdString();
                d.SendCommand(IDCANCEL);
            }
        });
        frame->ConnectionFlow();
    }

    QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    QTemporaryDir dir;
    QMap<QString, QString> files; // kind ("lir", "rub") -> the file the dialog gives
    QStringList asked;
};

} // namespace

TEST_F(PhoneBookEditsKept, AConfigurationSaveSaysTheyAreNotInItAndTheCloseAsksUntilTheyAreKept)
{
    EXPECT_TRUE(testsupport::allTranslated(
        {kNotInTheFile,
         "Le modifiche alla rubrica di sistema non sono salvate né inviate al centralino, e il file di configurazione "
         "non le contiene: andrebbero perse.",
         "Vuoi inviarle ora al centralino?", "Vuoi salvare la rubrica di sistema in un suo file (.rub)?"}));
    ASSERT_NO_FATAL_FAILURE(editEntry000("0612345678", "Dottore"));
    EXPECT_EQ(g_configModified, 0) << "no item of the saved configuration changed";

    // "Salva configurazione": the file holds no trace of the phone book, and the user is told.
    files["lir"] = dir.filePath("pb.lir");
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kNotInTheFile});
    const QByteArray lir = fileBytes(files["lir"]);
    EXPECT_GT(lir.size(), 140);
    EXPECT_FALSE(lir.contains("0612345678"));
    EXPECT_FALSE(lir.contains("Dottore"));

    // The close asks about them, and nothing but a kept phone book or a "No" lets it end.
    const struct {
        const char *name;
        int answer;
        QString rubFile; // what the save dialog gives; empty: cancelled
        bool closes;
    } roads[] = {
        {"Annulla", IDCANCEL, {}, false},
        {"Enter: Sì, and the file dialog cancelled", DefaultButton(MB_YESNOCANCEL), {}, false},
        {"Sì, saved to pb.rub", IDYES, dir.filePath("pb.rub"), true},
    };
    for (const auto &road : roads) {
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({road.answer});
        files["rub"] = road.rubFile;
        EXPECT_EQ(frame->close(), road.closes) << road.name;
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSaveBook}) << road.name;
        EXPECT_EQ(testsupport::messageBoxes().value(0).flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)) << road.name;
        EXPECT_EQ(entry000(), "0612345678|Dottore") << road.name;
    }
    // The phone book's own file holds the edit.
    QList<RubFile::Record> records;
    ASSERT_EQ(RubFile::Parse(fileBytes(dir.filePath("pb.rub")), g_phoneBookFileHeader, records), RubFile::Status::Ok);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0].code, "000");
    EXPECT_EQ(records[0].number, "0612345678");
    EXPECT_EQ(records[0].note, "Dottore");
}

TEST_F(PhoneBookEditsKept, ALoadKeepsThemAndARoadThatDropsThemAsksFirst)
{
    // A configuration saved before the edit, loaded after it: the file holds no phone
    // book, so the edit stays, and is still asked about.
    files["lir"] = dir.filePath("before.lir");
    ASSERT_TRUE(frame->RouteCommand(ID_SAVE_CONFIGURATION));
    ASSERT_NO_FATAL_FAILURE(editEntry000("0612345678", "Dottore"));
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(frame->RouteCommand(ID_LOAD_CONFIGURATION));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
    EXPECT_EQ(entry000(), "0612345678|Dottore");
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());

    // "Nuova configurazione" would drop them: Annulla keeps them; Sì with the file
    // dialog cancelled keeps them too.
    for (int answer : {IDCANCEL, IDYES}) {
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({answer});
        files["rub"].clear();
        ASSERT_NO_FATAL_FAILURE(newOfflineConfiguration());
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSaveBook}) << answer;
        EXPECT_EQ(entry000(), "0612345678|Dottore") << answer;
    }
    // Sì, saved: the new configuration replaces the book, which its file keeps.
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDYES});
    files["rub"] = dir.filePath("kept.rub");
    ASSERT_NO_FATAL_FAILURE(newOfflineConfiguration());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSaveBook});
    EXPECT_EQ(entry000(), "|") << "a new configuration";
    EXPECT_TRUE(fileBytes(dir.filePath("kept.rub")).contains("0612345678"));
    // Nothing is left to ask about.
    testsupport::clearMessageBoxes();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('\n').toStdString();
}

TEST_F(PhoneBookEditsKept, EditsKeptInTheirFileOrDroppedByTheUserAreAskedAboutNoMore)
{
    // Saved from the phone book's own window: the close asks nothing.
    ASSERT_NO_FATAL_FAILURE(editEntry000("0612345678", "Dottore"));
    files["rub"] = dir.filePath("own.rub");
    ASSERT_TRUE(SavePhoneBookAs(theConfigModel().GetRubrica(), frame));
    EXPECT_FALSE(theConfigModel().HasUnkeptPhoneBookEdits());
    // A later edit is work again; "No" at the close drops it, as the user says.
    ASSERT_NO_FATAL_FAILURE(editEntry000("0698765432", "Farmacia"));
    EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({IDNO});
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kSaveBook});
}
