#pragma once
// The leading zeros a spreadsheet may have taken from the digits of a file of ours (a
// provider's prefixes, a call log's called numbers): a cell read as a number loses
// them ("0522" comes back as 522, "0034" as 34, "-00" and "00" as 0), a cell read as
// text keeps them. How the file was saved does not tell which cells were read so, and a
// cell typed as text tells nothing of its neighbours. What the digits can be does:
// digits without a zero are read three ways, as written (the plan's numbers that begin
// with no zero: 1 short and service numbers, 3 mobile ones, 4 the networks' own, 55
// nomadic, 70 internet access, 80, 84, 89 free, shared-cost and premium ones; 2, 6 and
// 9 are reserved), with the zero of a geographic number (a district: 0522, 030, 0385)
// and with the two of an international one ("00" and a country code: 0033, 00385). Each
// reading is weighed on the plan: the lengths of its numbers (a mobile number has 9 to 11
// digits, a geographic one 6 to 11 with its zero, an international one the lengths of its
// country), the districts (which 03x there are), the country codes. One reading left
// decides; a value that cannot be as written lost its zeros; one that may be as written
// or not is named with its readings. What the program holds as written (a held
// provider's table) decides for that value alone; so does a file it wrote itself
// (OwnFiles), for all of them. One thing of the file decides more than a value: a
// spreadsheet reads a column of prefixes whole, as numbers or as text, so a column
// that kept a zero, lost none and leaves nothing else open shows it was read as text,
// and the mobile prefixes of a table of mobiles ("3", "33" beside "3" or "330") are as
// written there.
// Called numbers of at most four digits (an extension, a group, a short number) are
// what they are. One rule for the provider import and the call-log reader.
#include <QList>
#include <QString>
#include <QStringView>
#include <map>
#include <utility>

namespace model {

class LeadingZeros
{
public:
    // A tariff table's prefixes (the beginning of numbers: "3" takes in every mobile
    // one) or whole called numbers.
    enum Kind { Prefixes, Numbers };
    // What digits that begin with no zero may have been on the plan.
    enum Reading : unsigned {
        AsWritten = 1, // a number of the plan as it stands
        OneZero = 2,   // a geographic one without its 0
        TwoZeros = 4,  // an international one without its 00
    };
    using Readings = unsigned;
    // Digits with a zero, or not digits: AsWritten. For "0" alone (what "00" and "-00"
    // become) see Note.
    static Readings Read(QStringView digits, Kind kind);

    explicit LeadingZeros(Kind kind) : m_kind(kind) {}

    // A value of the file: digits, behind '-' for an exclusion; anything else (a
    // table's name, "Tutti", a number with '*') is not looked at. field: as the
    // messages name it ("4", or "\"Numero\""). group: the values read together (a
    // tariff table's). known: what the program holds has it so, as written.
    void Note(const QString &value, int line, const QString &field, int group, bool known = false);

    struct Value {
        QString text;
        int line = 0;
        QString field;
        Readings readings = 0; // those left on the plan
    };
    // Values of the file in its order: the first ten, and how many in all.
    struct Named {
        QList<Value> first;
        qsizetype count = 0;
        bool isEmpty() const { return count == 0; }
    };
    // The values that lost their leading zeros: as written they are no number of the plan.
    Named Lost() const;
    // The values that may have lost them: as written and without zeros both left, or a
    // "0" ("0", or "00" or "-00" without their zeros) that no "-00" of its table decides.
    Named Doubtful() const;

    // The values named from the one given on, each with what it was with its zeros
    // ("riga 8, campo 4: "533" ("0533")"), and how many more.
    static QString Rows(const Named &values, qsizetype from = 0);
    // What a value was with the zeros a spreadsheet takes, of the readings it has left:
    // ""0533"", ""039" o "0039""; "0": ""00" o "-00"".
    static QString WithZeros(const Value &value);
    // A value a user typed back in a cell the import made "Testo", behind the
    // apostrophe that keeps a number's zeros in any other cell ('0522), keeps the
    // apostrophe: the value without it. Anything else as it is.
    template <typename View>
    static View WithoutTextMark(View value)
    {
        return value.size() > 1 && value[0] == u'\'' && value[1] >= u'0' && value[1] <= u'9' ? value.sliced(1) : value;
    }
    // What the user can do about a file that lost zeros, or may have: get it again as
    // it was (from this program, from whoever gave it, or from the call-log page); the
    // steps that open a file whole; where the message named the rows, or type the zeros
    // back there as text, save, and open it again by those steps. Certain: a value of
    // the file lost them; Possible: only doubtful values, or a spreadsheet's marks, and
    // the advice says no more than that.
    enum Source { ExportedHere, FromElsewhere, CallLog };
    enum Loss { Certain, Possible };
    static QString WhatToDo(Source source, Loss loss, bool rowsNamed = false);

private:
    // The first values of a kind, with their place in the file, and how many.
    struct Bucket {
        QList<std::pair<qint64, Value>> first;
        qsizetype count = 0;
        void add(qint64 at, const Value &value);
    };
    // A group's "0"s, and whether it excludes "-00" (beside which "0" is as written:
    // "00" would include what the table excludes, "-00" would stand twice); the values
    // that may have lost their zeros; whether it is a table of mobiles: every prefix
    // of it begins with 3 (the mobile numbers), and it holds "3" (all of them) or a
    // prefix that is a mobile one in every reading ("320", "330", "340", "360").
    struct Group {
        bool excludesAll = false;
        bool prefixes = false, allMobile = true, mobileMark = false;
        Bucket zero, open;
        bool mobiles() const { return prefixes && allMobile && mobileMark; }
    };
    // Whether the file's column of prefixes shows it was read as text: a prefix kept a
    // leading zero, none lost one, and nothing outside the tables of mobiles is open.
    bool readAsText() const;

    Kind m_kind;
    qint64 m_noted = 0;
    bool m_keptZero = false;
    Bucket m_lost;
    std::map<int, Group> m_groups;
};

} // namespace model
