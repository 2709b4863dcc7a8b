// Veldmark2Lamp's rows of the table over every sheet and dialog whose fields hold the
// user's work: "Impostazioni", opened from the main window. Its connection dialogs
// choose how to connect and are left out.
#include "monitor/windows/SettingsSheet.h"
#include "tests/common/DialogWork.h"
#include "tests/monitor/windows/Fixture.h"

using dialogwork::Road;
using dialogwork::Row;
using namespace monitor;

class DialogWorkTable : public MonitorWindows, public ::testing::WithParamInterface<dialogwork::Case>
{
protected:
    Row row(const std::string &name)
    {
        return dialogwork::Pick(
            {
                {"Impostazioni", [this] { return settings(); }},
            },
            name);
    }

    // "Impostazioni": "Visualizzazione"'s small view switched.
    Row settings()
    {
        Row r;
        r.name = "Impostazioni";
        r.run = [this](const std::function<void(QWidget &)> &body) {
            ASSERT_NO_FATAL_FAILURE(OpenFrame());
            dialogwork::RunModal(body, [this] { frame->ShowSettings(frame.get()); });
        };
        r.field = [](QWidget &w) {
            auto &sheet = dynamic_cast<platform::PropertySheet &>(w);
            return sheet.GetActivePage()->GetDlgItem(CPageDimIcon::IDC_SMALL_VIEW);
        };
        return r;
    }
};

TEST_P(DialogWorkTable, AsksBeforeDroppingTypedWork)
{
    dialogwork::Drive(row(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Veldmark2Lamp, DialogWorkTable, ::testing::ValuesIn(dialogwork::Cases({}, {"Impostazioni"})),
                         dialogwork::CaseName);
