#include "platform/core/UniqueName.h"

namespace platform {

QString UniqueName(const QString &name, const std::function<bool(const QString &)> &taken, int maxLength)
{
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        const QString candidate = (maxLength < 0 ? name : name.left(maxLength - suffix.size())) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace platform
