#include "client/editors/RispAbilitazioniDlg.h"

#include "client/editors/DialogSupport.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CRispAbilitazioniDlg.h"

namespace net {

namespace {
QString flag(int on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

CRispAbilitazioniDlg::CRispAbilitazioniDlg(QWidget *parent)
    : CRispDlg(IDC_WARNING, QStringLiteral("AbilitazioniRisponditore.html"), parent),
      m_ui(std::make_unique<Ui::CRispAbilitazioniDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->lines, &QTabBar::currentChanged, this, [this] { showLine(); });
    connect(m_ui->answer, &QCheckBox::clicked, this, [this](bool on) {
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
    m_repeats = CProgParam::LeadingInt(Param(39));
    m_dtmf = Param(53) == u"1";
    for (int line = 0; line < 3; ++line) {
        m_answer[line] = Param(64 + line) == u"1";
        m_fax[line] = Param(67 + line) == u"1";
    }
    CRispDlg::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->answerIcon->setPixmap(DialogSupport::Picture(513));
    m_ui->faxIcon->setPixmap(DialogSupport::Picture(148));

    // One tab per line board the exchange has (every line when all devices are shown).
    m_tabLines.clear();
    QTabBar *tabs = m_ui->lines;
    while (tabs->count() > 0)
        tabs->removeTab(0);
    QSignalBlocker quiet(tabs);
    for (int line = 0; line < 3; ++line)
        if (model.IsLinePresent(line) || model.GetShowAllDevices()) {
            tabs->addTab(QStringLiteral("%1 %2").arg(CLocale::Tr(QStringLiteral("Linea"))).arg(line + 1));
            m_tabLines << line;
        }
    if (m_tabLines.isEmpty())
        tabs->addTab(CLocale::Tr(QStringLiteral("Nessuna scheda urbana montata sul PABX")));
    m_ui->answer->setEnabled(!m_tabLines.isEmpty());
    m_ui->fax->setEnabled(!m_tabLines.isEmpty());
    tabs->setCurrentIndex(0);
    showLine();

    ApplyEditRight({IDC_REPEATS, IDC_DTMF, IDC_ANSWER, IDC_FAX});
    BindParam(39, [this] { return QString::number(m_repeats); });
    // Without a line the line settings are not the dialog's to write.
    if (!m_tabLines.isEmpty()) {
        BindParam(53, [this] { return flag(m_dtmf); });
        for (int line = 0; line < 3; ++line) {
            BindParam(64 + line, [this, line] { return flag(m_answer[line]); });
            BindParam(67 + line, [this, line] { return flag(m_fax[line]); });
        }
    }
    return true;
}

void CRispAbilitazioniDlg::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_REPEATS, m_repeats);
    platform::DDV_MinMaxInt(dx, m_repeats, 1, 99);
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
    m_ui->answer->setChecked(line >= 0 && m_answer[line]);
    m_ui->fax->setChecked(line >= 0 && m_fax[line]);
}

void CRispAbilitazioniDlg::OnOK()
{
    if (!IsEditable())
        return;
    // Every value is checked before anything reaches the model.
    if (!UpdateData(true))
        return;
    StoreChanged();
    EndDialog(platform::IDOK);
}

} // namespace net
