#pragma once
// What a spreadsheet's save did to the digits of a file of ours, value by value against
// what the page wrote: right, lost their zeros for certain, may have lost them (by what
// the numbering plan leaves, model/LeadingZeros.h), or wrong with nothing to name them.
#include "model/LeadingZeros.h"

#include <QString>
#include <sstream>
#include <string>

namespace testsupport {

struct ZerosCount {
    qsizetype right = 0, lost = 0, mayHave = 0, silent = 0;
    // named: right ones the plan leaves open too.
    qsizetype named = 0;

    // A prefix's "0" (what "00" and "-00" become) is in doubt; an exclusion is weighed
    // without its '-'.
    void add(const QString &read, const QString &written, model::LeadingZeros::Kind kind)
    {
        using Z = model::LeadingZeros;
        const QString digits = read.startsWith(u'-') ? read.mid(1) : read;
        const Z::Readings readings =
            kind == Z::Prefixes && digits == u"0" ? Z::AsWritten | Z::TwoZeros : Z::Read(digits, kind);
        if (read == written)
            ++right, named += readings != Z::AsWritten ? 1 : 0;
        else if (!(readings & Z::AsWritten))
            ++lost;
        else if (readings != Z::AsWritten)
            ++mayHave;
        else
            ++silent;
    }
    std::string text() const
    {
        std::ostringstream out;
        out << right << " right (" << named << " of them could be others without zeros), " << lost
            << " lost their zeros for certain, " << mayHave << " may have lost them";
        return out.str();
    }
};

} // namespace testsupport
