#pragma once
// The translation the configuration model uses: the client's database
// ("LocaleCfg.loc") in the language of the client's settings, through one
// translation object kept for the life of the program.
#include <QSet>
#include <QString>

class CLocale;

namespace model {

constexpr const char *kLocaleFile = "LocaleCfg.loc";

// The text in the current language; the text itself when the table has none.
// A text missing from the table is added to it.
QString Translate(const QString &text);

// The Italian word and its translations into every language of the table. A word
// kept in a file (a tariff table's name, the entry "Tutti") names the same thing
// whatever language wrote it and whatever language is shown now.
const QSet<QString> &WordInEveryLanguage(const QString &italian);

// The shared translation object, set to the current language.
CLocale &Locale();

} // namespace model
