#pragma once
// What the section reports of the extensions, lines, intercom, numbering plan,
// special numbers, providers and phone book share beyond the section framework:
// numbers shown as dialled, the secret a login may not see, and the large
// centred notices of a printout.
#include "client/views/PrintElements.h"

#include <QString>

class CProgParam;
#include <initializer_list>

namespace net {

namespace reportvalues {

inline const QString kBlank = QStringLiteral(" ");

// A number as it is dialled: the PABX's 'A', 'B', 'C' shown as '*', 'P', '#'.
QString Display(const QString &pabxForm);
// As Display; the translated "Vuoto" when empty.
QString DisplayOrVuoto(const QString &pabxForm);
// The translated "Vuoto" for an empty text, else the text.
QString OrVuoto(const QString &text);

// Whether the session holds no value of the item: neither the exchange's (a cut receive,
// a file's mark, an item no loaded file held) nor the user's. Reports show it "non noto",
// as the sheets do, never its factory value as if it were the exchange's.
bool NotHeld(const CProgParam &item);
// The translated "non noto".
QString NotKnownText();
// The text, or "non noto" when the session does not hold the item's value.
QString OrNotKnown(const CProgParam &item, const QString &text);

// Whether the current login may read a password that needs that password level:
// the main password and offline work see every one, an extension login only
// those of the extension level, a login without password (or refused) none.
bool MayShowPassword(int passwordLevel);
// What a report shows for a stored password: the text (or "Vuoto" when asked, "non
// noto" when the session does not hold it) when the login may see it, else a fixed
// mask that tells nothing of it.
QString PasswordValue(const QString &value, int passwordLevel, bool vuotoWhenEmpty, bool notHeld = false);
inline const QString kHiddenPassword = QStringLiteral("****");

// A format whose %1, %2 ... are filled with the translations of the words, in order.
QString Words(const char *format, std::initializer_list<const char *> words);

// The print header lines (general parameters 118 to 120) that are not empty,
// each followed by a line feed: how the special numbers' and providers' text
// reports begin.
QString HeaderLinesText();

// Header cell `column` of a table: its text, its width (percent of the table)
// and, when not negative, its format flags.
void SetHeaderCell(CPrintTable &table, int column, const QString &text, int width, int format = -1);

// A text across the page, "Arial" bold and centred, of that size in points.
CPrintText NoticeText(const QString &text, int points, int pageRight);

} // namespace reportvalues

} // namespace net
