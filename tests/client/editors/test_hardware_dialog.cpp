// The hardware dialog over the real model: the boards in, a choice, OK, parameter 125
// and the main window told; read-only sessions; Cancel.
#include "EditorsFixture.h"
#include "tests/common/FakeServer.h"
#include "platform/widgets/XListCtrl.h"
#include "client/editors/HardwareDlg.h"
#include "client/editors/NotKnown.h"
#include "client/link/ServerLink.h"
#include "platform/core/AppMessage.h"

#include <QListWidget>
#include <QTest>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;

namespace {
// Records the private messages posted to it.
class Receiver : public platform::AppMessageReceiver
{
public:
    QList<int> messages;

protected:
    void OnAppMessage(int message, qintptr, qintptr) override { messages << message; }
};

// Picks a choice of a row's drop-down cell as the user does: press, pick, Enter.
void pick(CXListCtrl *list, int row, int index)
{
    const QRect cell = list->CellRect(row, 1);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    ASSERT_NE(list->DropDown(), nullptr) << row;
    list->DropDown()->setCurrentRow(index);
    QTest::keyClick(list->DropDown(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

QStringList values(CXListCtrl *list)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->GetItemText(r, 1);
    return out;
}

class HardwareDialog : public Editors
{
protected:
    void SetUp() override
    {
        Editors::SetUp();
        theConfigModel().SetMainWindow(&receiver);
        QCoreApplication::processEvents();
        receiver.messages.clear();
    }
    void TearDown() override
    {
        theConfigModel().SetMainWindow(nullptr);
        Editors::TearDown();
    }
    int runHardware(const std::function<void(CHardwareDlg &)> &fn)
    {
        const int result = run<CHardwareDlg>([this] { return editors->OnHardwareDialog(); }, fn);
        QCoreApplication::processEvents();
        return result;
    }
    Receiver receiver;
};
} // namespace

TEST_F(HardwareDialog, OfflineWithTheMainPasswordChoosesTheBoards)
{
    theConfigModel().SetAccessLevel(2); // a new configuration as administrator: offline
    hardware("0001000000000000300"); // character 3 is never shown, character 16 is kept
    theConfigModel().SetAllModified(false);
    QCoreApplication::processEvents();
    receiver.messages.clear();
    const int result = runHardware([&](CHardwareDlg &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Configurazione Hardware");
        EXPECT_FALSE(dlg.IsReadOnly());
        CXListCtrl *list = dlg.List();
        ASSERT_EQ(list->topLevelItemCount(), 17);
        EXPECT_EQ(list->GetItemText(0, 0), "Scheda interno 41");
        EXPECT_EQ(list->GetItemText(11, 0), "Scheda interno 52");
        EXPECT_EQ(list->GetItemText(13, 0), "Scheda linea 2");
        EXPECT_EQ(list->GetItemText(15, 0), "Scheda Citofonica");
        EXPECT_EQ(list->GetItemText(16, 0), "Scheda Risponditore");
        EXPECT_EQ(values(list), QStringList(17, " Assente"));
        EXPECT_NE(list->Cell(15, 1), nullptr);
        EXPECT_TRUE(list->Cell(15, 1)->combo);
        pick(list, 13, 1); // second line board
        pick(list, 15, 2); // " 1+n"
        pick(list, 2, 1);  // extension 43
        EXPECT_EQ(list->GetItemText(15, 1), " 1+n");
        picture(dlg, "hardware-dialog-offline");
        dlg.SendCommand(CHardwareDlg::IDC_HELP);
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(param(125), "0100001000000000320");
    EXPECT_EQ(modifiedParams(), QList<int>{125});
    EXPECT_EQ(helpPages, QStringList{"ConfigurazioneHardwareDelCentralino.html"});
    // The main window hears of it, and the device flags follow.
    EXPECT_EQ(receiver.messages, QList<int>{platform::WM_APP + 3});
    EXPECT_EQ(g_lineBoardPresent[1], 1);
    EXPECT_EQ(g_intercomInterface, 2);
}

TEST_F(HardwareDialog, ConfirmedWithoutAChangeWritesNothingAndTellsNobody)
{
    // Character 16 is not shown and character 3 is always "0": neither is a change.
    for (const char *stored : {"1110111111111111300", "1111111111111111300", "111011111111111", "1"}) {
        theConfigModel().SetParam(125, QString::fromLatin1(stored));
        theConfigModel().SetAllModified(false);
        QCoreApplication::processEvents();
        receiver.messages.clear();
        for (int level : {2, 1}) {
            theConfigModel().SetAccessLevel(level);
            EXPECT_EQ(runHardware([&](CHardwareDlg &dlg) { dlg.SendCommand(IDOK); }), IDOK);
            EXPECT_EQ(param(125), QString::fromLatin1(stored)) << stored << " level " << level;
            EXPECT_TRUE(modifiedParams().isEmpty()) << stored;
            EXPECT_TRUE(receiver.messages.isEmpty()) << stored;
        }
    }
}

TEST_F(HardwareDialog, AShortValueShowsEveryBoardAbsentAndCancelKeepsIt)
{
    theConfigModel().SetParam(125, "111111111111111"); // 15 characters
    theConfigModel().SetAllModified(false);
    const int result = runHardware([&](CHardwareDlg &dlg) {
        EXPECT_EQ(values(dlg.List()), QStringList(17, " Assente"));
        pick(dlg.List(), 0, 1);
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(param(125), "111111111111111");
    EXPECT_TRUE(modifiedParams().isEmpty());
}

// Boards the session does not hold (a receive cut short, a file that lacked them):
// every row says "non noto", where the list only shows them as where it lets the user
// choose. Chosen only in part they are refused, the hidden character of the value being
// never the user's; left alone nothing is stored.
TEST_F(HardwareDialog, BoardsNotKnownShowAsSuchAndAreNeverStoredInPart)
{
    CConfigModel &model = theConfigModel();
    const QString before = param(125);
    for (const CProgParam *item : model.GetParamVector())
        if (item->Code() == model.GetParam(125).GetCode() && item->Index().isEmpty())
            model.NoteNotKnown(item);
    const QString refused = NotKnown::Refusal(model.GetParam(125).GetDescription());
    for (int level : {2, 4}) {
        model.SetAccessLevel(level);
        testsupport::clearMessageBoxes();
        bool stayed = false;
        const int result = runHardware([&](CHardwareDlg &dlg) {
            EXPECT_EQ(values(dlg.List()), QStringList(17, "non noto")) << level;
            if (level == 2) {
                pick(dlg.List(), 0, 1);
                EXPECT_EQ(dlg.List()->GetItemText(0, 1), " Presente");
                dlg.SendCommand(IDOK);
                stayed = dlg.Result() == 0;
                dlg.SendCommand(IDCANCEL);
            } else {
                dlg.SendCommand(IDOK);
            }
        });
        if (level == 2) {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, IDCANCEL);
            // "Annulla" then asks before dropping the board chosen.
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList({refused, platform::Dialog::TypedWorkQuestion()}));
        } else {
            EXPECT_EQ(result, IDOK);
        }
        EXPECT_EQ(param(125), before) << level;
        EXPECT_TRUE(modifiedParams().isEmpty()) << level;
    }
    // Confirmed untouched where it may choose: nothing stored, nobody told.
    model.SetAccessLevel(2);
    EXPECT_EQ(runHardware([&](CHardwareDlg &dlg) { dlg.SendCommand(IDOK); }), IDOK);
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_TRUE(receiver.messages.isEmpty());
}

TEST_F(HardwareDialog, OnlyOfflineWorkWithTheMainPasswordMayChoose)
{
    hardware("1010100000000000110");
    theConfigModel().SetAllModified(false);
    FakeServer server;
    CServerLink &link = theServerLink();
    for (const auto &[connected, level, choose] :
         {std::tuple{false, 2, true}, {false, 1, false}, {false, 3, false}, {false, 4, false}, {false, 0, false},
          {true, 2, false}, {true, 1, false}, {true, 3, false}, {true, 0, false}}) {
        if (connected && !link.IsConnected()) {
            ASSERT_EQ(link.CreateAndConnect("127.0.0.1", server.Port()), 1);
        }
        theConfigModel().SetAccessLevel(level);
        runHardware([&](CHardwareDlg &dlg) {
            EXPECT_EQ(dlg.IsReadOnly(), !choose) << connected << " level " << level;
            const XListCell *cell = dlg.List()->Cell(0, 1);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->combo, choose);
            if (!choose) {
                // Present in black on green, absent in white on red.
                EXPECT_EQ(dlg.List()->GetItemText(0, 1), " Presente");
                EXPECT_EQ(cell->backColour, controls::RGB(0, 255, 0));
                EXPECT_EQ(dlg.List()->Cell(1, 1)->backColour, controls::RGB(255, 0, 0));
                EXPECT_EQ(dlg.List()->Cell(1, 1)->textColour, controls::RGB(255, 255, 255));
                EXPECT_EQ(dlg.List()->GetItemText(15, 1), " 4+n");
                if (connected && level == 2)
                    picture(dlg, "hardware-dialog-connected");
            }
            dlg.SendCommand(IDOK);
        });
    }
    link.Close();
    EXPECT_TRUE(modifiedParams().isEmpty());
}
