#pragma once
// One running copy per data folder and name: an flock on "<name>.lock" in the data
// folder itself (whatever the environment of the copy, two copies that would write the
// same files meet there), for the program that writes them on the folder too, and a
// lock of the data folder's own byte (by its path's hash) of "<name>.lock" in a folder
// of the user's own that names the copy holding it: the XDG runtime folder when it is the user's own
// folder of mode 0700, or else veldmark-<host> in the user's cache folder (below the
// home, where no other user can make it first). A runtime folder that is not so is not used and never
// changed (said in notice); only the folder the guard made itself is tightened to 0700
// (through the descriptor held). The program that writes the folder's files locks its
// byte below the home too, whatever the runtime folder: a copy of the data folder put in
// the place of the one held (a restore, a sync) has free locks of its own, and a copy
// started without the first one's runtime folder meets the first there; where one of
// these two cannot be had for the system's reason (a read-only home), the other guards
// alone, and notice says so. Each lock is a
// regular file of the user's, opened without following a symbolic link: otherwise
// another local user could plant the lock or hold it.
#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// The data folder a guard holds, known by its device and inode as when it was locked, not
// by its path: a folder moved aside (a restore, a sync) and a copy put in its place is
// not it. Empty: no folder is held, every path is taken as it is.
class HeldFolder
{
public:
    HeldFolder() = default;
    // The folder open as fd (duplicated; the copy is closed with the last HeldFolder).
    explicit HeldFolder(int fd);

    bool IsEmpty() const { return !m_fd; }
    // The folder held, open (-1 when empty): what is written there goes through it.
    int Descriptor() const { return m_fd ? *m_fd : -1; }
    // Empty while folder (the held one's path, or a path naming it otherwise) still
    // names the folder held, or while the folder held is still there (renamed or moved:
    // the same folder under another name) and folder names nothing or a folder without
    // file (the writer's own file there: made by another program for its files, no copy
    // of the one held); else, in the program's language, that it does not, naming the
    // folder now there and where the held one is now (or that it was removed).
    QString Replaced(const QString &folder, const QString &file = {}) const;
    // Where the folder held is now when folder names nothing any more, or a folder
    // without file (it was renamed or moved); empty otherwise.
    QString MovedTo(const QString &folder, const QString &file = {}) const;
    // Where the folder held is now when folder does not name it (whatever is there
    // now) and it is still there; empty otherwise.
    QString Elsewhere(const QString &folder) const;

private:
    enum class AtPath { Held, Nothing, WithoutFile, Other };
    AtPath atPath(const QString &folder, const QString &file) const;

    std::shared_ptr<const int> m_fd;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

class SingleInstance
{
public:
    enum class Hold {
        // The lock files alone.
        LockFile,
        // The data folder itself too (flock on the folder, which no clean-up or restore
        // of the lock file can take away): for the one program that writes the folder's
        // files; a second guard of any name that asks for it meets the first.
        DataFolderToo,
    };
    // dataFolder: the folder whose files one copy at a time may write (made when missing).
    explicit SingleInstance(const QString &name, const QString &dataFolder = DataFolder(), Hold hold = Hold::LockFile);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The folder the guards naming this user's copies are in (an absolute path, without
    // a trailing "/": a symbolic link is one however it is written).
    static QString Folder();
    // The suite's data folder (its Config folder, where the server's data file is),
    // without a trailing "/"; not made when missing.
    static QString DataFolder();
    // A copy holds the guard of name as the writer of dataFolder (Hold::DataFolderToo),
    // whatever is at that path now (the folder it holds may have been renamed). Only
    // looked at: nothing is made or locked.
    static bool HeldByWriter(const QString &name, const QString &dataFolder);

    // True when this object holds the guard (no other copy was running).
    bool isFirst() const { return m_first; }
    // True when the guard could not be had other than another copy holding it.
    bool failed() const { return m_refusal != Refusal::None; }
    // Why the guard could not be had other than another copy holding it (its folder or
    // file is not the user's own, or could not be made or locked): the path and the
    // reason, in the program's language; empty otherwise.
    QString error() const;
    // What was found and not used or changed on the way: a runtime folder that is not
    // the user's own of mode 0700, the guard's own folder of a wider mode (tightened
    // once: from then on it is 0700), one of the writer's two locks of its folder's byte
    // that could not be had (the other guards alone); in the program's language, empty
    // otherwise.
    QString notice() const;
    // The copy holding the guard says who it is (kept in both lock files)...
    void setHolderInfo(const QByteArray &info);
    // ...and another copy reads it (every lock file removed: the process the system
    // lists as holding the data folder); empty when nothing is known.
    QByteArray holderInfo() const;
    // Refused by a copy that said who it is (its process first in what it said) and
    // still runs. A guard held by none is another program asking who runs (it lets
    // go at once) or a copy in its first instant: it is worth asking again,
    // kAskAgainMs apart, up to kAskAgainTimes times, before a start gives up.
    bool heldByRunningCopy() const;
    static constexpr int kAskAgainMs = 50;
    static constexpr int kAskAgainTimes = 20;
    // The data folder held (Hold::DataFolderToo, once had); empty otherwise.
    HeldFolder heldFolder() const;
    // Where a file of the data folder this process holds as its writer is written: in
    // the folder held, wherever it is now (renamed under it), so its files stay
    // together and nothing is made in its place. Any other path as it is.
    static QString WrittenWhere(const QString &path);
    // In a part of the writer forked after its guard was had (ForkedPart): the folder held
    // opened anew, a descriptor of the part's own that holds none of the guard's locks,
    // so that WrittenWhere names it wherever it is there too. The descriptor to keep
    // (-1: none held).
    static int ReopenWriterFolder();

private:
    enum class Refusal { None, System, SymbolicLink, OtherOwner, NotRegularFile };
    void refuse(const QString &path, Refusal why, int detail = 0);
    // The lock just refused for the system's reason is gone without (said in notice):
    // the one in other guards alone. True.
    bool setUntaken(const QString &other);
    // Opens and locks "<name>.lock" in the folder open as dir; the descriptor in fd
    // (kept unless refused), true when the lock is had.
    // byte: the byte of the file to lock (-1: the whole file, flock).
    bool lockIn(int dir, const QString &folder, const QString &name, int *fd, qint64 byte = -1);
    // Locks the byte of "<name>.lock" in folder (the guard's own below the home when
    // own: made, and tightened to 0700); true when had.
    bool lockByteIn(const QString &folder, bool own, const QString &name, qint64 byte, int *fd);
    // Opens the data folder's "<name>.lock" of another copy to read what it says, when
    // that copy holds it (a copy of the file that nobody holds says nothing true).
    void openHolderInfo(const QString &data, const QString &name);
    // What the holder wrote of itself (holderInfo without the system's listing).
    QByteArray saidByHolder() const;
    // Where the bytes of the data folders begin, past anything a copy says of itself.
    static constexpr qint64 kSlotsFrom = qint64(1) << 20;
    // The byte of the data folder in the writer's locks.
    static qint64 folderByte(const QString &data);

    int m_fd = -1;     // in the folder naming the copy
    int m_dataFd = -1; // in the data folder
    int m_folderFd = -1; // the data folder itself (Hold::DataFolderToo)
    // The data folder's byte in the lock below the home, whatever the runtime folder
    // (Hold::DataFolderToo): copies started with and without one meet there, even once
    // the folder was replaced under the first by a copy of itself.
    int m_cacheFd = -1;
    // The process holding the data folder itself, as the system lists it (0: unknown).
    qint64 m_folderHolder = 0;
    // Another copy's holder info is read in the data folder's lock (m_dataFd open)...
    bool m_heldInData = false;
    // ...or, where that says nothing, in the other, whose byte that copy holds.
    bool m_heldInRuntime = false;
    bool m_first = false;
    QString m_refusedPath;
    Refusal m_refusal = Refusal::None;
    int m_detail = 0; // the system's error or the other owner's uid
    QString m_tightened;
    int m_formerMode = 0;
    QString m_runtimeUnfit; // the runtime folder not used, and why
    QString m_untaken;      // the lock of the two that could not be had, and why
    QString m_guardedIn;    // the folder of the other, which guards alone
};

} // namespace platform
