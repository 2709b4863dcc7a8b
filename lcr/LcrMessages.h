#pragma once
// Messages the editor's file commands show (translated, in the program's boxes).
#include <QString>
#include <QStringList>

namespace platform {
struct FileError;
class Saved;
}

namespace LcrMessages {

// "Messaggio per l'utente", exclamation icon; lines (translated already) follow, one a line.
void Warn(const QString &italianFormat, const QStringList &args = {}, const QStringList &lines = {});
// Yes/No question in the same box, whose Yes goes on at a loss: Enter answers No.
// True for Yes.
bool Ask(const QString &italianFormat, const QStringList &args = {});
// The file could not be opened or read: the system's reason.
void CannotRead(const QString &path, const platform::FileError &error);
void CannotWrite(const QString &path);
// What a save came to, when there is something to say: that it was not written and
// why, or that it was but its folder could not be synced.
void TellSaved(const platform::Saved &saved, const QString &path);
// Writes the editor's settings file; one that cannot be written is said, with the
// system's reason. False when it was not written.
bool WriteSettings();
// Whether to save the changes to the configuration (named by its file, when it has
// one) first: IDYES, IDNO or IDCANCEL.
int AskSaveChanges(const QString &fileName);

} // namespace LcrMessages
