// Veldmark2LCR's rows of the table over every sheet and dialog whose fields hold the
// user's work: the editor's window (it ignores Escape; its close asks its own
// questions) and "Opzioni applicativo", opened by its menu command.
#include "lcr/windows/OptionsDlg.h"
#include "tests/common/DialogWork.h"
#include "tests/lcr/windows/Fixture.h"

#include <QComboBox>

using dialogwork::Road;
using dialogwork::Row;
using namespace lcrwin;

class DialogWorkTable : public LcrWindow, public ::testing::WithParamInterface<dialogwork::Case>
{
protected:
    Row row(const std::string &name)
    {
        return dialogwork::Pick(
            {
                {"Editor", [this] { return editor(); }},
                {"Opzioni", [this] { return options(); }},
            },
            name);
    }

    // The editor's window: a provider's name typed on "Configurazione".
    Row editor()
    {
        Row r;
        r.name = "Veldmark2LCR";
        r.run = [this](const std::function<void(QWidget &)> &body) {
            open();
            body(*dlg);
        };
        r.ready = [this](QWidget &) { showPage(1); };
        r.field = [this](QWidget &) { return config()->GetDlgItem(CDialConfig::IDC_NAME); };
        r.typed = QStringLiteral("Delta");
        r.question = QStringLiteral("I dati del provider \"Delta\" scritti nella pagina Configurazione non sono stati "
                                    "inseriti né aggiornati. Inserirli o aggiornarli prima? (No: i dati scritti vanno "
                                    "persi. Annulla: non si prosegue.)");
        r.drop = platform::IDNO; // Sì would insert them first
        r.escapeIgnored = true;
        return r;
    }

    // "Opzioni applicativo": the language chosen in its list.
    Row options()
    {
        Row r;
        r.name = "Opzioni applicativo";
        r.run = [this](const std::function<void(QWidget &)> &body) {
            open();
            dialogwork::RunModal(body, [this] { command(CVeldmark2LCRDlg::ID_OPTIONS); });
        };
        r.field = [](QWidget &w) { return dynamic_cast<platform::Dialog &>(w).GetDlgItem(COptionsDlg::IDC_LANGUAGES); };
        return r;
    }
};

TEST_P(DialogWorkTable, AsksBeforeDroppingTypedWork)
{
    dialogwork::Drive(row(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Veldmark2LCR, DialogWorkTable, ::testing::ValuesIn(dialogwork::Cases({"Editor"}, {"Opzioni"})),
                         dialogwork::CaseName);
