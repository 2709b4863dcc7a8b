#include "client/editors/PageGruppiDerivato.h"

#include "client/editors/FlagText.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPAgeGruppiDerivato.h"

#include <QCheckBox>

namespace net {

CPAgeGruppiDerivato::CPAgeGruppiDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("GruppiDiChiamata.html"), parent), m_ui(new Ui::CPAgeGruppiDerivato)
{
    m_ui->setupUi(this);
    for (int g = 0; g < kGroups; ++g)
        connect(Item<QCheckBox>(IDC_GROUP_FIRST + g), &QCheckBox::clicked, this, [this, g] { groupClicked(g); });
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
    bool all = true;
    for (int g : m_groups)
        all = all && g == 1;
    m_ui->allGroups->setChecked(all);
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

void CPAgeGruppiDerivato::groupClicked(int group)
{
    if (!Item<QCheckBox>(IDC_GROUP_FIRST + group)->isChecked()) {
        m_ui->allGroups->setChecked(false);
        return;
    }
    for (int g = 0; g < kGroups; ++g)
        if (!Item<QCheckBox>(IDC_GROUP_FIRST + g)->isChecked())
            return;
    m_ui->allGroups->setChecked(true);
}

void CPAgeGruppiDerivato::allClicked()
{
    for (int g = 0; g < kGroups; ++g)
        Item<QCheckBox>(IDC_GROUP_FIRST + g)->setChecked(m_ui->allGroups->isChecked());
}

} // namespace net
