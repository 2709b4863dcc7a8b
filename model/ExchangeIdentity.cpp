#include "model/ExchangeIdentity.h"

#include <QDate>
#include <QTime>
#include <QRegularExpression>

namespace exchangeid {

namespace {

// What a Ketra 4850 leaves the factory with; it stays until the programming is created anew.
const QString kFactoryCreated = QStringLiteral("1403260930");

const QRegularExpression &groups()
{
    static const QRegularExpression date(QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)$"));
    return date;
}

// Compared only where both sides know it.
bool differs(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

} // namespace

Line ReceivedOver(const Line &started, const Line &atEnd)
{
    return atEnd.IsNone() || atEnd == started ? started : Line();
}

bool IsCreationDate(const QString &created)
{
    const QRegularExpressionMatch m = groups().match(created);
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    return m.hasMatch() && QDate(2000 + number(3), number(2), number(1)).isValid()
        && QTime(number(4), number(5)).isValid();
}

bool IsFactoryDate(const QString &created)
{
    return created == kFactoryCreated;
}

QString Describe(const QString &created)
{
    const QRegularExpressionMatch m = groups().match(created);
    if (!m.hasMatch())
        return created;
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5));
}

Verdict Compare(const Identity &owner, const Identity &connected)
{
    if (owner.IsNone())
        return Verdict::NoOwner;
    if (!IsCreationDate(connected.created))
        return Verdict::NotSaid;
    // A link never lost since: the exchange behind it is the one, unless its programming
    // was created anew meanwhile.
    if (!owner.line.IsNone() && owner.line == connected.line)
        return differs(owner.created, connected.created) ? Verdict::OtherDate : Verdict::Same;
    if (owner.created.isEmpty())
        return Verdict::NotNamed;
    if (owner.created != connected.created)
        return Verdict::OtherDate;
    if (differs(owner.version, connected.version) || differs(owner.hardware, connected.hardware))
        return Verdict::OtherUnit;
    if (IsFactoryDate(connected.created))
        return Verdict::FactoryDate;
    // The same date behind another server may be another unit created the same minute.
    if (differs(owner.line.road, connected.line.road))
        return Verdict::OtherServer;
    return Verdict::Same;
}

} // namespace exchangeid
