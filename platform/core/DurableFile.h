#pragma once
// Every file the programs save is written beside its old self and renamed over it once
// every byte reached the disk; the folder holding it is synced after the rename, since a
// power cut could otherwise bring the old file back. SafeFile is the one road: what it
// comes to is a Saved, which carries the system's reason for the user.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace platform {

// What a safe write came to.
class Saved
{
public:
    enum class Kind {
        Whole,           // the new file took the old one's place and is on the disk
        FolderNotSynced, // it took its place, but the folder's sync failed: a power cut could bring the old one back
        NotSaved,        // the old file is as it was (or there is none)
    };
    Saved() = default;
    Saved(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind What() const { return m_kind; }
    // The file holds the new bytes (its folder synced or not).
    explicit operator bool() const { return m_kind != Kind::NotSaved; }
    // The system's words for what went wrong; empty for Whole.
    const QString &Reason() const { return m_reason; }
    // The words for the user, translated, with the path in the system's form: that the
    // file could not be written and why, or that it was saved but its folder could not
    // be synced and why; empty for Whole.
    QString Text(const QString &path) const;

private:
    Kind m_kind = Kind::NotSaved;
    QString m_reason;
};

// "Impossibile scrivere il file <path>: <reason>." (translated).
QString CannotWriteText(const QString &path, const QString &reason);

// The file a write beside replaces for path: where a link at it points, as the file is
// read through it (path itself when it is no link).
QString FollowedLinks(const QString &path);

// What every write beside names its new file: the target's name, then this mark, then
// six letters or digits. No person gives a file of theirs such a name, so what a write
// cut off before its rename left is known by it (RemoveLeftBeside, the server's data
// file), and a user's own copies beside the file ("<name>.backup", "<name>.old123")
// never are. The server's data file has used it from its first release.
inline constexpr char kBesideMark[] = ".veldmark2-save.";
// The start of the name of a new file beside path's file: its name (cut, where the
// whole would be longer than a name may be) and the mark.
QString BesidePrefix(const QString &path);

// The write beside every safe write goes through (SafeFile, CopyFileSafely, the server's
// data file): a new file beside the target, named by BesidePrefix and six letters or
// digits, written through Descriptor(), then Commit. Ended without Commit, nothing is
// left beside the target and the target is as it was. Every step after the target is
// found goes through the folder opened then: a folder renamed meanwhile is still the one
// written. The new file is locked from its making to its rename (an open file
// description's lock, else flock where the file system has only that, else none: it is
// written all the same), so that a start removing what a killed write left never takes
// one under way.
class BesideFile
{
public:
    // target: the file replaced (a symbolic link at it: the file it points to, as it is
    // read through it).
    explicit BesideFile(const QString &target);
    // The file name in the folder open as folderFd (duplicated; the folder wherever it is
    // now), links at it followed from there.
    BesideFile(int folderFd, const QString &name);
    ~BesideFile();
    BesideFile(const BesideFile &) = delete;
    BesideFile &operator=(const BesideFile &) = delete;

    // The file replaced, links followed.
    const QString &Target() const { return m_target; }
    // Makes the new file (a name nobody has: no file or link there is opened), with the
    // target's permissions when there is one. The system's error (a target that may not
    // be written, a folder), 0 when made.
    int Open();
    int Descriptor() const { return m_fd; }
    // The new file while it is there (opened, not yet renamed); empty otherwise.
    QString BesidePath() const;
    // Appends every byte (a write the disk takes in part is tried again for the rest,
    // so the one that fails says why); the system's error, 0 when written.
    int Write(const QByteArray &bytes);
    // Every byte synced, the file renamed over the target, the folder synced: Whole;
    // FolderNotSynced when only the folder's sync failed (the new file is there);
    // NotSaved, the target as it was and nothing left beside it, otherwise.
    Saved Commit();

private:
    QString m_target;
    int m_folder = -1;     // the target's folder (opened by Open, or given)
    QByteArray m_name;     // the target's name in it
    int m_folderError = 0; // why the given folder's links could not be followed
    QByteArray m_beside;   // the new file's name in it
    int m_fd = -1;
    // The new file's lock (RemoveLeftBeside), held until it is renamed or removed.
    int m_lockFd = -1;
    qint64 m_written = 0;
    bool m_opened = false;
};

// The safe write of one file. Open, write (through Write or Device()), Commit; a
// SafeFile ended without Commit leaves the old file as it was and nothing beside it.
class SafeFile
{
public:
    explicit SafeFile(const QString &path);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    const QString &Path() const { return m_path; }
    // Opens the file beside the target; false, and Reason() says why, when it cannot be.
    bool Open();
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // For a writer that streams (an archive, a text stream); its failures are found by
    // Commit.
    QIODevice &Device();
    // Every byte flushed and synced, the file renamed over the target, its folder synced.
    Saved Commit();
    // Why Open or Write failed, in the system's words.
    QString Reason() const;
    // The file being written beside the target until Commit; empty otherwise.
    QString BesidePath() const { return m_beside.BesidePath(); }

private:
    static constexpr qsizetype kPiece = 64 * 1024;
    bool drain();

    QString m_path;
    BesideFile m_beside;
    QFile m_file;         // over the new file's descriptor
    QByteArray m_pending; // written in pieces of kPiece
    QString m_reason;
    bool m_failed = false;
};

// Removes what writes beside target that ended before their rename left (a process
// killed while it saved): the files named by BesidePrefix and six letters or digits,
// regular files of the user's, that no write holds (a write beside holds its file's lock
// from its making to its rename, so one under way is never removed). Nothing else: not
// a name without the mark (a user's copy, or what a save of an earlier release left,
// which no name tells from one), nor, on a file system without locks, any (a write under
// way could not be told from one cut off). Returns the paths removed.
QStringList RemoveLeftBeside(const QString &target);

// The one road a program removes a file by (its own spool, a copy it received, an image
// the user asked to delete): the file named in full, never a pattern, a folder or what
// a link points to (the link itself goes). 0 once it is gone; else the system's error,
// ENOENT when there was none.
int RemoveFile(const QString &path);

// A whole file an earlier write beside left (cut off by a kill before its rename) takes
// the target's place, as that write's Commit would have done.
Saved MoveIntoPlace(const QString &beside, const QString &target);

// The whole file at once, safely.
Saved WriteFileSafely(const QString &path, const QByteArray &bytes);

// The file written from an open descriptor's bytes (a printout made in memory), safely.
// When the folder takes no new file but the file itself may be written (a shared
// folder's own file), it is written in place: its room is reserved first, so a full disk
// leaves the old file as it was.
Saved CopyFileSafely(const QString &path, int sourceFd);

// Adds bytes at the end of a file that grows a line at a time (a log): all of them or
// none. A file made here first takes head (its title); a write the disk takes in part
// is cut back to where the file ended, and a file left without a byte is removed, so a
// log never holds a half line nor an empty file without its title. False, and reason
// the system's words, when the bytes are not in the file.
bool AppendWhole(const QString &path, const QByteArray &bytes, const QByteArray &head, QString *reason = nullptr);

// The write() AppendWhole goes through; a test gives one that takes part of the bytes
// and then fails as a disk that fills would.
using AppendWriteCall = ssize_t (*)(int fd, const void *data, size_t size);
AppendWriteCall SetAppendWriteCall(AppendWriteCall call);

// Commits a QSaveFile as SafeFile does: for the few writers of platform/ that hold their
// QSaveFile themselves. error takes the reason when the file was not saved.
Saved commitDurably(QSaveFile &file, QString *error = nullptr);

// Syncs the folder holding path (its entries: a rename, a new name); the system's
// error, 0 on success.
int syncFolderOf(const QString &path);

// The fsync() a folder's sync goes through; a test gives one that notes which folder
// was synced and when, or one that fails.
using SyncCall = int (*)(int fd);
SyncCall SetFolderSyncCall(SyncCall call);

// The lock calls a write beside and RemoveLeftBeside go through: an open file
// description's write lock (fcntl F_OFD_SETLK) or flock (LOCK_EX), never waiting; 0, or
// -1 with errno. A test gives one that refuses as a file system without them does
// (EINVAL, ENOLCK: some network and FUSE ones).
enum class BesideLock { Description, Flock };
using BesideLockCall = int (*)(int fd, BesideLock kind);
BesideLockCall SetBesideLockCall(BesideLockCall call);

// The openat() that makes the file beside the target (BesideFile) goes through; a test
// gives one that refuses as a folder the user may not write would (tests run as root).
using BesideOpenCall = int (*)(int folder, const char *name, int flags, int mode);
BesideOpenCall SetBesideOpenCall(BesideOpenCall call);

// The faccessat() that asks whether the user may write a file a safe write would replace;
// a test gives one that answers as for a user who is not the superuser (tests run as
// root, who may write any file).
using WriteAccessCall = int (*)(int folder, const char *name, int mode, int flags);
WriteAccessCall SetWriteAccessCall(WriteAccessCall call);

} // namespace platform
