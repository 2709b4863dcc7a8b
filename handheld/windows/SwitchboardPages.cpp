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

using namespace pages;

// ---- Hardware ---------------------------------------------------------------

CPocketprogDlg3::CPocketprogDlg3(CPocketprogApp &app)
    : CPageDialog(app, SlotHardware), m_ui(std::make_unique<Ui::CPocketprogDlg3>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg3::~CPocketprogDlg3() = default;

void CPocketprogDlg3::LoadFromImage(int)
{
    LoadFields(Image() + img::kSystemBlock);
}

// ---- Codes ------------------------------------------------------------------

CPocketprogDlg41::CPocketprogDlg41(CPocketprogApp &app)
    : CPageDialog(app, SlotCodes), m_ui(std::make_unique<Ui::CPocketprogDlg41>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotTimes);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
}

CPocketprogDlg41::~CPocketprogDlg41() = default;

bool CPocketprogDlg41::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    LimitToDigits(ids::codes::Password, 4);
    Item<QLineEdit>(ids::codes::Password)->setEchoMode(QLineEdit::Password);
    return true;
}

void CPocketprogDlg41::LoadFromImage(int)
{
    const uint8_t *system = Image() + img::kSystemBlock;
    LoadFields(system);
    SetDlgItemText(ids::codes::Password, img::UnpackDigits(system + 2, 4));
}

void CPocketprogDlg41::StoreToImage(int)
{
    uint8_t *system = Image() + img::kSystemBlock;
    StoreFields(system);
    const QString password = GetDlgItemText(ids::codes::Password);
    if (password.size() == 4)
        img::PackDigits(password, system + 2, 2);
    else
        platform::MessageBox(QStringLiteral("Illegal Password."), AppTitle(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// ---- Times ------------------------------------------------------------------

CPocketprogDlg42::CPocketprogDlg42(CPocketprogApp &app)
    : CPageDialog(app, SlotTimes), m_ui(std::make_unique<Ui::CPocketprogDlg42>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotServices);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
    SetScrollBar(ids::times::Scroll);
}

CPocketprogDlg42::~CPocketprogDlg42() = default;

void CPocketprogDlg42::LoadFromImage(int)
{
    LoadFields(Image() + img::kSystemBlock);
}

void CPocketprogDlg42::StoreToImage(int)
{
    StoreFields(Image() + img::kSystemBlock);
    EndValueSelection();
}

// ---- Services ---------------------------------------------------------------

CPocketprogDlg43::CPocketprogDlg43(CPocketprogApp &app)
    : CPageDialog(app, SlotServices), m_ui(std::make_unique<Ui::CPocketprogDlg43>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotCodes);
    SetTabs({SlotCodes, SlotTimes, SlotServices});
}

CPocketprogDlg43::~CPocketprogDlg43() = default;

void CPocketprogDlg43::LoadFromImage(int)
{
    LoadFields(Image() + img::kSystemBlock);
}

void CPocketprogDlg43::StoreToImage(int)
{
    StoreFields(Image() + img::kSystemBlock);
}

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

void CPocketprogDlg5::LoadFromImage(int)
{
    SetLabelValue(ids::classes::Number, m_class);
    LoadFields(Image() + img::classOffset(m_class));
}

void CPocketprogDlg5::StoreToImage(int)
{
    StoreFields(Image() + img::classOffset(m_class));
}

void CPocketprogDlg5::OnValueScrolled(int, int value)
{
    Store(1);
    m_class = value;
    LoadFromImage(1);
}

// ---- line functions -----------------------------------------------------------

CPocketprogDlg61::CPocketprogDlg61(CPocketprogApp &app)
    : CPageDialog(app, SlotLineFunctions), m_ui(std::make_unique<Ui::CPocketprogDlg61>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotNight);
    SetTabs({SlotLineFunctions, SlotNight});
}

CPocketprogDlg61::~CPocketprogDlg61() = default;

void CPocketprogDlg61::LoadFromImage(int)
{
    LoadFields(Image() + img::kSystemBlock);
}

void CPocketprogDlg61::StoreToImage(int)
{
    StoreFields(Image() + img::kSystemBlock);
}

// ---- Night ------------------------------------------------------------------

CPocketprogDlg62::CPocketprogDlg62(CPocketprogApp &app)
    : CPageDialog(app, SlotNight), m_ui(std::make_unique<Ui::CPocketprogDlg62>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotLineFunctions);
    SetTabs({SlotLineFunctions, SlotNight});
    SetScrollBar(ids::night::Scroll);
}

CPocketprogDlg62::~CPocketprogDlg62() = default;

bool CPocketprogDlg62::OnInitDialog()
{
    CPageDialog::OnInitDialog();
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
        CPageDialog::OnTap(id);
}

// Exactly one manual state is set: day when bit 3 is, night otherwise.
void CPocketprogDlg62::LoadFromImage(int)
{
    uint8_t *system = Image() + img::kSystemBlock;
    LoadFields(system);
    const bool day = (system[25] & 0x08) != 0;
    if (day)
        system[25] &= uint8_t(~0x10);
    else
        system[25] |= 0x10;
    chooseManual(day);
}

void CPocketprogDlg62::StoreToImage(int)
{
    uint8_t *system = Image() + img::kSystemBlock;
    StoreFields(system);
    system[25] = uint8_t((system[25] & ~0x18) | (m_day ? 0x08 : 0x10));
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

void CPocketprogDlg11::LoadFromImage(int)
{
    const uint8_t *door = Image() + img::kDoorBlock;
    LoadFields(door);
    chooseBell(door[6] >= 1 && door[6] <= 3 ? door[6] : 0);
    static const char *const present[] = {"Present 4+N", "Present 1+N", "Present Dulex", "Present Dorvox"};
    const int kind = Image()[img::kSystemBlock + 9];
    SetDlgItemText(ids::doorphone::Presence,
                   kind >= 1 && kind <= 4 ? QString::fromLatin1(present[kind - 1]) : QStringLiteral("Absent"));
}

void CPocketprogDlg11::StoreToImage(int)
{
    uint8_t *door = Image() + img::kDoorBlock;
    StoreFields(door);
    if (m_bell)
        door[6] = uint8_t(m_bell);
}
