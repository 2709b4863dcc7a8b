/*
 * Edits two settings of the whole answering machine and two switches for each of three lines, with
 * one pair of check boxes serving all the lines. The switches live in m_answer and m_fax: a click
 * writes to the line of the current tab, and a change of tab shows that line's values again.
 * Repeats and DTMF go through DoDataExchange instead. OnInitDialog fills the members first and
 * binds the parameters afterwards, and OnOK has the bindings store what differs.
 */
#include "client/editors/RispAbilitazioniDlg.h"

#include "client/editors/DialogSupport.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CRispAbilitazioniDlg.h"

namespace net {

CRispAbilitazioniDlg::CRispAbilitazioniDlg(QWidget *parent)
    : CRispDlg(IDC_WARNING, QStringLiteral("AbilitazioniRisponditore.html"), parent),
      m_ui(std::make_unique<Ui::CRispAbilitazioniDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->lines, &QTabBar::currentChanged, this, [this] { showLine(); });
    connect(m_ui->answer, &QCheckBox::clicked, this, [this](bool on) {
        // currentLine() is -1 while only the "no board" tab exists; without this test the click
        // would write outside the array.
        if (const int line = currentLine(); line >= 0)
            m_answer[line] = on;
    });
    connect(m_ui->fax, &QCheckBox::clicked, this, [this](bool on) {
        if (const int line = currentLine(); line >= 0)
            m_fax[line] = on;
    });
}

CRispAbilitazioniDlg::~CRispAbilitazioniDlg() = default;

bool CRispAbilitazioniDlg::OnInitDialog()
{
    CConfigModel &model = theConfigModel();
    // Values the session does not hold show as not known (NotKnown.h).
    const QString repeats = Shown(39);
    m_repeats = NotKnown::Number(repeats, CProgParam::LeadingInt(repeats));
    NotKnown::Text(repeats, m_ui->repeats);
    m_dtmf = NotKnown::Flag(Shown(53));
    // Parameters 64 to 66 hold the answer switches and 67 to 69 the fax switches, so line index 2
    // uses 66 and 69.
    for (int line = 0; line < 3; ++line) {
        m_answer[line] = NotKnown::Flag(Shown(64 + line));
        m_fax[line] = NotKnown::Flag(Shown(67 + line));
    }
    CRispDlg::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    NotKnown::TwoStatesOnceClicked(this);
    m_ui->answerIcon->setPixmap(DialogSupport::Picture(513));
    m_ui->faxIcon->setPixmap(DialogSupport::Picture(148));

    // One tab per line board the exchange has (every line when all devices are shown).
    m_tabLines.clear();
    // m_tabLines is already empty here, so a currentChanged raised by removing tabs finds no line
    // and showLine just clears the boxes.
    QTabBar *tabs = m_ui->lines;
    while (tabs->count() > 0)
        tabs->removeTab(0);
    // Adding the first tab changes the current index before its line is in m_tabLines. The blocker
    // lasts until the function ends, so setCurrentIndex below is silent as well and showLine has
    // to be called by hand.
    QSignalBlocker quiet(tabs);
    for (int line = 0; line < 3; ++line)
        if (model.IsLinePresent(line) || model.GetShowAllDevices()) {
            tabs->addTab(QStringLiteral("%1 %2").arg(CLocale::Tr(QStringLiteral("Linea"))).arg(line + 1));
            m_tabLines << line;
        }
    if (m_tabLines.isEmpty())
        tabs->addTab(CLocale::Tr(QStringLiteral("Nessuna scheda urbana montata sul PABX")));
    // Must come before ApplyEditRight, which can take the enabled state away from these inputs but
    // never gives it back.
    m_ui->answer->setEnabled(!m_tabLines.isEmpty());
    m_ui->fax->setEnabled(!m_tabLines.isEmpty());
    tabs->setCurrentIndex(0);
    showLine();

    ApplyEditRight({IDC_REPEATS, IDC_DTMF, IDC_ANSWER, IDC_FAX});
    // Bound only now, because binding reads the members as the values to compare with on OK. With
    // a line present the order is 39, 53, 64, 67, 65, 68, 66, 69.
    BindParam(39, [this] { return NotKnown::NumberText(m_repeats); });
    // Without a line the line settings are not the dialog's to write.
    if (!m_tabLines.isEmpty()) {
        BindParam(53, [this] { return NotKnown::FlagText(m_dtmf); });
        for (int line = 0; line < 3; ++line) {
            BindParam(64 + line, [this, line] { return NotKnown::FlagText(m_answer[line]); });
            BindParam(67 + line, [this, line] { return NotKnown::FlagText(m_fax[line]); });
        }
    }
    // Taken last, as the state HoldsTypedWork compares with; a switch put back to its starting
    // value is no longer typed work.
    m_filledLines = lineSwitches();
    return true;
}

QList<int> CRispAbilitazioniDlg::lineSwitches() const
{
    return QList<int>(std::begin(m_answer), std::end(m_answer)) + QList<int>(std::begin(m_fax), std::end(m_fax));
}

bool CRispAbilitazioniDlg::HoldsTypedWork() const
{
    return CRispDlg::HoldsTypedWork() || lineSwitches() != m_filledLines;
}

// The line switches are left out on purpose: the boxes show one line only, and the click handlers
// have already stored their state.
void CRispAbilitazioniDlg::DoDataExchange(platform::DataExchange &dx)
{
    NotKnown::DDX_Number(dx, IDC_REPEATS, m_repeats, 1, 99);
    platform::DDX_Check(dx, IDC_DTMF, m_dtmf);
}

int CRispAbilitazioniDlg::currentLine() const
{
    const int tab = m_ui->lines->currentIndex();
    return tab >= 0 && tab < m_tabLines.size() ? m_tabLines[tab] : -1;
}

void CRispAbilitazioniDlg::SelectTab(int tab)
{
    m_ui->lines->setCurrentIndex(tab);
}

void CRispAbilitazioniDlg::showLine()
{
    const int line = currentLine();
    NotKnown::ShowFlag(m_ui->answer, line >= 0 ? m_answer[line] : 0);
    NotKnown::ShowFlag(m_ui->fax, line >= 0 ? m_fax[line] : 0);
    // Filling the boxes for another tab is not the user's work, so they are marked as filled each
    // time.
    MarkFilled(m_ui->answer);
    MarkFilled(m_ui->fax);
}

void CRispAbilitazioniDlg::OnOK()
{
    if (!IsEditable())
        return;
    // Every value is checked before anything reaches the model.
    if (!UpdateData(true) || !StoreChanged())
        return;
    EndDialog(platform::IDOK);
}

} // namespace net
