#pragma once
// A file written beside and renamed over its old self is on disk only once the folder
// holding it is: a power cut after the rename could otherwise bring the old file back.
#include <QString>

class QSaveFile;

namespace platform {

// Syncs the folder holding path (its entries: a rename, a new name); the system's
// error, 0 on success.
int syncFolderOf(const QString &path);

// Commits the file only when every byte reached the disk (its buffer flushed, its
// bytes synced, renamed over the old one) and syncs its folder. False when any step
// fails: nothing replaced, and the system's reason in error when given.
bool commitDurably(QSaveFile &file, QString *error = nullptr);

// The fsync() a folder's sync goes through; a test gives one that notes which folder
// was synced and when.
using SyncCall = int (*)(int fd);
SyncCall SetFolderSyncCall(SyncCall call);

} // namespace platform
