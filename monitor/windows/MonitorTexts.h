#pragma once
// Texts of the monitor's windows: the translation of an Italian text into the
// language the monitor speaks now (its database LocaleClp.loc).
#include "platform/core/Locale.h"

#include <QString>

namespace monitorui {

constexpr const char *kLocaleFile = "LocaleClp.loc";
constexpr const char *kProgram = "Veldmark2Lamp";

// A warning box titled "Messaggio per l'utente".
int Warn(const QString &text, unsigned icon);
// "<product> - <translated caption>", the connection dialogs' title.
QString ProductTitle(const char *italianCaption);
// The help page of the current language; false when it is missing.
bool ShowHelp(const QString &page = {});

} // namespace monitorui
