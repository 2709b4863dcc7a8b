#pragma once
// Values the session does not hold: neither received from the exchange (a receive cut
// short, a file's marks, an item a loaded file did not hold) nor the user's. A factory
// value says nothing of the exchange's, so no editor shows it as real, and no editor
// sends it beside a field the user did change.
//
// A launcher hands such a value to its page as marks (Masked). The page shows every
// field of it as not known (an edit empty with "non noto", a box in its third state, a
// list with no choice) and gives a field the user did not set back as a mark. So a
// value left alone reads as it came and is not stored; a value made of several fields
// (a row of switches, digits of a setting) that the user set only in part still holds a
// mark, and "Conferma" refuses it (CSheetLauncher, PartlySet): it is stored only whole,
// never filled up with factory values.
#include <QString>

class CProgParam;
class QCheckBox;
namespace platform {
class DataExchange;
}
class QLineEdit;
class QWidget;

namespace net::NotKnown {

constexpr QChar kMark = u'?';
// A list index that shows no choice.
constexpr quint8 kNoChoice = 0xFF;
// A switch in its third state, as platform::DDX_Check shows it.
constexpr int kFlag = 2;

// Whether the session holds no value of the item.
bool NotHeld(const CProgParam &item);
// The value a page is handed for an item the session does not hold: one mark a
// position, at least one.
QString Masked(const QString &value);
// The item's value as its page is to show it.
QString Shown(const CProgParam &item);
// A value handed as not known: marks only.
bool IsMasked(const QString &value);
// A value the user set in part: a mark beside another character.
bool IsPartial(const QString &value);

// A text field: the value, or "" with the edit saying "non noto" when it is masked.
QString Text(const QString &value, QLineEdit *edit);
// Whether an edit still shows its value as not known (nothing typed into it).
bool Showing(const QLineEdit *edit);
// A switch at a position: 1 for '1', 0 for another character, kFlag for a mark (every
// position of a masked value).
int Flag(const QString &value, int position = 0);
// '1', '0', or a mark for kFlag.
QChar FlagChar(int state);
QString FlagText(int state);
// A digit at a position as a list index (the digit, less offset), kNoChoice for a mark
// and for a position a masked value has not; otherwise -1.
int Digit(const QString &value, int position, int offset = 0);
// A list index as its digit (index + offset), a mark for kNoChoice.
QString DigitText(quint8 index, int offset = 0);

// A number a page edits as an int: kNumber when not known, shown as a mark.
constexpr int kNumber = -1;
int Number(const QString &value, int known);
QString NumberText(int value, const char *format = "%d");
// An int exchanged with edit id and checked to lie in min..max, unless it is not known:
// then its edit stays empty (its setter gave it "non noto", Text) until the user types.
void DDX_Number(platform::DataExchange &dx, int id, int &value, int min, int max);

// A box showing a switch: its third state for kFlag. A box in its third state takes
// the user's value at the first click (TwoStatesOnceClicked), and keeps to two states.
void ShowFlag(QCheckBox *box, int state);
int FlagOf(const QCheckBox *box);
// For every box of a window, once its values are shown.
void TwoStatesOnceClicked(QWidget *window);

// The refusal of "Conferma" for a value set only in part; what: its description.
QString Refusal(const QString &what);

} // namespace net::NotKnown
