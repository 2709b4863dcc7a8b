#include "client/editors/PageDerivatiGenerali.h"

#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageDerivatiGenerali.h"

#include <QCheckBox>
#include <QComboBox>

namespace net {

namespace {
constexpr int kListIds[CPageDerivatiGenerali::kRoles] = {1024, 1025, 1026, 1008, 1027, 1032, 1034};
// The "Nessuno" buttons and the list each one clears.
constexpr std::pair<int, int> kNoneButtons[] = {{1028, 1024}, {1029, 1025}, {1030, 1026},
                                                {1031, 1027}, {1033, 1032}, {1035, 1034}};

QString none()
{
    return CLocale::Tr(QStringLiteral("Nessuno"));
}
} // namespace

CPageDerivatiGenerali::CPageDerivatiGenerali(QWidget *parent)
    : CEditorPage(QStringLiteral("InterniSpeciali.html"), parent), m_ui(new Ui::CPageDerivatiGenerali)
{
    m_ui->setupUi(this);
    connect(m_ui->operatorStation, &QComboBox::currentIndexChanged, this, [this] {
        if (IsInitialized())
            operatorChanged();
    });
}

CPageDerivatiGenerali::~CPageDerivatiGenerali() = default;

int CPageDerivatiGenerali::ListId(Role role)
{
    return role >= 0 && role < kRoles ? kListIds[role] : 0;
}

void CPageDerivatiGenerali::SetIntercomExtension(const QString &number, int position)
{
    if (position >= 0 && position < 3)
        m_roles[size_t(Intercom1 + position)] = number;
}

QString CPageDerivatiGenerali::GetIntercomExtension(int position) const
{
    return position >= 0 && position < 3 ? role(Role(Intercom1 + position)) : QString();
}

QString CPageDerivatiGenerali::role(Role r) const
{
    return CConfigModel::EncodeDialString(m_roles[size_t(r)]);
}

bool CPageDerivatiGenerali::OnInitDialog()
{
    CEditorPage::OnInitDialog();
    for (int r = 0; r < kRoles; ++r) {
        auto *list = Item<QComboBox>(kListIds[r]);
        list->blockSignals(true);
        list->clear();
        if (r != Warn)
            list->addItem(none());
        if (m_extensions)
            list->addItems(*m_extensions);
        // The operator station may also be a call group.
        if (r == Operator && m_groups)
            list->addItems(*m_groups);
        // Only the very number is chosen: a number the list lacks stays as it
        // was, rather than turning into the first number that begins like it.
        const QString &text = m_roles[size_t(r)];
        list->setCurrentIndex(text.isEmpty() && r != Warn ? 0 : list->findText(text, Qt::MatchExactly));
        list->blockSignals(false);
    }
    if (m_roles[Operator].isEmpty()) {
        m_operatorActive = 0;
        m_ui->operatorActive->setChecked(false);
    }
    const bool editable = MayEdit();
    for (int id : kListIds)
        EnableControls({id}, editable);
    for (const auto &[button, list] : kNoneButtons)
        EnableControls({button}, editable);
    // The switch of the operator station is a setting an extension password may change.
    const int activeLevel = theConfigModel().GetParam(22).GetPasswordLevel();
    m_ui->operatorActive->setEnabled(MayEdit(activeLevel) && !m_roles[Operator].isEmpty());
    return true;
}

void CPageDerivatiGenerali::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Check(dx, IDC_OPERATOR_ACTIVE, m_operatorActive);
    if (!dx.m_bSaveAndValidate)
        return;
    std::array<QString, kRoles> chosen = m_roles;
    for (int r = 0; r < kRoles; ++r) {
        auto *list = qobject_cast<QComboBox *>(dx.PrepareCtrl(kListIds[r]));
        if (list->currentIndex() < 0)
            continue; // nothing chosen: the role keeps its number
        QString text = list->currentText();
        if (r != Warn && list->currentIndex() == 0)
            text.clear();
        // Stored as a reference to its numbering-plan entry: a number the plan
        // does not hold could not be stored.
        if (!text.isEmpty() && theConfigModel().FindPncIndex(CConfigModel::EncodeDialString(text)) < 0) {
            UserMessageText(CLocale::Tr(QStringLiteral("Il numero %1 non si trova nel piano di numerazione."))
                                .arg(text),
                            platform::MB_ICONEXCLAMATION);
            list->setFocus(Qt::OtherFocusReason);
            throw platform::DataExchangeFailure{};
        }
        chosen[size_t(r)] = text;
    }
    m_roles = chosen;
}

bool CPageDerivatiGenerali::OnCommand(int id)
{
    for (const auto &[button, list] : kNoneButtons) {
        if (button != id)
            continue;
        Item<QComboBox>(list)->setCurrentIndex(0);
        if (list == IDC_OPERATOR)
            operatorChanged();
        return true;
    }
    return CEditorPage::OnCommand(id);
}

// Without an operator station its switch means nothing: it is cleared.
void CPageDerivatiGenerali::operatorChanged()
{
    const bool chosen = m_ui->operatorStation->currentIndex() > 0;
    if (!chosen)
        m_ui->operatorActive->setChecked(false);
    const int activeLevel = theConfigModel().GetParam(22).GetPasswordLevel();
    m_ui->operatorActive->setEnabled(chosen && MayEdit(activeLevel));
}

} // namespace net
