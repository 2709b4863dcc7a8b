#pragma once
// The calls the call-log page keeps, 48 bytes each in one array, so that a log of a
// million calls read from a file takes some tens of megabytes, and reading another
// gives all of them back. A number of the exchange's characters is packed four bits
// a character; lines, extensions and types are kept once each and referred to.
#include "model/TariffRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace net {

namespace calllog {

class CallStore
{
public:
    qsizetype size() const { return qsizetype(m_calls.size()); }
    bool isEmpty() const { return m_calls.empty(); }
    // Gives back every call's memory.
    void clear();
    void reserve(qsizetype count) { m_calls.reserve(size_t(count)); }
    void append(const CallLogEntry &entry);
    // The entry as it was appended (its band empty; the duration as a whole).
    CallLogEntry at(qsizetype index) const;

    // The page's order after a click on a column title: equal keys come out in the
    // reverse of their order before; column 8 (the band) reverses the whole list.
    // Descending reverses the result.
    void sortByColumn(int column, bool ascending);

    // A file's reader sets the dates once the file told which of day and month comes first.
    void setDate(qsizetype index, const QDate &date);
    // The first and the last date of the calls (invalid when none has one).
    QDate firstDate() const;
    QDate lastDate() const;
    // Every call's cost came from a file: it stays where no tariff prices the call.
    void keepCostsRead();
    bool costRead(qsizetype index) const { return m_calls[size_t(index)].flags & kCostRead; }
    // A file's reader sets a cost once the file told which sign is its decimal sign.
    void setCost(qsizetype index, double cost) { m_calls[size_t(index)].cost = cost; }
    // Memory the calls take, for the benchmark.
    qsizetype bytes() const;

private:
    struct Call {
        // Four bits a character, "#*0123456789P" as 1 to 13, 0 after the last; with
        // kNumberAside its first four bytes are the number's place in m_aside.
        quint8 number[13];
        quint8 flags; // kTransferred, kNumberAside, kCostRead
        quint16 type;
        quint32 line, extension; // in m_texts
        qint32 day;              // Julian day, kNoDay when none
        qint32 start;            // seconds of the day, -1 when none
        qint32 duration;         // seconds
        double cost;
    };
    enum : quint8 { kTransferred = 1, kNumberAside = 2, kCostRead = 4 };
    static constexpr qint32 kNoDay = INT32_MIN;

    quint32 intern(const QString &text);
    QString number(const Call &call) const;
    bool numberLess(const Call &a, const Call &b) const;

    std::vector<Call> m_calls;
    QStringList m_texts;
    QHash<QString, quint32> m_textIndex;
    QStringList m_aside; // numbers the packing cannot hold
};

} // namespace calllog

} // namespace net
