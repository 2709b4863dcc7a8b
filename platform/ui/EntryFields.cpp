/*
 * Watches a set of input fields that show one entry of a list, and asks before typed but unapplied
 * values are lost. fill() writes an entry into the fields through the member callbacks and takes
 * the resulting values as the baseline; HoldsTyped() compares against that baseline, unless a
 * typed rule decides or a key was refused. List moves arrive queued at decideMove() and go through
 * MoveTo(), while Return, caught by the event filter, goes through applyByReturn() to applyTo().
 * An invalid key stands for a new entry throughout. m_refilling and m_asking hold back list moves
 * caused by the code itself or arriving while a question is open.
 */
#include "platform/ui/EntryFields.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTabBar>

#include <algorithm>

namespace platform {

namespace {

// updateMark() takes this suffix off before deciding whether to add it, so repeated updates never
// stack two marks.
const QString kMark = QStringLiteral(" *");

bool isReturn(const QKeyEvent *key)
{
    // Enter on the number pad carries the keypad modifier, so it is masked out; Return with Shift,
    // Ctrl or Alt stays with the field.
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// A key that types a character (no shortcut).
bool typesText(const QKeyEvent *key)
{
    // Shift is part of typing a capital, so it does not turn the key into a shortcut.
    const auto modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return modifiers == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isPrint();
}

// What a spin box's (a time picker's) editor shows, where its cursor stands and what
// it selects: a key it did not take changes none of them.
QStringList editState(const QAbstractSpinBox *spin)
{
    const auto *edit = spin->findChild<QLineEdit *>();
    if (!edit)
        return {spin->text()};
    return {edit->text(), QString::number(edit->cursorPosition()), QString::number(edit->selectionStart()),
            edit->selectedText()};
}

// The field's name as the window shows it: its label's text, else its accessible name.
QString fieldName(const QWidget *field)
{
    // A label with its mnemonic such as "&Nome:" gives "Nome": the ampersand goes first, then the
    // spaces around, then one final colon.
    if (const QWidget *window = field->window())
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->buddy() == field)
                return label->text().remove(u'&').trimmed().remove(QRegularExpression(QStringLiteral(":$")));
    return field->accessibleName();
}

// A value that is not text, such as a check state, counts as blank, so it never stops a set of
// emptied text fields from being seen as emptied.
bool blankValue(const QVariant &value)
{
    return value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty();
}

// Needed beside blankValue(): fields without any text value would otherwise pass as all blank at
// any time.
bool hasText(const QList<QVariant> &values)
{
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString)
            return true;
    return false;
}

} // namespace

EntryFields::Texts EntryFields::ItalianTexts()
{
    // In the questions %1 is the entry's name and %2 the newly typed one; in untaken they are the
    // field's name, the refused keys and, as %3, the value still shown. The erase and moveNew
    // texts are not set here: an empty erase asks nothing before emptied fields are applied, an
    // empty moveNew falls back to move.
    Texts texts;
    texts.title = QStringLiteral("Messaggio per l'utente");
    texts.move = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima di passare a "
                                "un'altra voce? (No: i dati scritti vanno persi. Annulla: restano da applicare.)");
    texts.confirm = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima di "
                                   "confermare? (No: i dati scritti vanno persi. Annulla: restano da applicare.)");
    texts.discard = Dialog::TypedWorkQuestion(); // the windows' own question over typed work
    texts.rename = QStringLiteral("Il nome di %1 è stato cambiato in %2. Rinominare %1 in %2? (No: %2 viene "
                                  "aggiunto come nuova voce. Annulla: i dati restano da applicare.)");
    texts.renamed = QStringLiteral("%1 (rinominato %2)");
    texts.ownerMove = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima di passare "
                                     "ad altro? (No: i dati scritti vanno persi. Annulla: restano da applicare.)");
    texts.beforeWrite = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima? (No: si "
                                       "prosegue senza, restano da applicare. Annulla: non si prosegue.)");
    texts.beforeReplace = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima? (No: i "
                                         "dati scritti vanno persi. Annulla: non si prosegue.)");
    texts.untaken = QStringLiteral("Il campo \"%1\" non ha preso quanto scritto (%2) e mostra %3: scriverlo di "
                                   "nuovo prima di applicare.");
    return texts;
}

EntryFields::EntryFields(QAbstractItemView *list, QList<QWidget *> fields, Member member, Follow follow,
                         QObject *parent)
    : QObject(parent), m_list(list), m_member(std::move(member)), m_follow(follow), m_texts(ItalianTexts())
{
    // The fields must be registered before m_filled is read at the end, since values() goes
    // through m_fields. Null fields are skipped.
    for (QWidget *field : fields)
        watch(field);
    // The entry shown is the current one once it is selected too: a list taking the
    // focus makes its first line current without selecting it.
    if (m_list && m_list->selectionModel() && m_follow == Follow::Highlighted) {
        // The connections are to the selection model the list has now, so the list needs its model
        // before this object is made. One move can send both signals; m_movePending folds them
        // into one decision.
        connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &EntryFields::listMoved);
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &EntryFields::listMoved);
    }
    m_filled = values();
}

EntryFields::~EntryFields() = default;

void EntryFields::watchInner(QWidget *inner)
{
    // Return may reach a field's inner editor (a combo box's line edit) first; one made
    // later (a combo box made editable) is told by the ChildAdded its field gets.
    inner->installEventFilter(this);
    // Installing the filter again on a widget that has it only moves it to the front, so a widget
    // met twice still reports a key once.
    for (QWidget *child : inner->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void EntryFields::watch(QWidget *field)
{
    if (!field)
        return;
    m_fields.append(field);
    watchInner(field);
    const QMetaProperty user = field->metaObject()->userProperty();
    // Covers field classes not named here through their user property (the text of a line edit,
    // for one). The slot is looked up by its name at run time: renaming fieldChanged() would still
    // compile but leave these fields unheard.
    if (user.isValid() && user.hasNotifySignal())
        connect(field, user.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("fieldChanged()")));
    // A tristate box goes from partly to fully checked without its checked property changing, so
    // its state signal is heard too.
    if (auto *box = qobject_cast<QCheckBox *>(field))
        connect(box, &QCheckBox::stateChanged, this, &EntryFields::fieldChanged);
    // Two items with the same text differ only by index, which a text signal does not report.
    // Several signals for one change do no harm, as updateMark() only works out the state again.
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        connect(combo, &QComboBox::currentIndexChanged, this, &EntryFields::fieldChanged);
        connect(combo, &QComboBox::editTextChanged, this, &EntryFields::fieldChanged);
    }
}

QList<QVariant> EntryFields::values() const
{
    QList<QVariant> all;
    // A deleted field keeps its place with an invalid value, so the rest still line up with
    // m_filled.
    for (const QPointer<QWidget> &field : m_fields)
        all.append(field ? InputValue(field) : QVariant());
    return all;
}

bool EntryFields::HoldsTyped() const
{
    // A refused key counts as typed work even though the field's value still equals the baseline;
    // it also comes before any typed rule.
    for (const auto &[field, keys] : m_untaken)
        if (field)
            return true;
    if (m_typedRule)
        return m_typedRule();
    // Compares values, not keystrokes: "Sala A" changed to "Sala B" and back holds nothing typed.
    return values() != m_filled;
}

void EntryFields::SetMarkTarget(QWidget *caption)
{
    m_caption = caption;
    updateMark();
}

void EntryFields::fieldChanged()
{
    // A field that changed took what was typed since.
    if (const QObject *field = sender())
        m_untaken.removeIf([field](const auto &untaken) { return untaken.first == field; });
    updateMark();
}

void EntryFields::checkTaken(QPointer<QWidget> field, QString key, QStringList before)
{
    // Runs queued, after the spin box handled the key. The field may be gone by then, and the cast
    // of a null pointer ends the check.
    const auto *spin = qobject_cast<QAbstractSpinBox *>(field.data());
    if (!spin)
        return;
    // The cursor and selection count as well: typing the digit already there leaves the text alike
    // but moves on, and so was taken.
    const bool taken = editState(spin) != before;
    auto found = std::find_if(m_untaken.begin(), m_untaken.end(), [&](const auto &u) { return u.first == field; });
    if (taken) {
        if (found != m_untaken.end())
            m_untaken.erase(found);
    } else if (found != m_untaken.end()) {
        // Refused keys gather in order: "9" and then "8" are reported as "98". One accepted key
        // forgets them all.
        found->second += key;
    } else {
        m_untaken.append({field, key});
    }
    updateMark();
}

bool EntryFields::takenEverywhere()
{
    // Stops at the first field with refused keys and puts the focus there; the others are reported
    // at later attempts.
    for (const auto &[field, keys] : m_untaken) {
        if (!field)
            continue;
        QString text = m_texts.translate ? CLocale::Tr(m_texts.untaken) : m_texts.untaken;
        const QString name = fieldName(field);
        // The three values are put in by one call, so a "%2" inside a name or value is not
        // replaced in its turn. A field without a name is called by its value.
        text = text.arg(name.isEmpty() ? InputValue(field).toString() : name, keys, InputValue(field).toString());
        const QString title = m_texts.translate ? CLocale::Tr(m_texts.title) : m_texts.title;
        m_asking = true;
        MessageBox(text, title, MB_ICONEXCLAMATION);
        m_asking = false;
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void EntryFields::updateMark()
{
    const bool typed = HoldsTyped();
    if (m_caption) {
        // The caption is read afresh at each update, so a text set by others in the meantime is
        // kept.
        QString text = WindowText(m_caption);
        if (text.endsWith(kMark))
            text.chop(kMark.size());
        SetWindowText(m_caption, typed ? text + kMark : text);
    }
    // The listener hears only a change between typed and not typed, not every keystroke.
    if (typed == m_typed)
        return;
    m_typed = typed;
    if (m_told)
        m_told(typed);
}

QString EntryFields::entryName(const QVariant &key) const
{
    return m_member.name ? m_member.name(key) : QString();
}

bool EntryFields::renamesShown() const
{
    // Only an entry already shown can be renamed: a new one has no old name, and an emptied name
    // is not taken for a rename.
    if (!m_member.typedName || !m_shown.isValid() || m_follow != Follow::Highlighted)
        return false;
    const QString typed = m_member.typedName();
    return !typed.isEmpty() && typed != entryName(m_shown);
}

int EntryFields::ask(const QString &text, const QVariant &key, unsigned buttons, const QString &second) const
{
    // Translated before the names go in, since the translation is looked up by the text with its
    // placeholders. Callers raise m_asking around this call, because the message box runs an event
    // loop in which keys and list moves still arrive.
    QString shown = m_texts.translate ? CLocale::Tr(text) : text;
    QString name = entryName(key);
    // An entry whose name is typed over is named with both names: a Sì renames it.
    if (second.isEmpty() && key == m_shown && renamesShown() && !m_texts.renamed.isEmpty())
        name = (m_texts.translate ? CLocale::Tr(m_texts.renamed) : m_texts.renamed).arg(name, m_member.typedName());
    // A text without placeholders is shown as it is.
    if (shown.contains(QStringLiteral("%2")))
        shown = shown.arg(name, second);
    else if (shown.contains(QStringLiteral("%1")))
        shown = shown.arg(name);
    const QString title = m_texts.translate ? CLocale::Tr(m_texts.title) : m_texts.title;
    return MessageBox(shown, title, buttons);
}

// ---- the list

QVariant EntryFields::currentKey() const
{
    if (!m_list || !m_member.key)
        return {};
    // A current row that is not selected gives no key, just like an empty list.
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid() || (m_list->selectionModel() && !m_list->selectionModel()->isSelected(current)))
        return {};
    return m_member.key(current.row());
}

int EntryFields::rowOf(const QVariant &key) const
{
    if (!m_list || !m_list->model() || !key.isValid() || !m_member.key)
        return -1;
    const int rows = m_list->model()->rowCount(m_list->rootIndex());
    // Asks the key of row after row, so the first of two equal keys wins; the cost grows with the
    // list.
    for (int row = 0; row < rows; ++row)
        if (m_member.key(row) == key)
            return row;
    return -1;
}

void EntryFields::highlight(const QVariant &key)
{
    if (!m_list || !m_list->model())
        return;
    // Keeps listMoved() from taking the selection changes below for moves of the user.
    const Refill refill(*this);
    const int row = rowOf(key);
    if (row < 0) {
        m_list->setCurrentIndex(QModelIndex());
        m_list->clearSelection();
        return;
    }
    const QModelIndex index = m_list->model()->index(row, 0, m_list->rootIndex());
    m_list->setCurrentIndex(index);
    // Selected explicitly, because currentKey() accepts the current row only when it is selected.
    m_list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

void EntryFields::listMoved()
{
    if (m_refilling > 0 || m_asking || m_movePending)
        return;
    // Decided once the press or key that moved the list is over: a question opened
    // inside it would leave the list thinking the button still held.
    m_movePending = true;
    QMetaObject::invokeMethod(this, &EntryFields::decideMove, Qt::QueuedConnection);
}

void EntryFields::decideMove()
{
    // Cleared before MoveTo(), so that moves after this decision are heard again. The target is
    // read now and not when the signal came: after several quick moves only the last row counts.
    m_movePending = false;
    const QVariant target = currentKey();
    // Refused or cancelled: the list goes back to the entry the fields still show, and what was
    // typed stays.
    if (!MoveTo(target))
        highlight(m_shown);
}

bool EntryFields::MoveTo(const QVariant &target)
{
    // Also reached when the user moved away and back before the queued decision ran.
    if (target == m_shown) {
        updateMark();
        return true;
    }
    // Work that belongs to the entry shown is asked about first; what it applied may
    // have filled the list again.
    bool before = false;
    // True from the callback means the move may go on. The target is then highlighted again below,
    // as a refilled list may have lost its selection.
    if (m_beforeMove) {
        m_asking = true;
        const bool go = m_beforeMove();
        m_asking = false;
        if (!go)
            return false;
        before = true;
    }
    if (!HoldsTyped()) {
        if (before)
            highlight(target);
        fill(target);
        return true;
    }
    // Without OnMove::Ask the answer stays Yes: typed values are applied on the move with no
    // question.
    int answer = IDYES;
    if (m_onMove == OnMove::Ask) {
        m_asking = true;
        const QString &text = m_shown.isValid() || m_texts.moveNew.isEmpty() ? m_texts.move : m_texts.moveNew;
        answer = ask(text, m_shown, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        m_asking = false;
    }
    switch (answer) {
    case IDYES:
        // applyOnly() rather than applyTo(), which would show the applied entry first. The target
        // is found again by key, so it may have changed rows in the apply.
        if (!applyOnly(m_shown))
            return false;
        highlight(target);
        fill(target);
        return true;
    case IDNO:
        if (before)
            highlight(target);
        fill(target);
        return true;
    default:
        return false;
    }
}

// ---- the fields

void EntryFields::fill(const QVariant &key)
{
    const Refill refill(*this);
    // The order matters: show writes the fields, the baseline is read from what they then hold,
    // and only then is the mark worked out. A baseline read earlier would make the entry look
    // typed.
    if (m_member.show)
        m_member.show(key);
    m_shown = key;
    m_inserted = QVariant();
    m_untaken.clear();
    m_filled = values();
    updateMark();
}

void EntryFields::ShowCurrent()
{
    // When the fields only add entries, the list's current row does not matter and they show a new
    // one.
    fill(m_follow == Follow::Highlighted ? currentKey() : QVariant());
}

void EntryFields::ShowEntry(const QVariant &key)
{
    // Asks nothing: typed values are replaced. A key the list does not hold clears the selection,
    // but is still passed to the fields.
    highlight(key);
    fill(key);
}

void EntryFields::ShowNew()
{
    if (m_follow == Follow::Highlighted)
        highlight(QVariant());
    fill(QVariant());
}

void EntryFields::Reselect()
{
    // For a list filled again by others: only the selection is restored, the fields and anything
    // typed in them stay.
    if (m_follow == Follow::Highlighted)
        highlight(m_shown);
}

bool EntryFields::blanked() const
{
    // True only for a change from some text to none: "Sala A" emptied counts, fields that were
    // blank when filled do not.
    const QList<QVariant> now = values();
    if (!hasText(now) || !std::all_of(now.begin(), now.end(), blankValue))
        return false;
    return !std::all_of(m_filled.begin(), m_filled.end(), blankValue);
}

std::optional<QVariant> EntryFields::applyOnly(const QVariant &key)
{
    // A value a field did not take is never applied as the one it kept.
    if (!takenEverywhere())
        return std::nullopt;
    // Emptied fields erase the entry they stand for only on the user's word.
    if (!m_texts.erase.isEmpty() && key.isValid() && key == m_shown && blanked()) {
        m_asking = true;
        const int answer = ask(m_texts.erase, key, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        m_asking = false;
        if (answer != IDYES)
            return std::nullopt;
    }
    // The apply callback may fill the list again; the selection changes that brings are not moves
    // of the user.
    const Refill refill(*this);
    return m_member.apply ? m_member.apply(key) : std::nullopt;
}

bool EntryFields::applyTo(const QVariant &key)
{
    // Read before the apply, which may remove or move the row.
    const int rowBefore = rowOf(key);
    const std::optional<QVariant> holder = applyOnly(key);
    if (!holder)
        return false;
    m_untaken.clear();
    if (m_follow == Follow::NewEntry) {
        // What was added stays in the fields for the next one, no longer typed.
        m_filled = values();
        updateMark();
        return true;
    }
    highlight(*holder);
    fill(*holder);
    if (m_list && holder->isValid() && rowOf(*holder) < 0) {
        // The apply took the entry out of the list shown (a filter): the fields stand
        // for the entry now in its place, never for one the list does not show.
        const int rows = m_list->model() ? m_list->model()->rowCount(m_list->rootIndex()) : 0;
        // The row that moved up takes the place: row 4 of five, with four left, becomes min(4, 3)
        // = 3, the new last one. A new entry had no row and an empty list offers none, so both end
        // with a new entry in the fields.
        const int row = rowBefore < 0 || rows == 0 ? -1 : qMin(rowBefore, rows - 1);
        const QVariant shown = row >= 0 && m_member.key ? m_member.key(row) : QVariant();
        highlight(shown);
        fill(shown);
        return true;
    }
    // Inserted and shown: a new name typed there and Return insert the next entry.
    if (!key.isValid())
        m_inserted = *holder;
    return true;
}

void EntryFields::applyByReturn()
{
    // Return has three ways: no new name applies to the entry shown, a name typed over one just
    // inserted adds another, and a name typed over an older entry asks whether to rename or add.
    if (!renamesShown()) {
        Apply();
        return;
    }
    // The keyboard's next entry, typed over the one it inserted.
    if (m_inserted.isValid() && m_inserted == m_shown) {
        applyTo(QVariant());
        return;
    }
    m_asking = true;
    const int answer =
        ask(m_texts.rename, m_shown, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, m_member.typedName());
    m_asking = false;
    if (answer == IDYES)
        Apply();
    else if (answer == IDNO)
        ApplyAsNew();
}

bool EntryFields::Apply()
{
    // With an invalid key the member callback is asked to add rather than change.
    return applyTo(m_follow == Follow::Highlighted ? m_shown : QVariant());
}

bool EntryFields::ApplyAsNew()
{
    return applyTo(QVariant());
}

bool EntryFields::MayLeave()
{
    if (!HoldsTyped())
        return true;
    const QVariant key = m_follow == Follow::Highlighted ? m_shown : QVariant();
    m_asking = true;
    const int answer = ask(m_texts.confirm, key, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    m_asking = false;
    switch (answer) {
    // A failed apply also keeps the window open.
    case IDYES:
        return applyTo(key);
    // The fields are left as typed, so HoldsTyped() stays true after this answer; MayChangeOwner()
    // instead fills them again.
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool EntryFields::MayDiscard(bool otherWork)
{
    // otherWork lets the caller ask the same question for work held outside these fields. While
    // the program closes on a signal nothing is asked.
    if ((!HoldsTyped() && !otherWork) || CloseOnSignals::IsClosing())
        return true;
    m_asking = true;
    const int answer = ask(m_texts.discard, m_shown, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    m_asking = false;
    return answer == IDYES;
}

bool EntryFields::MayChangeOwner()
{
    if (!HoldsTyped())
        return true;
    m_asking = true;
    const QString &text = m_texts.ownerMove.isEmpty() ? m_texts.move : m_texts.ownerMove;
    const int answer = ask(text, m_shown, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    m_asking = false;
    switch (answer) {
    case IDYES:
        return Apply();
    case IDNO:
        // Puts the shown entry's values back, so nothing typed for the old owner is carried to the
        // next.
        fill(m_shown);
        return true;
    default:
        return false;
    }
}

void EntryFields::ChangeOwnerByTab(QTabBar *tabs, int from, int to, std::function<void(int)> go)
{
    // With nothing typed the change happens at once and the tab bar is not touched.
    if (!HoldsTyped()) {
        go(to);
        return;
    }
    {
        // The bar shows the old tab until the answer. Its signals are blocked, or setting the tab
        // back would look like another change.
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(from);
    }
    // A question opened inside the tab bar's press would leave it thinking the button held.
    QMetaObject::invokeMethod(
        this,
        [this, tabs = QPointer<QTabBar>(tabs), to, go = std::move(go)] {
            // The tab bar may be deleted before the queued call runs, hence the guarded pointer;
            // if this object goes first, the call is dropped.
            if (!tabs || !MayChangeOwner())
                return;
            {
                // Blocked again, so that go() below is the only thing that carries out the change.
                const QSignalBlocker block(tabs);
                tabs->setCurrentIndex(to);
            }
            go(to);
        },
        Qt::QueuedConnection);
}

bool EntryFields::MayRunFileCommand(const QList<EntryFields *> &fields, FileUse use)
{
    // A close the user confirmed over every window ends what was typed with it.
    if (use == FileUse::Replace && CloseOnSignals::IsClosing())
        return true;
    // Sets are asked in turn. Cancel or a failed apply stops the command, but what earlier sets
    // applied stays applied.
    for (EntryFields *f : fields) {
        if (!f || !f->HoldsTyped())
            continue;
        const QVariant key = f->m_follow == Follow::Highlighted ? f->m_shown : QVariant();
        f->m_asking = true;
        const int answer = f->ask(use == FileUse::Write ? f->m_texts.beforeWrite : f->m_texts.beforeReplace, key,
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        f->m_asking = false;
        if (answer == IDYES && !f->applyTo(key))
            return false;
        // No goes on to the next set and leaves the fields untouched here.
        if (answer != IDYES && answer != IDNO)
            return false;
    }
    return true;
}

bool EntryFields::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // The new child gets the filter too, so widgets later added inside it are told here in the
        // same way.
        if (auto *inner = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchInner(inner);
        return QObject::eventFilter(watched, event);
    }
    // Keys pressed while a question is open are not taken for the fields.
    if (event->type() != QEvent::KeyPress || m_asking)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isReturn(key)) {
        // A character a time picker does not take (a digit over a full section) is
        // known once the picker had it.
        auto *spin = qobject_cast<QAbstractSpinBox *>(watched);
        // Only the spin box registered as a field is checked, not an editor inside it, so one key
        // is not counted twice. Its state is copied now, before the key reaches it, and compared
        // by checkTaken() afterwards.
        if (spin && typesText(key) && m_fields.contains(spin))
            QMetaObject::invokeMethod(
                this,
                [this, field = QPointer<QWidget>(spin), text = key->text(), before = editState(spin)] {
                    checkTaken(field, text, before);
                },
                Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
    // Return over typed fields applies them where they stand; the window's default
    // button (Conferma) never takes it with them unapplied.
    if (!HoldsTyped())
        return QObject::eventFilter(watched, event);
    // The key is consumed whatever comes of the apply, so a cancelled or failed one does not go on
    // to press the default button.
    applyByReturn();
    return true;
}

EntryFields::Refill::Refill(EntryFields &fields) : m_fields(fields)
{
    // A count and not a flag, because refills nest: an apply that itself shows an entry raises it
    // to 2, and leaving the inner one must not let list moves through yet.
    ++m_fields.m_refilling;
}

EntryFields::Refill::~Refill()
{
    --m_fields.m_refilling;
}

} // namespace platform
