// The new editors in Veldmark2Net's main window: each navigator item opens its
// editor over the window, and a hardware change reaches the window, which shows the
// new board's device in the navigator.
#include <QListWidget>
#include "platform/core/ProcessWide.h"
#include "platform/widgets/XListCtrl.h"
#include "client/editors/HardwareDlg.h"
#include "tests/client/editors/MainFrameFixture.h"

using namespace net;

using MainWindowSheets = MainFrameFixture;

TEST_F(MainWindowSheets, NavigatorItemsOpenTheirEditors)
{
    theConfigModel().SetShowAllDevices(1);
    frame->OnModelChanged();
    const QString line2 = QStringLiteral("Programmazione linea 2 (n° %1)  [Dispositivo non presente]")
                              .arg(theConfigModel().GetPncNumberText(34));
    for (const auto &[id, caption] : {std::pair<int, QString>{1002, "Prestazioni"},
                                      {1003, "Classi di abilitazione Giorno/Notte"},
                                      {1006, "Configurazione Hardware"},
                                      {1026, line2}}) {
        QStringList opened;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            opened << d.windowTitle();
            EXPECT_EQ(d.parentWidget(), frame);
            d.SendCommand(platform::IDCANCEL);
        });
        bar->ClickItem(id);
        EXPECT_EQ(opened, QStringList{caption}) << id;
    }
    // An extension from its item's "Proprietà".
    QStringList opened;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        opened << d.windowTitle();
        d.SendCommand(platform::IDCANCEL);
    });
    bar->ClickItem(1039);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().startsWith(QStringLiteral("Programmazione interno n° %1")
                                              .arg(theConfigModel().GetPncNumberText(22))))
        << opened.front().toStdString();
    theConfigModel().SetShowAllDevices(0);
    for (const auto &box : testsupport::messageBoxes())
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(MainWindowSheets, AHardwareChangeReachesTheMainWindow)
{
    // A new configuration worked on offline as administrator: no board at all.
    theServerLink().Close();
    theConfigModel().SetParam(125, "0000000000000000000");
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->ItemCount(folder("Linee esterne")), 0);
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CHardwareDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        ASSERT_FALSE(dlg->IsReadOnly());
        dlg->List()->SetItemText(12, 1, dlg->Choices(12).value(1)); // line board 1 present
        dlg->List()->SetItemText(0, 1, dlg->Choices(0).value(1));   // extension board 41 present
        d.SendCommand(platform::IDOK);
    });
    bar->ClickItem(1006);
    QCoreApplication::processEvents(); // the posted WM_APP+3
    EXPECT_EQ(theConfigModel().GetParam(125).GetValue(), "1000100000000000000");
    EXPECT_EQ(bar->ItemCommands(folder("Linee esterne")), QList<int>{1025});
    EXPECT_EQ(bar->ItemCommands(folder("Interni")), QList<int>{1028});
}
