#pragma once
// One running copy per user and name: an flock on a file in the XDG runtime folder.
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

    // True when this object holds the guard (no other copy was running).
    bool isFirst() const { return m_fd >= 0; }
    // Why the guard could not be had other than another copy holding it (its file
    // could not be made or locked): the path and the system's reason; empty otherwise.
    QString error() const { return m_error; }
    // The copy holding the guard says who it is (kept in the lock file)...
    void setHolderInfo(const QByteArray &info);
    // ...and another copy reads it; empty when nothing was said.
    QByteArray holderInfo() const;

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace platform
