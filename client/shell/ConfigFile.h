#pragma once
// Saved configurations (*.lir): a 140-byte header (version, an empty 132-byte text,
// the numbering-plan entry of an extension session) and one 129-byte record per
// item, each the item's write command as it would go to the exchange. A file is
// read and checked whole before the model is touched; it is written through a
// temporary file, so a failed save leaves the old file as it was.
// An item a cut receive did not bring keeps its record, marked after the command's
// end (kNotReceivedMark), and here the marked items stay not received: a send leaves
// them out until they are received or edited. A reader that does not know the marks
// would take such a record for a value and send it: a file with marks carries the mark
// in its header text too, which every reader before them refuses ("Tipo di file
// errato"); a file without marks is written as it always was.
#include "platform/core/DurableFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

class CConfigModel;

namespace platform {
struct FileError;
}

namespace net {

namespace configfile {

constexpr int kHeaderSize = 140;
constexpr int kTextSize = 132;
constexpr int kRecordSize = 129;
constexpr qint32 kVersion = 1;
// Right after the NUL that ends a record's command: the item did not come from the
// exchange. A command too long to leave room for it is left out of the file. The
// header text of a file with marks begins with it, the rest of the text zero.
inline constexpr char kNotReceivedMark[4] = {'\x01', 'N', 'R', '\x01'};

// The numbering-plan entry of an extension-password session (the login extension's
// entry, or the entry of an offline extension's "0nn" reference); 0 for any other.
int SessionExtensionEntry(const CConfigModel &model);

// The file for the model as the session may keep it. Arms the one-time writes of
// the firmware version, the creation date and (levels 0, 2, 4) the hardware string.
// An item not received is marked unless the user edited it since (the user's value is
// to be sent); *marks: how many records the file marks.
QByteArray Build(CConfigModel &model, int *marks = nullptr);

enum class Check {
    Ok,
    Foreign,        // not a saved configuration (short header, header text neither empty nor the mark)
    OtherExtension, // saved for another extension, or not readable by this session
    Damaged,        // cut, oversized, or a record that is no command of this model
    Unreadable,     // the file could not be opened or read: FileError says why
};

struct Contents {
    qint32 version = 0;
    qint32 extensionEntry = 0;
    QList<QString> records;
    QList<bool> notReceived; // per record: marked as not received
    QString fault; // what was wrong, for a damaged file
};

// Checks the whole file against the model and the session; changes nothing.
Check Parse(const QByteArray &bytes, const CConfigModel &model, Contents &out);
// Reads the file (refusing one larger than a file of this model can be) and checks it.
// Unreadable: the system's reason in *error.
Check ReadFile(const QString &path, const CConfigModel &model, Contents &out, platform::FileError *error = nullptr);
// Nothing a file loaded before gave stays, unless a receive, a send or the user made it
// the session's since: it goes back to its factory value, known to nobody. Then each item
// the file holds takes its record's value (from its factory one); the items of marked
// records are noted as not received, but a marked record never replaces a value the
// session holds from the exchange or the user (it is left out). An item the file does not
// hold (the phone book, the night-service state, items of another extension) keeps its
// value, its changes and its mark; one whose value nothing vouches for (not received, not
// loaded, not edited) is noted as not received, so that no send writes its factory value.
void Apply(CConfigModel &model, const Contents &contents);
// After a load: a following send transmits every item the file holds, but for those it
// marks as never received from the exchange; the others, and those whose marked record
// was left out, are left as they are.
void ArmLoadedForSend(CConfigModel &model, const Contents &contents);
// Writes the bytes safely (platform::WriteFileSafely): what it came to, with the
// system's reason.
platform::Saved WriteFile(const QString &path, const QByteArray &bytes);

} // namespace configfile

} // namespace net
