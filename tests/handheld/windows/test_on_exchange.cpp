// Pocketprog's windows against the substitute exchange's infrared side on a
// pseudo-terminal: log in, read every block, edit pages, write them back and find
// the edits in the exchange; the clock, a relay test, resets, files and the end of
// the session.
#include "tests/handheld/windows/Fixture.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTimeEdit>

#include <algorithm>

using namespace handheld;

using namespace pages;
using pabxsim::ir::IrStore;

namespace {

// Copies byte by byte with the array's own length, so zero bytes inside a record survive. Store
// fields are QByteArray, whose char may be signed, while the image hands out Bytes; both sides are
// brought to Bytes before they are compared.
Bytes toBytes(const QByteArray &a)
{
    return Bytes(a.begin(), a.end());
}

// Fixture for the tests that need a live exchange. The tests change the exchange through sim,
// drive the windows through the inherited helpers, and then compare the two copies of the data.
class PocketprogOnExchange : public PocketprogWindow
{
protected:
    // GoogleTest calls only the most derived SetUp, so the window fixture's own has to be called
    // by hand, and it comes before the exchange is started.
    void SetUp() override
    {
        PocketprogWindow::SetUp();
        startExchange();
    }

    // Every block of the image as the exchange holds it.
    void expectImageIsTheExchanges()
    {
        // One copy of the store serves the whole comparison. The indexes differ by block: lines
        // and extensions count from 1 in the image but from 0 in the store, so extension 45, the
        // fifth, is extensions[4]; classes use 0 to 8 on both sides, and lists use their own
        // number, 1 to 11. The checks are EXPECT, so one run reports every block that differs.
        const IrStore s = sim->store();
        EXPECT_EQ(bytes(img::kSystemBlock, img::kSystemSize), toBytes(s.system));
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(bytes(img::lineOffset(n), img::kLineSize), toBytes(s.lines[n - 1])) << "line " << n;
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(bytes(img::extensionOffset(n), img::kExtensionSize), toBytes(s.extensions[n - 1]))
                << "extension " << n;
        EXPECT_EQ(bytes(img::kDoorBlock, img::kDoorSize), toBytes(s.doorphone));
        for (int k = 0; k <= 8; ++k)
            EXPECT_EQ(bytes(img::classOffset(k), img::kClassSize), toBytes(s.classes[k])) << "class " << k;
        for (int n = 1; n <= 11; ++n)
            EXPECT_EQ(bytes(img::listOffset(n), img::kListSize), toBytes(s.lists[n])) << "list " << n;
    }
    // True when none of the request bits under ReqAll is set in the engine. Tests wait on this
    // where no closing status text is at hand, as on the clock and relay pages.
    bool idle() const { return (app->Engine().requestBits & pp::ReqAll) == 0; }
};

// Runs the whole round trip in one session: values are planted in the exchange, read into the
// image, shown on the pages, edited there, written back and looked up in the exchange. The order
// matters, because later steps rely on the extension, line and boxes chosen by earlier ones.
TEST_F(PocketprogOnExchange, ReadEditWriteBackAndFindTheEditsInTheExchange)
{
    // The store is changed as a copy and put back whole. This happens before the login because the
    // release is already shown right after it.
    IrStore s = sim->store();
    s.release = QStringLiteral("0137");
    // 0x0A5F has bits 0 to 4, 6, 9 and 11 set. Bit 4 stands for the fifth extension, 45, which its
    // page must later show as Present.
    s.extensionsPresent = 0x0A5F;
    // The name field starts at byte 34 of the extension's record and is 16 bytes long.
    s.extensions[4].replace(34, 9, "Reception");
    s.lines[1][3] = char(0x71);
    s.classes[3][3] = 0x05;
    // A list holds entries of 14 bytes from byte 4 on, so the third one starts at 4 + 28 = 32.
    // Digits are packed two to a byte, low half first, with F after the last: 0x99 0xF9 reads 9,
    // 9, 9, F, which is "999".
    s.lists[5].replace(4 + 14 * 2, 2, QByteArray("\x99\xF9", 2));
    // Byte 2 is the number of entries in the list; it has to grow with the entry just added.
    s.lists[5][2] = 3;
    s.doorphone[2] = 25;
    sim->setStore(s);

    ASSERT_TRUE(logIn());
    EXPECT_EQ(title(), AppTitle());
    EXPECT_TRUE(app->MenuBar()->isVisible());
    EXPECT_EQ(text(ids::session::Release), QStringLiteral("Release 01.37"));
    // The six boxes ticked here also choose the blocks for the write at the end of the test.
    click(ids::session::All);
    for (int id : {ids::session::System, ids::session::Lines, ids::session::Extensions, ids::session::Doorphone,
                   ids::session::Classes, ids::session::Lists})
        EXPECT_TRUE(checked(id)) << id;
    click(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading Extension 5"); }));
    // The next record's answer is lost once: the page waits for it, then the engine
    // asks again and the batch goes on.
    pabxsim::ir::IrFaults lost;
    // The loss has to be set before the next tick, since that tick moves the page on to extension
    // 6, whose answer is the one to go missing. With a count of 1, the repeated request is
    // answered again.
    lost.silentRequests = 1;
    lost.onlyType = 0x04;
    sim->setFaults(lost);
    tick();
    EXPECT_EQ(status(), QStringLiteral("Reading Extension 6"));
    EXPECT_TRUE(item<QWidget>(ids::session::Waiting)->isVisible());
    EXPECT_FALSE(item<QWidget>(ids::session::Sending)->isVisible());
    snapshot("CPocketprogDlg1_reading");
    // Reaching this text shows that the batch recovered from the lost answer; the comparison below
    // then shows that no record was skipped.
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    EXPECT_FALSE(item<QWidget>(ids::session::Sending)->isVisible());
    EXPECT_FALSE(item<QWidget>(ids::session::Waiting)->isVisible());
    expectImageIsTheExchanges();
    snapshot("CPocketprogDlg1");

    // Every page with what was read.
    const struct {
        // The menu command that opens the page.
        int command;
        const char *name;
        // The two lists run in step, one name for each tab, and must have the same length. They
        // only point to their elements; initialising the array directly with braces keeps those
        // elements alive as long as visits itself.
        std::initializer_list<int> tabs; // sub-pages reached by their tabs
        std::initializer_list<const char *> tabNames;
    } visits[] = {
        {ID_HARDWARE, "CPocketprogDlg3", {}, {}},
        {ID_CODES, "CPocketprogDlg41", {ids::Tab2, ids::Tab3}, {"CPocketprogDlg42", "CPocketprogDlg43"}},
        {ID_CLASSES, "CPocketprogDlg5", {}, {}},
        {ID_FUNCTIONS, "CPocketprogDlg61", {ids::Tab2}, {"CPocketprogDlg62"}},
        {ID_LISTS, "CPocketprogDlg7", {}, {}},
        {ID_DATEHOUR, "CPocketprogDlg12", {}, {}},
        {ID_RELAYS, "CPocketprogDlg8", {}, {}},
        {ID_LINES, "CPocketprogDlg91", {ids::Tab1, ids::Tab2}, {"CPocketprogDlg92", "CPocketprogDlg93"}},
        {ID_EXTENSIONS, "CPocketprogDlg101", {ids::Tab1, ids::Tab2, ids::Tab3},
         {"CPocketprogDlg102", "CPocketprogDlg103", "CPocketprogDlg104"}},
        {ID_DOORPHONE, "CPocketprogDlg11", {}, {}},
    };
    for (const auto &v : visits) {
        ASSERT_NO_FATAL_FAILURE(menu(v.command));
        if (v.command == ID_EXTENSIONS)
            scroll(ids::ext::Scroll, 45);
        if (v.command == ID_LINES)
            scroll(ids::lines::Scroll, 2);
        snapshot(QString::fromLatin1(v.name));
        auto name = v.tabNames.begin();
        // Each tab takes the next name, so a tab without a name would read past the end of
        // tabNames.
        for (int tab : v.tabs) {
            tap(tab);
            snapshot(QString::fromLatin1(*name++));
        }
        // A sub-page can need more than one Back, so this goes on until the session page is shown.
        // A new entry in visits must lead there by Back alone, or the loop does not end.
        while (slot() != SlotSession)
            click(ids::Back);
    }
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_SAVE));
    snapshot("CPocketprogDlg2");
    click(ids::Back);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();

    // Edits on several pages.
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    EXPECT_EQ(text(ids::ext::Name), QStringLiteral("Reception")); // the page kept extension 45
    EXPECT_EQ(text(ids::ext::Presence), QStringLiteral("Present"));
    type(ids::ext::Name, QStringLiteral("Magazzino"));
    tap(ids::Tab1);
    // Clears the second of the inbound boxes, which is bit 1 of the byte checked after the write.
    check(ids::join::Inbound1 + 1, false);
    // The first Back leaves the tab, the second the extensions page.
    click(ids::Back);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    type(ids::codes::District, QStringLiteral("0471"));
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_LISTS));
    // The page opens at list 1, so four steps lead to list 5.
    for (int n = 1; n < 5; ++n)
        click(ids::Next);
    // Stops the test here if another list is shown, so that the number below is not typed into the
    // wrong one.
    ASSERT_EQ(text(ids::numlists::Name), QStringLiteral("Emergency"));
    EXPECT_EQ(text(ids::numlists::Box0 + 2), QStringLiteral("999"));
    type(ids::numlists::Box0 + 3, QStringLiteral("112"));
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_LINES));
    EXPECT_EQ(text(ids::lines::Number), QStringLiteral("2"));
    EXPECT_TRUE(checked(ids::lines::DisaDay) && checked(ids::lines::DisaNight) && checked(ids::lines::DisaSatSun));
    tap(ids::Tab2);
    type(ids::linesblack::Box0, QStringLiteral("0039333"));
    click(ids::Back);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_DOORPHONE));
    choose(ids::doorphone::Actuator1, 1);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_CLASSES));
    scroll(ids::classes::Scroll, 3);
    check(ids::classes::AllMob, true);
    click(ids::Back);
    ASSERT_EQ(slot(), SlotSession);

    click(ids::session::Write);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Writing OK!"); }));
    expectImageIsTheExchanges();
    s = sim->store();
    EXPECT_EQ(s.extensions[4].mid(34, 10), QByteArray("Magazzino\0", 10));
    // 0x75 is 0111 0101: bit 1, the box cleared above, is 0.
    EXPECT_EQ(uint8_t(s.extensions[4][10]), 0x75);
    // The district "0471" is packed like the list numbers: 0 and 4 give 0x40, 7 and 1 give 0x17.
    EXPECT_EQ(s.system.mid(34, 2), QByteArray("\x40\x17", 2));
    // The fourth entry starts at 4 + 42 = 46. "112" packs to 0x11 0xF2, and the byte after it is
    // filled with 0xFF.
    EXPECT_EQ(s.lists[5].mid(4 + 14 * 3, 3), QByteArray("\x11\xF2\xFF", 3));
    EXPECT_EQ(s.lists[5][2], 4);
    // The record carries its own number, 0x0A, then a count of 1. The first digits follow from
    // byte 4: 0x00 0x93 is 0, 0, 3, 9, the start of "0039333". The length is given because the
    // text holds zero bytes.
    EXPECT_EQ(s.lists[10].mid(0, 6), QByteArray("G\x0A\x01\x00\x00\x93", 6));
    EXPECT_EQ(uint8_t(s.doorphone[4]), 0x1A);
    // Planted before the read: an edit to one byte of the record must leave the others as the
    // exchange had them.
    EXPECT_EQ(s.doorphone[2], 25);
    // The class held 0x05; the box ticked on the page adds 0x40 and leaves the other bits alone.
    EXPECT_EQ(s.classes[3][3], 0x45);
    EXPECT_TRUE(app->Port().isOpen());
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();
}

// The user's road through a slow read: every click and key goes through the
// screen's window. An edit on a page whose block the read does not bring is stored
// when the page is left.
TEST_F(PocketprogOnExchange, AnEditMadeWhileOtherBlocksAreReadIsStored)
{
    IrStore s = sim->store();
    s.lists[4].replace(4, 2, QByteArray("\x21\xF3", 2)); // "123"
    s.lists[4][2] = 1;
    sim->setStore(s);
    ASSERT_TRUE(logIn());
    press(ids::session::Classes);
    press(ids::session::Lists);
    press(ids::session::Read);
    // The read must still be under way when the page is opened, otherwise the edit would not meet
    // it. Only classes and lists were chosen, so no extension record arrives to replace the name.
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading List 4"); }));
    ASSERT_NO_FATAL_FAILURE(pick(ID_EXTENSIONS));
    ASSERT_EQ(slot(), SlotExtensions);
    ASSERT_EQ(text(ids::ext::Number), QStringLiteral("41"));
    typeOver(ids::ext::Name, QStringLiteral("Magazzino"));
    press(ids::Back);
    ASSERT_EQ(slot(), SlotSession);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    EXPECT_EQ(bytes(img::extensionOffset(1) + 34, 10), toBytes(QByteArray("Magazzino\0", 10)));
    // The other half of the rule: the edit did not disturb the records still arriving.
    EXPECT_EQ(bytes(img::listOffset(4), img::kListSize), toBytes(sim->store().lists[4]));
    ASSERT_NO_FATAL_FAILURE(pick(ID_EXTENSIONS));
    EXPECT_EQ(text(ids::ext::Name), QStringLiteral("Magazzino"));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();
}

// A page opened before its record arrived shows the image's older values. What the
// user changed there is kept over the record when it comes; the values the user left
// alone are the exchange's.
TEST_F(PocketprogOnExchange, AnEditToARecordStillToComeIsKeptOverIt)
{
    IrStore s = sim->store();
    QByteArray &ext45 = s.extensions[4];
    ext45.replace(34, 9, "Reception");
    ext45[4] = 2;    // DIR
    ext45[5] = 0x03; // engage now, warning tone; no include, no ringers
    QByteArray &emergency = s.lists[5];
    emergency.replace(4, 2, QByteArray("\x11\xF2", 2));      // 112
    emergency.replace(4 + 14, 2, QByteArray("\x11\xF3", 2)); // 113
    emergency.replace(4 + 28, 2, QByteArray("\x11\xF8", 2)); // 118
    emergency[2] = 3;
    sim->setStore(s);
    ASSERT_TRUE(logIn());
    press(ids::session::Extensions);
    press(ids::session::Lists);
    press(ids::session::Read);

    // Extension 45 is the fifth record, so at the second one it is certain to be still on its way.
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading Extension 2"); }));
    ASSERT_NO_FATAL_FAILURE(pick(ID_EXTENSIONS));
    // The page opens at extension 41; four steps down reach 45.
    for (int i = 0; i < 4; ++i)
        stepDown(ids::ext::Scroll);
    ASSERT_EQ(text(ids::ext::Number), QStringLiteral("45"));
    ASSERT_EQ(text(ids::ext::Name), QString()); // not read yet
    ASSERT_TRUE(checked(ids::ext::Warning));
    typeOver(ids::ext::Name, QStringLiteral("Magazzino"));
    press(ids::ext::Warning);
    ASSERT_FALSE(checked(ids::ext::Warning));
    press(ids::Back);

    // The same race with a list: list 5 is edited while the read is only at list 2.
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading List 2"); }));
    ASSERT_NO_FATAL_FAILURE(pick(ID_LISTS));
    for (int n = 1; n < 5; ++n)
        press(ids::Next);
    ASSERT_EQ(text(ids::numlists::Name), QStringLiteral("Emergency"));
    ASSERT_EQ(text(ids::numlists::Box0), QStringLiteral("11")); // the defaults, not read yet
    // The fourth box is used because the exchange's record fills the first three; the merge has to
    // end with all four numbers.
    typeOver(ids::numlists::Box0 + 3, QStringLiteral("115"));
    press(ids::Back);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));

    const Bytes ext = bytes(img::extensionOffset(5), img::kExtensionSize);
    EXPECT_EQ(Bytes(ext.begin() + 34, ext.end()), toBytes(QByteArray("Magazzino\0\0\0\0\0\0\0", 16)));
    EXPECT_EQ(ext[4], 2);    // the exchange's type
    // The record came with 0x03; taking away the warning tone, 0x02, leaves 0x01.
    EXPECT_EQ(ext[5], 0x01); // the exchange's flags but the warning tone the user cleared
    const Bytes list = bytes(img::listOffset(5), img::kListSize);
    // Three entries came from the exchange and one from the user, so the count must be worked out
    // after the two are joined.
    EXPECT_EQ(list[2], 4);
    EXPECT_EQ(Bytes(list.begin() + 4, list.begin() + 6), (Bytes{0x11, 0xF2}));
    EXPECT_EQ(Bytes(list.begin() + 32, list.begin() + 34), (Bytes{0x11, 0xF8}));
    // The user's "115" in the fourth entry, at 4 + 42 = 46.
    EXPECT_EQ(Bytes(list.begin() + 46, list.begin() + 48), (Bytes{0x11, 0xF5}));

    // What was kept is what the exchange gets.
    press(ids::session::Write);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Writing OK!"); }));
    EXPECT_EQ(toBytes(sim->store().extensions[4]), ext);
    EXPECT_EQ(toBytes(sim->store().lists[5]), list);
}

// The exchange ends the session in the middle of a read while another page is
// shown: the session page tells nothing of the read any more, and an edit made
// after is stored like any other.
TEST_F(PocketprogOnExchange, ASessionLostDuringAReadLeavesNoReadBehind)
{
    ASSERT_TRUE(logIn());
    press(ids::session::Lists);
    press(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading List 4"); }));
    ASSERT_NO_FATAL_FAILURE(pick(ID_CODES));
    sim->closeSession();
    // Both signs are awaited, the closed port and the message, so that the checks below do not run
    // between them.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !app->Port().isOpen() && !testsupport::messageBoxTexts().isEmpty(); }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Session Closed!"});
    ASSERT_EQ(slot(), SlotCodes);
    typeOver(ids::codes::District, QStringLiteral("0471"));
    press(ids::Back);
    // With the port closed, Back leads to the login page instead of the session page.
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_EQ(bytes(img::kSystemBlock + 34, 2), (Bytes{0x40, 0x17}));

    testsupport::clearMessageBoxes();
    ASSERT_TRUE(logIn());
    // A new login must start with an empty status and both signs hidden, with nothing left from
    // the read that was cut off.
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(item<QWidget>(ids::session::Sending)->isVisible());
    EXPECT_FALSE(item<QWidget>(ids::session::Waiting)->isVisible());
}

// Covers the requests that are not block reads or writes, and the rule that a second request is
// refused while one is running.
TEST_F(PocketprogOnExchange, ClockRelayAndResets)
{
    ASSERT_TRUE(logIn());
    ASSERT_NO_FATAL_FAILURE(menu(ID_DATEHOUR));
    item<QDateEdit>(ids::clock::Date)->setDate(QDate(2012, 3, 4));
    item<QTimeEdit>(ids::clock::Time)->setTime(QTime(17, 30));
    click(ids::clock::Write);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    IrStore s = sim->store();
    // From byte 2 on the record holds year, month, day, hour and minute as plain binary numbers,
    // the year counted from 2000: 2012 is 12.
    EXPECT_EQ(toBytes(s.clock.mid(2, 5)), (Bytes{12, 3, 4, 17, 30}));

    // 0x19, 0x0C, 0x18, 0x08, 0x0F are 25, 12, 24, 8, 15, so the page must show 24 December 2025,
    // 8:15. The length is given because of the zero bytes. The store was fetched again after the
    // write, so putting it back does not undo other changes.
    s.clock = QByteArray("I\x00\x19\x0C\x18\x08\x0F\x00", 8);
    sim->setStore(s);
    click(ids::clock::Read);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    // Lets events still queued reach the page before its fields are looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(item<QDateEdit>(ids::clock::Date)->date(), QDate(2025, 12, 24));
    EXPECT_EQ(item<QTimeEdit>(ids::clock::Time)->time(), QTime(8, 15));
    click(ids::Back);

    ASSERT_NO_FATAL_FAILURE(menu(ID_RELAYS));
    click(ids::relay::Test); // no relay chosen: nothing is sent
    click(ids::relay::Relay3);
    click(ids::relay::Test);
    ASSERT_TRUE(runUntil([&] { return sim->lastRelayMask() != 0 && idle(); }));
    // Relays are sent as a bit mask: the third one is 1 << 2 = 4.
    EXPECT_EQ(sim->lastRelayMask(), 4);
    EXPECT_EQ(image()[2541], 1);
    click(ids::Back);

    // One request at a time.
    check(ids::session::Lines, true);
    click(ids::session::Read);
    click(ids::session::Read);
    // An exact list, not cleared since the test began, so it also shows that the relay test
    // without a choice raised no message.
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"IrDA Port is busy!"});
    ASSERT_NO_FATAL_FAILURE(menu(ID_RELAYS));
    click(ids::relay::Test);
    EXPECT_EQ(testsupport::messageBoxTexts().last(), QStringLiteral("Busy!"));
    click(ids::Back);
    // The refused requests must not have harmed the read already running.
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));

    // A reset needs a choice and a confirmation.
    testsupport::clearMessageBoxes();
    // The count of frames built so far; after a cancelled reset it must be unchanged, which shows
    // that nothing was even prepared for sending.
    const unsigned before = app->Engine().framesBuilt;
    click(ids::session::Reset);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Please Select a Reset First!"});
    choose(ids::session::ResetKind, 2);
    // This one answer is used up by the first confirmation. The second click on Reset below is
    // given none and goes through.
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    click(ids::session::Reset);
    EXPECT_EQ(testsupport::messageBoxTexts().last(), QStringLiteral("Reset Classes ?"));
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(app->Engine().framesBuilt, before);
    EXPECT_TRUE(sim->resets().isEmpty());
    click(ids::session::Reset);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reset OK!"); }));
    EXPECT_EQ(sim->resets(), QList<int>{2});
    snapshot("CPocketprogDlg1_reset");
}

// Write sends no password its page refuses (four digits): neither one typed on the
// extensions' page nor one the exchange itself held; blocks not chosen are not looked at.
TEST_F(PocketprogOnExchange, WriteSendsNoPasswordItsPageRefuses)
{
    IrStore s = sim->store();
    s.extensions[3].replace(2, 2, QByteArray("\xFF\xFF", 2)); // extension 44: none
    sim->setStore(s);
    ASSERT_TRUE(logIn());
    click(ids::session::All);
    click(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));

    // Leaves the page with Back, which stores the typed password in the image. A page that could
    // not be opened or left is caught by the check of the slot in the loop below.
    const auto extensionPassword = [this](int extension, const char *password) {
        menu(ID_EXTENSIONS);
        scroll(ids::ext::Scroll, extension);
        type(ids::ext::Password, QString::fromLatin1(password));
        click(ids::Back);
    };
    const auto codesPassword = [this](const char *password) {
        menu(ID_CODES);
        type(ids::codes::Password, QString::fromLatin1(password));
        click(ids::Back);
    };
    using namespace ids::session;
    // Besides naming the six boxes, this list owns the elements that the cases using it point to,
    // so it has to be declared before them and live as long.
    const std::initializer_list<int> all{System, Lines, Extensions, Doorphone, Classes, Lists};
    const struct {
        const char *name;
        std::function<void()> edit;
        std::initializer_list<int> blocks;
        const char *refusal; // nullptr: written
    } cases[] = {
        {"extension 41 typed 1", [&] { extensionPassword(41, "1"); }, all, "Illegal Password, Extension 41"},
        {"extension block alone", [] {}, {Extensions}, "Illegal Password, Extension 41"},
        {"extension 41 typed empty",
         [&] { extensionPassword(41, ""); },
         {Extensions},
         "Illegal Password, Extension 41"},
        {"without the extensions", [&] { codesPassword("12"); }, {System, Lines, Doorphone, Classes, Lists}, nullptr},
        {"extension 44 as read", [&] { extensionPassword(41, "5678"); }, all, "Illegal Password, Extension 44"},
        {"every password four digits", [&] { extensionPassword(44, "0044"); }, all, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        ASSERT_EQ(slot(), SlotSession);
        // Sets every box, on or off, so that no choice is carried over from the case before.
        for (const auto &b : all)
            check(b, std::find(c.blocks.begin(), c.blocks.end(), b) != c.blocks.end());
        const IrStore before = sim->store();
        testsupport::clearMessageBoxes();
        click(Write);
        if (c.refusal) {
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_TRUE(idle());
            // Gives a write that had started in spite of the message time to reach the exchange
            // before the stores are compared.
            for (int i = 0; i < 20; ++i)
                tick();
            // The case before one of these ended with this very text, so the check also needs the
            // old status to be gone.
            EXPECT_NE(status(), QStringLiteral("Writing OK!"));
            EXPECT_EQ(sim->store().extensions, before.extensions);
            EXPECT_EQ(sim->store().system, before.system);
        } else {
            ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Writing OK!"); }));
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
                << testsupport::messageBoxTexts().join(" | ").toStdString();
        }
    }
    s = sim->store();
    EXPECT_EQ(s.systemPassword(), QStringLiteral("1234")); // "12" was kept out by its page
    // "5678" is packed low half first: 5 and 6 give 0x65, 7 and 8 give 0x87. In the same way
    // "0044" gives 0x00 0x44 for extension 44.
    EXPECT_EQ(s.extensions[0].mid(2, 2), QByteArray("\x65\x87", 2));
    EXPECT_EQ(s.extensions[3].mid(2, 2), QByteArray("\x00\x44", 2));
}

// Saves, opens and deletes an image file while the session stays open, with the exchange's store
// as the measure of what the file brought back.
TEST_F(PocketprogOnExchange, FilesHoldWhatWasRead)
{
    ASSERT_TRUE(logIn());
    click(ids::session::All);
    click(ids::session::Read);
    ASSERT_TRUE(runUntil([&] { return status() == QLatin1String("Reading OK!"); }));
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_SAVE));
    type(ids::file::Name, QStringLiteral("office"));
    click(ids::file::Action);
    EXPECT_EQ(item<QListWidget>(ids::file::List)->count(), 1);
    click(ids::Back);
    EXPECT_EQ(slot(), SlotSession);
    // Starting a new image between save and open makes the comparison below depend on the file
    // rather than on data left from the read.
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_NEW));
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_OPEN));
    item<QListWidget>(ids::file::List)->setCurrentRow(0);
    click(ids::file::Action);
    EXPECT_EQ(slot(), SlotSession); // the main page while connected
    expectImageIsTheExchanges();
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_DELETE));
    item<QListWidget>(ids::file::List)->setCurrentRow(0);
    click(ids::file::Action);
    EXPECT_TRUE(img::ListImageFiles(folder).isEmpty());
    // The question before deleting is the only message of the test, so saving and opening raised
    // none.
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Delete ?"});
}

// Goes through the ways a session can fail to start or come to an end: a refused password, the
// user's disconnect, and the exchange closing it. Each leads to the login page with a single
// message, and the next login shows that the port can be opened again.
TEST_F(PocketprogOnExchange, NoBuiltInLoginAndTheEndsOfASession)
{
    // The image's factory password is no login: only the exchange's own is.
    ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("0000")));
    ASSERT_TRUE(runUntil([&] { return !app->Port().isOpen() && !testsupport::messageBoxTexts().isEmpty(); }, 100));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Password Error, Session Closed!"});
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_FALSE(sim->loggedIn());

    testsupport::clearMessageBoxes();
    ASSERT_TRUE(logIn(QStringLiteral("1234")));
    // Asking for the login page with the port open must give the session page instead.
    app->ShowPage(SlotLogin, page()); // the main page while the port is open
    EXPECT_EQ(slot(), SlotSession);
    click(ids::session::Disconnect);
    ASSERT_TRUE(runUntil([&] { return slot() == SlotLogin; }, 10));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Session Closed!"});
    EXPECT_FALSE(sim->loggedIn());

    // The exchange ends the session on its own.
    testsupport::clearMessageBoxes();
    ASSERT_TRUE(logIn(QStringLiteral("1234")));
    sim->closeSession();
    ASSERT_TRUE(testsupport::waitFor([&] { return slot() == SlotLogin; }));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Session Closed!"});
    EXPECT_FALSE(app->Port().isOpen());

    // A second CONNECT while the port is open is refused.
    testsupport::clearMessageBoxes();
    // No wait between the two calls: the second has to find the port open while the first login is
    // still going on.
    ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1234")));
    ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1234")));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"IrDA Port already Opened."});
    // The refusal must leave the first connection alone, which still completes its login.
    ASSERT_TRUE(runUntil([&] { return slot() == SlotSession; }));
}

} // namespace
