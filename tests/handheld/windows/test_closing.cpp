// Closing Pocketprog with edits the exchange has not been given: the close button,
// a close request (TERM through the close door) and the cancel key ask whether to
// write them, drop them or stay; with nothing unwritten the program ends at once.
#include "tests/handheld/windows/Fixture.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "tests/common/EnterOnBox.h"

#include <QSignalSpy>
#include <csignal>
#include <functional>
#include <cstring>

using namespace handheld;
using namespace pages;

namespace {

const QString kWriteQuestion = QStringLiteral(
    "The changes to SwitchBoard have not been written to the exchange. Write them before closing? (No: close and "
    "lose them. Cancel: stay.)");

class PocketprogClosing : public PocketprogWindow
{
protected:
    void SetUp() override
    {
        PocketprogWindow::SetUp();
        startExchange();
        quit = std::make_unique<QSignalSpy>(app.get(), &CPocketprogApp::quitRequested);
        door = std::make_unique<platform::CloseOnSignals>(QStringLiteral("Close it?"), &app->Screen());
    }
    void TearDown() override
    {
        door.reset();
        PocketprogWindow::TearDown();
    }

    // Logged in, the switchboard read, "0522" typed as District Prefix on Codes.
    void editTheDistrictPrefix(bool leaveThePage)
    {
        ASSERT_TRUE(logIn());
        press(ids::session::System);
        press(ids::session::Read);
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        ASSERT_NO_FATAL_FAILURE(pick(ID_CODES));
        typeOver(ids::codes::District, QStringLiteral("0522"));
        if (leaveThePage)
            press(ids::Back); // "<--"
    }
    QByteArray exchangeDistrict() { return sim->store().system.mid(34, 2); }
    // TERM, as a session's end or kill sends it; the question is answered by answer.
    void term(int answer)
    {
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({answer});
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return !testsupport::messageBoxTexts().isEmpty() || quit->count() > 0; }));
    }

    std::unique_ptr<QSignalSpy> quit;
    std::unique_ptr<platform::CloseOnSignals> door;
};

} // namespace

// The road of a user who edits a page and closes: "Sì" writes and then ends, "No"
// ends with the exchange as it was, "Annulla" stays with the edit; the page left
// with "<--" or still shown.
TEST_F(PocketprogClosing, EditsNotWrittenAreAskedAboutOnClose)
{
    const struct {
        const char *name;
        bool leaveThePage;
        int answer;
        bool ends;
        bool written;
    } cases[] = {
        {"<-- then Yes", true, platform::IDYES, true, true},
        {"<-- then No", true, platform::IDNO, true, false},
        {"<-- then Cancel", true, platform::IDCANCEL, false, false},
        {"on the page, Yes", false, platform::IDYES, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(editTheDistrictPrefix(c.leaveThePage));
        const QByteArray before = exchangeDistrict();
        ASSERT_NO_FATAL_FAILURE(term(c.answer));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kWriteQuestion});
        EXPECT_EQ(testsupport::messageBoxes().value(0).title, AppTitle());
        if (c.written) {
            EXPECT_EQ(quit->count(), 0) << "it ends once the write went whole";
            EXPECT_TRUE(runUntil([&] { return quit->count() > 0; }));
            EXPECT_EQ(exchangeDistrict(), QByteArray("\x50\x22", 2)) << "0522 is in the exchange";
        } else {
            EXPECT_TRUE(quiet());
            EXPECT_EQ(exchangeDistrict(), before) << "nothing was written";
        }
        EXPECT_EQ(quit->count(), c.ends ? 1 : 0);
        EXPECT_EQ(app->Screen().isVisible(), !c.ends);
        EXPECT_EQ(testsupport::messageBoxTexts().size(), 1) << testsupport::messageBoxTexts().join('|').toStdString();
        if (!c.ends) {
            // Kept: the edit is still there and the next close asks again.
            EXPECT_EQ(bytes(img::kSystemBlock + 34, 2), (Bytes{0x50, 0x22}));
            ASSERT_NO_FATAL_FAILURE(term(platform::IDNO));
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kWriteQuestion});
            EXPECT_EQ(quit->count(), 1);
        }
    }
}

// Nothing to lose: read, pages visited without a change, a write done, or an edit
// the following read replaced; each ends at the first close, without a word.
TEST_F(PocketprogClosing, WithNothingUnwrittenTheCloseEndsAtOnce)
{
    enum Then { VisitOnly, WriteIt, ReadOver };
    for (const Then then : {VisitOnly, WriteIt, ReadOver}) {
        SCOPED_TRACE(then);
        TearDown();
        SetUp();
        ASSERT_TRUE(logIn());
        press(ids::session::System);
        press(ids::session::Read);
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        if (then == VisitOnly) {
            // Every page, shown and left unchanged, stores nothing the exchange lacks.
            for (int command : {ID_HARDWARE, ID_CODES, ID_CLASSES, ID_FUNCTIONS, ID_LISTS, ID_RELAYS, ID_LINES,
                                ID_EXTENSIONS, ID_DOORPHONE}) {
                ASSERT_NO_FATAL_FAILURE(menu(command));
                for (int tab : {ids::Tab1, ids::Tab2, ids::Tab3})
                    if (QWidget *w = page()->GetDlgItem(tab); w && w->isVisible())
                        tap(tab);
                for (int n = 0; n < 5 && slot() != SlotSession; ++n)
                    click(ids::Back);
                ASSERT_EQ(slot(), SlotSession) << command;
            }
        } else {
            ASSERT_NO_FATAL_FAILURE(pick(ID_CODES));
            typeOver(ids::codes::District, QStringLiteral("0522"));
            press(ids::Back);
        }
        if (then != VisitOnly) {
            press(then == WriteIt ? ids::session::Write : ids::session::Read);
            const QString done = then == WriteIt ? "Writing OK!" : "Reading OK!";
            ASSERT_TRUE(runUntil([&] { return status() == done; }));
        }
        ASSERT_NO_FATAL_FAILURE(term(platform::IDCANCEL));
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('|').toStdString();
        EXPECT_EQ(quit->count(), 1);
    }
}

// Edits with the link closed (never connected, or the session ended) cannot be
// written: the close asks whether to lose them, and "No" keeps the program open.
TEST_F(PocketprogClosing, EditsWithTheLinkClosedAreLostOnlyWhenTheUserSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    typeOver(ids::codes::District, QStringLiteral("0522"));
    const QString asked = QStringLiteral("The changes to SwitchBoard have not been written to the exchange, and the "
                                         "link is closed. Close and lose them? (No: Pocketprog stays open with them.)");
    // The cancel key asks as the close button does.
    testsupport::answerMessageBoxes({platform::IDNO});
    QTest::keyClick(app->Screen().windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
    EXPECT_EQ(quit->count(), 0);
    EXPECT_TRUE(app->Screen().isVisible());
    ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
    EXPECT_EQ(quit->count(), 1);
}

// A write the exchange does not take (it falls silent): the program stays open
// with the edits and says so; the next close asks again.
TEST_F(PocketprogClosing, AWriteThatFailsKeepsTheProgramAndItsEdits)
{
    ASSERT_NO_FATAL_FAILURE(editTheDistrictPrefix(true));
    pabxsim::ir::IrFaults silent;
    silent.silentRequests = 100;
    sim->setFaults(silent);
    ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
    const QString said = QStringLiteral(
        "The changes to SwitchBoard could not be written to the exchange. Pocketprog stays open with them.");
    EXPECT_TRUE(runUntil([&] { return testsupport::messageBoxTexts().contains(said); }, 4000))
        << testsupport::messageBoxTexts().join('|').toStdString();
    EXPECT_EQ(quit->count(), 0);
    EXPECT_TRUE(app->Screen().isVisible());
    EXPECT_EQ(bytes(img::kSystemBlock + 34, 2), (Bytes{0x50, 0x22}));
    EXPECT_EQ(app->Engine().UnwrittenBlocks(), uint32_t(pp::ReqSystem));
}

// The close comes while a write the user started is still running: "Yes" does not
// stop at "IrDA Port is busy!" but waits for it, writes what it left unwritten, and
// ends once the edits are in the exchange.
TEST_F(PocketprogClosing, ACloseDuringTheUsersWriteWritesOnceTheLinkIsFree)
{
    const struct {
        const char *name;
        int block; // what the user ticked before pressing Write
    } cases[] = {
        {"the user writes the switchboard", ids::session::System},
        {"the user writes the lines only", ids::session::Lines},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(editTheDistrictPrefix(true));
        check(ids::session::System, c.block == ids::session::System);
        check(ids::session::Lines, c.block == ids::session::Lines);
        press(ids::session::Write);
        ASSERT_TRUE(app->Engine().isBusy());
        ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kWriteQuestion});
        EXPECT_EQ(quit->count(), 0) << "it ends once the edits went whole";
        EXPECT_TRUE(runUntil([&] { return quit->count() > 0; }));
        EXPECT_EQ(exchangeDistrict(), QByteArray("\x50\x22", 2)) << "0522 is in the exchange";
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kWriteQuestion});
        EXPECT_EQ(quit->count(), 1);
    }
}

namespace {

const QString kExtensionsQuestion = QStringLiteral(
    "The changes to Extensions have not been written to the exchange. Write them before closing? (No: close and "
    "lose them. Cancel: stay.)");

// An extension's name as a record holds it (16 bytes, the rest zeros).
QByteArray nameIn(const QByteArray &record)
{
    return record.mid(34, 16).split('\0').value(0);
}

class PocketprogReplacing : public PocketprogClosing
{
protected:
    // Extension n's name typed on its page, which is left with "<--".
    void nameExtension(int n, const QString &name)
    {
        ASSERT_NO_FATAL_FAILURE(pick(ID_EXTENSIONS));
        scroll(ids::ext::Scroll, n);
        ASSERT_EQ(text(ids::ext::Number), QString::number(n));
        typeOver(ids::ext::Name, name);
        press(ids::Back);
        ASSERT_EQ(slot(), SlotSession);
    }
    QByteArray exchangeName(int n) { return nameIn(sim->store().extensions[n - 41]); }
    QByteArray imageName(int n)
    {
        return nameIn(
            QByteArray(reinterpret_cast<const char *>(image()) + img::extensionOffset(n - 40), img::kExtensionSize));
    }
    // Logged in, the extensions read, 42 named "KEEPME" and written ("Writing OK!").
    void keepmeWritten()
    {
        ASSERT_TRUE(logIn());
        check(ids::session::Extensions, true);
        press(ids::session::Read);
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        ASSERT_NO_FATAL_FAILURE(nameExtension(42, QStringLiteral("KEEPME")));
        press(ids::session::Write);
        ASSERT_TRUE(app->Engine().isBusy());
        // No other image comes on screen while the write runs: it would go out half.
        testsupport::clearMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"IrDA Port is busy!"});
        EXPECT_EQ(imageName(42), "KEEPME");
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Writing OK!"); }));
        ASSERT_EQ(exchangeName(42), "KEEPME");
        ASSERT_EQ(app->Engine().UnwrittenBlocks(), 0u);
    }
};

} // namespace

// File > New or Open with an edit the exchange lacks asks first: "Yes" writes it and
// then replaces the image, "No" drops it, "Cancel" keeps it and the image. What a
// close offers to write afterwards is only what was edited in the image on screen.
TEST_F(PocketprogReplacing, NewOrOpenAsksAboutUnwrittenEditsFirst)
{
    const QString asked = QStringLiteral("The changes to Extensions have not been written to the exchange. Write them "
                                         "first? (No: lose them. Cancel: keep them, and this image.)");
    const struct {
        const char *name;
        bool open; // File > Open of "other", else File > New
        int answer;
        bool replaced;
        QByteArray written41; // extension 41 in the exchange at the end
    } cases[] = {
        {"New, Yes", false, platform::IDYES, true, "NEW41"},
        {"New, No", false, platform::IDNO, true, ""},
        {"New, Cancel", false, platform::IDCANCEL, false, "NEW41"},
        {"Open, Yes", true, platform::IDYES, true, "NEW41"},
        {"Open, No", true, platform::IDNO, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Another exchange's image, with a name of its own for 42.
        PabxImage other;
        std::memcpy(other.image + img::extensionOffset(2) + 34, "OTHER42", 7);
        QFile file(folder + "other.kpx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(img::ImageToFileBytes(other.image)), img::kImageFileSize);
        file.close();
        ASSERT_NO_FATAL_FAILURE(keepmeWritten());
        ASSERT_EQ(exchangeName(41), "");
        ASSERT_NO_FATAL_FAILURE(nameExtension(41, QStringLiteral("NEW41")));

        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        if (c.open) {
            ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_OPEN));
            typeOver(ids::file::Name, QStringLiteral("other"));
            press(ids::file::Action);
        } else {
            ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
        }
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
        if (c.answer == platform::IDYES) {
            EXPECT_EQ(imageName(41), "NEW41") << "replaced once the write went whole";
            EXPECT_TRUE(runUntil([&] { return status() == QLatin1String("Writing OK!"); }));
        }
        EXPECT_TRUE(quiet());
        EXPECT_EQ(exchangeName(41), c.answer == platform::IDYES ? "NEW41" : "");
        EXPECT_EQ(imageName(41), c.replaced ? "" : "NEW41");
        EXPECT_EQ(imageName(42), !c.replaced ? "KEEPME" : c.open ? "OTHER42" : "");
        EXPECT_EQ(app->Engine().UnwrittenBlocks(), c.replaced ? 0u : uint32_t(pp::ReqExtensions));

        // The close asks only about the edit kept; with none it ends at once.
        ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
        EXPECT_EQ(testsupport::messageBoxTexts(), c.replaced ? QStringList{} : QStringList{kExtensionsQuestion});
        EXPECT_TRUE(runUntil([&] { return quit->count() > 0; }));
        EXPECT_EQ(exchangeName(41), c.written41);
        EXPECT_EQ(exchangeName(42), "KEEPME") << "no other image's block reached the exchange";
        EXPECT_TRUE(QFile::remove(folder + "other.kpx")); // the folder is the next test's too
    }
}

// With the link closed the edits cannot be written first: "No" keeps them and the
// image, "Yes" drops them for the new one.
TEST_F(PocketprogReplacing, NewWithTheLinkClosedDropsEditsOnlyWhenTheUserSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    typeOver(ids::ext::Name, QStringLiteral("NEW41"));
    press(ids::Back);
    ASSERT_EQ(slot(), SlotLogin);
    const QString asked = QStringLiteral("The changes to Extensions have not been written to the exchange, and the "
                                         "link is closed. Lose them? (No: keep them, and this image.)");
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        SCOPED_TRACE(answer);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({answer});
        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
        EXPECT_EQ(imageName(41), answer == platform::IDYES ? "" : "NEW41");
    }
    ASSERT_NO_FATAL_FAILURE(term(platform::IDNO));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('|').toStdString();
    EXPECT_EQ(quit->count(), 1);
}

// The link goes while the close asks: "Yes" cannot write, says so and keeps the
// edit; the next close does not pretend a write runs; once connected again "Yes"
// writes it and the program ends.
TEST_F(PocketprogReplacing, ALinkLostWhileTheCloseAsksKeepsTheEditAndTheQuestion)
{
    ASSERT_TRUE(logIn());
    check(ids::session::Extensions, true);
    press(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    ASSERT_NO_FATAL_FAILURE(nameExtension(41, QStringLiteral("MARIO")));
    const pabxsim::ir::IrStore held = sim->store();

    // The exchange goes away while the question is open; then "Yes".
    const platform::MessageBoxHandler recorder = platform::SetMessageBoxHandler(nullptr);
    bool gone = false;
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest &box) {
        const int answer = recorder(box);
        if (box.text != kExtensionsQuestion || gone)
            return answer;
        gone = true;
        sim->stop();
        pty.closeMaster();
        EXPECT_TRUE(testsupport::waitFor([&] { return !app->Port().isOpen() && slot() == SlotLogin; }));
        return int(platform::IDYES);
    });
    ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
    platform::SetMessageBoxHandler(recorder);
    ASSERT_TRUE(gone);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              (QStringList{kExtensionsQuestion, "Connection Error",
                           "The changes to Extensions could not be written to the exchange: the link is closed. "
                           "Pocketprog stays open with them."}));
    EXPECT_EQ(quit->count(), 0);
    EXPECT_FALSE(app->IsWritingFirst());
    EXPECT_EQ(imageName(41), "MARIO");
    EXPECT_EQ(app->Engine().UnwrittenBlocks(), uint32_t(pp::ReqExtensions));

    ASSERT_NO_FATAL_FAILURE(term(platform::IDNO));
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"The changes to Extensions have not been written to the exchange, and the link is closed. "
                          "Close and lose them? (No: Pocketprog stays open with them.)"});
    EXPECT_EQ(quit->count(), 0);

    // Connected again, nothing ends by itself; the close writes the edit.
    sim.reset();
    pty.close();
    ASSERT_NO_FATAL_FAILURE(startExchange());
    sim->setStore(held);
    // The new exchange counts its frames from nought: so does the quiet-link check.
    app->Engine().framesWritten = 0;
    app->Engine().framesReceived = 0;
    ASSERT_TRUE(logIn());
    testsupport::clearMessageBoxes();
    check(ids::session::Extensions, false);
    check(ids::session::Lines, true);
    press(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    EXPECT_TRUE(quiet());
    EXPECT_EQ(quit->count(), 0);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join('|').toStdString();
    EXPECT_EQ(imageName(41), "MARIO");
    ASSERT_NO_FATAL_FAILURE(term(platform::IDYES));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kExtensionsQuestion});
    EXPECT_TRUE(runUntil([&] { return quit->count() > 0; }));
    EXPECT_EQ(exchangeName(41), "MARIO");
}

// A read over an edit not yet written asks first: "No" keeps the edit and reads
// nothing, "Yes" brings the exchange's values over it.
TEST_F(PocketprogReplacing, AReadOverUnwrittenEditsAsksFirst)
{
    ASSERT_TRUE(logIn());
    check(ids::session::Extensions, true);
    press(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    ASSERT_NO_FATAL_FAILURE(nameExtension(41, QStringLiteral("MARIO")));
    const QString asked = QStringLiteral("The changes to Extensions have not been written to the exchange. Read the "
                                         "exchange's values over them? (No: keep them.)");
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        SCOPED_TRACE(answer);
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({answer});
        press(ids::session::Read);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
        if (answer == platform::IDYES) {
            EXPECT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        }
        EXPECT_TRUE(quiet());
        EXPECT_EQ(imageName(41), answer == platform::IDYES ? "" : "MARIO");
        EXPECT_EQ(app->Engine().UnwrittenBlocks(), answer == platform::IDYES ? 0u : uint32_t(pp::ReqExtensions));
    }
}

// Disconnect with an edit the exchange lacks asks as the close does: "Yes" writes it
// and then ends the session, "No" ends it with the edit kept unwritten (the close asks
// about it later), "Cancel" stays connected. Without an edit it ends at once.
TEST_F(PocketprogReplacing, DisconnectAsksAboutUnwrittenEditsFirst)
{
    const QString asked = QStringLiteral("The changes to Extensions have not been written to the exchange. Write them "
                                         "before disconnecting? (No: disconnect, and keep them unwritten. Cancel: "
                                         "stay connected.)");
    const struct {
        const char *name;
        int answer;
        bool ends;
        QByteArray written41;
    } cases[] = {
        {"Yes", platform::IDYES, true, "NEW41"},
        {"No", platform::IDNO, true, ""},
        {"Cancel", platform::IDCANCEL, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(logIn());
        check(ids::session::Extensions, true);
        press(ids::session::Read);
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        ASSERT_NO_FATAL_FAILURE(nameExtension(41, QStringLiteral("NEW41")));
        testsupport::clearMessageBoxes();
        testsupport::answerMessageBoxes({c.answer});
        press(ids::session::Disconnect);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{asked});
        EXPECT_EQ(testsupport::messageBoxes().value(0).flags,
                  unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION));
        if (c.ends) {
            EXPECT_TRUE(runUntil([&] { return slot() == SlotLogin; }));
            EXPECT_EQ(testsupport::messageBoxTexts().last(), "Session Closed!");
        } else {
            EXPECT_TRUE(quiet());
            EXPECT_EQ(slot(), SlotSession);
        }
        EXPECT_EQ(app->Port().isOpen(), !c.ends);
        EXPECT_EQ(sim->loggedIn(), !c.ends);
        EXPECT_EQ(exchangeName(41), c.written41);
        EXPECT_EQ(imageName(41), "NEW41") << "the edit is kept";
        EXPECT_EQ(app->Engine().UnwrittenBlocks(), c.answer == platform::IDYES ? 0u : uint32_t(pp::ReqExtensions));
    }
    // Nothing unwritten: it ends without a question.
    TearDown();
    SetUp();
    ASSERT_TRUE(logIn());
    testsupport::clearMessageBoxes();
    press(ids::session::Disconnect);
    EXPECT_TRUE(runUntil([&] { return slot() == SlotLogin; }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Session Closed!"});
}

// Every question of Pocketprog whose first answer drops or deletes work, answered by
// Enter on its real box: the work stays. Where the keeping answer writes the edit to
// the exchange (the close, Disconnect), Enter writes it.
TEST_F(PocketprogReplacing, EnterOnEveryQuestionKeepsTheWork)
{
    const QByteArray fileBytes = [] {
        PabxImage other;
        return img::ImageToFileBytes(other.image);
    }();
    const auto fileOf = [&](const QString &name) {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto closeTheLink = [&] {
        testsupport::answerMessageBoxes({platform::IDNO}); // keep the edit unwritten
        press(ids::session::Disconnect);
        ASSERT_TRUE(runUntil([&] { return slot() == SlotLogin; }));
    };
    const auto termAsked = [&] {
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::messageBoxTexts().isEmpty(); }));
    };
    unsigned framesBefore = 0;
    const QString closedQuestion = QStringLiteral("The changes to Extensions have not been written to the exchange, "
                                                  "and the link is closed. ");
    const struct {
        const char *name;
        std::function<void()> before; // answered by the case, not by Enter
        std::function<void()> ask;
        QString asked;
        std::function<void()> kept;
    } cases[] = {
        {"File > Delete",
         {},
         [&] {
             ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_DELETE));
             typeOver(ids::file::Name, QStringLiteral("a"));
             press(ids::file::Action);
         },
         "Delete ?",
         [&] { EXPECT_EQ(fileOf("a.kpx"), fileBytes); }},
        {"File > Reset",
         {},
         [&] { ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_RESET)); },
         "Delete All Files!\n\n2 data files: a.kpx, b.kpx",
         [&] {
             EXPECT_EQ(img::ListImageFiles(folder), (QStringList{"a.kpx", "b.kpx"}));
         }},
        {"File > Save over a file",
         {},
         [&] {
             ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
             typeOver(ids::file::Name, QStringLiteral("a"));
             press(ids::file::Action);
         },
         "File a.kpx already exists. Replace it?",
         [&] { EXPECT_EQ(fileOf("a.kpx"), fileBytes); }},
        {"Reset of the exchange's classes",
         {},
         [&] {
             framesBefore = app->Engine().framesBuilt;
             choose(ids::session::ResetKind, 2);
             press(ids::session::Reset);
         },
         "Reset Classes ?",
         [&] {
             for (int i = 0; i < 3; ++i)
                 tick();
             EXPECT_EQ(app->Engine().framesBuilt, framesBefore) << "nothing went to the exchange";
             EXPECT_TRUE(sim->resets().isEmpty());
         }},
        {"Read over the edit",
         {},
         [&] {
             framesBefore = app->Engine().framesBuilt;
             press(ids::session::Read);
         },
         "The changes to Extensions have not been written to the exchange. Read the exchange's values over them? "
         "(No: keep them.)",
         [&] {
             for (int i = 0; i < 3; ++i)
                 tick();
             EXPECT_EQ(app->Engine().framesBuilt, framesBefore) << "nothing went to the exchange";
             EXPECT_EQ(imageName(41), "NEW41");
         }},
        {"Disconnect",
         {},
         [&] { press(ids::session::Disconnect); },
         "The changes to Extensions have not been written to the exchange. Write them before disconnecting? (No: "
         "disconnect, and keep them unwritten. Cancel: stay connected.)",
         [&] {
             EXPECT_TRUE(runUntil([&] { return slot() == SlotLogin; }));
             EXPECT_EQ(exchangeName(41), "NEW41");
         }},
        {"the close",
         {},
         termAsked,
         kExtensionsQuestion,
         [&] {
             EXPECT_TRUE(runUntil([&] { return quit->count() > 0; }));
             EXPECT_EQ(exchangeName(41), "NEW41");
         }},
        {"the close, the link closed", closeTheLink, termAsked,
         closedQuestion + "Close and lose them? (No: Pocketprog stays open with them.)",
         [&] {
             EXPECT_EQ(quit->count(), 0);
             EXPECT_EQ(imageName(41), "NEW41");
         }},
        {"File > New, the link closed", closeTheLink, [&] { ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW)); },
         closedQuestion + "Lose them? (No: keep them, and this image.)", [&] { EXPECT_EQ(imageName(41), "NEW41"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char *name : {"a.kpx", "b.kpx"}) {
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(fileBytes), fileBytes.size());
        }
        ASSERT_TRUE(logIn());
        check(ids::session::Extensions, true);
        press(ids::session::Read);
        ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
        ASSERT_NO_FATAL_FAILURE(nameExtension(41, QStringLiteral("NEW41")));
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before());
        }
        testsupport::clearMessageBoxes();
        {
            const testsupport::AnswerWithEnter enter;
            ASSERT_NO_FATAL_FAILURE(c.ask());
            ASSERT_FALSE(testsupport::messageBoxTexts().isEmpty());
            EXPECT_EQ(testsupport::messageBoxTexts().first(), c.asked);
            c.kept();
        }
        for (const char *name : {"a.kpx", "b.kpx"})
            QFile::remove(folder + name); // the folder is the next test's too
    }
}
