#pragma once
// A list beside the fields that edit one of its entries: the one way every editor of
// the suite keeps what is typed there. The fields stand for one entry (the one they
// were filled from) or for a new one (emptied, or typed before any entry was shown).
// What they hold that differs from what they were filled with is work: it is marked
// (" *" after a caption), and nothing drops it without the user's word:
// - the fields follow the list's current entry however it was reached (click, arrow
//   keys, Home/End, Page Up/Down, typing its first letters);
// - moving to another entry over typed fields asks: apply them to the entry they stand
//   for, drop them, or stay (Enter stays, the list goes back to that entry);
// - Return in a field applies them there and never reaches the window's default
//   button; with nothing typed it goes on as ever;
// - the window's Conferma asks the same before it closes (MayLeave), its Escape and
//   close ask before the typed (or the editor's other) work is lost (MayDiscard);
// - a save, print or export asks before it writes without them, an open or a new file
//   before it replaces them (MayRunFileCommand): the file holds what the screen shows;
// - an apply that takes its entry out of the list shown (a filter) leaves the fields
//   for the entry now in its place, never for one the list does not show;
// - Return renames an entry only after a question naming both names: right after an
//   insert it inserts the next one (type, Return, type, Return adds each);
// - a key a field did not take (a time's digits over a full section) is said when
//   the fields are applied, never applied as the value the field kept.
// A member says what an entry is (its key), fills the fields, applies them, and names
// an entry for the questions; the list stays the member's own to fill.
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QAbstractItemView;
class QTabBar;
class QWidget;

namespace platform {

class EntryFields : public QObject
{
    Q_OBJECT
public:
    // Highlighted: the fields show and edit the list's current entry. NewEntry: they
    // type an entry to add; the list's highlight never changes them.
    enum class Follow { Highlighted, NewEntry };
    // What a move over typed fields does: asks (apply, drop, stay), or applies them
    // where the editor's own rule stores a record when another is shown (a refusal
    // stays).
    enum class OnMove { Ask, Apply };

    struct Member {
        // The entry a row stands for, the same across refills; invalid for no entry.
        std::function<QVariant(int row)> key;
        // Fills the fields from the entry; an invalid key empties them for a new one.
        std::function<void(const QVariant &key)> show;
        // Writes the fields into the entry (an invalid key adds a new one); the key of
        // the entry that holds them now, or nothing when refused (said to the user).
        std::function<std::optional<QVariant>(const QVariant &key)> apply;
        // The entry's name in the questions; for an invalid key, the new entry's.
        std::function<QString(const QVariant &key)> name;
        // The name the fields give their entry now, in name's form; unset when the
        // fields rename nothing (their entry is named by its key).
        std::function<QString()> typedName;
    };
    // The questions, Italian (translated when asked) unless the program speaks
    // another language of its own. %1 is the entry's name.
    struct Texts {
        QString title;
        QString move;    // Sì applies, No drops, Annulla stays
        QString moveNew; // the same over fields typed for a new entry; empty: move
        QString confirm; // before the window's Conferma
        QString discard; // before Escape or the close drops what is there
        // Return over a name typed over the entry's: %1 its name, %2 the typed one;
        // Sì renames, No adds a new entry, Annulla stays.
        QString rename;
        // How the other questions name an entry whose name is typed over (%1, %2).
        QString renamed;
        // Applying fields emptied over an entry that held something: Sì applies (the
        // entry is erased), No (Enter) stays. Empty: no question (the member's apply
        // refuses or keeps blanks).
        QString erase;
        // New-entry fields typed for what the window shows (a band for a provider's
        // day), before it shows another: Sì applies, No drops, Annulla stays.
        QString ownerMove;
        // Before a save, print or export (Sì applies, No goes on without them, which
        // stay typed, Annulla stops) and before an open or a new file (No: they go).
        QString beforeWrite;
        QString beforeReplace;
        // A field did not take what was typed: %1 the field, %2 the keys, %3 what it shows.
        QString untaken;
        bool translate = true;
    };
    static Texts ItalianTexts();

    EntryFields(QAbstractItemView *list, QList<QWidget *> fields, Member member, Follow follow = Follow::Highlighted,
                QObject *parent = nullptr);
    ~EntryFields() override;

    void SetTexts(Texts texts) { m_texts = std::move(texts); }
    void SetOnMove(OnMove onMove) { m_onMove = onMove; }
    // A caption whose text shows the mark while something is typed: a label, a group
    // box, a button or a window (its title). Its text without the mark is the member's.
    void SetMarkTarget(QWidget *caption);
    // Told whenever the typed work comes or goes.
    void OnWorkChanged(std::function<void(bool typed)> told) { m_told = std::move(told); }
    // What decides typed work instead of comparing each field with what it was
    // filled with (a member whose fields hold more than their text says).
    void SetTypedRule(std::function<bool()> rule) { m_typedRule = std::move(rule); }
    // Asked before the fields move to another entry at the user's move (a click, a
    // key, MoveTo): other fields whose work belongs to the entry shown (their
    // MayChangeOwner). False: the move does not happen.
    void SetBeforeMove(std::function<bool()> before) { m_beforeMove = std::move(before); }

    // The fields hold what was typed and not applied.
    bool HoldsTyped() const;
    // The entry the fields stand for; invalid for a new one.
    QVariant ShownKey() const { return m_shown; }

    // The fields filled afresh from the list's current entry (none: emptied), what was
    // typed dropped: a new or opened file, the entry deleted.
    void ShowCurrent();
    // The fields filled afresh from this entry, the list highlighting it.
    void ShowEntry(const QVariant &key);
    // The fields emptied for a new entry, the list highlighting none.
    void ShowNew();
    // A selector that is no list (a record number, a combo box) moves the fields to
    // another entry: true when they show it now, false when the user stayed (the
    // member shows the entry the fields stand for again).
    bool MoveTo(const QVariant &key);
    // After the member refilled its list: the list highlights the entry the fields
    // stand for again; nothing is asked or shown.
    void Reselect();
    // The member's buttons: "Aggiorna" writes into the entry shown (or adds the new
    // one), "Inserisci" always adds one. True when applied.
    bool Apply();
    bool ApplyAsNew();
    // Before Conferma ends the window: asks over typed fields (Sì applies, No drops,
    // Annulla stays: Enter's answer). True when the window may go on.
    bool MayLeave();
    // Before Escape or the close drops the fields (and otherWork: the member's own
    // changes the window would lose): asks, No (Enter's answer) keeps the window.
    // A close the user confirmed over every window asks nothing. A window's own
    // Escape and close call it.
    bool MayDiscard(bool otherWork = false);
    // New-entry fields whose entry belongs to what the window shows (a band to a
    // provider's day): before the window shows another, asks over typed fields (Sì
    // applies them where they belong, No drops them, Annulla - Enter - stays: false).
    bool MayChangeOwner();
    // A tab bar chose tab `to` over the owner shown at tab `from` (a day): with typed
    // fields the bar stays on `from` while MayChangeOwner asks, once the click is over;
    // go shows the tab chosen, at once or after the user's word.
    void ChangeOwnerByTab(QTabBar *tabs, int from, int to, std::function<void(int)> go);

    // A command over what the editor holds: Write (a save, a print, an export) or
    // Replace (an open, a new file; the editor's close).
    enum class FileUse { Write, Replace };
    // Before such a command, each of these that holds typed fields asks in turn: Sì
    // applies them first, No goes on without them (a write leaves them typed; a
    // replace drops them, the member showing afresh once it replaced), Annulla (Enter)
    // stops the command: false. A close the user confirmed replaces without a word.
    static bool MayRunFileCommand(const QList<EntryFields *> &fields, FileUse use);

    // While one lives, the list's current changes are the member's refill, no move.
    class Refill
    {
    public:
        explicit Refill(EntryFields &fields);
        ~Refill();
        Refill(const Refill &) = delete;
        Refill &operator=(const Refill &) = delete;

    private:
        EntryFields &m_fields;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void fieldChanged();
    void listMoved();

private:
    void watch(QWidget *field);
    void watchInner(QWidget *inner);
    // Return in a field over typed work.
    void applyByReturn();
    // The typed name differs from the name of the entry the fields stand for.
    bool renamesShown() const;
    // The fields, emptied, would erase the entry that held something.
    bool blanked() const;
    // A field that did not take what was typed is said; true when there is none.
    bool takenEverywhere();
    void checkTaken(QPointer<QWidget> field, QString key, QStringList before);
    void decideMove();
    int rowOf(const QVariant &key) const;
    QVariant currentKey() const;
    void highlight(const QVariant &key);
    void fill(const QVariant &key);
    std::optional<QVariant> applyOnly(const QVariant &key);
    bool applyTo(const QVariant &key);
    int ask(const QString &text, const QVariant &key, unsigned buttons, const QString &second = {}) const;
    QString entryName(const QVariant &key) const;
    void updateMark();
    QList<QVariant> values() const;

    QPointer<QAbstractItemView> m_list;
    QList<QPointer<QWidget>> m_fields;
    Member m_member;
    Follow m_follow;
    OnMove m_onMove = OnMove::Ask;
    Texts m_texts;
    QVariant m_shown;
    QList<QVariant> m_filled;
    QPointer<QWidget> m_caption;
    QString m_captionText;
    std::function<void(bool)> m_told;
    std::function<bool()> m_typedRule;
    std::function<bool()> m_beforeMove;
    // The entry these fields inserted last and still show: Return over a new name
    // typed there inserts the next one.
    QVariant m_inserted;
    // The keys each field did not take since it last changed.
    QList<QPair<QPointer<QWidget>, QString>> m_untaken;
    bool m_typed = false;
    int m_refilling = 0;
    bool m_asking = false;
    bool m_movePending = false;
};

} // namespace platform
