#pragma once
// One running copy per user and name: an flock on a file in the XDG runtime folder.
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

private:
    int m_fd = -1;
};

} // namespace platform
