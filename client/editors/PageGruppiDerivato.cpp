/*
 * Shows seven group flags as check boxes and keeps an "all" box in step with them. SetGroups and
 * GetGroups convert the flags in m_groups from and to text. Clicks change only the boxes;
 * DoDataExchange copies the seven to m_groups, while the "all" state is derived and not stored.
 */
#include "client/editors/PageGruppiDerivato.h"

#include "client/editors/FlagText.h"
#include "client/editors/NotKnown.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPAgeGruppiDerivato.h"

#include <QCheckBox>

namespace net {

CPAgeGruppiDerivato::CPAgeGruppiDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("GruppiDiChiamata.html"), parent), m_ui(new Ui::CPAgeGruppiDerivato)
{
    m_ui->setupUi(this);
    // Qt emits clicked for user clicks, not when code sets a box, so groupClicked and allClicked
    // can change each other's boxes without setting off a loop.
    for (int g = 0; g < kGroups; ++g)
        connect(Item<QCheckBox>(IDC_GROUP_FIRST + g), &QCheckBox::clicked, this, [this] { groupClicked(); });
    connect(m_ui->allGroups, &QCheckBox::clicked, this, [this] { allClicked(); });
}

CPAgeGruppiDerivato::~CPAgeGruppiDerivato() = default;

void CPAgeGruppiDerivato::SetGroups(const QString &value)
{
    FlagsFromText(value, m_groups);
}

QString CPAgeGruppiDerivato::GetGroups() const
{
    return FlagsToText(m_groups);
}

bool CPAgeGruppiDerivato::OnInitDialog()
{
    CEditorPage::OnInitDialog();
    NotKnown::ShowFlag(m_ui->allGroups, allState(m_groups));
    const bool editable = MayEdit(); // a setting of the main password
    for (int g = 0; g < kGroups; ++g)
        EnableControls({IDC_GROUP_FIRST + g}, editable);
    EnableControls({IDC_ALL}, editable);
    return true;
}

void CPAgeGruppiDerivato::DoDataExchange(platform::DataExchange &dx)
{
    for (int g = 0; g < kGroups; ++g)
        platform::DDX_Check(dx, IDC_GROUP_FIRST + g, m_groups[size_t(g)]);
}

void CPAgeGruppiDerivato::groupClicked()
{
    // Read from the boxes, since a click has not yet reached m_groups.
    std::array<int, kGroups> states{};
    for (int g = 0; g < kGroups; ++g)
        states[size_t(g)] = NotKnown::FlagOf(Item<QCheckBox>(IDC_GROUP_FIRST + g));
    NotKnown::ShowFlag(m_ui->allGroups, allState(states));
}

// "All": off when a group is, not known while a group is not known, else on.
int CPAgeGruppiDerivato::allState(const std::array<int, kGroups> &states)
{
    // A group that is off wins wherever it stands: 1, not known, 0 gives 0, while 1, not known, 1
    // gives not known.
    int all = 1;
    for (int g : states)
        if (g == 0)
            return 0;
        else if (g == NotKnown::kFlag)
            all = NotKnown::kFlag;
    return all;
}

void CPAgeGruppiDerivato::allClicked()
{
    for (int g = 0; g < kGroups; ++g)
        NotKnown::ShowFlag(Item<QCheckBox>(IDC_GROUP_FIRST + g), m_ui->allGroups->isChecked());
}

} // namespace net
