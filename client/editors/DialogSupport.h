#pragma once
// What the editors' plain dialogs (not sheet pages) share with the pages: help
// pages opened the pages' way (so tests record them), the session's rights, and
// messages titled "Messaggio per l'utente".
#include <QString>

namespace DialogSupport {

// Opens the help page through the pages' help shower, else the help file.
void ShowHelp(const QString &page);
// A login without password (1) or with an extension password (3): such a session
// changes nothing in these dialogs.
bool ReadOnlyLogin();

} // namespace DialogSupport
