#pragma once
// The tariff readers translate a few words: give the fuzzing process folders of its
// own so nothing lands in the user's.
#include "tests/common/PrivateXdg.h"

#include <QTemporaryDir>

inline void UseFuzzFolders()
{
    static QTemporaryDir root;
    testsupport::UsePrivateXdgFolders(root.path());
}
