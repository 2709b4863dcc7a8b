#include "client/shell/NavigatorParts.h"

#include "client/shell/MainFrame.h"

namespace net {

namespace {
NavigatorPartsFactory &factory()
{
    static NavigatorPartsFactory f;
    return f;
}
} // namespace

NavigatorPartsFactory SetNavigatorPartsFactory(NavigatorPartsFactory f)
{
    NavigatorPartsFactory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

CNavigatorParts *NavigatorPartsOf(CMainFrame &frame)
{
    if (auto *parts = frame.findChild<CNavigatorParts *>(QString(), Qt::FindDirectChildrenOnly))
        return parts;
    return factory() ? factory()(frame) : nullptr;
}

} // namespace net
