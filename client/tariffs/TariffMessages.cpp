#include "client/tariffs/TariffMessages.h"

#include "platform/core/DurableFile.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

#include <QDir>

namespace net {

namespace TariffMessages {

QString Format(const char *italian, const QStringList &args)
{
    const QString text = Loc(italian);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const int n = text[i + 1].digitValue() - 1;
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void Warn(const char *italian, const QStringList &args)
{
    WarnText(Format(italian, args));
}

void WarnText(const QString &text)
{
    platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void Inform(const QString &text)
{
    platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

int Ask(const QString &text, unsigned buttons)
{
    return platform::MessageBox(text, Loc("Messaggio per l'utente"), buttons | platform::MB_ICONQUESTION);
}

void TellSaved(const platform::Saved &saved, const QString &path)
{
    if (const QString text = saved.Text(path); !text.isEmpty())
        WarnText(text);
}

} // namespace TariffMessages

} // namespace net
