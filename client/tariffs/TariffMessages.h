#pragma once
// The message boxes of the tariff windows: translated texts in boxes titled
// "Messaggio per l'utente". Arguments fill %1, %2 ... in one pass, so a name that
// itself holds "%2" is shown as it is.
#include "platform/core/Locale.h"

#include <QString>
#include <QStringList>

namespace platform {
class Saved;
}

namespace net {

namespace TariffMessages {

// The translated text with its arguments.
QString Format(const char *italian, const QStringList &args = {});
// Exclamation icon, OK.
void Warn(const char *italian, const QStringList &args = {});
// A text already made (translated parts and names), exclamation icon, OK.
void WarnText(const QString &text);
// A text already made, information icon, OK.
void Inform(const QString &text);
// Question icon with the given buttons (MB_YESNO, MB_YESNOCANCEL); the button pressed.
int Ask(const QString &text, unsigned buttons);
// What a save came to, when there is something to say: that it was not written and
// why, or that it was but its folder could not be synced.
void TellSaved(const platform::Saved &saved, const QString &path);

} // namespace TariffMessages

} // namespace net
