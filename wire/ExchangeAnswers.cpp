/*
 * Matches the exchange's answers against fixed texts, case included. ReadLoginAnswer does the
 * comparing that IsLoginAccepted builds on, and AccessLevelOf turns its result into a number.
 */
#include "wire/ExchangeAnswers.h"

namespace exchange {

namespace {
const QLatin1String kNoPassword("*NO PASSWORD#");
}

LoginAnswer ReadLoginAnswer(const QString &text)
{
    if (text == QLatin1String("*PRIMARY#"))
        return LoginAnswer::MainPassword;
    if (text == QLatin1String("*SECONDARY#"))
        return LoginAnswer::ExtensionPassword;
    if (text == kNoPassword)
        return LoginAnswer::NoPassword;
    return LoginAnswer::None;
}

bool IsLoginAccepted(const QString &text)
{
    return ReadLoginAnswer(text) != LoginAnswer::None;
}

int AccessLevelOf(LoginAnswer answer)
{
    switch (answer) {
    case LoginAnswer::MainPassword: return 2;
    case LoginAnswer::ExtensionPassword: return 3;
    case LoginAnswer::NoPassword: return 1;
    case LoginAnswer::None: break;
    }
    return 0;
}

bool IsRefusal(const QString &text)
{
    return text.startsWith(QLatin1String("*ER*"));
}

bool IsLoginDropped(const QString &text)
{
    // ReadLoginAnswer takes this same text for an accepted login, so the caller must know whether
    // it was answering a login or another command.
    return text == kNoPassword;
}

} // namespace exchange
