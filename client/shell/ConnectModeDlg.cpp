/*
 * Presents the ways of working as radio buttons and turns the checked one into a choice code. One
 * table pairs each button's control id with its code, and both the set-up and the confirm loop
 * walk it, so a button left out of it would never be read. The code stays in m_choice for the
 * caller to read once the dialog has ended.
 */
#include "client/shell/ConnectModeDlg.h"

#include "client/shell/ConnectionTexts.h"
#include "settings/Utility.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "ui_CConnectModeDlg.h"

#include <QRadioButton>

namespace net {

namespace {
// The radio buttons in the order "Conferma" reads them, with their codes.
constexpr std::pair<int, int> kChoices[] = {
    {CConnectModeDlg::IDC_OTHER_PC, CConnectModeDlg::OtherPc},
    {CConnectModeDlg::IDC_THIS_PC, CConnectModeDlg::ThisPc},
    {CConnectModeDlg::IDC_NEW_OFFLINE, CConnectModeDlg::NewOffline},
    {CConnectModeDlg::IDC_MANUAL_SEARCH, CConnectModeDlg::ManualSearch},
    {CConnectModeDlg::IDC_OPEN_SAVED, CConnectModeDlg::OpenSaved},
};
} // namespace

CConnectModeDlg::CConnectModeDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CConnectModeDlg>())
{
    m_ui->setupUi(this);
    m_ui->banner->setPixmap(platform::LoadBitmapResource(kBannerBitmap));
    const std::pair<QLabel *, int> icons[] = {{m_ui->icon1154, 173}, {m_ui->icon1161, 176}, {m_ui->icon1163, 176},
                                              {m_ui->icon1156, 174}, {m_ui->icon1155, 175}};
    for (const auto &[label, id] : icons)
        label->setPixmap(platform::LoadBitmapResource(id));
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
CConnectModeDlg::~CConnectModeDlg() = default;

bool CConnectModeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_boldFont = m_ui->choice1154->font();
    m_boldFont.setWeight(QFont::Bold);
    for (const auto &[id, code] : kChoices) {
        auto *button = Item<QRadioButton>(id);
        button->setFont(m_boldFont);
        button->setChecked(id == IDC_THIS_PC);
    }
    SetDialogTitle(*this, "Modalità di configurazione");
    return true;
}

void CConnectModeDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // Cleared first, so an earlier choice cannot survive when no button is checked.
    m_choice = None;
    for (const auto &[id, code] : kChoices) {
        if (Item<QRadioButton>(id)->isChecked()) {
            m_choice = code;
            break;
        }
    }
    EndDialog(platform::IDOK);
}

bool CConnectModeDlg::OnCommand(int id)
{
    // False tells the caller that the id was not handled here.
    if (id != IDC_HELP)
        return false;
    CUtility::ShowHelp(QStringLiteral("ModalitDiConfigurazioneEConnessioneAlCentralino.html"));
    return true;
}

} // namespace net
