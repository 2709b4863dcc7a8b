#pragma once
// The leading zeros a spreadsheet may have taken from the digits of a file of ours (a
// provider's prefixes, a call log's called numbers): a cell read as a number loses
// them ("0522" comes back as 522, "-00" and "00" as 0), a cell read as text keeps
// them. How the file was saved does not tell which cells were read so; what the
// digits can be does. The exchange dials on the Italian national numbering plan,
// where the first digit says what a number is: 0 a geographic number (00 an
// international one), 3 a mobile one, 1 a short or service number (10 a carrier's
// selection code before the number it carries, 11 the emergency numbers and the
// European 116), 4 the networks' own and message services, 5 the nomadic services
// (55 the range opened), 7 internet access (70), 8 free, shared-cost and premium
// numbers (80, 84, 89); 2, 6 and 9 are reserved. Written without its zero, a value
// that nothing of the plan begins with has lost it: a prefix or number beginning 2, 6
// or 9, or 5, 7 or 8 outside their ranges. One beginning 3 is a mobile one (but 39,
// where the mobile range meets Italy's own international code 0039). Where the plan
// has both readings ("55" and the Florence district's "055", "1..." and the districts
// "01..."), what the program holds decides, then the file's other values: a value
// that kept its zero in the same group (a tariff table, the column of called numbers)
// shows it was read as text, unless a value of the file lost its zero for certain, or
// a "0" takes in a prefix beside it (one of them was "00" or "-00"): then a cell typed
// as text kept that zero, and the column was read as numbers. What is still open is
// named.
// Called numbers of at most four digits (an extension, a group, a short number) are
// what they are: a geographic number has six digits at least, its zero with them.
// One rule for the provider import and the call-log reader.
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
    // What digits that begin with no zero may be.
    enum Reading {
        AsWritten, // a value of the plan, and none that lost a zero
        LostZero,  // nothing of the plan begins so: it lost its zero
        Either,    // a value of the plan, or one that lost its zero
    };
    static Reading Read(QStringView digits, Kind kind);

    explicit LeadingZeros(Kind kind) : m_kind(kind) {}

    // A value of the file: digits, behind '-' for an exclusion; anything else (a
    // table's name, "Tutti", a number with '*') is not looked at. field: as the
    // messages name it ("4", or "\"Numero\""). group: the values read together (a
    // tariff table's, a column's). known: what the program holds has it so, as written.
    void Note(const QString &value, int line, const QString &field, int group, bool known = false);

    struct Value {
        QString text;
        int line = 0;
        QString field;
    };
    // Values of the file in its order: the first ten, and how many in all.
    struct Named {
        QList<Value> first;
        qsizetype count = 0;
        bool isEmpty() const { return count == 0; }
    };
    // The values that lost their leading zeros.
    Named Lost() const;
    // The values that may have lost them, that nothing decides: a reading of the plan
    // as above, or a "0" (what "00" and "-00" become) that nothing else of its group
    // shows as written, or beside a prefix with its zero that it takes in ("0" and
    // "0522" in one table: one was "00" or "-00").
    Named Doubtful() const;

    // The values named from the one given on ("riga 8, campo 4: "533"; riga 9, campo
    // 4: "534""), and how many more.
    static QString Rows(const Named &values, qsizetype from = 0);
    // What a value was with the zeros a spreadsheet takes: ""0533" o "00533"";
    // "0": ""00" o "-00"".
    static QString Readings(const QString &value);
    // What the user can do about a file that lost zeros: get it again as it was (from
    // this program, from whoever gave it, or from the call-log page), or, where the
    // message named the rows, type the zeros back there as text; then the steps that
    // open a file whole.
    enum Source { ExportedHere, FromElsewhere, CallLog };
    static QString WhatToDo(Source source, bool rowsNamed = false);

private:
    // The first values of a kind, with their place in the file, and how many.
    struct Bucket {
        QList<std::pair<qint64, Value>> first;
        qsizetype count = 0;
        void add(qint64 at, const Value &value);
    };
    // A group's values that kept their zero (by sign: '-' or none), and those its
    // verdict decides: readings of both kinds, and "0" by sign.
    struct Group {
        bool kept[2] = {false, false};
        Bucket either, zero[2];
    };
    // A "0" beside a prefix of the same sign with its zero.
    bool takesIn(const Group &group, bool excluded) const;
    // A value of the file lost its zero for certain, or a "0" takes in a prefix: the
    // zeros kept beside a value show no column read as text.
    bool readAsNumbers() const;

    Kind m_kind;
    qint64 m_noted = 0;
    Bucket m_lost;
    std::map<int, Group> m_groups;
};

} // namespace model
