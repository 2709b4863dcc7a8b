#include "model/ModelLocale.h"

#include "model/CfgIniFile.h"
#include "platform/core/Locale.h"

#include <QHash>
#include <memory>

namespace model {

CLocale &Locale()
{
    static std::unique_ptr<CLocale> locale;
    const QString language = theCfgIniFile().GetLanguage();
    if (!locale)
        locale = std::make_unique<CLocale>(language, QString::fromLatin1(kLocaleFile));
    else if (locale->GetLanguage() != language)
        locale->SetLanguage(language);
    return *locale;
}

QString Translate(const QString &text)
{
    if (text.isEmpty())
        return text;
    return Locale().Translate(text, QString::fromLatin1(kLocaleFile));
}

QString TranslateWord(const QString &text)
{
    static QString cachedLanguage;
    static QHash<QString, QString> words;
    const QString &language = theCfgIniFile().GetLanguage();
    if (language != cachedLanguage) {
        words.clear();
        cachedLanguage = language;
    }
    auto it = words.constFind(text);
    if (it != words.constEnd())
        return *it;
    const QString translated = Translate(text);
    words.insert(text, translated);
    return translated;
}

} // namespace model
