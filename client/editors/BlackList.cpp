/*
 * Edits a set of numbers, each with a mask telling which extensions are barred for it. The two
 * lists show one slot at a time: showSlot fills them from the slot's mask, move shifts an
 * extension across, and takeMask turns the lists back into the mask. Giving the focus to another
 * number switches slots, and takeMask must then run before showSlot, which changes m_shown and
 * clears m_moved. Saving and OK also call takeMask for the slot still on screen.
 */
#include "client/editors/BlackList.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CBlackList.h"

#include <QEvent>
#include <QListWidget>

namespace net {

namespace {
// What a list item of an extension holds besides its text.
constexpr int kNumberRole = Qt::UserRole;
// True until the user moves the item; takeMask then writes the mark for it instead of 0 or 1.
constexpr int kNotKnownRole = Qt::UserRole + 1;
} // namespace

CBlackList::CBlackList(QWidget *parent)
    : CEditorPage(QStringLiteral("NumeriTelefonici1.html"), parent), m_ui(std::make_unique<Ui::CBlackList>())
{
    m_ui->setupUi(this);
}

CBlackList::~CBlackList() = default;

// Stores the text without refilling the lists. Masks set before OnInitDialog are the ones it
// displays and records as the starting state.
bool CBlackList::SetMask(int slot, const QString &mask)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    m_masks[slot] = mask;
    return true;
}

QString CBlackList::GetMask(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return {};
    return m_masks[slot];
}

bool CBlackList::OnInitDialog()
{
    for (int i = 0; i < kSlots; ++i)
        Item<CCharFilterEdit>(SlotId(i))->SetAllowedChars(QStringLiteral("0123456789*#P"));
    CEditorPage::OnInitDialog();
    showSlot(0);
    const bool mayEdit = MayEdit();
    for (int i = 0; i < kSlots; ++i)
        GetDlgItem(SlotId(i))->setEnabled(mayEdit);
    EnableControls({IDC_ALLOWED, IDC_BARRED, IDC_BAR, IDC_UNBAR, IDC_ACTIVE}, mayEdit);
    // The starting state that HoldsTypedWork compares with, so it is taken once the masks are in
    // place.
    m_filledMasks = QStringList(std::begin(m_masks), std::end(m_masks));
    return true;
}

// Moves in the slot on screen are not in m_masks yet, so m_moved reports them; the comparison
// finds those already stored for other slots. Moving an extension across and back still counts
// while its slot is shown.
bool CBlackList::HoldsTypedWork() const
{
    return CEditorPage::HoldsTypedWork() || m_moved
        || QStringList(std::begin(m_masks), std::end(m_masks)) != m_filledMasks;
}

void CBlackList::DoDataExchange(platform::DataExchange &dx)
{
    for (int i = 0; i < kSlots; ++i) {
        platform::DDX_Text(dx, SlotId(i), m_numbers[i]);
        platform::DDV_MaxChars(dx, m_numbers[i], 26);
    }
    platform::DDX_Check(dx, IDC_ACTIVE, m_active);
    // Only the saving direction takes the lists; filling the controls must not write to the masks.
    if (dx.m_bSaveAndValidate)
        takeMask();
}

bool CBlackList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (int i = 0; i < kSlots; ++i)
            if (watched == GetDlgItem(SlotId(i)))
                OnNumberFocus(i);
    return CEditorPage::eventFilter(watched, event);
}

void CBlackList::OnNumberFocus(int slot)
{
    // Focus returning to the slot on screen must not refill the lists: showSlot would discard
    // moves not yet taken.
    if (slot == m_shown || slot < 0 || slot >= kSlots)
        return;
    takeMask();
    showSlot(slot);
}

void CBlackList::showSlot(int slot)
{
    CConfigModel &model = theConfigModel();
    m_shown = slot;
    m_moved = false;
    m_ui->allowed->clear();
    m_ui->barred->clear();
    const QStringList numbers = *model.GetExtensionNumberList();
    const QString &mask = m_masks[slot];
    // An extension the session does not know to be barred or allowed waits among the
    // allowed ones, said so, until the user moves it.
    const QString notKnown = QStringLiteral("%1 (") + Loc("non noto") + u')';
    for (int position = 0; position < numbers.size(); ++position) {
        // The mask is read by position in the extension list: a 1 at position 1 puts the second
        // extension among the barred.
        const int flag = NotKnown::Flag(mask, position);
        auto *item = new QListWidgetItem(flag == NotKnown::kFlag ? notKnown.arg(numbers[position]) : numbers[position]);
        item->setData(kNumberRole, numbers[position]);
        item->setData(kNotKnownRole, flag == NotKnown::kFlag);
        (flag == 1 ? m_ui->barred : m_ui->allowed)->addItem(item);
    }
}

void CBlackList::takeMask()
{
    // Without a move the stored mask stays exactly as it came, whatever its length; a rebuilt one
    // has 12 characters.
    if (!m_moved)
        return;
    QString mask(12, u'0');
    const auto take = [&](QListWidget *list, QChar barred) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            // The number comes from the item's data because its text may carry the "non noto"
            // suffix.
            const QString number = item->data(kNumberRole).toString();
            const int entry = theConfigModel().FindPncIndex(CConfigModel::EncodeDialString(number));
            // Entries 11 to 22 map to mask positions 0 to 11, so entry 14 writes position 3. An
            // extension found outside that range is skipped, and a position no item claims stays
            // 0.
            if (entry >= 11 && entry <= 22)
                mask[entry - 11] = item->data(kNotKnownRole).toBool() ? NotKnown::kMark : barred;
        }
    };
    take(m_ui->allowed, u'0');
    take(m_ui->barred, u'1');
    // m_moved stays set, so a second call before the slot changes rebuilds the mask from the same
    // lists.
    m_masks[m_shown] = mask;
}

void CBlackList::move(int from, int to)
{
    QListWidget *source = from == IDC_ALLOWED ? m_ui->allowed : m_ui->barred;
    QListWidget *target = to == IDC_ALLOWED ? m_ui->allowed : m_ui->barred;
    QListWidgetItem *selected = source->currentItem();
    // In a Qt list the current item can be unselected, and then nothing moves.
    if (!selected || !selected->isSelected())
        return;
    // Moved, the extension is the user's choice.
    QListWidgetItem *item = source->takeItem(source->row(selected));
    item->setText(item->data(kNumberRole).toString());
    item->setData(kNotKnownRole, false);
    target->addItem(item);
    m_moved = true;
}

bool CBlackList::OnCommand(int id)
{
    if (id == IDC_BAR) {
        move(IDC_ALLOWED, IDC_BARRED);
        return true;
    }
    if (id == IDC_UNBAR) {
        move(IDC_BARRED, IDC_ALLOWED);
        return true;
    }
    return CEditorPage::OnCommand(id);
}

void CBlackList::OnOK()
{
    // The last slot shown has had no focus change to store its moves, so they are taken before the
    // base class handles OK.
    takeMask();
    CEditorPage::OnOK();
}

} // namespace net
