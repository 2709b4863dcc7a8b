#pragma once
// One running copy per user and name: an flock on a file in a folder of the user's own,
// the XDG runtime folder or, without one, veldmark-<host> in the user's cache folder
// (below the home, where no other user can make it first). The folder must be the
// user's and no symbolic link (made when missing; a wider mode than 0700 is tightened
// through the descriptor held), and the lock a regular file of the user's, opened
// without following a symbolic link: otherwise another local user could plant the lock
// or hold it.
#include <QByteArray>
#include <QString>

namespace platform {

class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The folder the guards of this user are in (an absolute path, without a trailing
    // "/": a symbolic link is one however it is written).
    static QString Folder();

    // True when this object holds the guard (no other copy was running).
    bool isFirst() const { return m_first; }
    // True when the guard could not be had other than another copy holding it.
    bool failed() const { return m_refusal != Refusal::None; }
    // Why the guard could not be had other than another copy holding it (its folder or
    // file is not the user's own, or could not be made or locked): the path and the
    // reason, in the program's language; empty otherwise.
    QString error() const;
    // The folder had a wider mode than 0700 and was tightened (once: from then on it is
    // 0700): the path and the former mode, in the program's language; empty otherwise.
    QString notice() const;
    // The copy holding the guard says who it is (kept in the lock file)...
    void setHolderInfo(const QByteArray &info);
    // ...and another copy reads it; empty when nothing was said.
    QByteArray holderInfo() const;

private:
    enum class Refusal { None, System, SymbolicLink, OtherOwner, NotRegularFile };
    void refuse(const QString &path, Refusal why, int detail = 0);

    int m_fd = -1;
    bool m_first = false;
    QString m_refusedPath;
    Refusal m_refusal = Refusal::None;
    int m_detail = 0; // the system's error or the other owner's uid
    QString m_tightened;
    int m_formerMode = 0;
};

} // namespace platform
