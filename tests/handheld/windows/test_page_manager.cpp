// The handheld's screen without an exchange: the page manager, the menu bar, the
// login dialog's checks, and every page loading and storing the data image.
#include "tests/handheld/windows/Fixture.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/windows/SwitchboardPages.h"

#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace handheld;

using namespace pages;

namespace {

struct MenuPage {
    int command;
    int slot;
    const char *title;
};
const MenuPage kMenuPages[] = {
    {ID_HARDWARE, SlotHardware, ":Hardware"},   {ID_CODES, SlotCodes, ":Codes"},
    {ID_CLASSES, SlotClasses, ":Classes"},      {ID_FUNCTIONS, SlotLineFunctions, ":Lines"},
    {ID_LISTS, SlotNumberLists, ":Number Lists"}, {ID_DATEHOUR, SlotClock, ":Date/Hour"},
    {ID_RELAYS, SlotRelay, ":Relay"},           {ID_LINES, SlotLines, ":Lines"},
    {ID_EXTENSIONS, SlotExtensions, ":Extensions"}, {ID_DOORPHONE, SlotDoorphone, ":Doorphone"},
};

TEST_F(PocketprogWindow, MenuLeadsToEveryPageAndBack)
{
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_EQ(title(), AppTitle());
    EXPECT_TRUE(app->MenuBar()->isVisible());
    EXPECT_EQ(app->Screen().size(), QSize(CHandheldScreen::kWidth, CHandheldScreen::kHeight));
    for (const MenuPage &m : kMenuPages) {
        SCOPED_TRACE(m.title);
        ASSERT_NO_FATAL_FAILURE(menu(m.command));
        EXPECT_EQ(slot(), m.slot);
        EXPECT_EQ(title(), AppTitle() + QLatin1String(m.title));
        EXPECT_FALSE(app->MenuBar()->isVisible()); // only the main pages have the menu bar
        CPageDialog *first = page();
        click(ids::Back);
        EXPECT_EQ(slot(), SlotLogin);
        EXPECT_TRUE(app->MenuBar()->isVisible());
        ASSERT_NO_FATAL_FAILURE(menu(m.command));
        EXPECT_EQ(page(), first) << "a page is made once and shown again";
        click(ids::Back);
    }
    // Asking for the session page while the port is closed shows the login dialog.
    EXPECT_EQ(app->ShowPage(SlotSession, 130, page()), SlotLogin);
    EXPECT_EQ(app->Page(SlotSession), nullptr);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
}

TEST_F(PocketprogWindow, GroupsMoveByArrowsAndTabs)
{
    struct Step {
        int press;    // a button or tab label id
        bool isTab;
        int slot;     // the page shown afterwards
    };
    auto run = [&](int command, int startSlot, std::initializer_list<Step> steps) {
        menu(command);
        ASSERT_EQ(slot(), startSlot);
        for (const Step &s : steps) {
            if (s.isTab)
                tap(s.press);
            else
                click(s.press);
            EXPECT_EQ(slot(), s.slot) << "after " << s.press;
        }
        while (slot() != SlotLogin)
            click(ids::Back);
    };
    run(ID_CODES, SlotCodes,
        {{ids::Next, false, SlotTimes}, {ids::Next, false, SlotServices}, {ids::Next, false, SlotCodes},
         {ids::Tab3, true, SlotServices}, {ids::Tab2, true, SlotTimes}, {ids::Back, false, SlotLogin}});
    run(ID_FUNCTIONS, SlotLineFunctions,
        {{ids::Next, false, SlotNight}, {ids::Tab1, true, SlotLineFunctions}, {ids::Tab2, true, SlotNight},
         {ids::Next, false, SlotLineFunctions}});
    run(ID_EXTENSIONS, SlotExtensions,
        {{ids::Next, false, SlotJoin}, {ids::Next, false, SlotDivert}, {ids::Next, false, SlotFunctions},
         {ids::Next, false, SlotJoin}, {ids::Tab3, true, SlotFunctions}, {ids::Back, false, SlotExtensions},
         {ids::Tab2, true, SlotDivert}, {ids::Back, false, SlotExtensions}});
    run(ID_LINES, SlotLines,
        {{ids::Next, false, SlotLinesDisa}, {ids::Next, false, SlotLinesBlack}, {ids::Next, false, SlotLinesDisa},
         {ids::Tab2, true, SlotLinesBlack}, {ids::Back, false, SlotLines}, {ids::Tab1, true, SlotLinesDisa}});
    // A page's own tab does nothing.
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    tap(ids::Tab1);
    EXPECT_EQ(slot(), SlotCodes);
    EXPECT_TRUE(page()->IsHighlighted(ids::Tab1));
    EXPECT_FALSE(page()->IsHighlighted(ids::Tab2));
}

// Every page shows its fields from the image and, when left, writes back exactly
// what it showed: visiting all of them changes nothing.
TEST_F(PocketprogWindow, EveryPageStoresWhatItLoaded)
{
    // An image unlike the defaults, in every block.
    for (int i = 0; i < 12; ++i)
        img::PackDigits(QStringLiteral("%1").arg(1000 + 7 * i), image() + img::extensionOffset(i + 1) + 2, 2);
    uint8_t *system = image() + img::kSystemBlock;
    system[6] = 0x5F;
    system[7] = 0x0A;
    system[8] = 0x05;
    system[9] = 2;
    system[10] = 0x2C;
    system[11] = 0x01;
    system[18] = 0x3C;
    system[22] = 0x41;
    system[25] = 0x52; // automatic, manual night, Mon/Fri on
    system[28] = 23;
    img::PackDigits(QStringLiteral("0471"), system + 34, 2);
    img::PackDigits(QStringLiteral("0039347123456"), system + 52, 13);
    image()[img::lineOffset(2) + 3] = 0xB5;
    image()[img::lineOffset(3) + 6] = 0x42;
    uint8_t *ext = image() + img::extensionOffset(5);
    std::memcpy(ext + 34, "Reception", 9);
    ext[8] = 0x35;
    ext[12] = 0xA5;
    ext[14] = 0x0F;
    ext[17] = 0x3C;
    ext[18] = 7;
    image()[img::kDoorBlock + 4] = 0x5A;
    image()[img::kDoorBlock + 6] = 3;
    image()[img::classOffset(6) + 3] = 0x2D;
    uint8_t *list = image() + img::listOffset(10);
    QStringList numbers(10);
    numbers[4] = QStringLiteral("0212345678");
    StoreNumbers(list, 10, numbers);
    img::PackDigits(QStringLiteral("39"), image() + img::listOffset(7) + 4, 2);
    image()[img::listOffset(7) + 2] = 1;
    image()[img::listOffset(2) + 3] = 1;
    const Bytes before = bytes(0, img::kImageSize);

    for (const MenuPage &m : kMenuPages) {
        SCOPED_TRACE(m.title);
        ASSERT_NO_FATAL_FAILURE(menu(m.command));
        // Every field the page edits has its control, of a kind that shows it.
        for (const Field &f : FieldsOf(m.slot)) {
            QWidget *w = page()->GetDlgItem(f.ctrlId);
            ASSERT_NE(w, nullptr) << f.ctrlId;
            const bool text = f.kind == FieldKind::Digits || f.kind == FieldKind::Text;
            EXPECT_EQ(qobject_cast<QLineEdit *>(w) != nullptr, text) << f.ctrlId;
        }
        click(ids::Back);
    }
    // The sub-pages, with other records chosen on the record pages.
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    scroll(ids::ext::Scroll, 45);
    EXPECT_EQ(text(ids::ext::Name), QStringLiteral("Reception"));
    for (int s : {ids::Tab1, ids::Tab2, ids::Tab3})
        tap(s);
    click(ids::Back);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_LINES));
    scroll(ids::lines::Scroll, 2);
    tap(ids::Tab1);
    tap(ids::Tab2);
    EXPECT_EQ(text(ids::linesblack::Box0 + 4), QStringLiteral("0212345678"));
    click(ids::Back);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    tap(ids::Tab2);
    tap(ids::Tab3);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_FUNCTIONS));
    click(ids::Next);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_CLASSES));
    scroll(ids::classes::Scroll, 6);
    click(ids::Back);
    ASSERT_NO_FATAL_FAILURE(menu(ID_LISTS));
    for (int n = 0; n < 8; ++n)
        click(ids::Next);
    click(ids::Back);

    const Bytes after = bytes(0, img::kImageSize);
    for (int i = 0; i < img::kImageSize; ++i)
        EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "image byte " << i;
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();
}

TEST_F(PocketprogWindow, LoginChecksBeforeOpeningThePort)
{
    auto *password = item<QLineEdit>(ids::login::Password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "12a3b45");
    EXPECT_EQ(password->text(), QStringLiteral("1234")); // digits only, four at most
    EXPECT_EQ(text(ids::login::Title), QStringLiteral("Velto Lirna"));
    EXPECT_EQ(text(ids::login::Subtitle), AppTitle() + " Term 1.0");
    snapshot("CPocketprogDlg");

    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"123", "Illegal Password."},
        {"", "Illegal Password."},
        {"1234", "IrDA Port Failed!"}, // the port list has no COM3
    };
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        type(ids::login::Password, QString::fromLatin1(c.typed));
        click(ids::login::Connect);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1) << c.typed;
        EXPECT_EQ(testsupport::messageBoxes()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(testsupport::messageBoxes()[0].title, AppTitle());
        EXPECT_FALSE(app->Port().isOpen());
        EXPECT_EQ(app->Engine().requestBits, 0u);
    }
}

// Return in the password field connects as CONNECT does: the same checks, the same port.
TEST_F(PocketprogWindow, EnterInThePasswordConnectsAsConnectDoes)
{
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"123", "Illegal Password."}, {"1234", "IrDA Port Failed!"}, // the port list has no COM3
    };
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        typeOver(ids::login::Password, QString::fromLatin1(c.typed));
        QTest::keyClick(app->Screen().windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{QString::fromLatin1(c.message)}) << c.typed;
        EXPECT_EQ(slot(), pages::SlotLogin);
    }
}

// A port that cannot be opened: the box keeps its words, the terminal (standard
// error) says which port and why.
TEST_F(PocketprogWindow, AFailedPortIsNamedWithItsReasonOnTheTerminal)
{
    const QString missing = testsupport::tempRoot() + "/no-such-ir-port";
    const QString errFile = testsupport::tempRoot() + "/stderr.txt";
    const struct {
        QByteArray ports;
        QString said;
    } cases[] = {
        {QFile::encodeName("/dev/null:/dev/null:" + missing),
         "COM3 (" + missing + ") could not be opened: " + QString::fromLocal8Bit(std::strerror(ENOENT))},
        {"/dev/null", "COM3 does not exist"},
    };
    for (const auto &c : cases) {
        qputenv("VELDMARK_SERIAL_PORTS", c.ports);
        testsupport::clearMessageBoxes();
        type(ids::login::Password, "1234");
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file = ::open(QFile::encodeName(errFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, 2);
        click(ids::login::Connect);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(file);
        QFile said(errFile);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(said.readAll());
        EXPECT_TRUE(text.contains("Pocketprog: the infrared port " + c.said)) << text.toStdString();
        ASSERT_EQ(testsupport::messageBoxes().size(), 1);
        EXPECT_EQ(testsupport::messageBoxes()[0].text, QStringLiteral("IrDA Port Failed!"));
        EXPECT_FALSE(app->Port().isOpen());
    }
}

TEST_F(PocketprogWindow, QuitExitAndTheCancelKeyEndTheProgram)
{
    QSignalSpy quit(app.get(), &CPocketprogApp::quitRequested);
    click(ids::login::Quit);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(app->IsQuitting());

    app = std::make_unique<CPocketprogApp>(folder);
    app->Start(false);
    QSignalSpy cancel(app.get(), &CPocketprogApp::quitRequested);
    ASSERT_NO_FATAL_FAILURE(menu(ID_DOORPHONE));
    QTest::keyClick(item<QWidget>(ids::doorphone::Number), Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 1);

    app = std::make_unique<CPocketprogApp>(folder);
    app->Start(false);
    QSignalSpy closed(app.get(), &CPocketprogApp::quitRequested);
    app->Screen().close();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(PocketprogWindow, FileNewRestoresTheDefaults)
{
    const Bytes defaults = bytes(0, img::kImageSize);
    image()[img::kSystemBlock + 12] = 77;
    image()[img::listOffset(3) + 4] = 0x12;
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_NEW));
    EXPECT_EQ(bytes(0, img::kImageSize), defaults);
}

} // namespace
