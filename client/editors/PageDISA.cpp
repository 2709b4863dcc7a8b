/*
 * Edits two message choices for each of four periods, the jolly switch and the ring count. Choices
 * are kept as list indexes, with a value beyond the list standing for none; setters turn digits
 * into indexes and getters turn them back. applyJolly decides which lists are open, after the
 * set-up and at each click of the switch.
 */
#include "client/editors/PageDISA.h"

#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageDISA.h"

#include <QCheckBox>
#include <QComboBox>

namespace net {

namespace {
// Message digits 0 to 4 are the list indexes themselves; the initial 255 lies beyond them and
// means no choice.
constexpr int kMessageChoices = 5;
constexpr int kRingChoices = 5;
} // namespace

CPageDISA::CPageDISA(QWidget *parent) : CEditorPage(QStringLiteral("Disa.html"), parent), m_ui(new Ui::CPageDISA)
{
    m_ui->setupUi(this);
    // clicked is emitted for the user's clicks and not when the program sets the state, so
    // OnInitDialog has to call applyJolly itself.
    connect(m_ui->jolly, &QCheckBox::clicked, this, [this] { applyJolly(); });
}

CPageDISA::~CPageDISA() = default;

int CPageDISA::listId(int period, int message)
{
    // The two ids of a period need not be neighbours (night has 1282 and 1285), hence a table. Its
    // rows follow the order of Period.
    static const int ids[kPeriods][2] = {
        {IDC_DAY1, IDC_DAY2}, {IDC_NIGHT1, IDC_NIGHT2}, {IDC_WEEKEND1, IDC_WEEKEND2}, {IDC_JOLLY1, IDC_JOLLY2}};
    return ids[period][message];
}

void CPageDISA::SetMessages(int period, const QString &value)
{
    if (period < 0 || period >= kPeriods)
        return;
    // Tells a pair not known from one without a choice: GetMessages gives the mark for the first
    // and no character for the second.
    m_messagesNotKnown[period] = NotKnown::IsMasked(value);
    if (m_messagesNotKnown[period]) {
        m_messages[period][0] = m_messages[period][1] = NotKnown::kNoChoice;
        return;
    }
    if (value.isEmpty() || value.size() > 2)
        return;
    // A single digit sets the first message alone, and "3x" sets the first to 3 and leaves the
    // second.
    for (int m = 0; m < value.size(); ++m)
        if (value[m] >= u'0' && value[m] <= u'4')
            m_messages[period][m] = quint8(value[m].digitValue());
}

QString CPageDISA::GetMessages(int period) const
{
    QString out;
    // If the user picks entry 2 as the first message of a pair not known, the text is "2" followed
    // by the mark.
    for (int m = 0; m < 2 && period >= 0 && period < kPeriods; ++m)
        if (m_messages[period][m] < kMessageChoices)
            out += QString::number(m_messages[period][m]);
        else if (m_messagesNotKnown[period])
            out += NotKnown::kMark;
    return out;
}

void CPageDISA::SetRings(const QString &value)
{
    m_ringsGiven = value;
    const int rings = CProgParam::LeadingInt(value);
    // Rings count from 1 and the list from 0, so "3" is index 2. Anything outside 1 to 5 becomes
    // 255, and the text kept above is what GetRings returns.
    m_ringsIndex = rings >= 1 && rings <= kRingChoices ? quint8(rings - 1) : quint8(255);
}

// A value the list cannot show, or one not known, goes back as it came.
QString CPageDISA::GetRings() const
{
    return m_ringsIndex < kRingChoices ? QString::number(m_ringsIndex + 1) : m_ringsGiven;
}

bool CPageDISA::OnInitDialog()
{
    const QString message = CLocale::Tr(QStringLiteral("Messaggio"));
    const QStringList messages = {CLocale::Tr(QStringLiteral("Nessuno")), QStringLiteral("%1 %2").arg(message).arg(1),
                                  QStringLiteral("%1 %2").arg(message).arg(2), CLocale::Tr(QStringLiteral("Fabbrica")),
                                  CLocale::Tr(QStringLiteral("Ricevuta da PC"))};
    for (int p = 0; p < kPeriods; ++p)
        for (int m = 0; m < 2; ++m)
            Item<QComboBox>(listId(p, m))->addItems(messages);
    FillList(IDC_RINGS, {"DISA dopo il 1° squillo", "DISA dopo il 2° squillo", "DISA dopo il 3° squillo",
                         "DISA dopo il 4° squillo", "DISA dopo il 5° squillo"});
    CEditorPage::OnInitDialog();
    m_ui->disaWarning->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));
    // Parameter 52 is read once, at set-up; a later change to it does not show or hide the warning
    // here.
    m_ui->disaWarning->setVisible(CProgParam::LeadingInt(theConfigModel().GetParam(52).GetValue()) == 1);
    applyJolly();
    return true;
}

// While the jolly period is on, it replaces the day, night and weekend messages.
void CPageDISA::applyJolly()
{
    const bool editable = MayEdit();
    const bool jolly = m_ui->jolly->checkState() == Qt::Checked; // not known: the periods stay open
    EnableControls({IDC_DAY1, IDC_DAY2, IDC_NIGHT1, IDC_NIGHT2, IDC_WEEKEND1, IDC_WEEKEND2}, editable && !jolly);
    // The switch itself is in this group, so the user can turn the jolly period off again. The
    // closed lists keep their choices meanwhile.
    EnableControls({IDC_JOLLY1, IDC_JOLLY2, IDC_JOLLY, IDC_RINGS}, editable);
}

void CPageDISA::DoDataExchange(platform::DataExchange &dx)
{
    for (int p = 0; p < kPeriods; ++p)
        for (int m = 0; m < 2; ++m)
            DDX_ListIndex(dx, listId(p, m), m_messages[p][m]);
    platform::DDX_Check(dx, IDC_JOLLY, m_jolly);
    DDX_ListIndex(dx, IDC_RINGS, m_ringsIndex);
}

} // namespace net
