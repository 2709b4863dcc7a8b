#pragma once
// Names of parameterised cases for INSTANTIATE_TEST_SUITE_P.
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// A case's name: the words of its description, each begun with a capital and joined;
// only letters and digits are kept, an apostrophe does not part a word ("the answer's
// slice, 300 us" gives "TheAnswersSlice300Us"), so that `ctest -R` can pick the case
// by a name that stays.
inline std::string caseName(const std::string &description)
{
    std::string name;
    bool wordStart = true;
    for (char ch : description) {
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (ch == '\'')
            continue;
        if (!kept) {
            wordStart = true;
            continue;
        }
        name += wordStart && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
        wordStart = false;
    }
    return name.empty() ? std::string("Unnamed") : name;
}

// By the case's `what`, by its `name`, or by the parameter itself when it is a text.
struct NameByWhat {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return caseName(info.param.what);
    }
};
struct NameByName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return caseName(info.param.name);
    }
};
struct NameByText {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return caseName(std::string(info.param));
    }
};

} // namespace testsupport
