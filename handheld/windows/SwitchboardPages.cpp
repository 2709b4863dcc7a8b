#include "handheld/windows/SwitchboardPages.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg11.h"
#include "ui_CPocketprogDlg3.h"
#include "ui_CPocketprogDlg41.h"
#include "ui_CPocketprogDlg42.h"
#include "ui_CPocketprogDlg43.h"
#include "ui_CPocketprogDlg5.h"
#include "ui_CPocketprogDlg61.h"
#include "ui_CPocketprogDlg62.h"

#include <QLineEdit>

namespace handheld {

using namespace pages;

uint8_t *CSystemPage::FieldRecord() const
{
    return Image() + img::kSystemBlock;
}

// ---- Hardware ---------------------------------------------------------------

CPocketprogDlg3::CPocketprogDlg3(CPocketprogApp &app)
    : CSystemPage(app, SlotHardware), m_ui(std::make_unique<Ui::CPocketprogDlg3>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg3::~CPocketprogDlg3() = default;

// ---- Codes ------------------------------------------------------------------

CPocketprogDlg41::CPocketprogDlg41(CPocketprogApp &app)
    : CSystemPage(app, SlotCodes), m_ui(std::make_unique<Ui::CPocketprogDlg41>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotTimes);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
}

CPocketprogDlg41::~CPocketprogDlg41() = default;

bool CPocketprogDlg41::OnInitDialog()
{
    CSystemPage::OnInitDialog();
    LimitToDigits(ids::codes::Password, 4);
    Item<QLineEdit>(ids::codes::Password)->setEchoMode(QLineEdit::Password);
    return true;
}

void CPocketprogDlg41::LoadFromImage(int reason)
{
    CSystemPage::LoadFromImage(reason);
    SetDlgItemText(ids::codes::Password, img::UnpackDigits(FieldRecord() + 2, 4));
}

void CPocketprogDlg41::StoreToImage(int reason)
{
    CSystemPage::StoreToImage(reason);
    const QString password = GetDlgItemText(ids::codes::Password);
    if (password.size() == 4)
        img::PackDigits(password, FieldRecord() + 2, 2);
    else
        platform::MessageBox(QStringLiteral("Illegal Password."), AppTitle(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// ---- Times ------------------------------------------------------------------

CPocketprogDlg42::CPocketprogDlg42(CPocketprogApp &app)
    : CSystemPage(app, SlotTimes), m_ui(std::make_unique<Ui::CPocketprogDlg42>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotServices);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
    SetScrollBar(ids::times::Scroll);
}

CPocketprogDlg42::~CPocketprogDlg42() = default;

void CPocketprogDlg42::StoreToImage(int reason)
{
    CSystemPage::StoreToImage(reason);
    EndValueSelection();
}

// ---- Services ---------------------------------------------------------------

CPocketprogDlg43::CPocketprogDlg43(CPocketprogApp &app)
    : CSystemPage(app, SlotServices), m_ui(std::make_unique<Ui::CPocketprogDlg43>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotCodes);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
}

CPocketprogDlg43::~CPocketprogDlg43() = default;

// ---- Classes ----------------------------------------------------------------

CPocketprogDlg5::CPocketprogDlg5(CPocketprogApp &app)
    : CPageDialog(app, SlotClasses), m_ui(std::make_unique<Ui::CPocketprogDlg5>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
    SetScrollBar(ids::classes::Scroll);
    AddValueLabel(ids::classes::Number, 0, img::kClassCount - 1);
    SelectValueLabel(ids::classes::Number);
}

CPocketprogDlg5::~CPocketprogDlg5() = default;

uint8_t *CPocketprogDlg5::FieldRecord() const
{
    return Image() + img::classOffset(m_class);
}

bool CPocketprogDlg5::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    KeepRecordFields(
        FieldControls(), [this] { return m_class; }, [this](int record) { m_class = record; });
    return true;
}

void CPocketprogDlg5::LoadFromImage(int reason)
{
    SetLabelValue(ids::classes::Number, m_class);
    CPageDialog::LoadFromImage(reason);
}

void CPocketprogDlg5::OnValueScrolled(int, int value)
{
    MoveToRecord(value);
}

// ---- line functions -----------------------------------------------------------

CPocketprogDlg61::CPocketprogDlg61(CPocketprogApp &app)
    : CSystemPage(app, SlotLineFunctions), m_ui(std::make_unique<Ui::CPocketprogDlg61>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotNight);
    SetTabs({SlotLineFunctions, SlotNight});
}

CPocketprogDlg61::~CPocketprogDlg61() = default;

// ---- Night ------------------------------------------------------------------

CPocketprogDlg62::CPocketprogDlg62(CPocketprogApp &app)
    : CSystemPage(app, SlotNight), m_ui(std::make_unique<Ui::CPocketprogDlg62>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotLineFunctions);
    SetTabs({SlotLineFunctions, SlotNight});
    SetScrollBar(ids::night::Scroll);
}

CPocketprogDlg62::~CPocketprogDlg62() = default;

bool CPocketprogDlg62::OnInitDialog()
{
    CSystemPage::OnInitDialog();
    MakeTappable(ids::night::Day);
    MakeTappable(ids::night::Night);
    return true;
}

void CPocketprogDlg62::chooseManual(bool day)
{
    m_day = day;
    SetHighlighted(ids::night::Day, day);
    SetHighlighted(ids::night::Night, !day);
}

void CPocketprogDlg62::OnTap(int id)
{
    if (id == ids::night::Day || id == ids::night::Night)
        chooseManual(id == ids::night::Day);
    else
        CSystemPage::OnTap(id);
}

// Exactly one manual state is set: day when bit 3 is, night otherwise.
void CPocketprogDlg62::LoadFromImage(int reason)
{
    CSystemPage::LoadFromImage(reason);
    uint8_t &night = FieldRecord()[25];
    const bool day = (night & 0x08) != 0;
    if (day)
        night &= uint8_t(~0x10);
    else
        night |= 0x10;
    chooseManual(day);
}

void CPocketprogDlg62::StoreToImage(int reason)
{
    CSystemPage::StoreToImage(reason);
    uint8_t &night = FieldRecord()[25];
    night = uint8_t((night & ~0x18) | (m_day ? 0x08 : 0x10));
}

// ---- Doorphone --------------------------------------------------------------

CPocketprogDlg11::CPocketprogDlg11(CPocketprogApp &app)
    : CPageDialog(app, SlotDoorphone), m_ui(std::make_unique<Ui::CPocketprogDlg11>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
    SetScrollBar(ids::doorphone::Scroll);
}

CPocketprogDlg11::~CPocketprogDlg11() = default;

uint8_t *CPocketprogDlg11::FieldRecord() const
{
    return Image() + img::kDoorBlock;
}

bool CPocketprogDlg11::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    for (int id : {ids::doorphone::Bell1, ids::doorphone::Bell2, ids::doorphone::Bell3})
        MakeTappable(id);
    return true;
}

void CPocketprogDlg11::chooseBell(int bell)
{
    m_bell = bell;
    for (int n = 1; n <= 3; ++n)
        SetHighlighted(ids::doorphone::Bell1 + n - 1, n == bell);
}

void CPocketprogDlg11::OnTap(int id)
{
    if (id >= ids::doorphone::Bell1 && id <= ids::doorphone::Bell3)
        chooseBell(id - ids::doorphone::Bell1 + 1);
    else
        CPageDialog::OnTap(id);
}

void CPocketprogDlg11::LoadFromImage(int reason)
{
    CPageDialog::LoadFromImage(reason);
    const uint8_t bell = FieldRecord()[6];
    chooseBell(bell >= 1 && bell <= 3 ? bell : 0);
    static const char *const present[] = {"Present 4+N", "Present 1+N", "Present Dulex", "Present Dorvox"};
    const int kind = Image()[img::kSystemBlock + 9];
    SetDlgItemText(ids::doorphone::Presence,
                   kind >= 1 && kind <= 4 ? QString::fromLatin1(present[kind - 1]) : QStringLiteral("Absent"));
}

void CPocketprogDlg11::StoreToImage(int reason)
{
    CPageDialog::StoreToImage(reason);
    if (m_bell)
        FieldRecord()[6] = uint8_t(m_bell);
}

} // namespace handheld
