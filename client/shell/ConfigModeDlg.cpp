#include "client/shell/ConfigModeDlg.h"

#include "client/shell/ConnectionTexts.h"
#include "model/ConfigModel.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "ui_CConfigModeDlg.h"

namespace net {

namespace {
constexpr int kFirstExtensionEntry = 11;
}

CConfigModeDlg::CConfigModeDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CConfigModeDlg>())
{
    m_ui->setupUi(this);
    m_ui->banner->setPixmap(platform::LoadBitmapResource(kBannerBitmap));
}

CConfigModeDlg::~CConfigModeDlg() = default;

bool CConfigModeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    SetDialogTitle(*this, "Modalità di configurazione");
    // The list only offers its rows: a typed text would name no extension.
    QComboBox *box = m_ui->choice;
    box->clear();
    box->addItem(Loc("ADMINISTRATOR"));
    const CConfigModel &model = theConfigModel();
    for (int e = 0; e < CConfigModel::kExtensions; ++e)
        box->addItem(model.GetPncNumberText(kFirstExtensionEntry + e));
    box->setCurrentIndex(m_selection >= 0 && m_selection < box->count() ? m_selection : 0);
    return true;
}

void CConfigModeDlg::OnOK()
{
    m_selection = std::max(0, m_ui->choice->currentIndex());
    EndDialog(platform::IDOK);
}

} // namespace net
