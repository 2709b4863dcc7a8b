/*
 * Looks up the model's texts in one shared translation table, opened on first use and kept in step
 * with the configured language. The word sets are built apart from it, with a table object of
 * their own, and kept per word.
 */
#include "model/ModelLocale.h"

#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/core/ProcessWide.h"

#include <map>
#include <memory>

namespace model {

CLocale &Locale()
{
    static std::unique_ptr<CLocale> locale;
    // It holds its table open: anew with the data folder it lives in.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("model::Locale", [] { locale.reset(); });
    // Read at each call, so a language changed in the settings takes effect at the next lookup,
    // with no notification needed.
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

const QSet<QString> &WordInEveryLanguage(const QString &italian)
{
    // Node-based: a set handed out stays where it is when others are added.
    static std::map<QString, QSet<QString>> words;
    auto it = words.find(italian);
    if (it != words.end())
        return it->second;
    QSet<QString> forms = {italian};
    // A local object, because the loop switches its language repeatedly; doing that on the shared
    // one would disturb Translate.
    CLocale locale(QString(), QString::fromLatin1(kLocaleFile));
    QStringList languages;
    locale.GetLanguages(&languages, QString::fromLatin1(kLocaleFile));
    for (const QString &language : languages) {
        locale.SetLanguage(language);
        QString translation;
        // A language without the word adds nothing, and equal translations merge in the set, which
        // holds at least the word itself.
        if (locale.FindTranslation(italian, &translation))
            forms.insert(translation);
    }
    return words.emplace(italian, std::move(forms)).first->second;
}

} // namespace model
