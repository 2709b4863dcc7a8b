#pragma once
// Reads a call-log file the page saved ("Salva"), as it is or as a spreadsheet saved
// it again: any separator, quoting, character set and line end the CSV reader takes
// (platform/core/CsvReader.h), the columns found by their titles in any language,
// order, case or quoting, dates with the day or the month first as the file's own
// dates show. A piece at a time, so that a window can show the progress and stop.
// Every call must be sound, or nothing is read; what was read in another way than
// the file shows (an order of day and month assumed, cells outside the columns left
// out, costs that are no number, the character set the titles show, the marks of a
// spreadsheet that read the columns as numbers, called numbers that lost their
// leading zeros or may have, by what each can be on the numbering plan
// (model/LeadingZeros.h)) is told in the notice. A file the program wrote itself and
// nobody changed is read as written: none of that is a guess there. It is known by its
// own layout, wherever it is read: its title line alone on the first line (a
// spreadsheet writes every line as wide as the calls: "titolo;;;;;;;;"), an empty line,
// the column titles, and each call line byte for byte what the page writes for the call
// it holds, every line ended alike (CR LF, or LF after a copy that changed them); or,
// on the computer that wrote it, by its digest (model/OwnFiles.h).
#include "client/calllog/CallRecord.h"
#include "model/LeadingZeros.h"
#include "model/OwnFiles.h"
#include "platform/core/CsvReader.h"

#include <QByteArray>
#include <vector>

namespace net {

namespace calllog {

class CallFileReader
{
public:
    // maxCalls: the calls a file may hold (tests give fewer than the page's).
    CallFileReader(QByteArray bytes, bool csv, qint64 maxCalls = kMaxCalls);

    // Reads up to `records` more lines of the file; false once it is read to its end
    // or refused.
    bool Step(int records);
    // How far the reading has come, in thousandths of the file.
    int Permille() const;
    // The outcome, once Step returned false.
    ImportResult TakeResult();

private:
    // Seek: the column titles are not on the line after the title: they are looked
    // for among the calls (a file sorted with them), which are then read from the top.
    enum class Phase { Title, Titles, Seek, Calls, Done };
    struct RawDate {
        quint16 year;
        quint8 first, second;
        bool yearFirst; // "2012-05-07": month and day in this order, whatever the others
    };
    void readRecord();
    void readTitles();
    // The columns from a line of titles; false when it holds none (nothing refused).
    bool takeTitles(const platform::csv::Reader &line);
    void seekTitles();
    void readCall();
    void readCost(QByteArrayView text, CallLogEntry &entry);
    // What the called numbers tell of zeros a spreadsheet took, when they do.
    QString zerosNotice() const;
    // The first mark of a spreadsheet that read the columns as numbers, dates and times.
    void noteRetyped(int field, QByteArrayView text);
    QString retypedNotice() const;
    QString decode(QByteArrayView bytes) const;
    bool isTitle(const platform::csv::Reader &reader) const;
    bool isTitleLine(const platform::csv::Reader &reader) const;
    // The file is refused: nothing of it is kept.
    void refuse(const QString &error);
    // A field of the record holds U+FFFD: the file is refused saying which character
    // set to open it in.
    bool lostLetters(const platform::csv::Reader &reader);
    void finish();
    // The file's digest up to where the reading came (all of it at the end), when a file
    // of its size was written here.
    void digest(qsizetype upTo);
    // The record is what the page writes for it (expected, without its line end), or
    // the file is not in the program's own layout.
    void ownLine(int at, const QString &expected);
    void ownTitle();
    void ownTitles();
    // dayFirst: its date is one day first.
    void ownCall(const QByteArrayView f[], bool dayFirst);

    bool m_csv;
    qint64 m_maxCalls;
    platform::csv::Reader m_reader;
    Phase m_phase = Phase::Title;
    ImportResult m_result;
    int m_columns[9];            // the file's field of each column, -1 when missing
    std::vector<bool> m_ignored; // fields of no column
    qsizetype m_titled = 0;      // the fields up to the last one with a title
    qsizetype m_extraCells = 0;
    int m_extraLine = 0, m_extraField = 0;
    int m_titleLine = 0;
    platform::csv::Reader m_ahead; // Seek: the reading that looks for the titles
    int m_titlesLine = 0;          // the column titles found among the calls
    bool m_sought = false;
    // Costs whose sign may be a decimal sign or a thousands separator ("1,235"): read
    // once the file's other costs tell which; the first is named when none does.
    struct OpenCost {
        qsizetype call;
        char sign;
        double asDecimal, asThousands;
        int line;
        QString text;
    };
    std::vector<OpenCost> m_openCosts;
    int m_openLine = 0;
    QString m_openText;
    char m_decimal = 0; // the decimal sign the costs showed, 0 until one did
    // Costs that are no number, and numbers past what a cost can be: the calls are
    // read without them, and told; how many, and the first one in the file (a cost
    // read two ways is only known at the end).
    struct BadCosts {
        qsizetype count = 0;
        int line = 0;
        QString text;
        void note(int atLine, const QString &what)
        {
            if (count++ == 0 || atLine < line) {
                line = atLine;
                text = what;
            }
        }
    };
    BadCosts m_notNumbers, m_tooLarge;
    int m_retypedLine = 0, m_retypedField = 0;
    // The called numbers, by what each can be on the numbering plan.
    model::LeadingZeros m_zeros{model::LeadingZeros::Numbers};
    QString m_numberField; // the column's title, as the messages name a field
    QString m_retyped;
    // The character set the column titles showed (IBM-850, Mac Roman); none: the file's own.
    const platform::csv::ForeignCharset *m_foreign = nullptr;
    // The calls' dates as written, and which order of day and month they allow.
    std::vector<RawDate> m_dates;
    bool m_dayFirst = true, m_monthFirst = true, m_eitherWay = false;
    // The first date written year first, and the first written otherwise: their line and text.
    int m_yearFirstLine = 0, m_otherDateLine = 0;
    QString m_yearFirstDate, m_otherDate;
    RawDate m_yearFirst{};
    // The bytes as given, while they may be a file written here; and how far they are digested.
    QByteArray m_mayBeOwn;
    model::OwnFiles::Digest m_digest;
    bool m_writtenHere = false;
    // Whether every record so far is what the page writes, in its order; the records
    // checked, and the line end of the first.
    bool m_ownLayout = true;
    int m_ownLines = 0;
    QString m_lineEnd;
    QByteArray m_lineEndBytes;
};

} // namespace calllog

} // namespace net
