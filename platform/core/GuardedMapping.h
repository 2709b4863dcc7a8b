#pragma once
// A file read where it lies (mapped) while another program may cut it short: a page
// past its new end would stop the program with SIGBUS. While a GuardedMapping lives,
// such a page reads as zeros instead and cut() says so: the reader refuses what it
// read. Any other SIGBUS goes where it went before.
#include <QtGlobal>

namespace platform {

class GuardedMapping
{
public:
    // Maps the first size bytes of the open file fd; data() is null when it cannot
    // (a file system that does not map, an empty file, every guard slot in use).
    GuardedMapping(int fd, qint64 size);
    ~GuardedMapping();
    GuardedMapping(const GuardedMapping &) = delete;
    GuardedMapping &operator=(const GuardedMapping &) = delete;

    const char *data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Whether a page was gone when it was read: the file was cut short meanwhile.
    bool cut() const;

private:
    const char *m_data = nullptr;
    qint64 m_size = 0;
    int m_slot = -1;
};

} // namespace platform
