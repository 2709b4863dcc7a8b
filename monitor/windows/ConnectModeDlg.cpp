/*
 * Lets the user pick one of three ways to reach the server and keeps the pick for the caller to
 * read with GetMode. The choice is stored only by OnOK, so a dialog left in another way still
 * reports ModeNone.
 */
#include "monitor/windows/ConnectModeDlg.h"

#include "monitor/LampPictures.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CConnectModeDlg.h"

#include <QPixmap>
#include <QRadioButton>

namespace monitor {

CConnectModeDlg::CConnectModeDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CConnectModeDlg>())
{
    m_ui->setupUi(this);
}

CConnectModeDlg::~CConnectModeDlg() = default;

bool CConnectModeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->icon0->setPixmap(QPixmap::fromImage(LampPictures::Picture(LampPictures::IDI_LOCAL_PC)));
    m_ui->icon1->setPixmap(QPixmap::fromImage(LampPictures::Picture(LampPictures::IDI_NETWORK)));
    m_ui->icon2->setPixmap(QPixmap::fromImage(LampPictures::Picture(LampPictures::IDI_NETWORK)));
    // Preselected, so confirming at once gives ModeLocal.
    Item<QRadioButton>(IDC_LOCAL)->setChecked(true);
    QFont bold = Item<QRadioButton>(IDC_LOCAL)->font();
    bold.setWeight(QFont::Bold);
    for (int id : {IDC_LAN, IDC_LOCAL, IDC_MANUAL})
        Item<QRadioButton>(id)->setFont(bold);
    setWindowTitle(monitorui::ProductTitle("Connessione al server"));
    return true;
}

void CConnectModeDlg::OnOK()
{
    // The modes do not follow the order of the control ids: IDC_LOCAL (1001) gives 2 and IDC_LAN
    // (1002) gives 1, so the mode cannot be computed from the id.
    if (Item<QRadioButton>(IDC_LAN)->isChecked())
        m_mode = ModeLan;
    else if (Item<QRadioButton>(IDC_LOCAL)->isChecked())
        m_mode = ModeLocal;
    else if (Item<QRadioButton>(IDC_MANUAL)->isChecked())
        m_mode = ModeManual;
    else
        m_mode = ModeNone;
    EndDialog(platform::IDOK);
}

} // namespace monitor
