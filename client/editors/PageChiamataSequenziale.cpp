/*
 * Keeps, for two groups of three steps, a flag for each of twelve extensions and a ring count, and
 * shows one step of each group at a time. Moves and typed rings go straight into the arrays, so
 * changing step needs no saving, and refresh rebuilds both halves from them. OnInitDialog takes a
 * snapshot of the arrays, which HoldsTypedWork later compares with their current state.
 */
#include "client/editors/PageChiamataSequenziale.h"

#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageChiamataSequenziale.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace net {

CPageChiamataSequenziale::CPageChiamataSequenziale(QWidget *parent)
    : CEditorPage(QStringLiteral("ChiamataSequenziale.html"), parent), m_ui(new Ui::CPageChiamataSequenziale)
{
    m_ui->setupUi(this);
    for (int g = 0; g < kGroups; ++g) {
        for (int id : {half(g).out, half(g).in})
            connect(Item<QListWidget>(id), &QListWidget::itemSelectionChanged, this, [this] { updateMoveButtons(); });
        // textEdited is emitted for typing and not for setText, so ringsEdited can correct the
        // field without calling itself.
        connect(Item<QLineEdit>(half(g).rings), &QLineEdit::textEdited, this, [this, g] { ringsEdited(g); });
    }
}

CPageChiamataSequenziale::~CPageChiamataSequenziale() = default;

const CPageChiamataSequenziale::Half &CPageChiamataSequenziale::half(int group)
{
    // Filled by position: each row must follow the member order of Half, title to rings. The index
    // is not checked, so callers pass 0 or 1.
    static const Half halves[kGroups] = {
        {IDC_DAY_TITLE, IDC_DAY_PREV, IDC_DAY_NEXT, IDC_DAY_OUT, IDC_DAY_ADD, IDC_DAY_REMOVE, IDC_DAY_IN, IDC_DAY_RINGS},
        {IDC_NIGHT_TITLE, IDC_NIGHT_PREV, IDC_NIGHT_NEXT, IDC_NIGHT_OUT, IDC_NIGHT_ADD, IDC_NIGHT_REMOVE, IDC_NIGHT_IN,
         IDC_NIGHT_RINGS}};
    return halves[group];
}

void CPageChiamataSequenziale::SetStepSet(int group, int step, const QString &value)
{
    if (!valid(group, step) || value.isEmpty())
        return;
    const bool masked = NotKnown::IsMasked(value);
    // A masked value runs through all twelve flags whatever its length. A plain "101" sets
    // extensions 0 to 2 and leaves 3 to 11 as they were.
    for (int e = 0; e < kExtensions && (masked || e < value.size()); ++e)
        m_flags[group][step][e] = NotKnown::Flag(value, e);
}

QString CPageChiamataSequenziale::GetStepSet(int group, int step) const
{
    QString out;
    // The range test sits in the loop condition, so a bad group or step gives an empty text
    // instead of a read outside the array.
    for (int e = 0; valid(group, step) && e < kExtensions; ++e)
        out += NotKnown::FlagChar(m_flags[group][step][e]);
    return out;
}

void CPageChiamataSequenziale::SetRingCount(int group, int step, const QString &value)
{
    // A masked count is stored as -1, which GetRingCount turns back into the mark, so a count not
    // known does not go back as 0.
    if (valid(group, step) && !value.isEmpty())
        m_rings[group][step] = NotKnown::IsMasked(value) ? kRingsNotKnown : CProgParam::LeadingInt(value);
}

QString CPageChiamataSequenziale::GetRingCount(int group, int step) const
{
    if (!valid(group, step))
        return {};
    return m_rings[group][step] == kRingsNotKnown ? QString(NotKnown::kMark) : QString::number(m_rings[group][step]);
}

bool CPageChiamataSequenziale::OnInitDialog()
{
    CEditorPage::OnInitDialog();
    refresh();
    // The lists and the rings fields are closed here once. Later calls of refresh and
    // updateMoveButtons enable just the step and move buttons, and they ask MayEdit themselves.
    if (!MayEdit())
        for (int g = 0; g < kGroups; ++g) {
            const Half &h = half(g);
            EnableControls({h.prev, h.next, h.out, h.add, h.remove, h.in, h.rings}, false);
        }
    // Comes last: a value set after this point differs from the snapshot and counts as the user's
    // work.
    m_filledSteps = steps();
    return true;
}

QByteArray CPageChiamataSequenziale::steps() const
{
    // The raw bytes of both int arrays, compared within one run. m_step is left out, so paging
    // through the steps changes nothing here.
    QByteArray out(reinterpret_cast<const char *>(m_flags), sizeof m_flags);
    out.append(reinterpret_cast<const char *>(m_rings), sizeof m_rings);
    return out;
}

bool CPageChiamataSequenziale::HoldsTypedWork() const
{
    return CEditorPage::HoldsTypedWork() || steps() != m_filledSteps;
}

// Membership and rings are the page's at once; leaving it checks the rings typed.
void CPageChiamataSequenziale::DoDataExchange(platform::DataExchange &dx)
{
    if (!dx.m_bSaveAndValidate)
        return;
    for (int g = 0; g < kGroups; ++g) {
        if (m_rings[g][m_step[g]] == kRingsNotKnown)
            continue; // nothing typed: still not known
        int rings = 0;
        // The local count is thrown away after the range check, since ringsEdited has already
        // stored what was typed.
        platform::DDX_Text(dx, half(g).rings, rings);
        platform::DDV_MinMaxInt(dx, rings, 0, kMaxRings);
    }
}

void CPageChiamataSequenziale::refresh()
{
    // Clearing the lists can change their selection, which calls updateMoveButtons. The flag holds
    // that back until both halves are rebuilt, and the call at the end does the work once.
    m_refreshing = true;
    const QString notKnown = QStringLiteral("%1 (") + Loc("non noto") + u')';
    const QString titles[kGroups] = {CLocale::Tr(QStringLiteral("Step [@] giorno")),
                                     CLocale::Tr(QStringLiteral("Step [@] notte"))};
    // MayEdit counts once the page is initialised; until then the buttons follow the step alone.
    const bool editable = !IsInitialized() || MayEdit();
    for (int g = 0; g < kGroups; ++g) {
        const Half &h = half(g);
        auto *out = Item<QListWidget>(h.out);
        auto *in = Item<QListWidget>(h.in);
        out->clear();
        in->clear();
        // Steps count from 0 in the arrays and from 1 in the title: m_step 2 is shown as step 3.
        SetDlgItemText(h.title, QString(titles[g]).replace(QStringLiteral("[@]"), QString::number(m_step[g] + 1)));
        EnableControls({h.prev}, editable && m_step[g] > 0);
        EnableControls({h.next}, editable && m_step[g] < kSteps - 1);
        // An extension whose membership is not known waits in the first list, said so.
        for (int e = 0; e < kExtensions; ++e) {
            const QString number = theConfigModel().GetPncNumberText(11 + e);
            const int flag = m_flags[g][m_step[g]][e];
            auto *item = new QListWidgetItem(flag == NotKnown::kFlag ? notKnown.arg(number) : number);
            // The visible text may carry the "not known" words, so the plain number is kept beside
            // it for move to look up.
            item->setData(Qt::UserRole, number);
            (flag == 1 ? in : out)->addItem(item);
        }
        const int rings = m_rings[g][m_step[g]];
        SetDlgItemText(h.rings, rings == kRingsNotKnown ? QString() : QString::number(rings));
        NotKnown::Text(rings == kRingsNotKnown ? QString(NotKnown::kMark) : QString(), Item<QLineEdit>(h.rings));
        MarkFilled(GetDlgItem(h.rings));
    }
    m_refreshing = false;
    updateMoveButtons();
}

void CPageChiamataSequenziale::updateMoveButtons()
{
    if (m_refreshing)
        return;
    const bool editable = !IsInitialized() || MayEdit();
    for (int g = 0; g < kGroups; ++g) {
        const Half &h = half(g);
        EnableControls({h.add}, editable && !Item<QListWidget>(h.out)->selectedItems().isEmpty());
        EnableControls({h.remove}, editable && !Item<QListWidget>(h.in)->selectedItems().isEmpty());
    }
}

bool CPageChiamataSequenziale::OnCommand(int id)
{
    for (int g = 0; g < kGroups; ++g) {
        const Half &h = half(g);
        // At the first or last step the number stays put, but the command still counts as handled.
        if (id == h.prev || id == h.next) {
            if (id == h.prev && m_step[g] > 0)
                --m_step[g];
            else if (id == h.next && m_step[g] < kSteps - 1)
                ++m_step[g];
            refresh();
            return true;
        }
        if (id == h.add || id == h.remove) {
            move(g, id == h.add);
            return true;
        }
    }
    return CEditorPage::OnCommand(id);
}

// The entry is found by its number: with two extensions of one number, the first of
// the numbering plan is the one moved.
void CPageChiamataSequenziale::move(int group, bool into)
{
    const Half &h = half(group);
    // When several entries are selected, the first of them is moved.
    const QList<QListWidgetItem *> selected = Item<QListWidget>(into ? h.out : h.in)->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = theConfigModel().FindPncIndex(selected.front()->data(Qt::UserRole).toString());
    // The twelve extensions are entries 11 to 22 of the plan, so entry 14 is flag 3. Another
    // index, or a number not found, would write outside the row.
    if (index < 11 || index > 22)
        return;
    // Either direction also settles a membership that was not known: adding such an extension
    // makes its flag 1.
    m_flags[group][m_step[group]][index - 11] = into ? 1 : 0;
    // This deletes the list items, so the pointers in selected must not be used afterwards.
    refresh();
}

void CPageChiamataSequenziale::ringsEdited(int group)
{
    auto *edit = Item<QLineEdit>(half(group).rings);
    const QString text = edit->text();
    // An empty field counts as 0 and is not rewritten, so the user can clear it and type anew. A
    // typed 9 becomes 5 in the field and in the array.
    int rings = text.isEmpty() ? 0 : CProgParam::LeadingInt(text);
    NotKnown::Text(QString(), edit); // the user's from now on
    if (rings < 0) {
        rings = 0;
        edit->setText(QStringLiteral("0"));
    } else if (rings > kMaxRings) {
        rings = kMaxRings;
        edit->setText(QString::number(kMaxRings));
    }
    m_rings[group][m_step[group]] = rings;
}

} // namespace net
