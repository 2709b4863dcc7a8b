#include "client/calllog/SetupPages.h"

#include "client/tariffs/TariffIcons.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"

#include "ui_CSetupCampPage.h"
#include "ui_CSetupLogStampa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace net {

CSetupLogStampa::CSetupLogStampa(QWidget *parent)
    : PropertyPage(parent), m_ui(std::make_unique<Ui::CSetupLogStampa>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
    if (auto *icon = Item<QLabel>(IDC_PRINTER_ICON))
        icon->setPixmap(TariffIcons::Icon(TariffIcons::Print));
}

CSetupLogStampa::~CSetupLogStampa() = default;

bool CSetupLogStampa::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    const bool known = m_mode >= 0 && m_mode <= 3;
    Item<QCheckBox>(IDC_CONTINUOUS)->setChecked(known && (m_mode & 2));
    Item<QCheckBox>(IDC_BUFFER_WARNING)->setChecked(known && (m_mode & 1));
    Item<QCheckBox>(IDC_LAST_DIGITS)->setChecked(m_lastDigits);
    const int level = theConfigModel().GetAccessLevel();
    const bool editable = level != 1 && level != 3;
    for (int id : {int(IDC_CONTINUOUS), int(IDC_BUFFER_WARNING), int(IDC_LAST_DIGITS)})
        GetDlgItem(id)->setEnabled(editable);
    return true;
}

void CSetupLogStampa::OnOK()
{
    if (!IsInitialized())
        return;
    m_mode = (Item<QCheckBox>(IDC_CONTINUOUS)->isChecked() ? 2 : 0)
        + (Item<QCheckBox>(IDC_BUFFER_WARNING)->isChecked() ? 1 : 0);
    m_lastDigits = Item<QCheckBox>(IDC_LAST_DIGITS)->isChecked();
}

void CSetupLogStampa::OnHelp()
{
    CUtility::ShowHelp(QStringLiteral("StampanteLog.html"));
}

CSetupCampPage::CSetupCampPage(QWidget *parent) : PropertyPage(parent), m_ui(std::make_unique<Ui::CSetupCampPage>())
{
    m_ui->setupUi(this);
}

CSetupCampPage::~CSetupCampPage() = default;

bool CSetupCampPage::SetSettings(const QString &text)
{
    if (text.size() < 2)
        return false;
    m_mode = text.left(1).toInt();
    m_showDuration = text.at(1) == u'1';
    return true;
}

QString CSetupCampPage::GetSettings() const
{
    return QString::number(m_mode) + (m_showDuration ? u'1' : u'0');
}

bool CSetupCampPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    auto *list = Item<QComboBox>(IDC_CALLER);
    list->clear();
    for (const char *text : {"Nascondi numero chiamante", "Visualizza numero chiamante",
                             "Visualizza ma nascondi ultime 3 cifre"})
        list->addItem(CLocale::Tr(QString::fromUtf8(text)));
    list->setCurrentIndex(m_mode >= 0 && m_mode <= 2 ? m_mode : -1);
    Item<QCheckBox>(IDC_DURATION)->setChecked(m_showDuration);
    const bool editable = theConfigModel().GetAccessLevel() == 2;
    list->setEnabled(editable);
    GetDlgItem(IDC_DURATION)->setEnabled(editable);
    return true;
}

void CSetupCampPage::OnOK()
{
    if (!IsInitialized())
        return;
    const int index = Item<QComboBox>(IDC_CALLER)->currentIndex();
    if (index >= 0)
        m_mode = index;
    m_showDuration = Item<QCheckBox>(IDC_DURATION)->isChecked();
}

} // namespace net
