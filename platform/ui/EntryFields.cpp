#include "platform/ui/EntryFields.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

const QString kMark = QStringLiteral(" *");

QVariant fieldValue(const QWidget *field)
{
    if (const auto *box = qobject_cast<const QCheckBox *>(field))
        return int(box->checkState());
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->isEditable() ? QVariant(combo->currentText()) : QVariant(combo->currentIndex());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    // A masked edit's text leaves out what reads as its blanks: "0.0200" and "0.0020"
    // would read alike where the blank is '0'. What it shows tells them apart.
    if (const auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->inputMask().isEmpty() ? edit->text() : edit->displayText();
    if (const auto *text = qobject_cast<const QTextEdit *>(field))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    const QMetaProperty user = field->metaObject()->userProperty();
    return user.isValid() ? user.read(field) : QVariant();
}

bool isReturn(const QKeyEvent *key)
{
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

} // namespace

EntryFields::Texts EntryFields::ItalianTexts()
{
    Texts texts;
    texts.title = QStringLiteral("Messaggio per l'utente");
    texts.move = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima di passare a "
                                "un'altra voce? (No: i dati scritti vanno persi. Annulla: restano da applicare.)");
    texts.confirm = QStringLiteral("I dati scritti per %1 non sono stati applicati. Applicarli prima di "
                                   "confermare? (No: i dati scritti vanno persi. Annulla: restano da applicare.)");
    texts.discard = QStringLiteral("Le modifiche fatte in questa finestra non sono state confermate e andranno "
                                   "perse. Uscire comunque?");
    return texts;
}

EntryFields::EntryFields(QAbstractItemView *list, QList<QWidget *> fields, Member member, Follow follow,
                         QObject *parent)
    : QObject(parent), m_list(list), m_member(std::move(member)), m_follow(follow), m_texts(ItalianTexts())
{
    for (QWidget *field : fields)
        watch(field);
    // The entry shown is the current one once it is selected too: a list taking the
    // focus makes its first line current without selecting it.
    if (m_list && m_list->selectionModel() && m_follow == Follow::Highlighted) {
        connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &EntryFields::listMoved);
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &EntryFields::listMoved);
    }
    m_filled = values();
}

EntryFields::~EntryFields() = default;

void EntryFields::watch(QWidget *field)
{
    if (!field)
        return;
    m_fields.append(field);
    // Return may reach a field's inner editor (a combo box's line edit) first.
    field->installEventFilter(this);
    for (QWidget *inner : field->findChildren<QWidget *>())
        inner->installEventFilter(this);
    const QMetaProperty user = field->metaObject()->userProperty();
    if (user.isValid() && user.hasNotifySignal())
        connect(field, user.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("fieldChanged()")));
    if (auto *box = qobject_cast<QCheckBox *>(field))
        connect(box, &QCheckBox::stateChanged, this, &EntryFields::fieldChanged);
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        connect(combo, &QComboBox::currentIndexChanged, this, &EntryFields::fieldChanged);
        connect(combo, &QComboBox::editTextChanged, this, &EntryFields::fieldChanged);
    }
}

QList<QVariant> EntryFields::values() const
{
    QList<QVariant> all;
    for (const QPointer<QWidget> &field : m_fields)
        all.append(field ? fieldValue(field) : QVariant());
    return all;
}

bool EntryFields::HoldsTyped() const
{
    if (m_typedRule)
        return m_typedRule();
    return values() != m_filled;
}

void EntryFields::SetMarkTarget(QWidget *caption)
{
    m_caption = caption;
    updateMark();
}

void EntryFields::fieldChanged()
{
    updateMark();
}

void EntryFields::updateMark()
{
    const bool typed = HoldsTyped();
    if (m_caption) {
        QString text = WindowText(m_caption);
        if (text.endsWith(kMark))
            text.chop(kMark.size());
        SetWindowText(m_caption, typed ? text + kMark : text);
    }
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

int EntryFields::ask(const QString &text, const QVariant &key, unsigned buttons) const
{
    QString shown = m_texts.translate ? CLocale::Tr(text) : text;
    if (shown.contains(QStringLiteral("%1")))
        shown = shown.arg(entryName(key));
    const QString title = m_texts.translate ? CLocale::Tr(m_texts.title) : m_texts.title;
    return MessageBox(shown, title, buttons);
}

// ---- the list

QVariant EntryFields::currentKey() const
{
    if (!m_list || !m_member.key)
        return {};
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
    for (int row = 0; row < rows; ++row)
        if (m_member.key(row) == key)
            return row;
    return -1;
}

void EntryFields::highlight(const QVariant &key)
{
    if (!m_list || !m_list->model())
        return;
    const Refill refill(*this);
    const int row = rowOf(key);
    if (row < 0) {
        m_list->setCurrentIndex(QModelIndex());
        m_list->clearSelection();
        return;
    }
    const QModelIndex index = m_list->model()->index(row, 0, m_list->rootIndex());
    m_list->setCurrentIndex(index);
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
    m_movePending = false;
    const QVariant target = currentKey();
    if (!MoveTo(target))
        highlight(m_shown);
}

bool EntryFields::MoveTo(const QVariant &target)
{
    if (target == m_shown) {
        updateMark();
        return true;
    }
    if (!HoldsTyped()) {
        fill(target);
        return true;
    }
    int answer = IDYES;
    if (m_onMove == OnMove::Ask) {
        m_asking = true;
        const QString &text = m_shown.isValid() || m_texts.moveNew.isEmpty() ? m_texts.move : m_texts.moveNew;
        answer = ask(text, m_shown, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        m_asking = false;
    }
    switch (answer) {
    case IDYES:
        if (!applyOnly(m_shown))
            return false;
        highlight(target);
        fill(target);
        return true;
    case IDNO:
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
    if (m_member.show)
        m_member.show(key);
    m_shown = key;
    m_filled = values();
    updateMark();
}

void EntryFields::ShowCurrent()
{
    fill(m_follow == Follow::Highlighted ? currentKey() : QVariant());
}

void EntryFields::ShowEntry(const QVariant &key)
{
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
    if (m_follow == Follow::Highlighted)
        highlight(m_shown);
}

std::optional<QVariant> EntryFields::applyOnly(const QVariant &key)
{
    const Refill refill(*this);
    return m_member.apply ? m_member.apply(key) : std::nullopt;
}

bool EntryFields::applyTo(const QVariant &key)
{
    const std::optional<QVariant> holder = applyOnly(key);
    if (!holder)
        return false;
    if (m_follow == Follow::NewEntry) {
        // What was added stays in the fields for the next one, no longer typed.
        m_filled = values();
        updateMark();
        return true;
    }
    highlight(*holder);
    fill(*holder);
    return true;
}

bool EntryFields::Apply()
{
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
    case IDYES:
        return applyTo(key);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool EntryFields::MayDiscard(bool otherWork)
{
    if ((!HoldsTyped() && !otherWork) || CloseOnSignals::IsClosing())
        return true;
    m_asking = true;
    const int answer = ask(m_texts.discard, m_shown, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    m_asking = false;
    return answer == IDYES;
}

bool EntryFields::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_asking || !isReturn(static_cast<QKeyEvent *>(event)))
        return QObject::eventFilter(watched, event);
    // Return over typed fields applies them where they stand; the window's default
    // button (Conferma) never takes it with them unapplied.
    if (!HoldsTyped())
        return QObject::eventFilter(watched, event);
    Apply();
    return true;
}

EntryFields::Refill::Refill(EntryFields &fields) : m_fields(fields)
{
    ++m_fields.m_refilling;
}

EntryFields::Refill::~Refill()
{
    --m_fields.m_refilling;
}

} // namespace platform
