// Message boxes and file dialogs: the real boxes' buttons, and the responders.
#include "platform/core/ProcessWide.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

// Checks the path from a flag word to a message box and back to the id of its answer, then the
// file requests that go through a replaceable handler. CreateMessageBox builds a real Qt box from
// the flags and MessageBoxResult turns its pressed button into an id, while MessageBox runs the
// whole path through the installed handler. The file tests put a function in the dialog's place,
// which records the request and returns chosen names, so what is checked is the work done around
// the dialog. Handlers are process-wide, so each test sets them through a ScopedHook.
TEST(MessageBoxes, FlagsGiveTheButtonsIconAndEscape)
{
    using B = QMessageBox;
    struct Case {
        unsigned flags;
        QList<B::StandardButton> buttons;
        B::Icon icon;
        B::StandardButton defaultButton;
        B::StandardButton escape; // NoButton: the box has none
    };
    // 0x100 makes the second button the default and 0x200 the third: Yes/No/Cancel then starts on
    // No, and Abort/Retry/Ignore on Ignore. Escape answers Cancel where there is one, or the
    // single OK; Yes/No and Abort/Retry/Ignore have no such button, so Escape has no answer there.
    const QList<Case> cases = {
        {MB_OK, {B::Ok}, B::NoIcon, B::Ok, B::Ok},
        {MB_OKCANCEL | MB_ICONQUESTION, {B::Ok, B::Cancel}, B::Question, B::Ok, B::Cancel},
        {MB_YESNO | MB_ICONEXCLAMATION, {B::Yes, B::No}, B::Warning, B::Yes, B::NoButton},
        {MB_YESNOCANCEL | 0x100, {B::Yes, B::No, B::Cancel}, B::NoIcon, B::No, B::Cancel},
        {MB_RETRYCANCEL | MB_ICONSTOP, {B::Retry, B::Cancel}, B::Critical, B::Retry, B::Cancel},
        {MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | 0x200, {B::Abort, B::Retry, B::Ignore},
         B::Information, B::Ignore, B::NoButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        auto box = CreateMessageBox({"Testo", "Messaggio per l'utente", c.flags});
        EXPECT_EQ(box->windowTitle(), "Messaggio per l'utente");
        EXPECT_EQ(box->text(), "Testo");
        EXPECT_EQ(box->icon(), c.icon);
        QList<B::StandardButton> shown;
        for (QAbstractButton *b : box->buttons())
            shown.append(box->standardButton(b));
        // Qt orders the buttons by the habits of the desktop it runs on, so both lists are sorted
        // and only their contents are compared.
        std::sort(shown.begin(), shown.end());
        QList<B::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        EXPECT_EQ(box->escapeButton(), c.escape == B::NoButton ? nullptr : box->button(c.escape));
    }
}

// Return on the shown box presses the button the flags make its default, and no other:
// the answer a user's Enter gives.
TEST(MessageBoxes, EnterPressesTheDefaultButton)
{
    // The default counts from the left of the flag's name: the second of OK/Cancel is Cancel, the
    // second of Yes/No is No, and the third of Yes/No/Cancel is Cancel.
    const struct {
        unsigned flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {unsigned(MB_YESNOCANCEL) | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, IDCANCEL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(testsupport::enterOn({"Testo", "Messaggio per l'utente", c.flags}), c.answer);
    }
}

TEST(MessageBoxes, ThePressedButtonGivesItsId)
{
    const QList<QPair<QMessageBox::StandardButton, int>> map = {
        {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Yes, IDYES},
        {QMessageBox::No, IDNO},       {QMessageBox::Abort, IDABORT},   {QMessageBox::Retry, IDRETRY},
        {QMessageBox::Ignore, IDIGNORE},
    };
    for (const auto &[button, id] : map) {
        QMessageBox box;
        box.addButton(button);
        // The box is never shown; click() alone is enough to make the button the pressed one.
        box.button(button)->click();
        EXPECT_EQ(MessageBoxResult(box), id);
    }
}

TEST(MessageBoxes, InstalledRealBoxRunsAndAnswers)
{
    platform::ScopedHook<&platform::SetMessageBoxHandler> boxes{platform::MessageBoxHandler()};
    // The real dialogs are installed.
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs;
    // InstallStandardDialogs sets handlers for the whole process. Holding each hook in a scope
    // first keeps the real dialogs from staying installed for later tests, where they would wait
    // for a user.
    platform::ScopedHook<&platform::SetColourDialogHandler> colourDialogs;
    platform::ScopedHook<&platform::SetPrintDialogHandler> printDialogs;
    platform::ScopedHook<&platform::SetPrintPreviewHandler> previews;
    InstallStandardDialogs();
    // Must be queued before the call below, which blocks until the box is answered. The timer
    // fires inside the box's own event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    const int answer = MessageBox("Salvare le modifiche?", "Veldmark2", MB_YESNO);
    EXPECT_EQ(answer, IDNO);
}

TEST(FileDialogs, ResponderGetsTheRequestAndSaveAddsTheExtension)
{
    FileDialogRequest seen;
    // Returns two names whatever was asked for, so the differences below come from GetFileNames: a
    // single save keeps the first and turns "/tmp/config" into "/tmp/config.vdm".
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&seen](const FileDialogRequest &r) {
        seen = r;
        return QStringList{"/tmp/config", "/tmp/other.cfg"};
    });
    FileDialogRequest r;
    r.save = true;
    r.title = "Salva configurazione";
    r.filter = "File di configurazione (*.vdm)|*.vdm||";
    r.defaultExtension = "vdm";
    EXPECT_EQ(GetFileNames(r), QStringList{"/tmp/config.vdm"}); // one file unless asked for more
    EXPECT_EQ(seen.title, "Salva configurazione");

    r.save = false;
    // When opening, both names come back as they are; the default extension is not added to
    // "/tmp/config".
    r.multiple = true;
    EXPECT_EQ(GetFileNames(r), (QStringList{"/tmp/config", "/tmp/other.cfg"}));

    fileDialogs.Set({});
    EXPECT_TRUE(GetFileName(r).isEmpty()); // without a handler: cancelled, nothing opens
}

TEST(FileDialogs, FiltersBecomeNameFilters)
{
    // The filter string is a row of description and pattern pairs divided by bars. The pattern is
    // added in brackets even when the description already shows it, and "; " between patterns
    // becomes a space. A description without a pattern, as in the last check, gives no filter.
    EXPECT_EQ(ToNameFilters("Tariffe (*.trf)|*.trf|Tutti i file (*.*)|*.*||"),
              (QStringList{"Tariffe (*.trf) (*.trf)", "Tutti i file (*.*) (*.*)"}));
    EXPECT_EQ(ToNameFilters("Audio|*.mp3; *.wav||"), QStringList{"Audio (*.mp3 *.wav)"});
    EXPECT_TRUE(ToNameFilters("").isEmpty());
    EXPECT_TRUE(ToNameFilters("Solo descrizione").isEmpty());
}

TEST(FileDialogs, EachKindOpensInTheFolderItWasLastPickedIn)
{
    const QString root = testsupport::tempRoot() + "/folder-memory";
    // The folders must really exist, because a remembered folder that is missing is not offered.
    // The picked files need not exist.
    for (const char *sub : {"/calls", "/tariffs"})
        ASSERT_TRUE(QDir().mkpath(root + sub));
    QMap<QString, QString> kept;
    // The memory is a pair of functions, one to read the folder of a kind and one to store it;
    // here both work on the map.
    platform::ScopedHook<&SetFolderMemory> memory(
        {[&](const QString &kind) { return kept.value(kind); },
         [&](const QString &kind, const QString &folder) { kept.insert(kind, folder); }});
    QString offered;
    QStringList answer;
    platform::ScopedHook<&SetFileDialogHandler> dialogs([&](const FileDialogRequest &r) {
        offered = r.folder;
        return answer;
    });
    // Returns the folder offered when the dialog opened, not the one just picked. A pick therefore
    // shows its effect only in the next call of the same kind, and an empty list of chosen names
    // stands for a cancel.
    const auto pick = [&](const QString &kind, const QStringList &chosen, const QString &fileName = {}) {
        FileDialogRequest r;
        r.kind = kind;
        r.fileName = fileName;
        answer = chosen;
        GetFileName(r);
        return offered;
    };
    // Before any pick: the home folder, never the program's current one.
    EXPECT_EQ(pick("calls", {root + "/calls/a.csv"}), QDir::homePath());
    // The call before was offered the home folder and picked calls/a.csv, so its folder is offered
    // now.
    EXPECT_EQ(pick("calls", {}), root + "/calls");
    EXPECT_EQ(pick("trf", {root + "/tariffs/t.trf"}), QDir::homePath()); // each kind its own
    EXPECT_EQ(pick("calls", {}), root + "/calls");                       // a cancel changes nothing
    EXPECT_EQ(pick("trf", {}), root + "/tariffs");
    EXPECT_EQ(pick("trf", {}, "nuovo.trf"), root + "/tariffs"); // a name alone goes into it
    // A proposed path keeps its own folder; a folder gone since is not offered.
    EXPECT_EQ(pick("calls", {}, "/srv/x.csv"), QString());
    // The map still holds this folder afterwards, so falling back to home comes from checking the
    // disk and not from a lost entry.
    ASSERT_TRUE(QDir(root + "/calls").removeRecursively());
    EXPECT_EQ(pick("calls", {}), QDir::homePath());
    EXPECT_EQ(pick(QString(), {root + "/tariffs/u.trf"}), QString()); // a request of no kind is left alone
    // The request without a kind stored nothing, although it picked a file, so only the two named
    // kinds are there.
    EXPECT_EQ(kept.keys(), (QStringList{"calls", "trf"}));
}
