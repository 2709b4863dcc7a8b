/*
 * Keeps one mutex-guarded registry of hooks and reset functions. Hooks enrol while they are being
 * built and leave when destroyed; Hooks() hands out a copy of the list, whose pointers stay valid
 * only as long as the hooks themselves.
 */
#include "platform/core/ProcessWide.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace platform {
namespace {
struct Registry {
    QMutex mutex;
    std::vector<HookBase *> hooks;
    std::vector<std::pair<const char *, std::function<void()>>> resets;
};

// Built before the first hook is, so it outlives them all.
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

HookBase::~HookBase()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.hooks.erase(std::remove(r.hooks.begin(), r.hooks.end(), this), r.hooks.end());
}

void HookBase::enrol(std::unique_ptr<Noted> initial)
{
    m_initial = std::move(initial);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.hooks.push_back(this);
}

std::vector<HookBase *> Hooks()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.hooks;
}

bool RegisterReset(const char *name, std::function<void()> reset)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.resets.emplace_back(name, std::move(reset));
    return true;
}

void ResetProcessWideObjects()
{
    // The list is copied under the lock and run without it: a reset that builds a hook or
    // registers another reset would otherwise deadlock on the non-recursive mutex.
    std::vector<std::pair<const char *, std::function<void()>>> resets;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        resets = r.resets;
    }
    for (auto &[name, reset] : resets)
        reset();
}

} // namespace platform
