#pragma once
// What the editors' plain dialogs (not sheet pages) share with the pages: help
// pages opened the pages' way (so tests record them), the session's rights, and
// messages titled "Messaggio per l'utente".
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"

#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

namespace net {

namespace DialogSupport {

// Opens the help page through the pages' help shower, else the help file.
void ShowHelp(const QString &page);
// A login without password (1) or with an extension password (3): such a session
// changes nothing in these dialogs.
bool ReadOnlyLogin();
// A picture of the program's resources by its id (the editors' pictures loaded first).
QPixmap Picture(int id);

// N dialled numbers a page edits: given and taken in PABX form ('A', 'B', 'C'),
// held and shown in display form ('*', 'P', '#'). A position outside 0 to N-1 is
// refused by Set and reads empty. A value not known (NotKnown.h) is held empty, and its
// edit says so.
template <int N>
class DialSlots
{
public:
    bool Set(int i, const QString &pabx, QLineEdit *edit = nullptr)
    {
        if (i < 0 || i >= N)
            return false;
        m_texts[i] = CConfigModel::DecodeDialString(NotKnown::Text(pabx, edit));
        return true;
    }
    QString Get(int i) const { return i < 0 || i >= N ? QString() : CConfigModel::EncodeDialString(m_texts[i]); }
    // The display form, for data exchange.
    QString &operator[](int i) { return m_texts[i]; }

private:
    QString m_texts[N];
};

// Values a dialog shows and gives back: each is read right after it was loaded and
// again after "Conferma"; only one that reads differently is stored, so a dialog
// confirmed without a change writes nothing. A value that still holds a mark of one
// not known (NotKnown.h) is never stored.
class ValueBindings
{
public:
    using Read = std::function<QString()>;
    using Store = std::function<void(const QString &)>;
    // load (may be empty) hands the dialog the value now.
    void Bind(const std::function<void()> &load, Read read, Store store);
    // The item's value: load hands it to the dialog as it is to be shown (masked when
    // the session does not hold it, NotKnown::Shown).
    enum Fields { OneField, SeveralFields };
    void Bind(const CProgParam &item, const std::function<void(const QString &)> &load, Read read, Store store,
              Fields fields = OneField);
    // The description of the first value of several fields, handed as not known, that
    // the user set only in part (a mark beside a field of the user's); empty when there
    // is none. "Conferma" refuses it.
    QString PartlySet() const;
    // Stores the changed values in binding order; returns how many.
    int StoreChanged() const;

private:
    struct Binding {
        Read read;
        Store store;
        QString before;
        QString what;       // the item's description
        bool whole = false; // of several fields, handed as not known: stored only whole
    };
    std::vector<Binding> m_bindings;
};

} // namespace DialogSupport

} // namespace net
