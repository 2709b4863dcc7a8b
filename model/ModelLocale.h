#pragma once
// The translation the configuration model uses: the client's database
// ("LocaleCfg.loc") in the language of the client's settings, through one
// translation object kept for the life of the program.
#include <QString>

class CLocale;

namespace model {

constexpr const char *kLocaleFile = "LocaleCfg.loc";

// The text in the current language; the text itself when the table has none.
// A text missing from the table is added to it.
QString Translate(const QString &text);

// As Translate, remembered per language: for the few fixed words that the call
// costing compares for every table and prefix.
QString TranslateWord(const QString &text);

// The shared translation object, set to the current language.
CLocale &Locale();

} // namespace model
