#include "client/calllog/CallRecord.h"

#include "client/tariffs/ProviderCsv.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <cmath>

namespace net {

namespace calllog {

namespace {
constexpr qint64 kDay = 86400;
const QDate kEpoch(2000, 1, 1);
const char kTitlePrefix[] = "VELTO Lirna SpA";
// Columns of a LOG line, each followed by one blank; a longer value pushes the rest.
constexpr int kLogWidths[9] = {6, 8, 6, 10, 20, 10, 6, 10, 10};

QString pad(const QString &text, int width, bool left = true)
{
    return left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
}

QTime timeOfDay(qint64 seconds)
{
    return QTime(0, 0).addSecs(int(seconds % kDay));
}
} // namespace

RawCall DecodeRecord(const unsigned char *b)
{
    RawCall c;
    c.partyA = b[0];
    c.partyB = b[1];
    c.number = CUtility::DecodePackedDigits(b + 2, 26);
    // Unsigned: a count past 2^31 is a later date, never one before 2000.
    const quint32 count = (quint32(b[16]) << 24) | (quint32(b[17]) << 16) | (quint32(b[18]) << 8) | b[19];
    c.date = kEpoch.addDays(qint64(count / kDay));
    c.start = timeOfDay(count);
    c.kind = b[20];
    c.duration = c.kind == kUnanswered ? 0 : (qint64(b[21]) << 16) | (qint64(b[22]) << 8) | b[23];
    c.transferred = (b[25] & 0x04) ? 1 : 0;
    return c;
}

void ParseCallRecord(const unsigned char *bytes, CallLogEntry &entry, CConfigModel &model)
{
    if (!bytes)
        return;
    const RawCall c = DecodeRecord(bytes);
    QString line, extension;
    switch (c.kind) {
    case kIncoming:
        entry.type = QStringLiteral("E");
        line = model.GetPncNumberText(c.partyA);
        extension = model.GetPncNumberText(c.partyB);
        break;
    case kOutgoing:
        entry.type = QStringLiteral("U");
        line = model.GetPncNumberText(c.partyB);
        extension = model.GetPncNumberText(c.partyA);
        break;
    case kUnanswered:
        entry.type = QStringLiteral("N");
        line = model.GetPncNumberText(c.partyA);
        break;
    default:
        break;
    }
    entry.line = line.isEmpty() ? QStringLiteral("--") : line;
    entry.extension = extension.isEmpty() ? QStringLiteral("--") : extension;
    entry.transferred = c.transferred;
    entry.number = c.number;
    entry.date = c.date;
    entry.start = c.start;
    entry.durationSeconds = c.duration;
    entry.duration = timeOfDay(c.duration);
    entry.band.clear();
    entry.cost = c.kind == kUnanswered ? 0.0 : model.ComputeCallCost(&entry) * 0.01;
}

namespace {
// Zero-padded decimal, at least `width` digits (lists format thousands of these).
void appendNumber(QString &out, qint64 value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    for (int k = n; k < width; ++k)
        out += u'0';
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}
} // namespace

QString FormatDate(const QDate &date)
{
    QString out;
    out.reserve(10);
    appendNumber(out, date.day(), 2);
    out += u'/';
    appendNumber(out, date.month(), 2);
    out += u'/';
    appendNumber(out, std::max(date.year(), 0), 4);
    return out;
}

QString FormatTime(const QTime &time)
{
    return FormatDuration(time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

QString FormatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    QString out;
    out.reserve(8);
    appendNumber(out, seconds / 3600, 2);
    out += u':';
    appendNumber(out, (seconds / 60) % 60, 2);
    out += u':';
    appendNumber(out, seconds % 60, 2);
    return out;
}

qint64 EntryDuration(const CallLogEntry &entry)
{
    if (entry.durationSeconds >= 0)
        return entry.durationSeconds;
    return entry.duration.isValid() ? entry.duration.msecsSinceStartOfDay() / 1000 : 0;
}

QString CostText(double euro)
{
    return euro != 0.0 ? QString::number(euro, 'f', 2) : QString::fromLatin1(kNoCost);
}

int RowImage(const QString &type, int transferred)
{
    if (type == QLatin1String("E"))
        return transferred ? 3 : 1;
    if (type == QLatin1String("U"))
        return transferred ? 4 : 2;
    if (type == QLatin1String("N"))
        return 0;
    return 5;
}

CallRow PriceEntry(const CallLogEntry &entry, CConfigModel &model)
{
    CallRow row;
    row.line = entry.line;
    row.extension = entry.extension;
    row.type = entry.type;
    row.number = entry.number;
    row.date = FormatDate(entry.date);
    row.start = FormatTime(entry.start);
    row.duration = FormatDuration(EntryDuration(entry));
    row.transferred = entry.transferred;
    row.image = RowImage(entry.type, entry.transferred);
    // The list prices from the start's hour and minute.
    CallLogEntry priced;
    priced.type = entry.type;
    priced.number = entry.number;
    priced.date = entry.date;
    priced.start = QTime(entry.start.hour(), entry.start.minute());
    priced.durationSeconds = EntryDuration(entry);
    priced.duration = timeOfDay(priced.durationSeconds);
    const double cost = model.ComputeCallCost(&priced);
    row.cost = CostText(cost * 0.01);
    row.band = priced.band;
    return row;
}

CallRow BroadcastRow(const unsigned char *bytes, CConfigModel &model)
{
    const RawCall c = DecodeRecord(bytes);
    CallLogEntry entry;
    auto party = [&](int index) { return index != 0 ? model.GetPncNumberText(index) : QString(); };
    switch (c.kind) {
    case kIncoming:
        entry.type = QStringLiteral("E");
        entry.line = party(c.partyA);
        entry.extension = party(c.partyB);
        break;
    case kOutgoing:
        entry.type = QStringLiteral("U");
        entry.line = party(c.partyB);
        entry.extension = party(c.partyA);
        break;
    case kUnanswered:
        entry.type = QStringLiteral("N");
        entry.line = party(c.partyA);
        break;
    default:
        break;
    }
    entry.number = c.number;
    entry.date = c.date;
    entry.start = c.start;
    entry.durationSeconds = c.duration;
    entry.transferred = c.transferred;
    return PriceEntry(entry, model);
}

QString PrintLine(const CallRow &row)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(pad(row.line, 5), pad(row.extension, 4), pad(row.type, 3), pad(row.number, 20), pad(row.date, 10),
             pad(row.start, 6), pad(row.duration, 10), pad(row.cost, 8, false), pad(row.band, 10));
}

QString PrintTitleLine()
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(pad(Loc("Linea"), 5), pad(Loc("Int."), 4), pad(Loc("Tp."), 3), pad(Loc("Numero"), 20), pad(Loc("Data"), 10),
             pad(Loc("Inizio"), 8), pad(Loc("Durata"), 10), pad(Loc("Costo"), 8, false), pad(Loc("Fascia"), 10));
}

QString DailyLogName(const QDate &date)
{
    return QString::asprintf("PrintLog_%02d-%02d-%04d.txt", date.day(), date.month(), date.year());
}

QString ExportTitle()
{
    QString version = CUtility::GetVersionString(3);
    return QStringLiteral("%1 - Veldmark2Net %2 - %3").arg(QLatin1String(kTitlePrefix), version, Loc("Log chiamate telefoniche"));
}

QString CsvField(const QString &text)
{
    return ProviderCsv::QuoteField(text);
}

QStringList ExportLines(const QList<CallRow> &rows, bool csv)
{
    QStringList out{ExportTitle(), QString()};
    const QStringList titles{Loc("Linea"), Loc("Interno"), Loc("Tipo"), Loc("Trasferita"), Loc("Numero"),
                             Loc("Data"), Loc("Ora"), Loc("Durata"), Loc("Costo")};
    auto join = [&](const QStringList &values) {
        if (csv) {
            QStringList fields;
            for (const QString &v : values)
                fields << CsvField(v);
            return fields.join(u';');
        }
        QStringList fields;
        for (int k = 0; k < 9; ++k)
            fields << pad(values[k], kLogWidths[k]);
        return fields.join(u' ');
    };
    out << join(titles);
    for (const CallRow &r : rows) {
        const QString transferred = (r.image == 3 || r.image == 4) ? QStringLiteral("S") : QStringLiteral("N");
        out << join({r.line, r.extension, r.type, transferred, r.number, r.date, r.start, r.duration, r.cost});
    }
    return out;
}

bool ParseDateText(const QString &text, QDate *date)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

bool ParseTimeText(const QString &text, bool duration, qint64 *seconds)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,5})[:.]([0-9]{1,2})[:.]([0-9]{1,2})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const qint64 h = m.captured(1).toLongLong();
    const int min = m.captured(2).toInt();
    const int s = m.captured(3).toInt();
    if (min > 59 || s > 59 || (!duration && h > 23) || (duration && h * 3600 + min * 60 + s > 0xFFFFFF))
        return false;
    *seconds = h * 3600 + min * 60 + s;
    return true;
}

namespace {
// What fillEntry checks, in its order; -1 is a sound line.
enum Field : int { Sound = -1, FieldCount, Line, Extension, Kind, Transferred, Number, Date, Start, Duration, Cost };
const char *const kFieldNames[] = {"Numero di campi", "Linea", "Interno", "Tipo", "Trasferita",
                                   "Numero", "Data", "Ora", "Durata", "Costo"};

void nameField(int field, QString *badField)
{
    if (badField && field != Sound)
        *badField = QString::fromUtf8(kFieldNames[field]);
}

// Fields 1-9 after splitting, into the entry; else the first bad field.
int fillEntry(const QStringList &f, CallLogEntry &entry)
{
    if (f.size() != 9)
        return FieldCount;
    static const QRegularExpression party(QStringLiteral("^[0-9A-Za-z*#-]{0,12}$"));
    if (!party.match(f[0]).hasMatch())
        return Line;
    if (!party.match(f[1]).hasMatch())
        return Extension;
    if (!f[2].isEmpty() && f[2] != QLatin1String("E") && f[2] != QLatin1String("U") && f[2] != QLatin1String("N"))
        return Kind;
    if (f[3] != QLatin1String("S") && f[3] != QLatin1String("N"))
        return Transferred;
    static const QRegularExpression number(QStringLiteral("^[0-9*P#]{0,26}$"));
    if (!number.match(f[4]).hasMatch())
        return Number;
    QDate date;
    if (!ParseDateText(f[5], &date))
        return Date;
    qint64 start = 0, duration = 0;
    if (!ParseTimeText(f[6], false, &start))
        return Start;
    if (!ParseTimeText(f[7], true, &duration))
        return Duration;
    // A spreadsheet of the user's locale may have written "0,35".
    double cost = 0.0;
    if (f[8] != QLatin1String(kNoCost) && !ProviderCsv::ParseCost(f[8], &cost))
        return Cost;
    entry.line = f[0];
    entry.extension = f[1];
    entry.type = f[2];
    entry.transferred = f[3] == QLatin1String("S") ? 1 : 0;
    entry.number = f[4];
    entry.date = date;
    entry.start = timeOfDay(start);
    entry.durationSeconds = duration;
    entry.duration = timeOfDay(duration);
    entry.cost = cost;
    return Sound;
}

// Splits a CSV line at ';' outside quotes; an apostrophe that guards a formula goes.
bool splitCsv(const QString &line, QStringList *out)
{
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (ch == u';') {
            out->append(field);
            field.clear();
            wasQuoted = false;
        } else {
            field += ch;
        }
    }
    if (quoted)
        return false;
    out->append(field);
    for (QString &f : *out)
        if (f.size() > 1 && f.front() == u'\'' && QStringLiteral("=+-@\t\r").contains(f[1]))
            f.remove(0, 1);
    return true;
}
} // namespace

bool ParseCsvLine(const QString &line, CallLogEntry &entry, QString *badField)
{
    QStringList f;
    const int bad = line.isEmpty() || !splitCsv(line, &f) ? FieldCount : fillEntry(f, entry);
    nameField(bad, badField);
    return bad == Sound;
}

namespace {
// The nine columns as the export wrote them: a value fills its width, or runs on to
// the next blank when it is longer; an empty one (a call of another kind has no
// type) leaves its column blank. Empty when the line is no such line.
QStringList logColumns(const QString &line)
{
    QStringList f;
    qsizetype pos = 0;
    for (int k = 0; k < 9; ++k) {
        if (k > 0) {
            if (pos < line.size() && line[pos] != u' ')
                return {};
            ++pos;
        }
        qsizetype end = std::min(pos + kLogWidths[k], line.size());
        while (end < line.size() && line[end] != u' ')
            ++end;
        f << (pos < end ? line.mid(pos, end - pos).trimmed() : QString());
        pos = end;
    }
    if (pos < line.size() && !line.mid(pos).trimmed().isEmpty())
        return {};
    return f;
}
} // namespace

bool ParseLogLine(const QString &line, CallLogEntry &entry, QString *badField)
{
    const QStringList columns = logColumns(line);
    const int byColumns = columns.isEmpty() ? FieldCount : fillEntry(columns, entry);
    if (byColumns == Sound)
        return true;
    // A file aligned by hand: fields end at blanks; an empty number moves the date fifth.
    QStringList f = line.split(u' ', Qt::SkipEmptyParts);
    if (f.size() == 8 && f[4].contains(u'/'))
        f.insert(4, QString());
    const int byBlanks = fillEntry(f, entry);
    // Named: the field where the reading that got further stopped.
    nameField(byBlanks == Sound ? Sound : std::max(byColumns, byBlanks), badField);
    return byBlanks == Sound;
}

namespace {
// A spreadsheet saves a CSV again with every line as wide as the widest: the empty
// line becomes ";;;;;;;;", the title gets empty fields after it, and may be quoted.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    if (!splitCsv(line, &fields))
        return {line};
    while (fields.size() > 1 && fields.last().trimmed().isEmpty())
        fields.removeLast();
    return fields;
}

bool isEmptyLine(const QString &line, bool csv)
{
    return csv ? csvFields(line).join(QString()).trimmed().isEmpty() : line.trimmed().isEmpty();
}

bool isTitle(const QString &line, bool csv)
{
    return (csv ? csvFields(line).constFirst() : line).startsWith(QLatin1String(kTitlePrefix));
}
} // namespace

ImportResult ReadCallText(const QByteArray &bytes, bool csv)
{
    ImportResult result;
    QStringList lines = platform::fromCp1252(bytes).split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    int first = -1;
    for (int k = 0; k < 3 && k < lines.size(); ++k) {
        if (isTitle(lines[k], csv)) {
            first = k + 1;
            break;
        }
    }
    result.fileRead = true;
    if (first < 0) {
        result.error = Loc("Il file non ha la riga del titolo di un log chiamate: non è stato letto.");
        return result;
    }
    // An empty line and the column titles (in the language of the exporter) follow
    // the title: the first line after it that is no call is taken for the titles.
    bool titlesSeen = false;
    for (int k = first; k < lines.size(); ++k) {
        if (isEmptyLine(lines[k], csv))
            continue;
        CallLogEntry entry;
        QString field;
        const bool ok = csv ? ParseCsvLine(lines[k], entry, &field) : ParseLogLine(lines[k], entry, &field);
        if (!ok && !titlesSeen && result.entries.isEmpty()) {
            titlesSeen = true;
            continue;
        }
        titlesSeen = true;
        if (!ok) {
            result.entries.clear();
            result.error = Loc("Riga %1, campo \"%2\" non valido: il file non è stato letto.")
                               .arg(k + 1)
                               .arg(Loc(field.toUtf8().constData()));
            return result;
        }
        result.entries.append(entry);
    }
    result.ok = true;
    return result;
}

bool WriteTextFile(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString &l : lines)
            file.write(platform::toCp1252(l + QStringLiteral("\r\n")));
        if (file.commit())
            return true;
    }
    platform::MessageBox(Loc("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(path)),
                         Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return false;
}

ImportResult ReadCallFile(const QString &path, bool csv)
{
    // A call log file is text; far beyond any log's size it is something else.
    QByteArray bytes;
    platform::FileError error;
    const platform::FileRead read = platform::readRegularFile(path, kMaxCallFileSize, bytes, &error);
    if (read != platform::FileRead::Ok) {
        ImportResult r;
        r.error = read == platform::FileRead::CannotOpen ? platform::CannotReadText(path, error)
            : read == platform::FileRead::NotAFile       ? Loc("Tipo di file errato")
                                                         : Loc("Il file è troppo grande.");
        return r;
    }
    return ReadCallText(bytes, csv);
}

} // namespace calllog

} // namespace net
