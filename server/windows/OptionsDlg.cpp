#include "server/windows/OptionsDlg.h"

#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "ui_COptionsDlg.h"

#include <QComboBox>

namespace server {

COptionsDlg::COptionsDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::COptionsDlg>())
{
    m_ui->setupUi(this);
}

COptionsDlg::~COptionsDlg() = default;

bool COptionsDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    QStringList languages;
    locale.GetLanguages(&languages, CLocale::ProgramFileName());
    QComboBox *combo = Item<QComboBox>(IDC_LANGUAGES);
    combo->clear();
    for (const QString &name : languages) {
        if (!name.trimmed().isEmpty())
            combo->addItem(name);
    }
    combo->setCurrentIndex(combo->findText(m_language, Qt::MatchExactly));
    return true;
}

void COptionsDlg::OnOK()
{
    const QString text = Item<QComboBox>(IDC_LANGUAGES)->currentText();
    if (!text.isEmpty())
        m_language = text;
    Dialog::OnOK();
}

} // namespace server
