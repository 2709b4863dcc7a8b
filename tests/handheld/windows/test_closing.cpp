// Closing Pocketprog with edits the exchange has not been given: the close button,
// a close request (TERM through the close door) and the cancel key ask whether to
// write them, drop them or stay; with nothing unwritten the program ends at once.
#include "tests/handheld/windows/Fixture.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"

#include <QSignalSpy>
#include <csignal>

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
