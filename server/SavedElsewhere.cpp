#include "server/SavedElsewhere.h"

#include "platform/core/Locale.h"
#include "platform/core/Profile.h"

#include <QDir>
#include <QFileInfo>

namespace server {

namespace {
const QString kProgram = QStringLiteral("Veldmark2");
const QString kSection = QStringLiteral("CONFIGURATION");
// The data file's path, and where its saves went.
const QString kFor = QStringLiteral("SAVEDFOR");
const QString kIn = QStringLiteral("SAVEDIN");

void forget(platform::Profile &profile)
{
    profile.WriteProfileString(kSection, kFor, QString());
    profile.WriteProfileString(kSection, kIn, QString());
}
} // namespace

void NoteSavedElsewhere(const QString &dataFile, const QString &savedIn)
{
    platform::Profile profile(kProgram);
    if (savedIn.isEmpty()) {
        if (profile.GetProfileString(kSection, kFor) == dataFile)
            forget(profile);
        return;
    }
    profile.WriteProfileString(kSection, kFor, dataFile);
    profile.WriteProfileString(kSection, kIn, savedIn);
}

QString SavedElsewhereAtStart(const QString &dataFile, bool dataFileThere)
{
    platform::Profile profile(kProgram);
    const QString savedIn = profile.GetProfileString(kSection, kIn);
    if (savedIn.isEmpty() || profile.GetProfileString(kSection, kFor) != dataFile)
        return {};
    // Put back, or the user went on here: nothing more to say.
    if (dataFileThere || !QFileInfo(savedIn).isFile()) {
        forget(profile);
        return {};
    }
    return savedIn;
}

QString SavedElsewhereText(const QString &dataFile, const QString &savedIn)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(dataFile).path());
    const QString other = QDir::toNativeSeparators(QFileInfo(savedIn).path());
    return CLocale::Tr(QStringLiteral("La cartella dei dati %1 non contiene il file dei dati del server: l'ultimo "
                                      "salvataggio è in %2. Per riprenderlo chiudere Veldmark2, togliere la "
                                      "cartella %1 (o spostarla altrove) e rinominare %3 in %1."))
        .arg(folder, QDir::toNativeSeparators(savedIn), other);
}

} // namespace server
