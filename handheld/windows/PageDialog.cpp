#include "handheld/windows/PageDialog.h"

#include "handheld/AppTitle.h"
#include "handheld/PageIds.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/widgets/CommandText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cstring>

namespace handheld {

using pages::Field;
using pages::FieldKind;

CPageDialog::CPageDialog(CPocketprogApp &app, int slot)
    : m_app(app), m_slot(slot)
{
}

uint8_t *CPageDialog::Image() const
{
    return m_onCopy ? m_work.get() : m_app.Engine().image;
}

int CPageDialog::ShowSlot(int slot)
{
    return m_app.ShowPage(slot, this);
}

void CPageDialog::LoadFromImage(int)
{
    if (const uint8_t *record = FieldRecord())
        LoadFields(record, pages::FieldsOf(m_slot));
}

void CPageDialog::StoreToImage(int)
{
    if (uint8_t *record = FieldRecord())
        StoreFields(record, pages::FieldsOf(m_slot));
}

platform::EntryFields::Texts CPageDialog::HandheldTexts()
{
    platform::EntryFields::Texts texts;
    texts.title = AppTitle();
    texts.move = QStringLiteral("What was typed for %1 has not been stored. Store it first? (No: it is dropped. "
                                "Cancel: it stays.)");
    texts.confirm = texts.move;
    texts.discard = QStringLiteral("What was typed on this page has not been stored and will be lost. Go on?");
    texts.untaken = QStringLiteral("The field \"%1\" did not take what was typed (%2) and shows %3: type it again "
                                   "before it is stored.");
    texts.translate = false;
    return texts;
}

void CPageDialog::KeepRecordFields(QList<QWidget *> fields, std::function<int()> record,
                                   std::function<void(int)> choose)
{
    m_record = std::move(record);
    platform::EntryFields::Member member;
    member.show = [this, choose = std::move(choose)](const QVariant &key) {
        choose(key.toInt());
        loadNow(m_loadReason);
    };
    member.apply = [this](const QVariant &key) -> std::optional<QVariant> {
        Store(1);
        return key;
    };
    member.name = [](const QVariant &key) { return key.toString(); };
    m_recordFields = std::make_unique<platform::EntryFields>(nullptr, std::move(fields), member);
    m_recordFields->SetTexts(HandheldTexts());
    // Changing the record stores first and loads after.
    m_recordFields->SetOnMove(platform::EntryFields::OnMove::Apply);
    m_recordFields->SetMarkTarget(&m_app.Screen());
}

void CPageDialog::MoveToRecord(int record)
{
    if (m_recordFields)
        m_recordFields->MoveTo(record);
}

QList<QWidget *> CPageDialog::FieldControls() const
{
    QList<QWidget *> controls;
    for (const Field &f : pages::FieldsOf(m_slot))
        if (QWidget *w = GetDlgItem(f.ctrlId); w && !qobject_cast<QLabel *>(w))
            controls.append(w);
    return controls;
}

void CPageDialog::Load(int reason)
{
    if (m_recordFields) {
        // Filled through the piece that keeps them, which then holds them as stored.
        m_loadReason = reason;
        m_recordFields->ShowEntry(m_record());
        m_loadReason = 1;
        return;
    }
    loadNow(reason);
}

void CPageDialog::loadNow(int reason)
{
    if (!m_loaded) {
        m_loaded = std::make_unique<uint8_t[]>(img::kImageSize);
        m_work = std::make_unique<uint8_t[]>(img::kImageSize);
    }
    PabxImage &engine = m_app.Engine();
    engine.CopyImage(m_loaded.get());
    std::memcpy(m_work.get(), m_loaded.get(), img::kImageSize);
    m_onCopy = true;
    LoadFromImage(reason);
    m_onCopy = false;
    // What loading itself sets right (the Night page's manual state) goes in at once;
    // it is no edit of the user's to keep over a record that arrives.
    engine.StoreEdits(m_loaded.get(), m_work.get(), false);
    std::memcpy(m_loaded.get(), m_work.get(), img::kImageSize);
}

void CPageDialog::Store(int reason)
{
    if (!m_loaded)
        return; // never shown: its controls hold nothing of the image
    std::memcpy(m_work.get(), m_loaded.get(), img::kImageSize);
    m_onCopy = true;
    StoreToImage(reason);
    m_onCopy = false;
    m_app.Engine().StoreEdits(m_loaded.get(), m_work.get());
    std::memcpy(m_loaded.get(), m_work.get(), img::kImageSize);
    // What the fields held is stored now: shown again as the image holds it, no
    // longer typed work.
    if (m_recordFields)
        m_recordFields->ShowEntry(m_record());
}

void CPageDialog::OnCancel()
{
    m_app.RequestClose();
}

bool CPageDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BackgroundColour());
    pal.setColor(QPalette::WindowText, TextColour());
    setPalette(pal);
    setFont(m_app.AppFont());
    // Edit boxes keep the system's font.
    for (QWidget *w : platform::OwnWidgets(this)) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QDateTimeEdit *>(w))
            w->setFont(m_app.EditFont());
    }
    for (const Field &f : pages::FieldsOf(m_slot)) {
        if (f.kind == FieldKind::Digits) {
            LimitToDigits(f.ctrlId, pages::MaxChars(f));
        } else if (f.kind == FieldKind::Text) {
            // A name is kept in Windows-1252, in the image and in its file.
            Item<QLineEdit>(f.ctrlId)->setMaxLength(pages::MaxChars(f));
            controls::KeepCp1252Text(Item<QLineEdit>(f.ctrlId));
        } else if (f.maxValue > f.minValue) {
            AddValueLabel(f.ctrlId, f.minValue, f.maxValue);
        }
    }
    if (QScrollBar *bar = scrollBar()) {
        QSizePolicy sp = bar->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(sp);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (m_selected)
                OnValueScrolled(m_selected, value);
        });
        syncScrollBar();
    }
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        MakeTappable(it.key());
        SetHighlighted(it.key(), it.value() == m_slot);
    }
    return true;
}

bool CPageDialog::OnCommand(int id)
{
    if (id == ids::Back && m_backSlot >= 0) {
        ShowSlot(m_backSlot);
        return true;
    }
    if (id == ids::Next && m_nextSlot >= 0) {
        ShowSlot(m_nextSlot);
        return true;
    }
    return false;
}

void CPageDialog::SetNavigation(int backSlot, int nextSlot)
{
    m_backSlot = backSlot;
    m_nextSlot = nextSlot;
}

void CPageDialog::SetTabs(std::initializer_list<int> targets)
{
    int id = ids::Tab1;
    for (int slot : targets)
        m_tabs.insert(id++, slot);
}

void CPageDialog::LimitToDigits(int id, int maxDigits)
{
    auto *edit = Item<QLineEdit>(id);
    edit->setMaxLength(maxDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void CPageDialog::LoadFields(const uint8_t *record, std::span<const Field> fields)
{
    for (const Field &f : fields) {
        QWidget *w = GetDlgItem(f.ctrlId);
        if (f.kind == FieldKind::Digits || f.kind == FieldKind::Text) {
            static_cast<QLineEdit *>(w)->setText(pages::ReadText(record, f));
            continue;
        }
        const int shown = pages::ReadShown(record, f);
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            box->setChecked(shown > 0);
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            // A value the list has no item for shows no selection and stays as it is.
            list->setCurrentIndex(shown < list->count() ? shown : -1);
        } else if (qobject_cast<QLabel *>(w)) {
            SetLabelValue(f.ctrlId, shown);
        }
    }
    syncScrollBar();
}

void CPageDialog::StoreFields(uint8_t *record, std::span<const Field> fields)
{
    for (const Field &f : fields) {
        QWidget *w = GetDlgItem(f.ctrlId);
        if (f.kind == FieldKind::Digits || f.kind == FieldKind::Text) {
            pages::WriteText(record, f, static_cast<QLineEdit *>(w)->text());
            continue;
        }
        int shown = -1;
        if (auto *box = qobject_cast<QCheckBox *>(w))
            shown = box->isChecked() ? 1 : 0;
        else if (auto *list = qobject_cast<QComboBox *>(w))
            shown = list->currentIndex();
        else if (qobject_cast<QLabel *>(w))
            shown = LabelValue(f.ctrlId);
        pages::WriteShown(record, f, shown);
    }
}

QScrollBar *CPageDialog::scrollBar() const
{
    return m_scrollId ? Item<QScrollBar>(m_scrollId) : nullptr;
}

void CPageDialog::AddValueLabel(int id, int minValue, int maxValue)
{
    m_values.insert(id, {minValue, maxValue});
    MakeTappable(id);
}

void CPageDialog::SelectValueLabel(int id)
{
    if (m_selected && m_selected != id)
        SetHighlighted(m_selected, false);
    m_selected = id;
    SetHighlighted(id, true);
    syncScrollBar();
}

void CPageDialog::EndValueSelection()
{
    if (m_selected)
        SetHighlighted(m_selected, false);
    m_selected = 0;
}

void CPageDialog::syncScrollBar()
{
    QScrollBar *bar = scrollBar();
    if (!bar || !m_selected || !m_values.contains(m_selected))
        return;
    const Range r = m_values.value(m_selected);
    const QSignalBlocker block(bar);
    bar->setRange(r.minValue, r.maxValue);
    bar->setSingleStep(1);
    const int page = (r.maxValue - r.minValue) / 10;
    bar->setPageStep(page > 0 ? page : 1);
    bar->setValue(LabelValue(m_selected));
}

int CPageDialog::LabelValue(int id) const
{
    auto *label = Item<QLabel>(id);
    return label ? label->text().toInt() : 0;
}

void CPageDialog::SetLabelValue(int id, int value)
{
    if (auto *label = Item<QLabel>(id))
        label->setText(QString::number(value));
}

void CPageDialog::OnValueScrolled(int labelId, int value)
{
    SetLabelValue(labelId, value);
}

void CPageDialog::MakeTappable(int id)
{
    if (!m_tappable.contains(id))
        m_tappable.append(id);
}

void CPageDialog::OnTap(int id)
{
    if (m_values.contains(id)) {
        SelectValueLabel(id);
        return;
    }
    const int slot = m_tabs.value(id, -1);
    if (slot >= 0 && slot != m_slot)
        ShowSlot(slot);
}

void CPageDialog::SetHighlighted(int id, bool on)
{
    QWidget *w = GetDlgItem(id);
    if (!w)
        return;
    w->setAutoFillBackground(on);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, on ? HighlightColour() : BackgroundColour());
    w->setPalette(pal);
    w->setProperty("highlighted", on);
}

bool CPageDialog::IsHighlighted(int id) const
{
    const QWidget *w = GetDlgItem(id);
    return w && w->property("highlighted").toBool();
}

// Dialog watches the whole application's events; taps on this page's labels are
// picked out here.
bool CPageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const int id = platform::ControlId(watched);
        auto *w = static_cast<QWidget *>(watched);
        if (id && m_tappable.contains(id) && isAncestorOf(w) && w->isEnabled()
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            OnTap(id);
            return true;
        }
    }
    return Dialog::eventFilter(watched, event);
}

} // namespace handheld
