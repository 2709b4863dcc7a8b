#pragma once
// Each case begins with no file remembered as the program's own (model/OwnFiles.h): what
// one case saves never decides how another, run after it in the same process, reads
// the same bytes. Included by a file of an executable, it holds for all its cases.
#include "model/OwnFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

class ForgetOwnFiles : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override { QFile::remove(model::OwnFiles::StorePath()); }
};

inline const bool kOwnFilesForgotten = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetOwnFiles);
    return true;
}();

} // namespace testsupport
