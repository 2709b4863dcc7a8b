// The texts docs/guide.md names in the programs without a step of their own to walk
// over the exchange: the LCR editor's menus (step 9) and the server's notification
// menu (troubleshooting), against the menus the windows build.
#include "lcr/windows/Veldmark2LCRDlg.h"
#include "pabxsim/SimOptions.h"
#include "platform/core/Locale.h"
#include "tests/common/GuideText.h"
#include "tests/server/windows/Fixture.h"

using namespace lcr;

#include <QAction>
#include <QMenuBar>
#include <QRegularExpression>

TEST(GuideLcrTexts, StepNineNamesTheEditorsMenus)
{
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleLcr.loc"));
    QMenuBar bar;
    BuildLcrMenu(&bar);
    guide::Walk walk;
    const guide::Text items[] = {
        {9, "Salva configurazione", "LCR menu", CVeldmark2LCRDlg::ID_FILE_SAVE},
        {9, "Salva tabella per il PABX", "LCR menu", CVeldmark2LCRDlg::ID_EXPORT},
    };
    for (const guide::Text &row : items)
        EXPECT_TRUE(walk.Matches(row, bar));
    EXPECT_TRUE(walk.Matches({9, "File", "LCR menu bar", CVeldmark2LCRDlg::ID_FILE_SAVE},
                             guide::MenuTitleOf(bar, CVeldmark2LCRDlg::ID_FILE_SAVE)));
    EXPECT_TRUE(walk.Matches({9, "Tabella Provider", "LCR menu bar", CVeldmark2LCRDlg::ID_EXPORT},
                             guide::MenuTitleOf(bar, CVeldmark2LCRDlg::ID_EXPORT)));
    // Veldmark2Net's command is held against its menu by the client's walk.
    EXPECT_EQ(walk.Unmatched(9, {"Download file"}), QStringList()) << "named in step 9, in no menu";
}

TEST(GuideCommands, CallsArePlacedThroughTheRunCommandsExchange)
{
    // A pabxsim started apart would be another exchange, which the server never sees:
    // every call the guide places goes after the run command's "--", and is taken.
    const QRegularExpression command(QStringLiteral("`([^`]*--call[^`]*)`"));
    int calls = 0;
    for (int step = 1; step <= 10; ++step) {
        for (auto it = command.globalMatch(guide::Step(step)); it.hasNext();) {
            const QString line = it.next().captured(1);
            ++calls;
            ASSERT_TRUE(line.startsWith(QStringLiteral("scripts/run.sh -- "))) << line.toStdString();
            pabxsim::SimOptions options;
            QString error;
            EXPECT_TRUE(pabxsim::ParseOptions(line.mid(18).split(' ', Qt::SkipEmptyParts), &options, &error))
                << line.toStdString() << ": " << error.toStdString();
            EXPECT_FALSE(options.calls.isEmpty()) << line.toStdString();
        }
    }
    EXPECT_GT(calls, 0) << "the guide says how other calls are placed";
}

class GuideServerTexts : public ServerWindow
{};

TEST_F(GuideServerTexts, TheTroubleshootingNamesTheNotificationMenusClose)
{
    open();
    guide::Walk walk;
    EXPECT_TRUE(walk.Matches({0, "Chiudi", "server's notification menu", CServerDlg::ID_CLOSE}, dlg->TrayMenu()));
    // The rest are the messages it quotes, not texts of a window's control.
    const QStringList messages = {
        QString::fromUtf8("Veldmark2 è già in esecuzione. Processo N, porta TCP P."),
        QString::fromUtf8("Un altro Veldmark2 è in esecuzione per questo utente (processo N, porta TCP P)"),
        "IrDA Port Failed!",
        "Pocketprog: the infrared port COM3 (/tmp/tmp.x/ketra-ir) could not be opened: No such file or directory"};
    EXPECT_EQ(walk.Unmatched(0, messages), QStringList()) << "named in the troubleshooting, in no window";
}
