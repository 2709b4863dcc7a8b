#include "handheld/windows/LinePages.h"

#include "handheld/DataImage.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/PocketprogApp.h"
#include "ui_CPocketprogDlg7.h"
#include "ui_CPocketprogDlg91.h"
#include "ui_CPocketprogDlg92.h"
#include "ui_CPocketprogDlg93.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace handheld {

using namespace pages;

namespace {

QStringList boxTexts(const platform::Dialog &page, int firstBox)
{
    QStringList out;
    for (int i = 0; i < img::kListNumbers; ++i)
        out.append(page.GetDlgItemText(firstBox + i));
    return out;
}

} // namespace

// ---- Lines ------------------------------------------------------------------

CPocketprogDlg91::CPocketprogDlg91(CPocketprogApp &app)
    : CPageDialog(app, SlotLines), m_ui(std::make_unique<Ui::CPocketprogDlg91>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, SlotLinesDisa);
    SetTabs({SlotLinesDisa, SlotLinesBlack});
    SetScrollBar(ids::lines::Scroll);
    AddValueLabel(ids::lines::Number, 1, img::kLineCount);
    SetLabelValue(ids::lines::Number, m_line);
    SelectValueLabel(ids::lines::Number);
}

CPocketprogDlg91::~CPocketprogDlg91() = default;

uint8_t *CPocketprogDlg91::FieldRecord() const
{
    return Image() + img::lineOffset(m_line);
}

bool CPocketprogDlg91::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    KeepRecordFields(
        FieldControls(), [this] { return m_line; }, [this](int line) { m_line = line; });
    return true;
}

void CPocketprogDlg91::LoadFromImage(int reason)
{
    SetLabelValue(ids::lines::Number, m_line);
    CPageDialog::LoadFromImage(reason);
    const bool present = (Image()[img::kSystemBlock + 8] >> (m_line - 1)) & 1;
    SetDlgItemText(ids::lines::Presence, present ? QStringLiteral("Present") : QStringLiteral("Absent"));
}

void CPocketprogDlg91::OnValueScrolled(int, int value)
{
    MoveToRecord(value);
}

// ---- Lines-Disa -------------------------------------------------------------

CPocketprogDlg92::CPocketprogDlg92(CPocketprogApp &app)
    : CPageDialog(app, SlotLinesDisa), m_ui(std::make_unique<Ui::CPocketprogDlg92>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLines, SlotLinesBlack);
    SetTabs({SlotLinesDisa, SlotLinesBlack});
}

CPocketprogDlg92::~CPocketprogDlg92() = default;

uint8_t *CPocketprogDlg92::FieldRecord() const
{
    return Image() + img::lineOffset(App().CurrentLine());
}

void CPocketprogDlg92::LoadFromImage(int reason)
{
    SetDlgItemText(ids::linesdisa::Number, QString::number(App().CurrentLine()));
    CPageDialog::LoadFromImage(reason);
}

// ---- Lines-Black ------------------------------------------------------------

CPocketprogDlg93::CPocketprogDlg93(CPocketprogApp &app)
    : CPageDialog(app, SlotLinesBlack), m_ui(std::make_unique<Ui::CPocketprogDlg93>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLines, SlotLinesDisa);
    SetTabs({SlotLinesDisa, SlotLinesBlack});
}

CPocketprogDlg93::~CPocketprogDlg93() = default;

bool CPocketprogDlg93::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    for (int i = 0; i < img::kListNumbers; ++i)
        LimitToDigits(ids::linesblack::Box0 + i, ListDigits(9));
    return true;
}

void CPocketprogDlg93::LoadFromImage(int)
{
    const int line = App().CurrentLine();
    SetDlgItemText(ids::linesblack::Number, QString::number(line));
    const QStringList numbers = LoadNumbers(Image() + img::listOffset(8 + line), 8 + line);
    for (int i = 0; i < numbers.size(); ++i)
        SetDlgItemText(ids::linesblack::Box0 + i, numbers.at(i));
}

void CPocketprogDlg93::StoreToImage(int)
{
    const int list = 8 + App().CurrentLine();
    uint8_t *record = Image() + img::listOffset(list);
    StoreNumbers(record, list, boxTexts(*this, ids::linesblack::Box0));
    record[3] = 0;
}

// ---- Number Lists -----------------------------------------------------------

CPocketprogDlg7::CPocketprogDlg7(CPocketprogApp &app)
    : CPageDialog(app, SlotNumberLists), m_ui(std::make_unique<Ui::CPocketprogDlg7>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg7::~CPocketprogDlg7() = default;

bool CPocketprogDlg7::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    for (int i = 0; i < img::kListNumbers; ++i)
        LimitToDigits(ids::numlists::Box0 + i, ListDigits(1));
    QList<QWidget *> fields;
    for (int i = 0; i < img::kListNumbers; ++i)
        fields.append(GetDlgItem(ids::numlists::Box0 + i));
    fields.append(GetDlgItem(ids::numlists::On));
    KeepRecordFields(
        fields, [this] { return m_list; }, [this](int list) { m_list = list; });
    // Another list chosen stores the one shown first and loads the other after.
    connect(Item<QComboBox>(ids::numlists::Select), &QComboBox::activated, this,
            [this](int index) { MoveToRecord(index + 1); });
    return true;
}

void CPocketprogDlg7::LoadFromImage(int)
{
    auto *select = Item<QComboBox>(ids::numlists::Select);
    {
        const QSignalBlocker block(select);
        select->setCurrentIndex(m_list - 1);
    }
    SetDlgItemText(ids::numlists::Number, QString::number(m_list));
    SetDlgItemText(ids::numlists::Name, select->currentText());
    const uint8_t *record = Image() + img::listOffset(m_list);
    const QStringList numbers = LoadNumbers(record, m_list);
    for (int i = 0; i < numbers.size(); ++i) {
        Item<QLineEdit>(ids::numlists::Box0 + i)->setMaxLength(ListDigits(m_list));
        SetDlgItemText(ids::numlists::Box0 + i, numbers.at(i));
    }
    auto *on = Item<QCheckBox>(ids::numlists::On);
    on->setChecked(record[3] & 0x01);
    on->setVisible(m_list <= 3);
}

void CPocketprogDlg7::StoreToImage(int)
{
    uint8_t *record = Image() + img::listOffset(m_list);
    StoreNumbers(record, m_list, boxTexts(*this, ids::numlists::Box0));
    // Read even while hidden (lists 4..8).
    const bool on = Item<QCheckBox>(ids::numlists::On)->isChecked();
    record[3] = uint8_t((record[3] & ~0x01) | (on ? 0x01 : 0x00));
}

bool CPocketprogDlg7::OnCommand(int id)
{
    if (id == ids::Next) {
        MoveToRecord(m_list % 8 + 1);
        return true;
    }
    return CPageDialog::OnCommand(id);
}

} // namespace handheld
