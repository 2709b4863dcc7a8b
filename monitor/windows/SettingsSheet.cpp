#include "monitor/windows/SettingsSheet.h"

#include "platform/widgets/LinkLabel.h"
#include "monitor/LampPictures.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/core/Locale.h"
#include "platform/core/System.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CDialInfo.h"
#include "ui_CIonDescriptor.h"
#include "ui_CPageDimIcon.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>

namespace monitor {

namespace {
// The maker's and the developer's pages.
const QString kMakerName = QStringLiteral("Velto Lirna");
const QString kMakerUrl = QStringLiteral("https://www.velto-lirna.example/");
const QString kDeveloperName = QStringLiteral("Arvel Soft");
const QString kDeveloperUrl = QStringLiteral("https://www.arvelsoft.example/");
} // namespace

// ---- sheet ----

bool CCustomPropertysheet::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    SetDlgItemText(platform::IDOK, Loc("Conferma"));
    SetDlgItemText(platform::IDCANCEL, Loc("Annulla"));
    return true;
}

bool CCustomPropertysheet::PreTranslateMessage(QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---- preview ----

CPreviewStatic::CPreviewStatic(QWidget *parent) : QFrame(parent) {}

void CPreviewStatic::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    update();
}

void CPreviewStatic::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.fillRect(contentsRect(), palette().color(backgroundRole()));
    const QRect r = PictureRect();
    if (!r.isEmpty()) {
        p.fillRect(r, Qt::white);
        LampPictures::Draw(p, r, 185);
    }
}

// ---- "Visualizzazione" ----

CPageDimIcon::CPageDimIcon(QWidget *parent) : PropertyPage(parent), m_ui(std::make_unique<Ui::CPageDimIcon>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
}

CPageDimIcon::~CPageDimIcon() = default;

void CPageDimIcon::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Check(dx, IDC_SMALL_VIEW, m_smallView);
    platform::DDX_Check(dx, IDC_ON_TOP, m_alwaysOnTop);
    platform::DDX_Check(dx, IDC_CALLS_PANEL, m_callsPanel);
    platform::DDX_Check(dx, IDC_LAMP_PANEL, m_lampPanel);
}

bool CPageDimIcon::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    QComboBox *combo = Item<QComboBox>(IDC_LANGUAGE);
    QStringList languages;
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    locale.GetLanguages(&languages, CLocale::ProgramFileName());
    for (const QString &l : languages) {
        if (!l.isEmpty())
            combo->addItem(l);
    }
    // As a list box finds a prefix: from the second entry round to the first.
    const int n = combo->count();
    for (int k = 1; k <= n && !m_language.isEmpty(); ++k) {
        if (combo->itemText(k % n).startsWith(m_language)) {
            combo->setCurrentIndex(k % n);
            break;
        }
    }
    auto *preview = static_cast<CPreviewStatic *>(GetDlgItem(IDC_PREVIEW));
    preview->SetSize(m_tileWidth, m_tileHeight);
    QSlider *slider = Item<QSlider>(IDC_TILE_SIZE);
    slider->setRange(kMinTile, kMaxTile);
    slider->setValue(m_tileWidth);
    QObject::connect(slider, &QSlider::valueChanged, preview, [preview](int v) { preview->SetSize(v, v); });
    if (m_callsPanelMode == 0) {
        GetDlgItem(IDC_CALLS_PANEL)->setEnabled(false);
        GetDlgItem(IDC_CALLS_LABEL)->setEnabled(false);
    }
    return true;
}

void CPageDimIcon::OnOK()
{
    QComboBox *combo = Item<QComboBox>(IDC_LANGUAGE);
    if (combo->currentIndex() >= 0)
        m_language = combo->currentText();
    m_tileWidth = m_tileHeight = Item<QSlider>(IDC_TILE_SIZE)->value();
    UpdateData(true);
}

void CPageDimIcon::OnHelp()
{
    monitorui::ShowHelp(QStringLiteral("Visualizzazione.html"));
}

// ---- "Dispositivi" ----

CIonDescriptor::CIonDescriptor(QWidget *parent) : PropertyPage(parent), m_ui(std::make_unique<Ui::CIonDescriptor>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
}

CIonDescriptor::~CIonDescriptor() = default;

bool CIonDescriptor::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    for (QLabel *label : findChildren<QLabel *>()) {
        const int id = label->property("picture").toInt();
        if (id)
            label->setPixmap(QPixmap::fromImage(LampPictures::Picture(id)));
    }
    return true;
}

void CIonDescriptor::OnHelp()
{
    monitorui::ShowHelp(QStringLiteral("Dispositivi.html"));
}

// ---- "Informazioni" ----

CDialInfo::CDialInfo(QWidget *parent) : PropertyPage(parent), m_ui(std::make_unique<Ui::CDialInfo>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
}

CDialInfo::~CDialInfo() = default;

void CDialInfo::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Control(dx, IDC_PRODUCT_LINK, m_productLink);
    platform::DDX_Control(dx, IDC_DEVELOPER_LINK, m_developerLink);
}

bool CDialInfo::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->logo->setPixmap(QPixmap::fromImage(LampPictures::Picture(LampPictures::IDB_LOGO)));
    const controls::COLORREF blue = controls::RGB(0, 0, 255);
    m_productLink->setText(kMakerName);
    m_productLink->SetURL(kMakerUrl);
    m_developerLink->setText(kDeveloperName);
    m_developerLink->SetURL(kDeveloperUrl);
    for (CLinkLabel *link : {m_productLink, m_developerLink}) {
        link->SetColours(blue, blue, blue);
        link->SetUnderline(-1);
    }
    SetDlgItemText(IDC_VERSION, QStringLiteral("%1 %2: %3")
                                    .arg(platform::versionValue(QStringLiteral("ProductName")), Loc("Versione"),
                                         platform::versionValue(QStringLiteral("FileVersion"))));
    return true;
}

void CDialInfo::OnHelp()
{
    monitorui::ShowHelp(QStringLiteral("Informazioni.html"));
}

} // namespace monitor
