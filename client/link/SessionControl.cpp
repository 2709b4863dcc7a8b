#include "client/link/SessionControl.h"

namespace net {

namespace {
CSessionControl *g_sessionControl = nullptr;
}

CSessionControl *GetSessionControl()
{
    return g_sessionControl;
}

CSessionControl *SetSessionControl(CSessionControl *control)
{
    CSessionControl *old = g_sessionControl;
    g_sessionControl = control;
    return old;
}

} // namespace net
