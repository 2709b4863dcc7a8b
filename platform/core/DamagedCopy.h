#pragma once
// One rule for every file found damaged: its bytes are kept beside it, under the
// first free of "<path>.damaged", "<path>.damaged.2", "<path>.damaged.3" ..., so no
// earlier copy is ever replaced. A name is free only when nothing is there, not even
// a link (a link is never followed, nor written through).
#include <QString>

namespace platform {

enum class KeepBy {
    Copy,   // the file stays where it is (its reader writes it back at once)
    Rename, // the file goes (its reader begins a new one)
};

// The first free name, or empty when none of the first 9999 is.
QString FreeDamagedName(const QString &path);

// Keeps path beside itself; the name it is kept under, or empty (and the system's
// error number in *error) when it could not be kept. Two keepers at once never take
// one name: the name is taken by the call that makes it (O_EXCL, no-replace rename).
QString KeepDamaged(const QString &path, KeepBy how, int *error = nullptr);

} // namespace platform
