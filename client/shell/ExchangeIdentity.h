#pragma once
// What tells one exchange from another, as the suite reads it: the date and time its
// programming was created ("920", DDMMYYhhmm, the About box's "creata il"). The firmware
// version and the hardware string are the same on every exchange of a kind, and the
// server's address stays when one exchange replaces another behind it.
#include <QString>

namespace net::exchangeid {

// "14/03/26 09:30" for "1403260930"; any other value as it is.
QString Describe(const QString &identity);

// Asks the exchange behind the logged-in server for its identity: the session's login
// command, "*920#", then "*EXIT#" unless the session is to stay open (a login's receive
// follows it). Each step is tried three times, kAttemptMs apart, in an event loop of its
// own; the wait cursor shows meanwhile. Empty when no identity came (a silent or busy
// server, a refused login, an exchange that does not give it).
QString AskConnected(bool keepSession);

constexpr int kAttemptMs = 5000;

} // namespace net::exchangeid
