#include "handheld/windows/ExtensionPages.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg101.h"
#include "ui_CPocketprogDlg102.h"
#include "ui_CPocketprogDlg103.h"
#include "ui_CPocketprogDlg104.h"

#include <QCheckBox>
#include <QLineEdit>

namespace handheld {

using namespace pages;

namespace {

uint8_t *extensionRecord(uint8_t *image, int extension)
{
    return image + img::extensionOffset(extension - 40);
}

} // namespace

// ---- Extensions -------------------------------------------------------------

CPocketprogDlg101::CPocketprogDlg101(CPocketprogApp &app)
    : CPageDialog(app, SlotExtensions), m_ui(std::make_unique<Ui::CPocketprogDlg101>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotJoin);
    SetTabs({SlotJoin, SlotDivert, SlotFunctions});
    SetScrollBar(ids::ext::Scroll);
    AddValueLabel(ids::ext::Number, 41, 52);
    SetLabelValue(ids::ext::Number, m_record);
    SelectValueLabel(ids::ext::Number);
}

CPocketprogDlg101::~CPocketprogDlg101() = default;

uint8_t *CPocketprogDlg101::FieldRecord() const
{
    return extensionRecord(Image(), m_record);
}

bool CPocketprogDlg101::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    // The password is edited without being shown.
    Item<QLineEdit>(ids::ext::Password)->setEchoMode(QLineEdit::Password);
    KeepRecordFields(
        FieldControls(), [this] { return m_record; }, [this](int extension) { m_record = extension; });
    return true;
}

void CPocketprogDlg101::LoadFromImage(int reason)
{
    SetLabelValue(ids::ext::Number, m_record);
    CPageDialog::LoadFromImage(reason);
    const uint8_t *system = Image() + img::kSystemBlock;
    const int present = system[6] | (system[7] << 8);
    SetDlgItemText(ids::ext::Presence,
                   (present >> (m_record - 41)) & 1 ? QStringLiteral("Present") : QStringLiteral("Absent"));
}

void CPocketprogDlg101::StoreToImage(int reason)
{
    CPageDialog::StoreToImage(reason);
    if (reason != 0)
        return;
    // Leaving the page: the first extension whose password is not four digits is
    // named; the values stay stored and the page change goes on.
    for (int n = 41; n <= 52; ++n) {
        if (img::UnpackDigits(extensionRecord(Image(), n) + 2, 4).size() != 4) {
            platform::MessageBox(QStringLiteral("Illegal Password, Extension %1").arg(n), AppTitle(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION);
            break;
        }
    }
}

void CPocketprogDlg101::OnValueScrolled(int, int value)
{
    MoveToRecord(value);
}

// ---- Join, Divert, Functions ------------------------------------------------

CExtensionSubPage::CExtensionSubPage(CPocketprogApp &app, int slot, int numberLabel)
    : CPageDialog(app, slot), m_numberLabel(numberLabel)
{
    SetNavigation(SlotExtensions, -1);
    SetTabs({SlotJoin, SlotDivert, SlotFunctions});
}

uint8_t *CExtensionSubPage::FieldRecord() const
{
    return extensionRecord(Image(), App().CurrentExtension());
}

void CExtensionSubPage::LoadFromImage(int reason)
{
    SetDlgItemText(m_numberLabel, QString::number(App().CurrentExtension()));
    CPageDialog::LoadFromImage(reason);
}

CPocketprogDlg102::CPocketprogDlg102(CPocketprogApp &app)
    : CExtensionSubPage(app, SlotJoin, ids::join::Number), m_ui(std::make_unique<Ui::CPocketprogDlg102>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotExtensions, SlotDivert);
}

CPocketprogDlg102::~CPocketprogDlg102() = default;

bool CPocketprogDlg102::OnCommand(int id)
{
    if (id == ids::join::GroupAll) {
        const bool on = Item<QCheckBox>(id)->isChecked();
        for (int g = 0; g < 7; ++g)
            Item<QCheckBox>(ids::join::Group1 + g)->setChecked(on);
        return true;
    }
    return CExtensionSubPage::OnCommand(id);
}

CPocketprogDlg103::CPocketprogDlg103(CPocketprogApp &app)
    : CExtensionSubPage(app, SlotDivert, ids::divert::Number), m_ui(std::make_unique<Ui::CPocketprogDlg103>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotExtensions, SlotFunctions);
}

CPocketprogDlg103::~CPocketprogDlg103() = default;

CPocketprogDlg104::CPocketprogDlg104(CPocketprogApp &app)
    : CExtensionSubPage(app, SlotFunctions, ids::functions::Number), m_ui(std::make_unique<Ui::CPocketprogDlg104>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotExtensions, SlotJoin);
    SetScrollBar(ids::functions::Scroll);
}

CPocketprogDlg104::~CPocketprogDlg104() = default;

} // namespace handheld
