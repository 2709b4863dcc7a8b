#pragma once
// One rule for every file found damaged: its bytes are kept beside it, under the
// first free of "<path>.damaged", "<path>.damaged.2", "<path>.damaged.3" ..., so no
// earlier copy is ever replaced. A name is free only when nothing is there, not even
// a link (a link is never followed, nor written through).
#include <QString>

#include <functional>

namespace platform {

enum class KeepBy {
    Copy,   // the file stays where it is (its reader writes it back at once)
    Rename, // the file goes (its reader begins a new one)
};

// How many copies one file can have; with all of them there, no further one is kept.
constexpr int kMaxDamagedCopies = 9999;

// Keeps path beside itself; the name it is kept under, or empty (and the system's
// error number in *error) when it could not be kept. Two keepers at once never take
// one name: the name is taken by the call that makes it (O_EXCL, no-replace rename),
// and one taken meanwhile is passed over. EEXIST: every name of the row is taken.
QString KeepDamaged(const QString &path, KeepBy how, int *error = nullptr);
// The same for another file that stands for path (a save of it cut off): source is kept
// under the first free name of path's row.
QString KeepDamagedAs(const QString &source, const QString &path, KeepBy how, int *error = nullptr);

// Why KeepDamaged failed, in the user's words: the system's reason, or the row's
// limit when every name is taken.
QString KeepDamagedReason(int error);

// Runs just before KeepDamaged takes a name it found free: a test takes the name
// there, as another keeper could meanwhile. Returns the former hook.
using BeforeTakingName = std::function<void(const QString &name)>;
BeforeTakingName SetBeforeTakingName(BeforeTakingName hook);

} // namespace platform
