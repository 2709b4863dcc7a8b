/*
 * Fills the about box as it opens: icon, two links, the title and the version line. The fixed
 * texts are translated first; the title and version line are then put together from words already
 * translated and from the program's version values, so they do not go through the window
 * translation themselves.
 */
#include "lcr/windows/AboutDlg.h"

#include "platform/widgets/LinkLabel.h"
#include "lcr/windows/LcrIcons.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CAboutDlg.h"

namespace lcr {

namespace {
// Indexes of the version block's values.
constexpr int kFileVersion = 0;
constexpr int kProductName = 9;
} // namespace

CAboutDlg::CAboutDlg(QWidget *parent)
    : Dialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
}

// Defined here, where Ui::CAboutDlg is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->icon->setPixmap(LcrIcons::Icon(LcrIcons::IDR_MAINFRAME).pixmap(32, 32));
    const QString product = CUtility::GetVersionString(kProductName);
    const struct {
        CLinkLabel *label;
        const char *site;
    } links[] = {{m_ui->maker, kMakerSite}, {m_ui->developer, kDeveloperSite}};
    for (const auto &link : links) {
        const controls::COLORREF blue = controls::RGB(0, 0, 255);
        link.label->SetURL(QString::fromLatin1(link.site));
        link.label->SetColours(blue, blue, blue);
        link.label->SetUnderline(-1);
    }
    setWindowTitle(QStringLiteral("%1 %2").arg(CLocale::Tr(QStringLiteral("Informazioni su")), product));
    SetDlgItemText(IDC_VERSION, QStringLiteral("%1 %2: %3")
                                    .arg(product, CLocale::Tr(QStringLiteral("Versione")),
                                         CUtility::GetVersionString(kFileVersion)));
    return true;
}

} // namespace lcr
