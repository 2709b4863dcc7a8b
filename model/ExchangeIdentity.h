#pragma once
// What the session can know of which exchange it talks to, and whether work made on one
// may go to the one connected now. The exchange gives no serial number: the date its
// programming was created ("920", DDMMYYhhmm) tells units apart only once someone created
// it anew; every exchange never created anew carries the factory date, and the firmware
// version and the boards fitted are shared by many. So a date is an identity only when it
// is not the factory one and nothing else the exchange says, nor the server it is reached
// through, differs; a link never lost in between is the same exchange whatever its date.
#include <QString>

namespace exchangeid {

// One link of this client to a server: the address as the user gave it with the port,
// and a number no other link of this program had. A link ends with its socket, and the
// server's notice that its line to the exchange went or came back starts another one:
// the exchange behind it may have changed.
struct Line {
    QString road;
    quint64 serial = 0; // 0: none (offline, a file)

    bool IsNone() const { return serial == 0; }
    bool operator==(const Line &) const = default;
};

// The link a receive came by: the one it started on, or none when the server's line to
// the exchange went or came back before it ended (its values may be of two exchanges).
// A link closed at the end is still the one its values came by.
Line ReceivedOver(const Line &started, const Line &atEnd);

// What an exchange said of itself over a line, or what a configuration holds of the
// exchange it came from. Empty fields are not known.
struct Identity {
    QString created;  // "920"
    QString version;  // "910"
    QString hardware; // "HW", the boards fitted
    Line line;        // where it was read; none for a file's

    bool IsNone() const { return created.isEmpty() && line.IsNone(); }
    bool operator==(const Identity &) const = default;
};

enum class Verdict {
    Same,        // known to be the exchange the work was made on
    NoOwner,     // the work was made on no exchange's configuration
    OtherDate,   // its programming was created at another time
    OtherUnit,   // the same date, another firmware or other boards
    NotSaid,     // it did not say when its programming was created (or not as a date)
    FactoryDate, // the date every exchange never created anew carries
    OtherServer, // the same date, reached through another server
    NotNamed,    // the work's exchange is known only by a link that is gone
};

// Whether the exchange connected now is the one the work was made on (owner).
Verdict Compare(const Identity &owner, const Identity &connected);

// Ten digits DDMMYYhhmm that make a day and a time.
bool IsCreationDate(const QString &created);
// The date an exchange carries while its programming was never created anew.
bool IsFactoryDate(const QString &created);
// "14/03/26 09:30" for "1403260930"; any other value as it is.
QString Describe(const QString &created);

} // namespace exchangeid
