/*
 * Shows the editor's message boxes. The Italian texts given here are translated first and filled
 * with their arguments afterwards, so a translation may put the markers in another order.
 * WriteSettings saves the shared settings and passes a failure to TellSaved, which shows a box
 * only when the result has a text.
 */
#include "lcr/LcrMessages.h"

#include "lcr/LcrIniFile.h"
#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QStringList>

namespace LcrMessages {
namespace {
// Fills %1..%99 in one pass over the translated format, so that an argument that
// holds a '%' (a provider named "Tele%3Net", a path) is shown as it is. A marker
// without its argument stays.
QString format(const QString &italianFormat, const QStringList &args)
{
    const QString pattern = CLocale::Tr(italianFormat);
    // Gives -1 for anything but a digit and for a position past the end, so the look-ahead below
    // needs no bounds check and a '%' closing the pattern stays as text.
    auto digit = [&pattern](qsizetype at) {
        return at < pattern.size() && pattern[at] >= u'0' && pattern[at] <= u'9' ? int(pattern[at].unicode() - u'0') : -1;
    };
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != u'%' || digit(i + 1) < 1) {
            text += c;
            continue;
        }
        int number = digit(i + 1);
        qsizetype end = i + 2;
        // A second digit always belongs to the number: "%12" means argument 12, and with two
        // arguments it stays as "%12" instead of becoming argument 1 followed by a 2.
        if (digit(end) >= 0)
            number = number * 10 + digit(end++);
        if (number > args.size())
            text += QStringView(pattern).sliced(i, end - i);
        else
            text += args[number - 1];
        // The loop's own increment then lands on the first character after the marker.
        i = end - 1;
    }
    return text;
}
const QString kTitle = QStringLiteral("Messaggio per l'utente");
} // namespace

void Warn(const QString &italianFormat, const QStringList &args, const QStringList &lines)
{
    QString text = format(italianFormat, args);
    // The extra lines are added as they are, neither translated nor searched for markers.
    for (const QString &line : lines)
        text += u'\n' + line;
    platform::MessageBox(text, CLocale::Tr(kTitle), platform::MB_ICONEXCLAMATION);
}

bool Ask(const QString &italianFormat, const QStringList &args)
{
    // The second button, No, is the default, and any result other than Yes counts as a refusal.
    return platform::MessageBox(format(italianFormat, args), CLocale::Tr(kTitle),
                                platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}

void CannotRead(const QString &path, const platform::FileError &error)
{
    platform::MessageBox(platform::CannotReadText(path, error), CLocale::Tr(kTitle), platform::MB_ICONEXCLAMATION);
}

void CannotWrite(const QString &path)
{
    Warn(QStringLiteral("Impossibile scrivere il file %1."), {QDir::toNativeSeparators(path)});
}

void TellSaved(const platform::Saved &saved, const QString &path)
{
    if (const QString text = saved.Text(path); !text.isEmpty())
        platform::MessageBox(text, CLocale::Tr(kTitle), platform::MB_ICONEXCLAMATION);
}

bool WriteSettings()
{
    CLcrIniFile &settings = LcrIniFile();
    QString why;
    if (settings.Write(&why))
        return true;
    // A damaged file not kept was said at the start, and is left as it is.
    if (settings.damaged.MayWrite())
        TellSaved(platform::Saved(platform::Saved::Kind::NotSaved, why), settings.path);
    return false;
}

int AskSaveChanges(const QString &fileName)
{
    const QString text = fileName.isEmpty() ? CLocale::Tr(QStringLiteral("Salvare le modifiche alla configurazione?"))
                                            : format(QStringLiteral("Salvare le modifiche a %1?"), {fileName});
    // The button's id is returned and not a bool, because Cancel has to stay distinct from No; the
    // caller compares it with the platform ids.
    return platform::MessageBox(text, CLocale::Tr(kTitle), platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
}

} // namespace LcrMessages
