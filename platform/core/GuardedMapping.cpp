#include "platform/core/GuardedMapping.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// The mappings the handler knows, without a lock: a slot is free while its start is 0.
struct Slot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> length{0};
    std::atomic<bool> cut{false};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];
struct sigaction g_previous;
// The handler is there only while a mapping is: the process's own comes back after.
std::mutex g_lock;
int g_mappings = 0;

void onBus(int sig, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot &slot : g_slots) {
        const std::uintptr_t start = slot.start.load();
        if (start == 0 || address < start || address - start >= slot.length.load())
            continue;
        // The page is gone from the file: zeros in its place, and the reading goes on.
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        void *at = reinterpret_cast<void *>(address & ~(page - 1));
        if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.cut.store(true);
            return;
        }
        break;
    }
    // Not ours: as before this guard came.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler) {
        g_previous.sa_handler(sig);
        return;
    }
    // The default: the fault comes again on return and ends the program as it would have.
    ::signal(SIGBUS, SIG_DFL);
}

void install()
{
    struct sigaction action = {};
    action.sa_sigaction = onBus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

void release()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (--g_mappings == 0)
        ::sigaction(SIGBUS, &g_previous, nullptr);
}

} // namespace

GuardedMapping::GuardedMapping(int fd, qint64 size)
{
    if (fd < 0 || size <= 0)
        return;
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (g_mappings++ == 0)
            install();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    for (int k = 0; k < kSlots; ++k) {
        std::uintptr_t free = 0;
        g_slots[k].length.store(std::uintptr_t(size));
        g_slots[k].cut.store(false);
        if (g_slots[k].start.compare_exchange_strong(free, start)) {
            m_slot = k;
            m_data = static_cast<const char *>(mapped);
            m_size = size;
            return;
        }
    }
    ::munmap(mapped, size_t(size));
    release();
}

GuardedMapping::~GuardedMapping()
{
    if (m_slot < 0)
        return;
    ::munmap(const_cast<char *>(m_data), size_t(m_size));
    g_slots[m_slot].start.store(0);
    release();
}

bool GuardedMapping::cut() const
{
    return m_slot >= 0 && g_slots[m_slot].cut.load();
}

} // namespace platform
