// Options (language switch) and the settings file SERVIniFile.cfg.
#include "tests/server/windows/Fixture.h"
#include "tests/common/ForkedChild.h"

#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/core/SingleInstance.h"
#include "server/windows/OptionsDlg.h"
#include "settings/ServIniFile.h"
#include "server/windows/StatusLamp.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace server;

using namespace platform;

namespace {
// Builds the 56 bytes that open a settings file: the version in 4 little-endian bytes, then a
// 52-byte title field padded with zeros. The title is written over the zeros in place, so the
// field keeps its 52 bytes as long as the title is no longer than that.
QByteArray header(const QByteArray &title, qint32 version = 0)
{
    QByteArray out(4, '\0');
    qToLittleEndian(version, out.data());
    QByteArray t(52, '\0');
    t.replace(0, title.size(), title);
    return out + t;
}
// Builds one record: tag and length as little-endian 32-bit numbers, then the value. The length is
// that of the value unless the caller passes another, which lets a test write a record whose
// length field disagrees with the bytes that follow.
QByteArray record(quint32 tag, const QByteArray &value, std::optional<qint32> length = {})
{
    QByteArray out(8, '\0');
    qToLittleEndian(tag, out.data());
    qToLittleEndian<qint32>(length.value_or(qint32(value.size())), out.data() + 4);
    return out + value;
}
// A failed assertion here returns from this helper alone, so a caller that must stop as well wraps
// the call in ASSERT_NO_FATAL_FAILURE. The file is closed, and its bytes flushed, when f goes out
// of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A file that cannot be opened reads as empty, so a comparison with expected contents fails
// instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
const QByteArray kTitle = "Velto Lirna SERVER - Ketra 2005 -";
} // namespace

TEST(ServIniFile, WritesTheHeaderAndTheLanguageRecord)
{
    CServIniFile settings;
    EXPECT_EQ(settings.GetLanguage(), "Italiano");
    EXPECT_EQ(settings.GetPreviousLanguage(), "Italiano");
    EXPECT_TRUE(settings.GetFilePath().endsWith("/Config/SERVIniFile.cfg"));
    ASSERT_TRUE(settings.SetLanguage("Francese"));
    ASSERT_EQ(settings.Save(), 1);
    // The title field ends with the end mark; the end record counts the one before it.
    EXPECT_EQ(readFile(settings.GetFilePath()).toHex(),
              (header(kTitle, 0).replace(52, 4, "END\x01") + record(10, QByteArray("Francese", 9))
               + record(0xFFFF, QByteArray("\x01\0\0\0", 4)))
                  .toHex());

    // A second object has nothing in memory from the first, so the language it reports was read
    // from the disk.
    CServIniFile again;
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.GetLanguage(), "Francese");
}

TEST(ServIniFile, ForeignMissingOrDamagedFilesLeaveTheDefaults)
{
    CServIniFile settings;
    const QString path = settings.GetFilePath();
    // The two false lengths, 4000 and -5, stand before a value of 8 real bytes. The cut-off header
    // stops at 30 of its 56 bytes. Where a record names a language it is not the default, so a
    // record wrongly taken would show.
    const QList<QPair<const char *, QByteArray>> files = {
        {"foreign title", header("Velto Lirna CONFIGURATOR - Ketra 2005 -") + record(10, QByteArray("Inglese", 8))},
        {"value longer than the reader holds", header(kTitle) + record(10, QByteArray(600, 'x'))},
        {"length past the end", header(kTitle) + record(10, QByteArray("Inglese", 8), 4000)},
        {"negative length", header(kTitle) + record(10, QByteArray("Inglese", 8), -5)},
        {"cut-off header", header(kTitle).left(30)},
    };
    for (const auto &[what, bytes] : files) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(writeFile(path, bytes));
        // A fresh object for each file, so the default seen below cannot be left over from the
        // case before.
        CServIniFile s;
        EXPECT_EQ(s.Load(), 0);
        EXPECT_EQ(s.GetLanguage(), "Italiano");
    }
    QFile::remove(path);
    CServIniFile missing;
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_EQ(missing.GetLanguage(), "Italiano");
}

TEST(ServIniFile, ReadsTheLanguageTagOnItsLow16BitsAndSkipsOthers)
{
    CServIniFile settings;
    // 0x5A5A000A has 0x000A, that is 10, in its low 16 bits and so counts as the language record.
    // Tag 11 comes after it with another language's name, which would win if the reader took it.
    // The title field carries no end mark here and no end record follows, and the load still
    // succeeds.
    writeFile(settings.GetFilePath(), header(kTitle, 231) + record(3, "abc") + record(0x5A5A000A, QByteArray("Spagnolo", 9))
                                          + record(11, QByteArray("Inglese", 8)));
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.GetLanguage(), "Spagnolo");
}

TEST_F(ServerWindow, SettingsFileIsReadWhenTheWindowIsBuiltAndWrittenWhenItGoes)
{
    // The file must be on disk before open(), because building the window is what reads it into
    // the shared settings object.
    CServIniFile file;
    ASSERT_TRUE(file.SetLanguage("Inglese"));
    ASSERT_EQ(file.Save(), 1);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(theServIniFile().GetLanguage(), "Inglese");
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connect");
    EXPECT_EQ(dlg->GetDlgItemText(1019), "Clients currently connected");
    EXPECT_EQ(FindAction(&dlg->TrayMenu(), CServerDlg::ID_CLOSE)->text(), "Close");

    // With the file gone and the new language held in memory, a file found after the reset can
    // only come from the window's end.
    QFile::remove(file.GetFilePath());
    theServIniFile().SetLanguage("Spagnolo");
    dlg.reset();
    CServIniFile written;
    ASSERT_EQ(written.Load(), 1);
    EXPECT_EQ(written.GetLanguage(), "Spagnolo");
    // The locale belongs to the process, not to the window, so the program's Italian is put back
    // for the tests that run after this one.
    CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc");
}

TEST_F(ServerWindow, OptionsSwitchTheLanguageOfEveryText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(restore());
    QStringList languages;
    QString shown;
    // The responder is set before the menu action is triggered and runs while the dialog is open,
    // so languages and shown are filled when choose returns. It stays installed after that, which
    // is why language is captured by value: a reference to the parameter would dangle.
    auto choose = [&](const QString &language) {
        answerNextDialogs([&, language](Dialog &d) {
            auto *options = dynamic_cast<COptionsDlg *>(&d);
            ASSERT_NE(options, nullptr);
            auto *combo = options->Item<QComboBox>(COptionsDlg::IDC_LANGUAGES);
            languages.clear();
            for (int i = 0; i < combo->count(); ++i)
                languages << combo->itemText(i);
            // Read before the combo is changed, so it holds what the dialog offered on opening:
            // the language in use.
            shown = combo->currentText();
            combo->setCurrentText(language);
            options->Item<QPushButton>(IDOK)->click();
        });
        FindAction(&dlg->SystemMenu(), CServerDlg::IDM_OPTIONS)->trigger();
    };

    // The language already in use changes nothing.
    choose("Italiano");
    EXPECT_EQ(languages, (QStringList{"Italiano", "Inglese", "Spagnolo", "Francese"}));
    EXPECT_EQ(shown, "Italiano");
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connetti");
    EXPECT_EQ(theServIniFile().GetLanguage(), "Italiano");

    // Connected, so the button reads "Disconnetti" before the switch.
    dlg->SendCommand(CServerDlg::IDC_CONNECT);
    ASSERT_NO_FATAL_FAILURE(endLineWait());
    choose("Inglese");
    EXPECT_EQ(shown, "Italiano");
    EXPECT_EQ(theServIniFile().GetLanguage(), "Inglese");
    EXPECT_EQ(theServIniFile().GetPreviousLanguage(), "Italiano");
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Disconnect");
    EXPECT_EQ(dlg->GetDlgItemText(1019), "Clients currently connected");
    EXPECT_EQ(dlg->Item<QGroupBox>(1018)->title(), "PABX / Server");
    EXPECT_EQ(FindAction(&dlg->SystemMenu(), CServerDlg::IDM_OPTIONS)->text(), "Options");
    EXPECT_EQ(FindAction(&dlg->SystemMenu(), CServerDlg::IDM_ABOUTBOX)->text(), "About Veldmark2...");
    EXPECT_EQ(FindAction(&dlg->TrayMenu(), CServerDlg::ID_CLOSE)->text(), "Close");
    EXPECT_EQ(dlg->Lamp(CServerDlg::IDC_PABX_RX)->Caption(), "RX");
    // The core's texts follow too, and the COM button still knows it is connected.
    EXPECT_FALSE(dlg->GetDlgItem(CServerDlg::IDC_COM)->isEnabled());
    // The same command now disconnects, which shows that the connected state outlived the change
    // of texts.
    dlg->SendCommand(CServerDlg::IDC_CONNECT);
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connect");
    EXPECT_TRUE(dlg->GetDlgItem(CServerDlg::IDC_COM)->isEnabled());

    // From one translation to another.
    choose("Francese");
    EXPECT_EQ(shown, "Inglese");
    // The previous language moves along by one with each switch: Italiano to Inglese left Italiano
    // here, Inglese to Francese leaves Inglese.
    EXPECT_EQ(theServIniFile().GetPreviousLanguage(), "Inglese");
    EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_CONNECT), "Connecter");
    EXPECT_EQ(dlg->GetDlgItemText(1019), "Clients actuellement connectés");
    EXPECT_EQ(FindAction(&dlg->TrayMenu(), CServerDlg::ID_SHOW)->text(), "Afficher");

    // Cancel keeps it.
    answerNextDialogs([](Dialog &d) {
        // The combo is really changed before Cancel, so a dialog that applied its selection on any
        // close would be caught.
        d.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES)->setCurrentText("Spagnolo");
        d.Item<QPushButton>(IDCANCEL)->click();
    });
    dlg->OnOptions();
    EXPECT_EQ(theServIniFile().GetLanguage(), "Francese");
    CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc");
}

namespace {
// Chooses a language in the Options as a user does (the combo, then OK).
void chooseLanguage(CServerDlg &dlg, const QString &language)
{
    // The responder must be in place before the trigger below opens the modal dialog. It returns
    // nothing to the caller, so tests check the settings object or the file to learn whether the
    // choice was taken.
    platform::Dialog::SetModalResponder([language](Dialog &d) {
        d.Item<QComboBox>(COptionsDlg::IDC_LANGUAGES)->setCurrentText(language);
        d.Item<QPushButton>(IDOK)->click();
    });
    FindAction(&dlg.SystemMenu(), CServerDlg::IDM_OPTIONS)->trigger();
}
} // namespace

// What the window says under the client list is said again in the language chosen,
// and so is the tray's warning: no line of the former language is left.
TEST_F(ServerWindow, TheNoticeAndTheTrayWarningFollowALanguageChange)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // A guard rather than a last line, so that Italian comes back even when a failed assertion
    // leaves the test early.
    const auto italian = qScopeGuard([] { CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc"); });
    // The data folder held at the start moved aside and a copy put in its place: the
    // save fails, and its reason is the server's own words too.
    const QString folder = testsupport::tempRoot() + "/held";
    const QString aside = folder + ".aside";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The leading :: reaches the system call, since the fixture's own open() hides that name here.
    // The descriptor stands for the directory itself, not its name, so it still means the first
    // folder after the rename below.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    core.DataItems().SetHeldFolder(platform::HeldFolder(fd));
    ::close(fd);
    const QString path = folder + "/DataServer358.dts";
    core.DataItems().SetFilePath(path);
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    // Taken after the rename, because canonicalFilePath() gives an empty string for a path that
    // does not exist.
    const QString now = QFileInfo(aside).canonicalFilePath();
    // Runs the save at once instead of waiting for its timer. It fails because the path now leads
    // into the new folder.
    core.OnTimer(CServerCore::TimerSave);
    // This makes kMaxClientId + 1 calls, enough to bring up the notice that the connections are
    // all taken.
    for (int k = 0; k <= CServerCore::kMaxClientId; ++k)
        addClient("", "");
    const QString tip = "Veldmark2\n";
    // Waits until the Italian warning is up, so the first switch has a text to replace.
    ASSERT_TRUE(testsupport::waitFor([&] { return dlg->Tray().ToolTip().startsWith(tip + "Tutti"); }))
        << dlg->Tray().ToolTip().toStdString();
    struct Case {
        const char *language;
        // The connections line comes first and the save failure second. The paths are the same in
        // each language and only the words around them change.
        QString notice;
    };
    const Case cases[] = {
        {"Inglese",
         "All 254 client connections are taken: new connections are refused.\n"
         "The server's data could not be saved to "
             + path + ": " + folder + " is no longer the data folder opened at the start, which is now " + now},
        {"Francese",
         "Les 254 connexions des clients sont occupées : les nouvelles connexions sont refusées.\n"
         "Impossible d'enregistrer les données du serveur dans "
             + path + " : " + folder + " n'est plus le dossier de données ouvert au démarrage, qui est maintenant "
             + now},
        {"Italiano",
         "Tutti i 254 collegamenti dei client sono occupati: le nuove connessioni sono rifiutate.\n"
         "Impossibile salvare i dati del server in "
             + path + ": " + folder + " non è più la cartella dei dati aperta all'avvio, che ora è " + now},
    };
    // Each case starts from the language the one before it left, so the last one also covers the
    // way back from a translation to Italian.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        chooseLanguage(*dlg, c.language);
        ASSERT_EQ(theServIniFile().GetLanguage(), c.language);
        EXPECT_EQ(dlg->GetDlgItemText(CServerDlg::IDC_NOTICE), c.notice);
        // Compared whole, so one line left in the former language would fail it.
        EXPECT_EQ(dlg->Tray().ToolTip(), tip + c.notice);
    }
}

// The choice is on disk once it is made: a server killed then (SIGKILL, no destructor,
// no close) leaves it, and the run command's language, read from the file, follows.
TEST_F(ServerWindow, TheLanguageChosenIsWrittenWhenChosenAndOutlivesAKill)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString path = theServIniFile().GetFilePath();
    // With no file there beforehand, the one loaded at the end must have been written by the
    // child.
    QFile::remove(path);
    // This process as it is now, its window open: the choice, then the kill. A copy
    // that hangs is ended with the case.
    testsupport::ForkedChild child([&] {
        // The child works on its own copy of the memory but on the same disk. Its choice therefore
        // reaches the file and not this process's settings object, as the checks below expect.
        chooseLanguage(*dlg, "Spagnolo");
        ::raise(SIGKILL);
    });
    ASSERT_TRUE(child.started());
    const std::optional<int> status = child.WaitForEnd(testsupport::kUntilTheBound);
    ASSERT_TRUE(status) << "the child chose nothing in time";
    // WTERMSIG has a meaning only when WIFSIGNALED is true, so that is asked first. A normal exit
    // or another signal, such as a crash before the kill, fails here.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
    CServIniFile written;
    ASSERT_EQ(written.Load(), 1) << "no file, or not a sound one, after the kill";
    EXPECT_EQ(written.GetLanguage(), "Spagnolo");
    EXPECT_EQ(theServIniFile().GetLanguage(), "Italiano") << "this process chose nothing";
    EXPECT_EQ(ServerLanguage(), "Spagnolo") << "what the run command speaks";
}

TEST_F(ServerWindow, AChoiceThatCannotBeWrittenIsSaid)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QString path = theServIniFile().GetFilePath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    // Emptied just before the choice, so the count of one below is the failed save's message
    // alone.
    testsupport::clearMessageBoxes();
    chooseLanguage(*dlg, "Inglese");
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    // The message is already in English: the switch of language takes effect even though the file
    // could not be written.
    EXPECT_TRUE(testsupport::messageBoxes()[0].text.startsWith("The chosen language cannot be saved in "
                                                               + QDir::toNativeSeparators(path) + " ("))
        << testsupport::messageBoxes()[0].text.toStdString();
    // The folder is removed so that later tests can write the settings file at this path again.
    QDir().rmdir(path);
    CLocale::SetProgramDefaults("Italiano", "LocaleServ.loc");
}

// A cut settings file: kept beside under a numbered name at the window's start, said
// above the client list (with the core's own notices) and in the log.
TEST_F(ServerWindow, ADamagedSettingsFileIsKeptBesideAndSaid)
{
    const QString path = CServIniFile().GetFilePath();
    CServIniFile sound;
    ASSERT_TRUE(sound.SetLanguage("Inglese"));
    ASSERT_EQ(sound.Save(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file has 56 + 16 + 12 = 84 bytes, "Inglese" taking 8 with its closing zero. The
    // cut keeps 72, which drops exactly the end record while the language record stays readable.
    const QByteArray cut = f.readAll().left(56 + 8 + 8); // header and language record, no end
    f.close();
    // The plain .damaged name is already taken, so the new copy has to go to .damaged.2 and leave
    // the earlier one as it was.
    ASSERT_NO_FATAL_FAILURE(writeFile(path + ".damaged", "an earlier copy"));
    ASSERT_NO_FATAL_FAILURE(writeFile(path, cut));
    ASSERT_NO_FATAL_FAILURE(open());
    const QString notice = dlg->Item<QLabel>(CServerDlg::IDC_NOTICE)->text();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path + ".damaged.2"))) << notice.toStdString();
    EXPECT_EQ(readFile(path + ".damaged.2"), cut);
    EXPECT_EQ(readFile(path + ".damaged"), "an earlier copy");
    EXPECT_EQ(theServIniFile().GetLanguage(), "Italiano") << "a cut file gives nothing";
    // The core's notices come and go beside it.
    host.ShowNotice("core notice");
    EXPECT_TRUE(dlg->Item<QLabel>(CServerDlg::IDC_NOTICE)->text().contains(path + ".damaged.2"));
    EXPECT_TRUE(dlg->Item<QLabel>(CServerDlg::IDC_NOTICE)->text().contains("core notice"));
    // Closing the window saves the settings, so the path holds a file that loads again.
    dlg.reset();
    CServIniFile written;
    EXPECT_EQ(written.Load(), 1) << "a new file is begun at close";
}
