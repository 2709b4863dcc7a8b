// The zeros a spreadsheet takes from a file's digits, judged by what the digits can be
// on the numbering plan: one rule for the provider import and the call-log reader.
#include "model/LeadingZeros.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Z = model::LeadingZeros;

// A value's readings as "as written", "0", "00" joined by '|'.
std::string readingsName(Z::Readings r)
{
    std::string out;
    for (const auto &[bit, name] : {std::pair{Z::AsWritten, "as written"}, {Z::OneZero, "0"}, {Z::TwoZeros, "00"}})
        if (r & bit)
            out += (out.empty() ? "" : "|") + std::string(name);
    return out;
}

TEST(LeadingZeros, WhatDigitsWithoutAZeroCanBeOnTheNumberingPlan)
{
    const struct {
        const char *digits;
        Z::Kind kind;
        const char *readings;
    } cases[] = {
        // Reserved first digits: a zero was there, wherever the value stands; Milan
        // and Rome's districts, or abroad.
        {"2", Z::Prefixes, "0|00"},
        {"612", Z::Prefixes, "0|00"},
        {"9", Z::Prefixes, "0|00"},
        {"212345678", Z::Numbers, "0"},
        {"612345678", Z::Numbers, "0"},
        {"21234", Z::Numbers, "0"},
        // 5 is the nomadic 55 only, 7 internet access 70, 8 the ranges 80, 84, 89.
        {"522", Z::Prefixes, "0|00"},
        {"533", Z::Prefixes, "0|00"},
        {"55", Z::Prefixes, "as written|0|00"},
        {"551234567", Z::Numbers, "as written|0"},
        {"522123456", Z::Numbers, "0"},
        {"71", Z::Prefixes, "0|00"},
        {"70", Z::Prefixes, "as written|0"},
        {"712345678", Z::Numbers, "0"},
        {"800", Z::Prefixes, "as written|0|00"},
        {"892", Z::Prefixes, "as written|0"},
        {"800123456", Z::Numbers, "as written|0"},
        {"812345678", Z::Numbers, "0"},
        // A mobile prefix is also the beginning of the 03x districts and of the
        // country codes 30-39: the plan leaves all three.
        {"3", Z::Prefixes, "as written|0|00"},
        {"34", Z::Prefixes, "as written|0|00"},
        {"385", Z::Prefixes, "as written|0|00"},
        {"335", Z::Prefixes, "as written|00"},
        {"320", Z::Prefixes, "as written"},
        // A mobile number has 9 to 11 digits; a district's 6 to 11 with its 0; the
        // country's own lengths abroad.
        {"3351234567", Z::Numbers, "as written"},
        {"3471234567", Z::Numbers, "as written"},
        {"3201234567", Z::Numbers, "as written"},
        {"301234567", Z::Numbers, "as written|0"},
        {"35123456", Z::Numbers, "0"},
        {"3511234567", Z::Numbers, "as written|0"},
        {"33142685300", Z::Numbers, "as written|00"},
        {"34911234567", Z::Numbers, "as written|00"},
        {"38614567890", Z::Numbers, "as written|00"},
        {"30210123456", Z::Numbers, "as written|00"},
        {"3921234567", Z::Numbers, "as written|0"},
        {"390212345", Z::Numbers, "as written|0|00"},
        {"390612345678", Z::Numbers, "00"},
        {"3781234567", Z::Numbers, "as written|00"},
        // Services and the networks' own, and numbers abroad that begin so.
        {"1", Z::Prefixes, "as written|0|00"},
        {"199", Z::Prefixes, "as written|0|00"},
        {"4", Z::Prefixes, "as written|0|00"},
        {"41", Z::Prefixes, "as written|0|00"},
        {"199123456", Z::Numbers, "as written|0"},
        {"12125551234", Z::Numbers, "as written|00"},
        {"41446681800", Z::Numbers, "as written|00"},
        {"442079460958", Z::Numbers, "00"},
        {"4930123456", Z::Numbers, "as written|0|00"},
        // A carrier's code and the number it carries; "11" is three digits, or 116xxx.
        {"105512345", Z::Numbers, "0"},
        {"1055021234", Z::Numbers, "as written|0"},
        {"10550212345678", Z::Numbers, "as written"},
        {"10553351234567", Z::Numbers, "as written"},
        {"112345678", Z::Numbers, "0"},
        {"116000", Z::Numbers, "as written|0"},
        // Four digits or fewer: an extension, a group, a short number.
        {"41", Z::Numbers, "as written"},
        {"2012", Z::Numbers, "as written"},
        {"522", Z::Numbers, "as written"},
        // Nothing of the plan in any reading: nothing decides.
        {"390212345678901234", Z::Numbers, "as written|0|00"},
        // A zero kept, or not digits.
        {"0522", Z::Prefixes, "as written"},
        {"0522123456", Z::Numbers, "as written"},
        {"*21#", Z::Numbers, "as written"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readingsName(Z::Read(QString::fromLatin1(c.digits), c.kind)), c.readings)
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

// A value of a file: its digits, its group (a tariff table), whether the program holds it so.
struct Entry {
    const char *value;
    int group;
    bool known = false;
};
// The values noted in order (lines from 1, field 4): those lost, and those in doubt.
std::pair<std::string, std::string> judged(Z::Kind kind, const std::vector<Entry> &values)
{
    Z zeros(kind);
    int line = 0;
    for (const Entry &e : values)
        zeros.Note(QString::fromLatin1(e.value), ++line, QStringLiteral("4"), e.group, e.known);
    return {named(zeros.Lost()).toStdString(), named(zeros.Doubtful()).toStdString()};
}

TEST(LeadingZeros, AZeroKeptDecidesNothingButItsOwnValueWhatIsHeldDecidesItsOwn)
{
    const struct {
        const char *name;
        Z::Kind kind;
        std::vector<Entry> values;
        const char *lost, *doubtful;
    } cases[] = {
        {"0522, and 0 beside -00", Z::Prefixes, {{"0522", 0}, {"0", 1}, {"-00", 1}, {"-Locali", 1}}, "", ""},
        // Each reading open: named, whatever kept its zeros beside them.
        {"mobile prefixes alone", Z::Prefixes, {{"3", 0}, {"34", 0}}, "", "3@1 34@2"},
        {"0 and 39 alone", Z::Prefixes, {{"0", 0}, {"39", 0}}, "", "0@1 39@2"},
        {"39 beside 0039", Z::Prefixes, {{"39", 0}, {"0039", 0}}, "", "39@1"},
        {"0033 typed back beside 34", Z::Prefixes, {{"0033", 0}, {"34", 0}, {"386", 0}}, "", "34@2 386@3"},
        {"0 beside 0522", Z::Prefixes, {{"0522", 0}, {"0", 0}}, "", "0@2"},
        {"0 beside -00 of another table", Z::Prefixes, {{"0", 0}, {"-00", 1}}, "", "0@1"},
        {"533 typed below, 55 beside 055",
         Z::Prefixes,
         {{"055", 0}, {"55", 0}, {"533", 1}, {"534", 1}},
         "533@3 534@4",
         "55@2"},
        {"the mobile prefix beside a lost one", Z::Prefixes, {{"3", 0}, {"522", 0}}, "522@2", "3@1"},
        // What the program holds so is as written, and decides nothing else.
        {"a held 2", Z::Prefixes, {{"2", 0, true}}, "", ""},
        {"a held 34 beside 33", Z::Prefixes, {{"34", 0, true}, {"33", 0}}, "", "33@2"},
        {"a held 39 beside 0", Z::Prefixes, {{"39", 0, true}, {"0", 0}}, "", "0@2"},
        // Called numbers: one column; a number kept with its zero shows nothing of the others.
        {"a log with its zeros, and one that may have lost them",
         Z::Numbers,
         {{"0522123456", 0}, {"3351234567", 0}, {"021234", 0}, {"00390212345", 0}, {"390212345", 0}},
         "",
         "390212345@5"},
        {"abroad, and mobile numbers",
         Z::Numbers,
         {{"33142685300", 0}, {"3351234567", 0}, {"34911234567", 0}, {"3471234567", 0}, {"4930123456", 0}},
         "",
         "33142685300@1 34911234567@3 4930123456@5"},
        {"the 03x districts",
         Z::Numbers,
         {{"301234567", 0}, {"35123456", 0}, {"522123456", 0}},
         "35123456@2 522123456@3",
         "301234567@1"},
        {"carrier and short numbers, one lost",
         Z::Numbers,
         {{"105512345", 0}, {"3351234567", 0}, {"112345678", 0}},
         "105512345@1 112345678@3",
         ""},
        {"an extension and a short number", Z::Numbers, {{"41", 0}, {"112", 0}, {"*21#", 0}}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judged(c.kind, c.values), std::pair(std::string(c.lost), std::string(c.doubtful)));
    }
}

// A spreadsheet reads a column of prefixes whole: one that kept a zero, lost none and
// leaves nothing else open was read as text, and the prefixes of a table of mobiles
// (every one beginning with 3, beside "3" or one that is a mobile prefix in every
// reading) are as written there. Anything else open, a table that is not one of
// mobiles, or nothing kept, and they stay named.
TEST(LeadingZeros, ATableOfMobilesIsAsWrittenInAColumnThatKeptItsZeros)
{
    const struct {
        const char *name;
        std::vector<Entry> values;
        const char *lost, *doubtful;
    } cases[] = {
        {"3 beside 0522", {{"0522", 0}, {"3", 1}}, "", ""},
        {"3 beside a held 0522", {{"0522", 0, true}, {"3", 1}}, "", ""},
        {"TIM's 33 beside France's 0033", {{"33", 0}, {"360", 0}, {"363", 0}, {"0033", 1}}, "", ""},
        {"3 and 34 beside 0 and -00, and 0039", {{"0", 0}, {"-00", 0}, {"3", 1}, {"34", 1}, {"0039", 2}}, "", ""},
        {"nothing kept", {{"3", 0}, {"360", 0}, {"34", 1}}, "", "3@1 34@3"},
        {"a service prefix open beside them", {{"0522", 0}, {"3", 1}, {"800", 2}}, "", "3@2 800@3"},
        {"a 0 nothing decides", {{"0522", 0}, {"3", 1}, {"0", 2}}, "", "3@2 0@3"},
        {"a prefix lost", {{"0522", 0}, {"3", 1}, {"522", 2}}, "522@3", "3@2"},
        {"the 03x districts without their zeros", {{"0522", 0}, {"30", 1}, {"31", 1}, {"35", 1}}, "", "30@2 31@3 35@4"},
        {"33 alone", {{"0033", 0}, {"33", 1}}, "", "33@2"},
        {"3 beside France's 0033 in its table", {{"0522", 0}, {"3", 1}, {"0033", 1}}, "", "3@2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judged(Z::Prefixes, c.values), std::pair(std::string(c.lost), std::string(c.doubtful)));
    }
    // Called numbers are one column, and no table of them: a mobile number beside one
    // that kept its zero stays named.
    EXPECT_EQ(judged(Z::Numbers, {{"0522123456", 0}, {"3921234567", 0}}).second, "3921234567@2");
}

// Each named value with what it may have been with its zeros, of the readings the plan left.
TEST(LeadingZeros, ANamedValueComesWithTheReadingsThePlanLeaves)
{
    Z zeros(Z::Numbers);
    zeros.Note("33142685300", 4, "\"Numero\"", 0);
    zeros.Note("390212345", 5, "\"Numero\"", 0);
    zeros.Note("35123456", 6, "\"Numero\"", 0);
    EXPECT_EQ(Z::Rows(zeros.Doubtful()).toStdString(),
              "riga 4, campo \"Numero\": \"33142685300\" (\"0033142685300\"); riga 5, campo \"Numero\": "
              "\"390212345\" (\"0390212345\" o \"00390212345\")");
    EXPECT_EQ(Z::Rows(zeros.Lost()).toStdString(), "riga 6, campo \"Numero\": \"35123456\" (\"035123456\")");
    Z prefixes(Z::Prefixes);
    prefixes.Note("0", 3, "4", 0);
    prefixes.Note("-2", 4, "4", 0);
    EXPECT_EQ(Z::Rows(prefixes.Lost()).toStdString(), "riga 4, campo 4: \"-2\" (\"-02\" o \"-002\")");
    EXPECT_EQ(Z::Rows(prefixes.Doubtful()).toStdString(), "riga 3, campo 4: \"0\" (\"00\" o \"-00\")");
}

// A zero typed back in a cell the import made "Testo" keeps the apostrophe typed before it.
TEST(LeadingZeros, TheApostropheOfACellTypedAsTextGoes)
{
    EXPECT_EQ(Z::WithoutTextMark(QStringView(u"'0522")).toString(), "0522");
    EXPECT_EQ(Z::WithoutTextMark(QByteArrayView("'0033142685300")).toByteArray(), "0033142685300");
    for (const char *kept : {"'", "'-00", "'=1", "0522", ""})
        EXPECT_EQ(Z::WithoutTextMark(QByteArrayView(kept)).toByteArray(), QByteArray(kept)) << kept;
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

// What the rule says in either reader's messages, in the client's translation table.
TEST(LeadingZeros, EveryTextOfTheRuleIsTranslated)
{
    QStringList texts;
    for (const char *t :
         {"riga %1, campo %2: \"%3\" (%4)", "(e altre %1)", "\"%1\" o \"%2\"", "\"%1\"",
          "Il file così com'è non si ripara aprendolo di nuovo: gli zeri tolti non ci sono più.",
          "Se degli zeri sono stati tolti, non tornano aprendo di nuovo il file così com'è.",
          "Va esportato di nuovo dal programma (o ripreso com'era prima).",
          "Va chiesto di nuovo a chi lo ha dato (o ripreso com'era prima).",
          "Va salvato di nuovo dalla pagina che ha le chiamate, o chiesto di nuovo a chi lo ha dato (o ripreso "
          "com'era prima).",
          "Oppure, nel foglio di calcolo, vanno scritti di nuovo gli zeri nelle righe nominate dove c'erano, con "
          "l'apostrofo davanti ('0522), e il file salvato come testo CSV (in LibreOffice: Ctrl+S e \"Usa il formato "
          "Testo CSV\"). Il file salvato così va aperto di nuovo solo con quei passi (in LibreOffice, nella finestra "
          "\"Importazione testo\": in \"Separato da\" solo \"Punto e virgola\", tutte le colonne dell'anteprima "
          "selezionate e \"Tipo colonna\": \"Testo\"): con le colonne \"Standard\", che LibreOffice ripropone "
          "dall'apertura precedente, perde di nuovo quegli zeri."})
        texts << QString::fromUtf8(t);
    EXPECT_TRUE(testsupport::allTranslated(texts));
}

} // namespace
