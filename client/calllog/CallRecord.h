#pragma once
// The exchange's 26-byte call record and the texts the call log makes of it: the
// entry the call-log page keeps, the row its list and the continuous-print list
// show, the print line, and the CSV and LOG files of the export. No windows here.
#include "client/calllog/CallStore.h"
#include "model/TariffRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CConfigModel;

namespace net {

namespace calllog {

constexpr int kRecordSize = 26;
// Payload byte 1 of a query answer or a broadcast.
enum : int { kQueryAccepted = 2, kCallData = 3 };
// Call kinds of record byte 20.
enum : int { kIncoming = 1, kOutgoing = 2, kUnanswered = 5 };
// The cost text of a call that costs nothing.
inline constexpr const char *kNoCost = "--------";
// What the title line of an exported file starts with.
inline constexpr char kTitlePrefix[] = "VELTO Lirna SpA";
// Columns of a LOG line, each followed by one blank; a longer value pushes the rest.
inline constexpr int kLogWidths[9] = {6, 8, 6, 10, 20, 10, 6, 10, 10};

// Record fields without the numbering plan.
struct RawCall {
    int partyA = 0;
    int partyB = 0;
    int kind = 0;
    QString number;    // at most 26 characters
    QDate date;        // PABX clock, taken as local time
    QTime start;
    qint64 duration = 0; // seconds, never wrapped at a day
    int transferred = 0;
};
RawCall DecodeRecord(const unsigned char *bytes);

// The entry the call-log page keeps: parties through the numbering plan ("--" when
// none), texts, date, start and the whole duration, then priced with the model's
// tariffs (band set, cost in euro). Unanswered calls cost nothing.
void ParseCallRecord(const unsigned char *bytes, CallLogEntry &entry, CConfigModel &model);

// "%02d/%02d/%04d", "%02d:%02d:%02d"; a duration keeps every hour (25:00:00).
QString FormatDate(const QDate &date);
QString FormatTime(const QTime &time);
QString FormatDuration(qint64 seconds);
qint64 EntryDuration(const CallLogEntry &entry);
// The time of day so many seconds after midnight (a duration of a day or more wraps).
QTime TimeOfDay(qint64 seconds);
// "%.2lf" of an amount in euro, "--------" for 0.
QString CostText(double euro);

// One row of a list.
struct CallRow {
    QString line, extension, type, number, date, start, duration, cost, band;
    int transferred = 0;
    int image = 5;
};
// The list icon of a row: 0 unanswered, 1/3 incoming (transferred), 2/4 outgoing, 5 other.
int RowImage(const QString &type, int transferred);
// The row of an entry, priced anew with the model's tariffs (start seconds dropped,
// as the list has always priced).
CallRow PriceEntry(const CallLogEntry &entry, CConfigModel &model);
// The two halves of it: the cost in cents and the band, and the row of a price.
double PriceCall(const CallLogEntry &entry, CConfigModel &model, QString *band);
CallRow RowOf(const CallLogEntry &entry, double cost, const QString &band);

// The continuous-print row of a broadcast record (parties at index 0 stay empty).
CallRow BroadcastRow(const unsigned char *bytes, CConfigModel &model);
// Print line of the printer queue and the daily file.
QString PrintLine(const CallRow &row);
// Column-title line of the continuous printout and the daily file (translated titles).
QString PrintTitleLine();
// "PrintLog_DD-MM-YYYY.txt" of the call's local date.
QString DailyLogName(const QDate &date);

// Export: the title line every file starts with, and the whole text in CSV or LOG:
// the lines before the calls, then a line a call.
QString ExportTitle();
QStringList ExportLines(const QList<CallRow> &rows, bool csv);
QStringList ExportHead(bool csv);
QString ExportLine(const CallRow &row, bool csv);
// Nine values as a line of the file: CSV fields joined by ';', or LOG columns.
QString ExportJoin(const QStringList &values, bool csv);
// A CSV field a spreadsheet takes as text: quoted when it holds ';', a quote or a
// line end; behind an apostrophe when it would run as a formula ("--" would not).
QString CsvField(const QString &text);

// Writes the lines (each ended by CR LF, Windows-1252) through a temporary file; a
// file that cannot be written is said to the user and false returned.
bool WriteTextFile(const QString &path, const QStringList &lines);

// With progress, told how far the work has come (in thousandths) every few thousand
// calls: false from it stops the work.
using WorkProgress = std::function<bool(int permille)>;
// Writes an export of `count` calls as WriteTextFile does, made and written one
// row(k) at a time: its memory does not grow with the calls. A stopped writing
// leaves what the path held as it was. ASCII as it is; UTF-8 behind its byte-order
// mark when a title holds a character beyond ASCII ("Línea", "Durée"), which every
// spreadsheet opens as written.
// Own: the program vouches for every value listed; the file is written in its own
// layout (CallFileReader knows it by that wherever it is read) and remembered as its
// own (model/OwnFiles.h). InDoubt: the list holds called numbers read from a file that
// may have lost their leading zeros: a CSV file's title line is written as wide as the
// calls, as a spreadsheet writes it, and the file is not remembered, so that reading it
// again names them as the first reading did.
enum class WriteResult { Written, Failed, Cancelled };
enum class Vouch { Own, InDoubt };
WriteResult WriteCallFile(const QString &path, bool csv, qsizetype count, const std::function<CallRow(qsizetype)> &row,
                          const WorkProgress &progress = {}, Vouch vouch = Vouch::Own);
// Calls between two words of progress.
constexpr qsizetype kCallsAStep = 4096;

// Import. A file is read when one of its first three lines starts with the title
// prefix; then every further non-empty line must be a sound call, or nothing is read
// (CallFileReader.h says how).
struct ImportResult {
    bool fileRead = false; // its bytes were read: the text decided (else the file could not be)
    bool ok = false;       // every line read
    bool cancelled = false; // the user stopped the reading
    QString error;          // why not (translated): the system's reason, no title, the first bad line and field
    QString notice;        // read, and what the user is told of it (translated), or empty
    // Called numbers that lost their leading zeros or may have, named in the notice.
    bool numbersInDoubt = false;
    CallStore calls;
};
// What the page holds: a file of more calls is refused, naming the limit.
constexpr qint64 kMaxCalls = 2'500'000;
// A call line as the page writes it, at its widest (the LOG line with a number of
// 26 digits and every other column full, and its line end), is shorter than this.
constexpr qint64 kLongestCallLine = 128;
// The largest file read: every file the page writes of kMaxCalls calls, with room
// for its head. A file of UTF-16 takes two bytes a character: one of more calls than
// half of these fits once saved again in one byte a character (UTF-8 or ANSI).
constexpr qint64 kMaxCallFileSize = kMaxCalls * kLongestCallLine + 4096;
// With progress, told how far the reading has come (in thousandths of the file) every
// few thousand lines: false from it stops the reading (ImportResult::cancelled).
using ReadProgress = WorkProgress;
ImportResult ReadCallFile(const QString &path, bool csv, const ReadProgress &progress = {});
ImportResult ReadCallText(const QByteArray &text, bool csv, const ReadProgress &progress = {});

} // namespace calllog

} // namespace net
