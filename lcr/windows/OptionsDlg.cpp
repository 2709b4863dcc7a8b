/*
 * Passes a language through m_language: the box is filled from it at set-up, and OnOK writes the
 * choice back, so leaving without OK keeps the caller's value.
 */
#include "lcr/windows/OptionsDlg.h"

#include "platform/ui/LocaleUi.h"
#include "ui_COptionsDlg.h"

#include <QComboBox>

namespace lcr {

COptionsDlg::COptionsDlg(QWidget *parent)
    : Dialog(parent), m_ui(std::make_unique<Ui::COptionsDlg>())
{
    m_ui->setupUi(this);
}

COptionsDlg::~COptionsDlg() = default;

bool COptionsDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    // A sorted list, as the language box has always been.
    platform::LocaleUi::FillLanguageBox(Item<QComboBox>(IDC_LANGUAGES), m_language, true);
    return true;
}

void COptionsDlg::OnOK()
{
    const QString text = Item<QComboBox>(IDC_LANGUAGES)->currentText();
    // An empty box leaves m_language as the caller set it.
    if (!text.isEmpty())
        m_language = text;
    Dialog::OnOK();
}

} // namespace lcr
