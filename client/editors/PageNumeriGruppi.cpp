/*
 * Shows the numbers of the general call, the groups and the private line, and edits group names,
 * the seizure code and the flash duration. OnInitDialog fills the member lists from the
 * configuration model and selects the stored choices. DoDataExchange writes the read-only numbers
 * when loading, and when saving takes over a list choice only if there is one. A change of seizure
 * code is routed through OnCommand, which updates the first-line number beside it.
 */
#include "client/editors/PageNumeriGruppi.h"

#include "platform/widgets/CommandText.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageNumeriGruppi.h"

#include <QComboBox>
#include <QLineEdit>

namespace net {

CPageNumeriGruppi::CPageNumeriGruppi(QWidget *parent)
    : CEditorPage(QStringLiteral("NumerazioneGruppiLinee.html"), parent), m_ui(new Ui::CPageNumeriGruppi)
{
    m_ui->setupUi(this);
    // The seizure code's list tells its choice to the number that follows it.
    connect(m_ui->seizureCode, &QComboBox::currentIndexChanged, this, [this] {
        // Changes made before the page is initialised, such as filling the list, must not be taken
        // for a choice by the user.
        if (IsInitialized())
            OnCommand(IDC_SEIZURE);
    });
}

CPageNumeriGruppi::~CPageNumeriGruppi() = default;

bool CPageNumeriGruppi::SetPncNumber(const QString &number, int position)
{
    // kGroups itself is valid here: position 0 is the general call and 1 to 7 are the groups, so
    // the array has eight entries. Group names, in contrast, count from 0 to 6.
    if (position < 0 || position > kGroups)
        return false;
    m_numbers[size_t(position)] = CConfigModel::DecodeDialString(number);
    return true;
}

void CPageNumeriGruppi::SetPrivateLineNumber(const QString &number)
{
    m_privateLine = CConfigModel::DecodeDialString(number);
}

void CPageNumeriGruppi::SetFlashDuration(const QString &value)
{
    const int n = CProgParam::LeadingInt(value);
    // The range test comes before the cast because quint8 would wrap: 257 would turn into 1 and
    // appear as a real choice.
    m_flash = n >= 0 && n <= 255 ? quint8(n) : quint8(0); // not known: 0, no choice
}

void CPageNumeriGruppi::SetGroupName(const QString &value, int position)
{
    if (position >= 0 && position < kGroups)
        m_names[size_t(position)] = NotKnown::Text(value, Item<QLineEdit>(kNameIds[size_t(position)]));
}

QString CPageNumeriGruppi::GetGroupName(int position) const
{
    return position >= 0 && position < kGroups ? m_names[size_t(position)] : QString();
}

// Every extension, present or not, is listed under each group it belongs to.
void CPageNumeriGruppi::fillMembers()
{
    CConfigModel &model = theConfigModel();
    m_hasMembers.fill(false);
    for (int id : kMemberIds)
        Item<QComboBox>(id)->clear();
    bool someNotKnown = false;
    for (int i = 0; i < model.GetExtensionCount(); ++i) {
        const CInternoData extension = model.GetInterno(i);
        // Extensions start at index 11 of the numbering plan, so extension 0 reads entry 11 and
        // extension 5 reads entry 16.
        const QString number = CConfigModel::DecodeDialString(model.GetPncNumberText(i + 11));
        const QString name = extension.GetName().GetStringValue();
        // Memberships the session does not hold are not shown as real.
        if (NotKnown::NotHeld(extension.GetGroups())) {
            // One extension with unknown groups is enough to make any empty group doubtful, so
            // this flag later changes the placeholder of all groups without members.
            someNotKnown = true;
            continue;
        }
        const QString groups = extension.GetGroups().GetStringValue();
        // The text has one character per group: "0100010" lists the extension under groups 2 and
        // 6. A shorter text means no membership in the groups it does not reach.
        for (int g = 0; g < kGroups && g < groups.size(); ++g) {
            if (groups.at(g) != u'1')
                continue;
            Item<QComboBox>(kMemberIds[size_t(g)])->addItem(QStringLiteral("%1 %2").arg(number, name));
            m_hasMembers[size_t(g)] = true;
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        auto *list = Item<QComboBox>(kMemberIds[size_t(g)]);
        if (!m_hasMembers[size_t(g)]) {
            // "Vuoto" is claimed only when all memberships were known. The placeholder also
            // guarantees an item for the index 0 selected below.
            list->addItem(someNotKnown ? Loc("non noto") : CLocale::Tr(QStringLiteral("Vuoto")));
            list->setEnabled(false);
        }
        list->setCurrentIndex(0);
    }
}

bool CPageNumeriGruppi::OnInitDialog()
{
    for (int id : kNameIds)
        controls::KeepCommandText(Item<QLineEdit>(id));
    CEditorPage::OnInitDialog();
    fillMembers();

    QComboBox *seizure = m_ui->seizureCode;
    // Filling a combo box selects its first item by itself; with signals on, that could reach
    // OnCommand and overwrite the first-line number.
    seizure->blockSignals(true);
    seizure->addItems({QStringLiteral("0"), QStringLiteral("9")});
    // Picks the first item that starts with the stored code: "9" gives index 1, an empty code
    // matches "0" at index 0, and "5" matches nothing and leaves -1.
    int at = -1;
    for (int i = 0; i < seizure->count() && at < 0; ++i)
        if (seizure->itemText(i).startsWith(m_seizure))
            at = i;
    seizure->setCurrentIndex(at);
    seizure->blockSignals(false);
    // Kept so that saving can tell a new choice from the initial one. An empty code shown as "0"
    // stays empty if the user leaves the list there.
    m_shownSeizure = at;
    // Shows the stored code rather than the list's text, so a code the list does not offer is
    // still visible.
    SetDlgItemText(IDC_FIRST_LINE, NotKnown::IsMasked(m_seizure) ? QString() : m_seizure);

    FillList(IDC_FLASH, {"100 ms.", "270 ms.", "600 ms.", "900 ms."});
    // Stored values count from 1 and list indexes from 0: value 2 selects index 1, "270 ms.".
    // Value 0 selects nothing, and saving then leaves it at 0.
    m_ui->flashDuration->setCurrentIndex(m_flash >= 1 && m_flash <= 4 ? m_flash - 1 : -1);

    const bool editable = MayEdit();
    EnableControls({IDC_SEIZURE, IDC_FLASH}, editable);
    for (int id : kNameIds)
        EnableControls({id}, editable);
    return true;
}

void CPageNumeriGruppi::DoDataExchange(platform::DataExchange &dx)
{
    for (int g = 0; g < kGroups; ++g) {
        platform::DDX_Text(dx, kNameIds[size_t(g)], m_names[size_t(g)]);
        platform::DDV_MaxChars(dx, m_names[size_t(g)], 20);
    }
    if (!dx.m_bSaveAndValidate) {
        // The numbers are only shown.
        SetDlgItemText(IDC_GENERAL_CALL, m_numbers[0]);
        // Entry 0 is the general call, so group index g takes its number from g + 1.
        for (int g = 0; g < kGroups; ++g)
            SetDlgItemText(kNumberIds[size_t(g)], m_numbers[size_t(g) + 1]);
        SetDlgItemText(IDC_PRIVATE_LINE, m_privateLine);
        return;
    }
    // A list left without a choice keeps the value it was given; so does the
    // seizure code the user did not choose again (an empty code shows as "0").
    if (m_ui->seizureCode->currentIndex() >= 0 && m_ui->seizureCode->currentIndex() != m_shownSeizure)
        m_seizure = m_ui->seizureCode->currentText();
    if (m_ui->flashDuration->currentIndex() >= 0)
        m_flash = quint8(m_ui->flashDuration->currentIndex() + 1);
}

bool CPageNumeriGruppi::OnCommand(int id)
{
    if (id != IDC_SEIZURE)
        return CEditorPage::OnCommand(id);
    // Updates the label at once; m_seizure changes only when the page is saved.
    SetDlgItemText(IDC_FIRST_LINE, m_ui->seizureCode->currentText());
    return true;
}

} // namespace net
