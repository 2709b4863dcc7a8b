/*
 * Keeps the one installed CSessionControl in a process-wide hook, null until set, so that dialogs
 * can reach it without knowing who installed it.
 */
#include "client/link/SessionControl.h"

#include "platform/core/ProcessWide.h"

namespace net {

namespace {
platform::Hook<CSessionControl *> &sessionControl()
{
    static platform::Hook<CSessionControl *> hook("SetSessionControl", nullptr);
    return hook;
}
} // namespace

CSessionControl *GetSessionControl()
{
    return sessionControl().Get();
}

CSessionControl *SetSessionControl(CSessionControl *control)
{
    return sessionControl().Set(control);
}

} // namespace net
