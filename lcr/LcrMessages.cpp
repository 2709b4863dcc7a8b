#include "lcr/LcrMessages.h"

#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

#include <QDir>
#include <QStringList>

namespace LcrMessages {
namespace {
QString format(const QString &italianFormat, const QStringList &args)
{
    QString text = CLocale::Tr(italianFormat);
    for (const QString &a : args)
        text = text.arg(a);
    return text;
}
const QString kTitle = QStringLiteral("Messaggio per l'utente");
} // namespace

void Warn(const QString &italianFormat, const QStringList &args)
{
    platform::MessageBox(format(italianFormat, args), CLocale::Tr(kTitle), platform::MB_ICONEXCLAMATION);
}

bool Ask(const QString &italianFormat, const QStringList &args)
{
    return platform::MessageBox(format(italianFormat, args), CLocale::Tr(kTitle),
                                platform::MB_YESNO | platform::MB_ICONEXCLAMATION) == platform::IDYES;
}

void CannotWrite(const QString &path)
{
    Warn(QStringLiteral("Impossibile scrivere il file %1."), {QDir::toNativeSeparators(path)});
}

} // namespace LcrMessages
