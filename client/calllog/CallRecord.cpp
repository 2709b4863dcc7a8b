#include "client/calllog/CallRecord.h"

#include "platform/core/DurableFile.h"
#include "platform/core/GuardedMapping.h"
#include "client/calllog/CallFileReader.h"
#include "model/ConfigModel.h"
#include "model/OwnFiles.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/CsvReader.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace net {

namespace calllog {

namespace {
constexpr qint64 kDay = 86400;
const QDate kEpoch(2000, 1, 1);

QString pad(const QString &text, int width, bool left = true)
{
    return left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
}
} // namespace

QTime TimeOfDay(qint64 seconds)
{
    return QTime(0, 0).addSecs(int(seconds % kDay));
}

RawCall DecodeRecord(const unsigned char *b)
{
    RawCall c;
    c.partyA = b[0];
    c.partyB = b[1];
    c.number = CUtility::DecodePackedDigits(b + 2, 26);
    // Unsigned: a count past 2^31 is a later date, never one before 2000.
    const quint32 count = (quint32(b[16]) << 24) | (quint32(b[17]) << 16) | (quint32(b[18]) << 8) | b[19];
    c.date = kEpoch.addDays(qint64(count / kDay));
    c.start = TimeOfDay(count);
    c.kind = b[20];
    c.duration = c.kind == kUnanswered ? 0 : (qint64(b[21]) << 16) | (qint64(b[22]) << 8) | b[23];
    c.transferred = (b[25] & 0x04) ? 1 : 0;
    return c;
}

namespace {
// A call from the exchange is marked transferred only where its list icon says so (an
// incoming or outgoing call); a file's own mark is kept as read.
int ExchangeTransferMark(const QString &type, int transferred)
{
    return (type == QLatin1String("E") || type == QLatin1String("U")) ? transferred : 0;
}
} // namespace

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
    entry.transferred = ExchangeTransferMark(entry.type, c.transferred);
    entry.number = c.number;
    entry.date = c.date;
    entry.start = c.start;
    entry.durationSeconds = c.duration;
    entry.duration = TimeOfDay(c.duration);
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

double PriceCall(const CallLogEntry &entry, CConfigModel &model, QString *band)
{
    // The list prices from the start's hour and minute.
    CallLogEntry priced;
    priced.type = entry.type;
    priced.number = entry.number;
    priced.date = entry.date;
    priced.start = QTime(entry.start.hour(), entry.start.minute());
    priced.durationSeconds = EntryDuration(entry);
    priced.duration = TimeOfDay(priced.durationSeconds);
    const double cost = model.ComputeCallCost(&priced);
    if (band)
        *band = priced.band;
    return cost;
}

CallRow RowOf(const CallLogEntry &entry, double cost, const QString &band)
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
    row.cost = CostText(cost * 0.01);
    row.band = band;
    return row;
}

CallRow PriceEntry(const CallLogEntry &entry, CConfigModel &model)
{
    QString band;
    const double cost = PriceCall(entry, model, &band);
    return RowOf(entry, cost, band);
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
    entry.transferred = ExchangeTransferMark(entry.type, c.transferred);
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
    return platform::csv::QuoteField(text);
}

QString ExportJoin(const QStringList &values, bool csv)
{
    QStringList fields;
    if (csv) {
        for (const QString &v : values)
            fields << CsvField(v);
        return fields.join(u';');
    }
    for (int k = 0; k < 9; ++k)
        fields << pad(values[k], kLogWidths[k]);
    return fields.join(u' ');
}

QStringList ExportHead(bool csv)
{
    const QStringList titles{Loc("Linea"), Loc("Interno"), Loc("Tipo"), Loc("Trasferita"), Loc("Numero"),
                             Loc("Data"), Loc("Ora"), Loc("Durata"), Loc("Costo")};
    return {ExportTitle(), QString(), ExportJoin(titles, csv)};
}

QString ExportLine(const CallRow &r, bool csv)
{
    const QString transferred = r.transferred ? QStringLiteral("S") : QStringLiteral("N");
    return ExportJoin({r.line, r.extension, r.type, transferred, r.number, r.date, r.start, r.duration, r.cost}, csv);
}

QStringList ExportLines(const QList<CallRow> &rows, bool csv)
{
    QStringList out = ExportHead(csv);
    for (const CallRow &r : rows)
        out << ExportLine(r, csv);
    return out;
}

ImportResult ReadCallText(const QByteArray &bytes, bool csv, const ReadProgress &progress)
{
    // Told every few thousand lines: a window that shows it stays painted.
    constexpr int kLinesAStep = 4096;
    CallFileReader reader(bytes, csv, kMaxCalls);
    while (reader.Step(kLinesAStep)) {
        if (progress && !progress(reader.Permille())) {
            ImportResult stopped;
            stopped.fileRead = true;
            stopped.cancelled = true;
            return stopped;
        }
    }
    return reader.TakeResult();
}

namespace {
// The lines one at a time through a temporary file, which takes the path's place
// only when every line was written. In Windows-1252; or, for a file a spreadsheet
// opens (a call file), ASCII as it is and UTF-8 behind its byte-order mark once a line
// holds a character beyond ASCII (the titles of other languages): a line that does after
// ASCII ones starts the file again in UTF-8. own: a call file the program vouches for,
// remembered once written whole as the program's own (model/OwnFiles.h).
WriteResult writeLines(const QString &path, qsizetype count, const std::function<QString(qsizetype)> &line,
                       const WorkProgress &progress, bool spreadsheet, bool own = false)
{
    const auto ascii = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    bool utf8 = false;
    for (;;) {
        platform::SafeFile file(path);
        model::OwnFiles::Digest written;
        const auto write = [&](const QByteArray &bytes) {
            written.Add(bytes);
            return file.Write(bytes);
        };
        bool ok = file.Open() && (!utf8 || write(QByteArray("\xEF\xBB\xBF")));
        bool again = false;
        for (qsizetype k = 0; ok && k < count; ++k) {
            if (progress && k > 0 && k % kCallsAStep == 0 && !progress(int(k * 1000 / count)))
                return WriteResult::Cancelled; // the temporary file goes with `file`
            const QString text = line(k) + QStringLiteral("\r\n");
            if (spreadsheet && !utf8 && !ascii(text)) {
                utf8 = again = true;
                break;
            }
            ok = write(utf8 ? text.toUtf8() : platform::toCp1252(text));
        }
        if (again)
            continue; // the temporary file goes with `file`
        // Said with the system's reason (a full disk, a folder that may not be written).
        const platform::Saved saved = file.Commit();
        if (const QString text = saved.Text(path); !text.isEmpty())
            platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
        if (saved && ok && own)
            model::OwnFiles::Remember(written);
        return saved ? WriteResult::Written : WriteResult::Failed;
    }
}
} // namespace

bool WriteTextFile(const QString &path, const QStringList &lines)
{
    return writeLines(
               path, lines.size(), [&lines](qsizetype k) { return lines[k]; }, {}, false)
        == WriteResult::Written;
}

WriteResult WriteCallFile(const QString &path, bool csv, qsizetype count, const std::function<CallRow(qsizetype)> &row,
                          const WorkProgress &progress, Vouch vouch)
{
    QStringList head = ExportHead(csv);
    // Its title line as a spreadsheet writes it, as wide as the calls: not the
    // program's own layout.
    if (vouch == Vouch::InDoubt && csv)
        head[0] += QString(qsizetype(std::size(kLogWidths)) - 1, u';');
    return writeLines(
        path, head.size() + count,
        [&](qsizetype k) { return k < head.size() ? head[k] : ExportLine(row(k - head.size()), csv); }, progress,
        vouch == Vouch::Own);
}

namespace {
// Why a file past kMaxCallFileSize is not read: the limit, and for a file of UTF-16
// the save that takes half its bytes.
QString tooLargeText(const QString &path, qint64 size)
{
    QString text = Loc("Il file è troppo grande: la pagina legge file fino a %1 MB, al più %2 chiamate.")
                       .arg(kMaxCallFileSize / 1000000)
                       .arg(kMaxCalls);
    QByteArray head;
    platform::readRegularFile(path, 4096, head);
    if (platform::csv::DetectCharset(head) == platform::csv::Charset::Utf16 && size / 2 <= kMaxCallFileSize)
        text += u' '
            + Loc("È scritto in UTF-16 (due byte a carattere): salvato di nuovo in UTF-8 o ANSI occupa la metà e può "
                  "essere letto.");
    return text;
}
} // namespace

ImportResult ReadCallFile(const QString &path, bool csv, const ReadProgress &progress)
{
    // A file of calls is read where it lies: the system brings its pages in as the
    // reading reaches them, and what the program keeps grows with the calls alone.
    QFile file;
    platform::FileError error;
    const platform::FileRead opened = platform::openRegularFile(path, kMaxCallFileSize, file, &error);
    if (opened != platform::FileRead::Ok) {
        ImportResult r;
        r.error = opened == platform::FileRead::CannotOpen ? platform::CannotReadText(path, error)
            : opened == platform::FileRead::NotAFile       ? Loc("Tipo di file errato")
                                                           : tooLargeText(path, QFileInfo(path).size());
        return r;
    }
    const qint64 size = file.size();
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    // Another program may cut the file (a log rotated) or write it while it is read:
    // what was read then is not the file, and is refused.
    const auto changed = [&] {
        const QFileInfo now(path);
        return now.size() != size || now.lastModified() != modified;
    };
    const auto refuseChanged = [&] {
        ImportResult r;
        r.error = Loc("Il file %1 è stato cambiato da un altro programma mentre veniva letto: non è stato letto. "
                      "Riprovare quando l'altro programma ha finito di scriverlo.")
                      .arg(QDir::toNativeSeparators(path));
        return r;
    };
    const platform::GuardedMapping mapped(file.handle(), size);
    if (mapped.data()) {
        ImportResult r = ReadCallText(QByteArray::fromRawData(mapped.data(), qsizetype(size)), csv, progress);
        if (!r.cancelled && (mapped.cut() || changed()))
            return refuseChanged();
        return r;
    }
    // A file system that cannot map: read whole.
    file.close();
    QByteArray bytes;
    const platform::FileRead read = platform::readRegularFile(path, kMaxCallFileSize, bytes, &error);
    if (read != platform::FileRead::Ok) {
        ImportResult r;
        r.error = read == platform::FileRead::CannotOpen ? platform::CannotReadText(path, error)
            : read == platform::FileRead::NotAFile       ? Loc("Tipo di file errato")
                                                         : tooLargeText(path, bytes.size());
        return r;
    }
    if (bytes.size() != size || changed())
        return refuseChanged();
    return ReadCallText(bytes, csv, progress);
}

} // namespace calllog

} // namespace net
