/*
 * Edits four class digits in combo boxes and three sets of three line flags in check boxes. Two id
 * tables drive both the set-up and the exchange, so an index means the same setting in the tables
 * and in the members.
 */
#include "client/editors/PageClassiDerivato.h"

#include "client/editors/FlagText.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageClassiDerivato.h"

#include <QComboBox>

namespace net {

namespace {
// The order is that of the digits in SetClasses; changing one without the other would swap classes
// between lists.
const int kListIds[4] = {CPageClassiDerivato::IDC_TEL_DAY, CPageClassiDerivato::IDC_TEL_NIGHT,
                         CPageClassiDerivato::IDC_IC_DAY, CPageClassiDerivato::IDC_IC_NIGHT};
const int kFirstBox[3] = {CPageClassiDerivato::IDC_OUT_FIRST, CPageClassiDerivato::IDC_IN_FIRST,
                          CPageClassiDerivato::IDC_PICKUP_FIRST};
} // namespace

CPageClassiDerivato::CPageClassiDerivato(QWidget *parent)
    : CEditorPage(QStringLiteral("AssegnazioneAlleClassiDiAbilitazione.html"), parent), m_ui(new Ui::CPageClassiDerivato)
{
    m_ui->setupUi(this);
}

CPageClassiDerivato::~CPageClassiDerivato() = default;

void CPageClassiDerivato::SetClasses(const QString &value)
{
    const bool masked = NotKnown::IsMasked(value);
    // A masked text leaves all four lists without a choice, and one shorter than four characters
    // gives class 0 in all of them. Otherwise each digit is its list's index.
    for (int i = 0; i < 4; ++i)
        m_classes[i] = masked ? NotKnown::kNoChoice : value.size() < 4 ? 0 : quint8(value[i].unicode() - u'0');
}

QString CPageClassiDerivato::GetClasses() const
{
    QString out;
    for (quint8 c : m_classes)
        out += NotKnown::DigitText(c);
    return out;
}

void CPageClassiDerivato::SetLines(int set, const QString &value)
{
    if (set >= 0 && set < kLineSets)
        FlagsFromPrefix(value, m_lines[size_t(set)]);
}

QString CPageClassiDerivato::GetLines(int set) const
{
    return set >= 0 && set < kLineSets ? FlagsToText(m_lines[size_t(set)]) : QString();
}

bool CPageClassiDerivato::OnInitDialog()
{
    const QString word = CLocale::Tr(QStringLiteral("Classe"));
    // Nine entries, 0 to 8 in order, so the list index is the class digit. They are added before
    // the base set-up because a combo box cannot select an entry it does not have yet.
    for (int id : kListIds)
        for (int k = 0; k < 9; ++k)
            Item<QComboBox>(id)->addItem(QStringLiteral("%1 %2").arg(word).arg(k));
    CEditorPage::OnInitDialog();
    const bool editable = MayEdit(); // settings of the main password
    for (int id : kListIds)
        EnableControls({id}, editable);
    for (int first : kFirstBox)
        EnableControls({first, first + 1, first + 2}, editable);
    return true;
}

void CPageClassiDerivato::DoDataExchange(platform::DataExchange &dx)
{
    for (int i = 0; i < 4; ++i)
        DDX_ListIndex(dx, kListIds[i], m_classes[i]);
    for (int s = 0; s < kLineSets; ++s)
        for (int l = 0; l < 3; ++l)
            platform::DDX_Check(dx, kFirstBox[s] + l, m_lines[size_t(s)][size_t(l)]);
}

} // namespace net
