#pragma once
// What the section reports of the extensions, lines, intercom, numbering plan,
// special numbers, providers and phone book share beyond the section framework:
// numbers shown as dialled, the secret a login may not see, and the large
// centred notices of a printout.
#include "client/views/PrintElements.h"

#include <QString>

namespace reportvalues {

inline const QString kBlank = QStringLiteral(" ");

// A number as it is dialled: the PABX's 'A', 'B', 'C' shown as '*', 'P', '#'.
QString Display(const QString &pabxForm);
// As Display; the translated "Vuoto" when empty.
QString DisplayOrVuoto(const QString &pabxForm);
// The translated "Vuoto" for an empty text, else the text.
QString OrVuoto(const QString &text);

// Whether the current login may read a password that needs that password level:
// the main password and offline work see every one, an extension login only
// those of the extension level, a login without password (or refused) none.
bool MayShowPassword(int passwordLevel);
// What a report shows for a stored password: the text (or "Vuoto" when asked)
// when the login may see it, else a fixed mask that tells nothing of it.
QString PasswordValue(const QString &value, int passwordLevel, bool vuotoWhenEmpty);
inline const QString kHiddenPassword = QStringLiteral("****");

// A text across the page, "Arial" bold and centred, of that size in points.
CPrintText NoticeText(const QString &text, int points, int pageRight);

} // namespace reportvalues
