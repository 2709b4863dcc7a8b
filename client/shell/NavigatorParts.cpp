/*
 * Returns the navigator part already among the window's direct children, or has the registered
 * factory build one, so the factory must parent its part to the window for later calls to find it.
 */
#include "client/shell/NavigatorParts.h"

#include "platform/core/ProcessWide.h"
#include "client/shell/MainFrame.h"

namespace net {

namespace {
platform::Hook<NavigatorPartsFactory> &factory()
{
    static platform::Hook<NavigatorPartsFactory> hook("SetNavigatorPartsFactory");
    return hook;
}
} // namespace

NavigatorPartsFactory SetNavigatorPartsFactory(NavigatorPartsFactory f)
{
    return factory().Set(std::move(f));
}

CNavigatorParts *NavigatorPartsOf(CMainFrame &frame)
{
    if (auto *parts = frame.findChild<CNavigatorParts *>(QString(), Qt::FindDirectChildrenOnly))
        return parts;
    return factory().Get() ? factory().Get()(frame) : nullptr;
}

} // namespace net
