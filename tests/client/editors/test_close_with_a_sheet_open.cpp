// Ctrl+C (the run command's close request, a signal) while an extension's sheet is
// open in Veldmark2Net's main window, where the window's own close does nothing: the
// program asks whether to close the sheet too, dropping what was typed there. "No"
// keeps the sheet and its text; "Sì" ends the sheet as its Annulla would, then the
// window's close runs with its question about unsaved work.
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/shell/CloseRequest.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/core/MessageBox.h"
#include "tests/client/editors/MainFrameFixture.h"
#include "tests/client/shell/app/CloseStatusPair.h"

#include <QLineEdit>
#include <QTest>
#include <csignal>

using namespace net;
using namespace platform;

using CloseWithASheetOpen = MainFrameFixture;

namespace {
const QString kAsked = "È stata chiesta la chiusura di Veldmark2Net, ma una finestra è ancora aperta. Chiuderla, "
                       "annullando le modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)";
const QString kConfigQuestion = "Vuoi salvare la configurazione del centralino prima di uscire dall'applicativo?";

bool anExtensionIsNamed(const QString &name)
{
    for (int i = 0; i < theConfigModel().GetExtensionCount(); ++i)
        if (theConfigModel().GetInterno(i).GetName().GetValueText() == name)
            return true;
    return false;
}
} // namespace

TEST_F(CloseWithASheetOpen, ASignalAsksWhetherToDropTheSheetsTypedEdits)
{
    const struct {
        const char *name;
        int answer;        // to the question a signal brings over the sheet
        bool sheetStays;   // the sheet is still open, with the typed name, afterwards
        QStringList asked; // every box shown, in order
        bool closes;       // the main window closes
    } cases[] = {
        {"No: the sheet stays; confirmed, its edits are asked about", IDNO, true, {kAsked, kConfigQuestion}, false},
        {"Sì: the sheet ends as its Annulla, nothing is left unsaved, the window closes", IDYES, false, {kAsked}, true},
    };
    // Every extension in the navigator, present or not.
    theConfigModel().SetShowAllDevices(1);
    frame->OnModelChanged();
    for (const auto &c : cases) {
        theConfigModel().SetAllModified(false);
        g_configModified = 0;
        const QString typed = QStringLiteral("Nadia%1").arg(&c - cases);
        CloseStatusPair status;
        ASSERT_GE(status.fds[0], 0);
        int closed = 0;
        {
            platform::CloseOnSignals onSignal(kCloseRequestQuestion, frame, [&] { ++closed; });
            onSignal.ReportTo(status.fds[1]);
            EXPECT_EQ(status.Read(), "ready\n");
            frame->show();
            testsupport::clearMessageBoxes();
            testsupport::answerMessageBoxes({c.answer, IDCANCEL}); // then the configuration's question: Annulla

            bool opened = false;
            platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
                auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d);
                ASSERT_NE(sheet, nullptr);
                opened = true;
                auto *name = sheet->GetPage(0)->Item<QLineEdit>(CPageImpostazioniDerivato::IDC_NAME);
                ASSERT_NE(name, nullptr);
                name->selectAll();
                QTest::keyClicks(name, typed);
                ASSERT_EQ(::raise(SIGTERM), 0);
                ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::messageBoxTexts().isEmpty(); })) << c.name;
                EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{kAsked}) << c.name;
                EXPECT_EQ(testsupport::messageBoxes()[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2))
                    << c.name;
                QCoreApplication::processEvents();
                EXPECT_TRUE(frame->isVisible()) << c.name << ": nothing closed under the sheet";
                EXPECT_EQ(sheet->isVisible(), c.sheetStays) << c.name;
                EXPECT_EQ(name->text(), typed) << c.name;
                EXPECT_EQ(closed, 0) << c.name;
                if (c.sheetStays)
                    sheet->SendCommand(IDOK); // the user goes on and confirms
            });
            bar->ClickItem(1039); // an extension's "Proprietà"
            ASSERT_TRUE(opened) << c.name;
            if (c.closes) {
                EXPECT_TRUE(testsupport::waitFor([&] { return closed == 1; })) << c.name;
                EXPECT_FALSE(anExtensionIsNamed(typed)) << c.name << ": dropped, as the user chose";
                EXPECT_EQ(status.Read(), "") << c.name;
            } else {
                EXPECT_EQ(status.Read(), "kept\n") << c.name;
                EXPECT_TRUE(anExtensionIsNamed(typed)) << c.name;
                EXPECT_EQ(g_configModified, 1) << c.name;
                // The next signal takes the window's road: its question about the
                // configuration, answered Annulla.
                ASSERT_EQ(::raise(SIGINT), 0);
                EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::messageBoxTexts().size() == 2; })) << c.name;
                EXPECT_TRUE(frame->isVisible()) << c.name;
                EXPECT_EQ(closed, 0) << c.name;
                EXPECT_TRUE(testsupport::waitFor([&] { return status.Read() == "kept\n"; })) << c.name;
            }
            EXPECT_EQ(testsupport::messageBoxTexts(), c.asked) << c.name;
        }
    }
    theConfigModel().SetShowAllDevices(0);
}
