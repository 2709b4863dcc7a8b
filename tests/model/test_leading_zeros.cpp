// The zeros a spreadsheet takes from a file's digits, judged by what the digits can be
// on the numbering plan: one rule for the provider import and the call-log reader.
#include "model/LeadingZeros.h"

#include <gtest/gtest.h>

namespace {

using Z = model::LeadingZeros;

const char *readingName(Z::Reading r)
{
    return r == Z::AsWritten ? "as written" : r == Z::LostZero ? "lost its zero" : "either";
}

TEST(LeadingZeros, WhatDigitsWithoutAZeroCanBeOnTheNumberingPlan)
{
    const struct {
        const char *digits;
        Z::Kind kind;
        Z::Reading reading;
    } cases[] = {
        // Reserved first digits: a zero was there, wherever the value stands.
        {"2", Z::Prefixes, Z::LostZero},
        {"612", Z::Prefixes, Z::LostZero},
        {"9", Z::Prefixes, Z::LostZero},
        {"212345678", Z::Numbers, Z::LostZero},
        {"612345678", Z::Numbers, Z::LostZero},
        {"21234", Z::Numbers, Z::LostZero},
        // 5 is the nomadic 55 only, 7 internet access 70, 8 the ranges 80, 84, 89.
        {"522", Z::Prefixes, Z::LostZero},
        {"533", Z::Prefixes, Z::LostZero},
        {"55", Z::Prefixes, Z::Either},
        {"5", Z::Prefixes, Z::Either},
        {"551234567", Z::Numbers, Z::Either},
        {"522123456", Z::Numbers, Z::LostZero},
        {"71", Z::Prefixes, Z::LostZero},
        {"70", Z::Prefixes, Z::Either},
        {"7", Z::Prefixes, Z::Either},
        {"712345678", Z::Numbers, Z::LostZero},
        {"81", Z::Prefixes, Z::LostZero},
        {"800", Z::Prefixes, Z::Either},
        {"8", Z::Prefixes, Z::Either},
        {"812345678", Z::Numbers, Z::LostZero},
        {"848123456", Z::Numbers, Z::Either},
        // Mobile numbers never lost a zero, but 39, where Italy's own 0039 meets them.
        {"3", Z::Prefixes, Z::AsWritten},
        {"34", Z::Prefixes, Z::AsWritten},
        {"335", Z::Prefixes, Z::AsWritten},
        {"3351234567", Z::Numbers, Z::AsWritten},
        {"39", Z::Prefixes, Z::Either},
        {"390212345", Z::Numbers, Z::Either},
        // Short and service numbers, and the networks' own.
        {"1", Z::Prefixes, Z::Either},
        {"199", Z::Prefixes, Z::Either},
        {"4", Z::Prefixes, Z::Either},
        {"199123456", Z::Numbers, Z::Either},
        {"412345678", Z::Numbers, Z::Either},
        // A carrier's code and the number it carries; "11" is three digits, or 116xxx.
        {"105512345", Z::Numbers, Z::LostZero},
        {"1055021234", Z::Numbers, Z::Either},
        {"10550212345678", Z::Numbers, Z::AsWritten},
        {"10553351234567", Z::Numbers, Z::AsWritten},
        {"112345678", Z::Numbers, Z::LostZero},
        {"116000", Z::Numbers, Z::Either},
        // Four digits or fewer: an extension, a group, a short number.
        {"41", Z::Numbers, Z::AsWritten},
        {"2012", Z::Numbers, Z::AsWritten},
        {"112", Z::Numbers, Z::AsWritten},
        {"522", Z::Numbers, Z::AsWritten},
        // A zero kept, or not digits.
        {"0522", Z::Prefixes, Z::AsWritten},
        {"0522123456", Z::Numbers, Z::AsWritten},
        {"*21#", Z::Numbers, Z::AsWritten},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(readingName(Z::Read(QString::fromLatin1(c.digits), c.kind)), readingName(c.reading))
            << c.digits << (c.kind == Z::Prefixes ? " (prefix)" : " (number)");
}

// The values of a file as "text@line" joined by blanks.
QString named(const Z::Named &n)
{
    QStringList out;
    for (const Z::Value &v : n.first)
        out << QStringLiteral("%1@%2").arg(v.text).arg(v.line);
    if (n.count > n.first.size())
        out << QStringLiteral("+%1").arg(n.count - n.first.size());
    return out.join(u' ');
}

TEST(LeadingZeros, WhatTheFilesOtherValuesAndWhatIsHeldDecide)
{
    struct Entry {
        const char *value;
        int group;
        bool known = false;
    };
    const struct {
        const char *name;
        Z::Kind kind;
        std::vector<Entry> values;
        const char *lost, *doubtful;
    } cases[] = {
        {"our own export: 0522, and 0 beside -00",
         Z::Prefixes,
         {{"0522", 0}, {"0", 1}, {"-00", 1}, {"-Locali", 1}},
         "",
         ""},
        {"mobile prefixes alone", Z::Prefixes, {{"3", 0}, {"34", 0}}, "", ""},
        {"3 beside 0039", Z::Prefixes, {{"3", 0}, {"0039", 1}}, "", ""},
        // Nothing kept beside them: both readings stay open, and are named.
        {"0 and 39 alone", Z::Prefixes, {{"0", 0}, {"39", 0}}, "", "0@1 39@2"},
        {"a services table alone", Z::Prefixes, {{"1", 0}}, "", "1@1"},
        // A value that kept its zero in the same table shows it was read as text...
        {"39 beside 0039", Z::Prefixes, {{"39", 0}, {"0039", 0}}, "", ""},
        // ... not in another table: a cell may have been typed as text.
        {"39 beside 0522 of another table", Z::Prefixes, {{"0522", 0}, {"39", 1}}, "", "39@2"},
        // A "0" beside a prefix with its zero takes it in: one was "00" or "-00".
        {"0 beside 0522", Z::Prefixes, {{"0522", 0}, {"0", 0}}, "", "0@2"},
        {"0 beside the exclusion -0522", Z::Prefixes, {{"0", 0}, {"-0522", 0}}, "", ""},
        // ... and so no zero kept shows text anywhere.
        {"0 beside 0522, 39 beside 0039", Z::Prefixes, {{"0522", 0}, {"0", 0}, {"39", 1}, {"0039", 1}}, "", "0@2 39@3"},
        // A value that lost its zero for certain: the rest may have too.
        {"533 typed below, 55 beside 055",
         Z::Prefixes,
         {{"055", 0}, {"55", 0}, {"533", 1}, {"534", 1}},
         "533@3 534@4",
         "55@2"},
        {"the mobile prefix beside a lost one", Z::Prefixes, {{"3", 0}, {"522", 0}}, "522@2", ""},
        // What the program holds so is as written, and shows nothing.
        {"a held 2", Z::Prefixes, {{"2", 0, true}}, "", ""},
        {"a held 39 beside 0", Z::Prefixes, {{"39", 0, true}, {"0", 0}}, "", "0@2"},
        // Called numbers: one column.
        {"a log saved by the page",
         Z::Numbers,
         {{"0522123456", 0}, {"3351234567", 0}, {"021234", 0}, {"00390212345", 0}, {"390212345", 0}},
         "",
         ""},
        {"carrier and short numbers, one lost",
         Z::Numbers,
         {{"105512345", 0}, {"3351234567", 0}, {"112345678", 0}},
         "105512345@1 112345678@3",
         ""},
        {"a mobile number typed as text among lost ones",
         Z::Numbers,
         {{"522123456", 0}, {"0612345678", 0}, {"21234", 0}, {"390212345", 0}},
         "522123456@1 21234@3",
         "390212345@4"},
        {"an extension and a short number", Z::Numbers, {{"41", 0}, {"112", 0}, {"*21#", 0}}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Z zeros(c.kind);
        int line = 0;
        for (const Entry &e : c.values)
            zeros.Note(QString::fromLatin1(e.value), ++line, QStringLiteral("4"), e.group, e.known);
        EXPECT_EQ(named(zeros.Lost()).toStdString(), c.lost);
        EXPECT_EQ(named(zeros.Doubtful()).toStdString(), c.doubtful);
    }
}

// A log of many numbers keeps the first ten of each and counts the rest, in the
// file's order across the groups.
TEST(LeadingZeros, TheFirstTenAreKeptAndTheRestCounted)
{
    Z zeros(Z::Prefixes);
    for (int k = 0; k < 30; ++k)
        zeros.Note(QStringLiteral("1%1").arg(k), k + 1, QStringLiteral("4"), k % 3);
    const Z::Named open = zeros.Doubtful();
    EXPECT_EQ(open.count, 30);
    EXPECT_EQ(named(open).toStdString(), "10@1 11@2 12@3 13@4 14@5 15@6 16@7 17@8 18@9 19@10 +20");
}

} // namespace
