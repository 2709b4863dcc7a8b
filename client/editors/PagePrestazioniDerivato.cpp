/*
 * Edits do-not-disturb, three internal diversions and one external diversion of an extension.
 * SetDiversion turns a stored target into a display number, OnInitDialog looks that number up in
 * the list of extensions, and OnOK takes the chosen item back. The own number must be set before
 * the diversions, since it is compared there, and again serves to leave the extension out of its
 * own lists. Check boxes and texts go through DoDataExchange; the lists do not.
 */
#include "client/editors/PagePrestazioniDerivato.h"

#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "client/editors/FlagText.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPagePrestazioniDerivato.h"

#include <QComboBox>

namespace net {

// The order is the stored format: box p shows position p of the do-not-disturb setting, so
// swapping ids would swap the meaning of saved flags.
const int CPagePrestazioniDerivato::kDndIds[7] = {1331, 1264, 1265, 1266, 1337, 1251, 1252};

namespace {
QString none()
{
    return CLocale::Tr(QStringLiteral("Nessuno"));
}
} // namespace

CPagePrestazioniDerivato::CPagePrestazioniDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("Prestazioni1.html"), parent), m_ui(new Ui::CPagePrestazioniDerivato)
{
    m_ui->setupUi(this);
    connect(m_ui->externalNumber, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Acts only once the page is initialised; the starting state is set at the end of
        // OnInitDialog from the stored number.
        if (IsInitialized())
            EnableControls({IDC_EXTERNAL_LINE}, !text.isEmpty() && MayEdit(1));
    });
}

CPagePrestazioniDerivato::~CPagePrestazioniDerivato() = default;

int CPagePrestazioniDerivato::listId(int which)
{
    static const int ids[kDiversions] = {IDC_IMMEDIATE, IDC_TIMED, IDC_BUSY};
    return ids[which];
}

void CPagePrestazioniDerivato::SetDiversion(int which, const QString &value)
{
    if (which < 0 || which >= kDiversions)
        return;
    // A masked value is kept as it came and skips the number lookup, so OnOK can leave it in place
    // if the user makes no choice.
    if (NotKnown::IsMasked(value)) {
        m_diversions[size_t(which)] = value; // the list shows no choice
        return;
    }
    QString text = value;
    // A leading zero marks an index into the numbering plan, not a number to dial. If the plan has
    // no such entry the target becomes empty, which means no diversion.
    if (!text.isEmpty() && text.front() == u'0') {
        QString number;
        text = theConfigModel().GetPncNumber(CProgParam::LeadingInt(text), &number)
                   ? CConfigModel::DecodeDialString(number)
                   : QString();
    }
    // Compared after the lookup, so a diversion to the extension itself is dropped whether it was
    // stored as an index or as a number.
    if (text == m_ownNumber)
        text.clear();
    m_diversions[size_t(which)] = text;
}

QString CPagePrestazioniDerivato::GetDiversion(int which) const
{
    if (which < 0 || which >= kDiversions)
        return {};
    // Returns the number even if the target was set as an index, so the text given back can differ
    // from the one passed to SetDiversion.
    return CConfigModel::EncodeDialString(m_diversions[size_t(which)]);
}

void CPagePrestazioniDerivato::SetExternalNumber(const QString &value)
{
    m_externalNumber = CConfigModel::DecodeDialString(NotKnown::Text(value, m_ui->externalNumber));
}

void CPagePrestazioniDerivato::SetExternalNote(const QString &value)
{
    m_note = NotKnown::Text(value, m_ui->externalNote);
}

QString CPagePrestazioniDerivato::GetExternalNumber() const
{
    return CConfigModel::EncodeDialString(m_externalNumber);
}

void CPagePrestazioniDerivato::SetDndSetting(const QString &value)
{
    FlagsFromPrefix(value, m_dndSetting);
}

QString CPagePrestazioniDerivato::GetDndSetting() const
{
    return FlagsToText(m_dndSetting);
}

bool CPagePrestazioniDerivato::OnInitDialog()
{
    m_ui->externalNumber->SetAllowedChars(QStringLiteral("0123456789*#P"));
    controls::KeepCommandText(m_ui->externalNote);
    CEditorPage::OnInitDialog();
    // Filled from m_line, so SetExternalLine has to be called before this point.
    m_lines.Fill(m_ui->externalLine, m_line);
    // Each diversion list: "Nessuno" and every other extension; the target is chosen
    // by its exact number, and a target no list offers leaves the list without choice.
    for (int d = 0; d < kDiversions; ++d) {
        auto *list = Item<QComboBox>(listId(d));
        list->clear();
        list->addItem(none());
        // Without a list of extensions only "Nessuno" is offered. The list is borrowed through a
        // pointer and must still exist when the page opens.
        if (m_extensions)
            for (const QString &number : *m_extensions)
                if (number != m_ownNumber)
                    list->addItem(number);
        const QString &target = m_diversions[size_t(d)];
        // With "Nessuno", "20" and "21" in the list, target "21" selects index 2 and an empty
        // target index 0. A target that is not found gives -1, as findText does.
        list->setCurrentIndex(target.isEmpty()                 ? 0
                                  : NotKnown::IsMasked(target) ? -1
                                                               : list->findText(target, Qt::MatchExactly));
    }
    const bool editable = MayEdit(1);
    for (int id : kDndIds)
        EnableControls({id}, editable);
    EnableControls({IDC_DND, IDC_EXTERNAL_NUMBER, IDC_EXTERNAL_NOTE, IDC_IMMEDIATE, IDC_TIMED, IDC_BUSY}, editable);
    EnableControls({IDC_EXTERNAL_LINE}, editable && !m_externalNumber.isEmpty());
    return true;
}

void CPagePrestazioniDerivato::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Check(dx, IDC_DND, m_dnd);
    for (int p = 0; p < 7; ++p)
        platform::DDX_Check(dx, kDndIds[p], m_dndSetting[size_t(p)]);
    platform::DDX_Text(dx, IDC_EXTERNAL_NUMBER, m_externalNumber);
    platform::DDV_MaxChars(dx, m_externalNumber, 26);
    platform::DDX_Text(dx, IDC_EXTERNAL_NOTE, m_note);
    platform::DDV_MaxChars(dx, m_note, 30);
}

void CPagePrestazioniDerivato::OnOK()
{
    // Copied here because DoDataExchange does not cover the line list.
    m_line = m_lines.Value();
    for (int d = 0; d < kDiversions; ++d) {
        const auto *list = Item<QComboBox>(listId(d));
        const int index = list->currentIndex();
        // Index 0 is "Nessuno" and must be stored as empty, not as its translated text. Index -1
        // meets neither branch, so a masked or unlisted target survives when the user leaves the
        // list alone.
        if (index == 0)
            m_diversions[size_t(d)].clear();
        else if (index > 0)
            m_diversions[size_t(d)] = list->itemText(index);
    }
    CEditorPage::OnOK();
}

} // namespace net
