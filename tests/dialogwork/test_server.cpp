// Veldmark2's rows of the table over every sheet and dialog whose fields hold the
// user's work: "Configurazione seriale" and "Opzioni", opened from the server's
// window. The window itself holds nothing typed; its close asks its own question.
#include "server/windows/ComDlg.h"
#include "server/windows/OptionsDlg.h"
#include "tests/common/DialogWork.h"
#include "tests/server/windows/Fixture.h"

#include <QAction>
#include <QPushButton>

using dialogwork::Road;
using dialogwork::Row;

class DialogWorkTable : public ServerWindow, public ::testing::WithParamInterface<dialogwork::Case>
{
protected:
    platform::ScopedHook<&CComDlg::SetPortProbeForTests> ports{[] { return QList<int>{1, 3}; }};

    Row row(const std::string &name)
    {
        return dialogwork::Pick(
            {
                {"Seriale",
                 [this] { return dialog("Configurazione seriale", CServerDlg::IDM_COM, CComDlg::IDC_PORTS); }},
                {"Opzioni", [this] { return dialog("Opzioni", CServerDlg::IDM_OPTIONS, COptionsDlg::IDC_LANGUAGES); }},
            },
            name);
    }

    // A dialog of the window's menu: the choice of its list.
    Row dialog(const char *name, int command, int list)
    {
        Row r;
        r.name = name;
        r.run = [this, command](const std::function<void(QWidget &)> &body) {
            ASSERT_NO_FATAL_FAILURE(open());
            ASSERT_NO_FATAL_FAILURE(restore());
            dialogwork::RunModal(body, [&] { platform::FindAction(&dlg->SystemMenu(), command)->trigger(); });
        };
        r.field = [list](QWidget &w) { return dynamic_cast<platform::Dialog &>(w).GetDlgItem(list); };
        return r;
    }
};

TEST_P(DialogWorkTable, AsksBeforeDroppingTypedWork)
{
    dialogwork::Drive(row(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Veldmark2, DialogWorkTable, ::testing::ValuesIn(dialogwork::Cases({}, {"Seriale", "Opzioni"})),
                         dialogwork::CaseName);
