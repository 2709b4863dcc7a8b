#pragma once
// The one naming rule of every list a file brings: a name another entry has already
// is made unique by "_1", "_2" ... (the first free one).
#include <QString>
#include <functional>

namespace platform {

// name when taken() says it is free, else "name_1", "name_2" ... the first free one;
// with maxLength, the name is shortened before its "_n" so that the whole fits.
QString UniqueName(const QString &name, const std::function<bool(const QString &)> &taken, int maxLength = -1);

} // namespace platform
