// A close request (Ctrl+C, TERM, HUP) over Qt's own dialogs and the confirmations they
// open inside: "Sì" to the program's question ends each window as its Escape does,
// innermost first, so Qt's "delete?" and "replace?" answer "No" and nothing is
// deleted or overwritten; then the main window closes.
#include "platform/core/ProcessWide.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/EndAsEscape.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/ModalGuard.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kQuestion = QStringLiteral("È stata chiesta la chiusura, ma una finestra è ancora aperta. Chiuderla?");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program's main window and its door; the question is answered by answer.
class CloseRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.resize(400, 300);
        window.show();
        door = std::make_unique<CloseOnSignals>(kQuestion, &window, [this] { ++closed; });
    }

    // Raises sig once the window that asks now is a message box saying asked (Qt's
    // own confirmation, opened inside its dialog).
    void raiseOverBox(const QString &asked, int sig)
    {
        QTimer::singleShot(0, [this, asked, sig] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            confirmationOpen = box && box->isVisible() && box->text().contains(asked);
            ::raise(sig);
        });
    }

    QTemporaryDir dir;
    QWidget window;
    int closed = 0;
    bool confirmationOpen = false;
    QStringList asked;
    ScopedHook<&SetMessageBoxHandler> answer{[this](const MessageBoxRequest &r) {
        asked << r.text;
        return int(IDYES);
    }};
    std::unique_ptr<CloseOnSignals> door;
};

} // namespace

// Enter on the question keeps the window over the program, with what was typed there,
// and the program: its "Sì" would drop that work. (The question of all four programs
// with windows that ask.)
TEST_F(CloseRequest, EnterOnTheQuestionKeepsTheWindowAndItsWork)
{
    QDialog dialog(&window);
    auto *edit = new QLineEdit(&dialog);
    bool askedOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(edit, QStringLiteral("7482"));
        const testsupport::AnswerWithEnter enter;
        testsupport::clearMessageBoxes();
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxes().isEmpty(); }));
        askedOpen = dialog.isVisible();
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kQuestion});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit->text(), "7482");
        dialog.reject(); // the user goes on and leaves it
    });
    const testsupport::ModalGuard guard(60000);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(askedOpen);
    EXPECT_TRUE(asked.isEmpty()) << "the test's own answer was never asked";
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(window.isVisible());
}

// "Sì" to the close request over a sheet holding typed work ends it without asking about
// that work again: the user has just answered for it. The program's window then closes.
TEST_F(CloseRequest, SiEndsASheetHoldingTypedWorkWithoutAskingAgain)
{
    PropertySheet sheet(QStringLiteral("Numeri telefonici"), &window);
    PropertyPage page;
    auto *edit = new QLineEdit(&page);
    (new QVBoxLayout(&page))->addWidget(edit);
    sheet.AddPage(&page);
    bool typed = false;
    QTimer::singleShot(0, &sheet, [&] {
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClicks(edit, QStringLiteral("0612"));
        typed = sheet.HoldsTypedWork();
        ASSERT_EQ(::raise(SIGTERM), 0);
    });
    const testsupport::ModalGuard guard(60000);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(typed);
    EXPECT_EQ(asked, QStringList{kQuestion}) << "only the close request's question";
    EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << "the window closes after";
}

// Qt's file dialog, "Elimina" from a file's menu: Qt asks "are you sure?" (default No).
TEST_F(CloseRequest, SiOverTheFileDialogsDeleteQuestionDeletesNothing)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        closed = 0;
        asked.clear();
        window.show();
        const QString kept = dir.filePath("keep.lir");
        ASSERT_TRUE(writeFile(kept, "programmazione"));
        QFileDialog dialog(&window, QStringLiteral("Salva configurazione"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            // The file, picked in the list once the folder is read, and its menu.
            ASSERT_TRUE(testsupport::waitFor([&] {
                dialog.selectFile(QStringLiteral("keep.lir"));
                return list->selectionModel() && !list->selectionModel()->selectedRows().isEmpty();
            }));
            const QModelIndex picked = list->selectionModel()->selectedRows().first();
            QTimer::singleShot(0, &dialog, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                auto *remove = dialog.findChild<QAction *>(QStringLiteral("qt_delete_action"));
                ASSERT_NE(remove, nullptr);
                ASSERT_TRUE(remove->isEnabled());
                raiseOverBox(QStringLiteral("keep.lir"), sig);
                menu->setActiveAction(remove);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
            });
            emit list->customContextMenuRequested(list->visualRect(picked).center());
        });
        const testsupport::ModalGuard guard(60000);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(confirmationOpen) << "Qt's confirmation was open when the signal came";
        EXPECT_EQ(asked, QStringList{kQuestion});
        EXPECT_EQ(readAll(kept), "programmazione") << "the file is not deleted";
        EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << "the window's close follows";
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(WindowAskingOver(nullptr), nullptr);
    }
}

// Qt's file dialog, a file's name being edited in place (F2 opens the editor that
// "Rinomina" in its menu opens) with "second" typed when the close request comes. The question, a real box that takes the focus, commits
// nothing: "No" leaves the editor open with what was typed, "Sì" ends the dialog
// with the file's name as it was.
TEST_F(CloseRequest, TheQuestionOverAFileBeingRenamedCommitsNothing)
{
    for (const int reply : {int(IDNO), int(IDYES)}) {
        SCOPED_TRACE(reply == IDYES ? "Sì" : "No");
        closed = 0;
        asked.clear();
        window.show();
        const QString kept = dir.filePath("keep.lir");
        ASSERT_TRUE(writeFile(kept, "programmazione"));
        const QString renamed = dir.filePath("second");
        bool renamedWhileAsking = true;
        ScopedHook<&SetMessageBoxHandler> realBox([&](const MessageBoxRequest &r) {
            asked << r.text;
            QTimer::singleShot(0, [&, reply] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                // The box has the focus, as a person answering it sees it.
                EXPECT_TRUE(testsupport::waitFor([&] { return box->isActiveWindow(); }));
                renamedWhileAsking = QFile::exists(renamed);
                box->button(reply == IDYES ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            return ShowMessageBox(r);
        });
        QFileDialog dialog(&window, QStringLiteral("Salva tabella per il PABX"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setViewMode(QFileDialog::List);
        auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        QPointer<QWidget> editor;
        QString leftInEditor;
        // The editor over the file's name, typed into through the window, then TERM.
        const std::function<void()> typeAndSignal = [&] {
            ASSERT_TRUE(testsupport::waitFor([&] {
                editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return editor && list->isAncestorOf(editor) && dialog.isActiveWindow();
            }));
            QTest::keyClick(dialog.windowHandle(), Qt::Key_A, Qt::ControlModifier);
            for (const char c : QByteArrayLiteral("second"))
                QTest::keyClick(dialog.windowHandle(), c);
            ASSERT_EQ(WindowText(editor), "second");
            ASSERT_EQ(::raise(SIGTERM), 0);
            if (reply == IDNO) {
                ASSERT_TRUE(testsupport::waitFor(
                    [&] { return !asked.isEmpty() && QApplication::activeModalWidget() == &dialog; }));
                leftInEditor = editor && editor->isVisible() ? WindowText(editor) : QStringLiteral("(editor gone)");
                EXPECT_FALSE(QFile::exists(renamed)) << "nothing renamed after No";
                // The user leaves the rename with Escape, then the dialog.
                if (editor)
                    QTest::keyClick(editor.data(), Qt::Key_Escape);
                dialog.reject();
            }
        };
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(testsupport::waitFor([&] {
                dialog.selectFile(QStringLiteral("keep.lir"));
                return list->selectionModel() && !list->selectionModel()->selectedRows().isEmpty();
            }));
            const QPersistentModelIndex picked = list->selectionModel()->selectedRows().first();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            // A click on the file, then F2: its name's editor opens in place.
            QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                              list->viewport()->mapTo(&dialog, list->visualRect(picked).center()));
            QTest::keyClick(dialog.windowHandle(), Qt::Key_F2);
            typeAndSignal();
        });
        const testsupport::ModalGuard guard(60000);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(asked, QStringList{kQuestion});
        EXPECT_FALSE(renamedWhileAsking) << "the question took the focus and the rename went through";
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_FALSE(QFile::exists(renamed));
        if (reply == IDNO) {
            EXPECT_EQ(leftInEditor, "second") << "the rename stays as typed";
            EXPECT_EQ(closed, 0);
        } else {
            EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << "the window's close follows";
        }
        QFile::remove(kept);
    }
}

// Qt's print dialog printing to an existing file: Qt asks "replace it?" (default No).
TEST_F(CloseRequest, SiOverThePrintDialogsReplaceQuestionOverwritesNothing)
{
    const QString kept = dir.filePath("keep.pdf");
    ASSERT_TRUE(writeFile(kept, "%PDF-1.4 stampa di ieri\n%%EOF\n"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(kept);
    QPrintDialog dialog(&printer, &window);
    QTimer::singleShot(0, &dialog, [&] {
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QAbstractButton *print = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(print, nullptr);
        raiseOverBox(QStringLiteral("keep.pdf"), SIGTERM);
        print->click();
    });
    const testsupport::ModalGuard guard(60000);
    if (dialog.exec() == QDialog::Accepted) {
        // The print the program would make now.
        QPainter painter(&printer);
        painter.drawText(100, 100, QStringLiteral("stampa di oggi"));
    }
    EXPECT_TRUE(confirmationOpen) << "Qt's confirmation was open when the signal came";
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_EQ(readAll(kept), "%PDF-1.4 stampa di ieri\n%%EOF\n") << "the file is not overwritten";
    EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; }));
    EXPECT_FALSE(window.isVisible());
}

// Each box ended by the door answers as its Escape: the escape button the box has (or
// takes: a "No"), else rejected; a dialog rejected; a box that cannot end stays.
TEST(EndAsEscape, ABoxAnswersWithItsEscapeButtonNeverWithNoAnswer)
{
    using B = QMessageBox;
    const struct {
        B::StandardButtons buttons;
        B::StandardButton defaultButton;
        B::StandardButton expected;
    } cases[] = {
        {B::Yes | B::No, B::Yes, B::No},
        {B::Yes | B::No | B::Cancel, B::Yes, B::Cancel},
        {B::Ok | B::Cancel, B::Ok, B::Cancel},
        {B::Ok, B::Ok, B::Ok},
        {B::Save | B::Discard | B::Cancel, B::Save, B::Cancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.buttons));
        QMessageBox box(QMessageBox::Question, "Messaggio", "Sovrascrivere?", c.buttons);
        box.setDefaultButton(c.defaultButton);
        bool ended = false;
        QTimer::singleShot(0, &box, [&] { ended = EndAsEscape(&box); });
        const testsupport::ModalGuard guard(20000);
        box.exec();
        EXPECT_TRUE(ended);
        EXPECT_EQ(box.standardButton(box.clickedButton()), c.expected);
    }
}

// Innermost first: the window over another ends before it, and the one below sees
// its answer when its own loop returns.
TEST(EndAsEscape, EveryWindowEndsFromTheInnermostOutwards)
{
    QWidget main;
    main.show();
    QDialog outer(&main);
    QStringList order;
    QObject::connect(&outer, &QDialog::rejected, [&] { order << "outer"; });
    int innerAnswer = -1;
    QTimer::singleShot(0, &outer, [&] {
        QMessageBox inner(QMessageBox::Warning, "Elimina", "Eliminare?", QMessageBox::Yes | QMessageBox::No, &outer);
        QObject::connect(&inner, &QMessageBox::finished, [&] { order << "inner"; });
        QTimer::singleShot(0, &inner, [&] {
            EXPECT_EQ(WindowAskingOver(&main), &inner);
            EXPECT_TRUE(EndWindowsAskingOver(&main));
        });
        inner.exec();
        innerAnswer = inner.standardButton(inner.clickedButton());
    });
    const testsupport::ModalGuard guard(20000);
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(order, (QStringList{"inner", "outer"}));
    EXPECT_EQ(innerAnswer, QMessageBox::No);
    EXPECT_TRUE(main.isVisible()) << "the window kept is not ended";
    EXPECT_EQ(WindowAskingOver(&main), nullptr);
}
