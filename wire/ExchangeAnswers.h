#pragma once
// What the exchange's short answers mean, read in one place by every program that
// talks to it: the answers to a login command, a refused command, a dropped login.
#include <QString>

namespace exchange {

// The exchange's answer to a login command.
enum class LoginAnswer { None, MainPassword, ExtensionPassword, NoPassword };

// "*PRIMARY#", "*SECONDARY#" or "*NO PASSWORD#"; None for any other text.
LoginAnswer ReadLoginAnswer(const QString &text);
// The exchange took the login, with or without a password.
bool IsLoginAccepted(const QString &text);
// The access level a login answer grants: 2 main password, 3 extension password,
// 1 no password, 0 none.
int AccessLevelOf(LoginAnswer answer);
// "*ER*...": the exchange refused the command. A refusal carries no code, so it
// cannot tell which command it answers.
bool IsRefusal(const QString &text);
// "*NO PASSWORD#" as the answer to a command: the exchange no longer knows the
// session's login (an "*EXIT#" ended it) and the command was not carried out.
bool IsLoginDropped(const QString &text);

} // namespace exchange
