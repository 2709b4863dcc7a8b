// Every page and message of the handheld on machines set to English, Spanish and
// French: the handheld speaks English whatever the machine's language, so no text
// may come from another language, neither the platform's Italian nor Qt's buttons
// in the machine's language.
#include "tests/handheld/windows/Fixture.h"
#include "tests/common/CaseName.h"
#include "tests/languages/TextWalk.h"

#include "handheld/PageTable.h"

#include <QLocale>

using namespace handheld;

using namespace pages;

namespace {

class HandheldLanguages : public PocketprogWindow, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        PocketprogWindow::SetUp();
    }
    void TearDown() override
    {
        PocketprogWindow::TearDown();
        QLocale::setDefault(QLocale::c());
    }
};

} // namespace

TEST_P(HandheldLanguages, EveryPageSpeaksEnglish)
{
    textwalk::Walker walk(QString(), QStringLiteral("Inglese"));
    textwalk::Watch watch(walk, QStringLiteral("Pocketprog"));
    walk.Actions("Pocketprog / menu", app->MenuBar()->actions());
    // Every page the handheld has, but the session's, which needs the exchange.
    for (int s = 0; s < kUsedSlots; ++s) {
        if (s == SlotSession)
            continue;
        app->ShowPage(s, page());
        ASSERT_EQ(slot(), s);
        walk.Window(QStringLiteral("Pocketprog / page %1").arg(s), &app->Screen());
    }
    // The messages of the login and of the files.
    app->ShowPage(SlotLogin, page());
    for (const char *password : {"123", "1234"}) {
        type(ids::login::Password, QString::fromLatin1(password));
        click(ids::login::Connect);
    }
    menu(ID_FILE_SAVE);
    click(ids::file::Action); // no name
    menu(ID_FILE_RESET);      // no image to delete
    type(ids::file::Name, QStringLiteral("walk"));
    click(ids::file::Action);
    menu(ID_FILE_RESET); // its question names walk.kpx; answered OK, it goes
    // The session's page, logged in to the substitute exchange.
    startExchange();
    app->ShowPage(SlotLogin, page());
    ASSERT_TRUE(logIn());
    walk.Window(QStringLiteral("Pocketprog / session"), &app->Screen());
    EXPECT_GE(watch.Opened().size(), 3);
    EXPECT_GT(walk.TextsSeen(), 100);
    EXPECT_TRUE(walk.Faults().isEmpty()) << qPrintable(walk.Report());
}

INSTANTIATE_TEST_SUITE_P(Machines, HandheldLanguages, ::testing::Values("en_GB", "es_ES", "fr_FR"),
                         testsupport::NameByText());
