#include "client/calllog/CallFileReader.h"

#include "model/ModelLocale.h"
#include "platform/core/Locale.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace net {

namespace calllog {

namespace {

// The columns in the order the page writes them, by their Italian titles.
enum Column : int { Line, Extension, Kind, Transferred, Number, Date, Start, Duration, Cost, kColumns };
const char *const kTitles[kColumns] = {"Linea", "Interno", "Tipo",   "Trasferita", "Numero",
                                       "Data",  "Ora",     "Durata", "Costo"};
// Not a field: a sound call, and a line without the fields of one (the lowest).
constexpr int kSound = -1, kFieldCount = -2;

// A column's title in any language of the program, in lower case.
int columnOfTitle(const QString &text)
{
    static const std::vector<QSet<QString>> titles = [] {
        std::vector<QSet<QString>> out;
        for (const char *italian : kTitles) {
            QSet<QString> lower;
            for (const QString &t : model::WordInEveryLanguage(QString::fromUtf8(italian)))
                lower.insert(t.toLower());
            out.push_back(lower);
        }
        return out;
    }();
    const QString t = text.trimmed().toLower();
    for (int c = 0; c < kColumns; ++c)
        if (titles[size_t(c)].contains(t))
            return c;
    return -1;
}

QString fieldName(int field)
{
    return field == kFieldCount ? Loc("Numero di campi") : Loc(kTitles[field]);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allOf(QByteArrayView v, qsizetype most, bool (*ok)(char))
{
    return v.size() <= most && std::all_of(v.begin(), v.end(), ok);
}

bool isPartyCharacter(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '#' || c == '-';
}

bool isNumberCharacter(char c)
{
    return isDigit(c) || c == '*' || c == 'P' || c == '#';
}

// Digits of [min, max] characters at pos up to a separator, which is passed over.
bool digitsAt(QByteArrayView v, qsizetype &pos, int min, int max, const char *separators, qint64 *out)
{
    qsizetype end = pos;
    qint64 value = 0;
    while (end < v.size() && isDigit(v[end]) && end - pos < max)
        value = value * 10 + (v[end++] - '0');
    if (end - pos < min)
        return false;
    if (separators) {
        if (end >= v.size() || !std::strchr(separators, v[end]))
            return false;
        ++end;
    } else if (end != v.size()) {
        return false;
    }
    pos = end;
    *out = value;
    return true;
}

// "d/m/yyyy" or "m/d/yyyy": the two numbers as written, the order told by the file.
// A spreadsheet of English settings writes the year in two digits: the exchange
// counts from 2000.
bool splitDate(QByteArrayView v, qint64 parts[3])
{
    qsizetype pos = 0;
    if (!digitsAt(v, pos, 1, 2, "/.-", &parts[0]))
        return false;
    // The same sign twice: "7/5/2012", "7.5.2012" (German and Italian typing), "7-5-2012".
    const char sign[2] = {v[pos - 1], 0};
    if (!digitsAt(v, pos, 1, 2, sign, &parts[1]))
        return false;
    const qsizetype yearAt = pos;
    if (!digitsAt(v, pos, 2, 4, nullptr, &parts[2]) || v.size() - yearAt == 3)
        return false;
    if (v.size() - yearAt == 2)
        parts[2] += 2000;
    return true;
}

// A date written year first ("2012/05/07", Gnumeric; "2012-05-07"): year, month and
// day in this order, which no file writes otherwise. Into parts as "d/m/yyyy".
bool splitYearFirst(QByteArrayView v, qint64 parts[3])
{
    qsizetype pos = 0;
    if (!digitsAt(v, pos, 4, 4, "/-.", &parts[2]))
        return false;
    const char sign[2] = {v[pos - 1], 0};
    return digitsAt(v, pos, 1, 2, sign, &parts[1]) && digitsAt(v, pos, 1, 2, nullptr, &parts[0]);
}

// "HH:MM:SS" (or with points): minutes and seconds below 60; a start within a day,
// a duration within the record's 24 bits. A spreadsheet of English (USA) settings
// writes both on a 12-hour clock ("09:00:00 AM", "12:02:05 AM" for 0:02:05).
bool parseClock(QByteArrayView v, bool duration, qint64 *seconds)
{
    int half = -1; // 0 AM, 1 PM
    if (v.size() > 3 && v[v.size() - 3] == ' ') {
        const QByteArrayView mark = v.sliced(v.size() - 2);
        if (mark.compare("AM", Qt::CaseInsensitive) == 0)
            half = 0;
        else if (mark.compare("PM", Qt::CaseInsensitive) == 0)
            half = 1;
        else
            return false;
        v = v.first(v.size() - 3);
    }
    qsizetype pos = 0;
    qint64 h = 0, m = 0, s = 0;
    if (!digitsAt(v, pos, 1, 5, ":.", &h) || !digitsAt(v, pos, 1, 2, ":.", &m) || !digitsAt(v, pos, 1, 2, nullptr, &s))
        return false;
    if (half >= 0) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + 12 * half;
    }
    if (m > 59 || s > 59 || (!duration && h > 23) || (duration && h * 3600 + m * 60 + s > 0xFFFFFF))
        return false;
    *seconds = h * 3600 + m * 60 + s;
    return true;
}

// The nine fields of a call into the entry (its date and cost apart); else the first
// bad field. *yearFirst: the date was written so.
int parseCall(const QByteArrayView f[kColumns], CallLogEntry &entry, qint64 date[3], bool *yearFirst)
{
    if (!allOf(f[Line], 12, isPartyCharacter))
        return Line;
    if (!allOf(f[Extension], 12, isPartyCharacter))
        return Extension;
    if (!f[Kind].isEmpty() && f[Kind] != "E" && f[Kind] != "U" && f[Kind] != "N")
        return Kind;
    if (f[Transferred] != "S" && f[Transferred] != "N")
        return Transferred;
    if (!allOf(f[Number], 26, isNumberCharacter))
        return Number;
    *yearFirst = false;
    if (!splitDate(f[Date], date)) {
        if (!splitYearFirst(f[Date], date))
            return Date;
        *yearFirst = true;
    }
    qint64 start = 0, duration = 0;
    if (!parseClock(f[Start], false, &start))
        return Start;
    if (!parseClock(f[Duration], true, &duration))
        return Duration;
    entry.line = QString::fromLatin1(f[Line]);
    entry.extension = QString::fromLatin1(f[Extension]);
    entry.type = QString::fromLatin1(f[Kind]);
    entry.transferred = f[Transferred] == "S" ? 1 : 0;
    entry.number = QString::fromLatin1(f[Number]);
    entry.start = TimeOfDay(start);
    entry.durationSeconds = duration;
    entry.duration = TimeOfDay(duration);
    entry.cost = 0.0;
    return kSound;
}

// The nine columns of a LOG line as the export wrote them: a value fills its width,
// or runs on to the next blank when it is longer; an empty one (a call of another
// kind has no type) leaves its column blank. False when the line is no such line.
bool logColumns(QByteArrayView line, QByteArrayView f[kColumns])
{
    qsizetype pos = 0;
    for (int k = 0; k < kColumns; ++k) {
        if (k > 0) {
            if (pos < line.size() && line[pos] != ' ')
                return false;
            ++pos;
        }
        qsizetype end = std::min<qsizetype>(pos + kLogWidths[k], line.size());
        while (end < line.size() && line[end] != ' ')
            ++end;
        f[k] = pos < end ? line.sliced(pos, end - pos).trimmed() : QByteArrayView();
        pos = end;
    }
    return pos >= line.size() || line.sliced(pos).trimmed().isEmpty();
}

// A file aligned by hand: fields end at blanks; an empty number moves the date fifth.
bool logWords(QByteArrayView line, QByteArrayView f[kColumns])
{
    QByteArrayView words[kColumns + 1];
    int n = 0;
    qsizetype pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const qsizetype from = pos;
        while (pos < line.size() && line[pos] != ' ')
            ++pos;
        if (pos > from) {
            if (n == kColumns + 1)
                return false;
            words[n++] = line.sliced(from, pos - from);
        }
    }
    if (n == kColumns - 1 && words[4].contains('/')) {
        std::copy(words + 4, words + n, words + 5);
        words[4] = {};
        ++n;
    }
    if (n != kColumns)
        return false;
    std::copy(words, words + kColumns, f);
    return true;
}

bool digitsOnly(QByteArrayView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isDigit);
}

// The forms the page writes: a date day first with two digits ("07/05/2012"), a start
// "09:00:00", a duration of every hour ("00:02:05", "100:00:00"), a cost of two
// decimals ("0.35", "1234.50") or "--------".
bool pageForms(const QByteArrayView f[kColumns])
{
    const auto clock = [](QByteArrayView v, bool duration) {
        const qsizetype n = v.size();
        return n >= 8 && (duration || n == 8) && (n == 8 || v[0] != '0') && v[n - 3] == ':' && v[n - 6] == ':'
            && digitsOnly(v.first(n - 6)) && digitsOnly(v.sliced(n - 5, 2)) && digitsOnly(v.sliced(n - 2));
    };
    const QByteArrayView d = f[Date], c = f[Cost];
    const qsizetype dot = c.indexOf('.');
    return d.size() == 10 && d[2] == '/' && d[5] == '/' && digitsOnly(d.first(2)) && digitsOnly(d.sliced(3, 2))
        && digitsOnly(d.sliced(6)) && clock(f[Start], false) && clock(f[Duration], true)
        && (c == kNoCost
            || (dot > 0 && dot == c.size() - 3 && (dot == 1 || c[0] != '0') && digitsOnly(c.first(dot))
                && digitsOnly(c.sliced(dot + 1))));
}

} // namespace

CallFileReader::CallFileReader(QByteArray bytes, bool csv, qint64 maxCalls)
    : m_csv(csv), m_maxCalls(maxCalls),
      m_reader(bytes, csv ? platform::csv::Reader::Fields : platform::csv::Reader::WholeLines), m_ahead(QByteArray())
{
    std::fill(std::begin(m_columns), std::end(m_columns), -1);
    // The page never writes UTF-16.
    m_ownLayout = m_reader.charset() != platform::csv::Charset::Utf16;
    if (model::OwnFiles::MayKnow(bytes.size()))
        m_mayBeOwn = std::move(bytes);
    m_result.fileRead = true;
    m_numberField = Loc("\"%1\"").arg(fieldName(Number));
}

int CallFileReader::Permille() const
{
    if (m_reader.total() <= 0)
        return 1000;
    // A file read twice (its titles sought first): each reading half the bar.
    if (m_phase == Phase::Seek)
        return int(m_ahead.position() * 500 / m_ahead.total());
    const int permille = int(m_reader.position() * 1000 / m_reader.total());
    return m_sought ? 500 + permille / 2 : permille;
}

bool CallFileReader::Step(int records)
{
    for (int k = 0; k < records && m_phase != Phase::Done; ++k) {
        if (m_phase == Phase::Seek)
            seekTitles();
        else if (m_reader.Next())
            readRecord();
        else
            finish();
    }
    // Digested as far as it is read (what the reader skips, a mark, counted with it).
    const qsizetype skipped = m_mayBeOwn.size() - m_reader.total();
    digest(std::max(m_reader.position(), m_phase == Phase::Seek ? m_ahead.position() : 0) + skipped);
    return m_phase != Phase::Done;
}

void CallFileReader::ownLine(int at, const QString &expected)
{
    // at: the record's place in the page's file (the title, the empty line, the column titles).
    const int line = m_ownLines++;
    m_ownLayout = m_ownLayout && line == at && m_reader.text(m_reader.record()) == expected + m_lineEnd;
}

void CallFileReader::ownTitle()
{
    // "VELTO Lirna SpA - Veldmark2Net 02.31 - Log chiamate telefoniche", alone on the
    // file's first line, in any version and language of the program; its line end is
    // every line's.
    QString text = m_reader.text(m_reader.record());
    m_lineEnd = text.endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
        : text.endsWith(u'\n')                       ? QStringLiteral("\n")
                                                     : QString();
    text.chop(m_lineEnd.size());
    m_lineEndBytes = m_lineEnd.toLatin1();
    const QString lead = QLatin1String(kTitlePrefix) + QStringLiteral(" - Veldmark2Net ");
    const qsizetype dash = text.indexOf(QLatin1String(" - "), lead.size());
    bool own = m_reader.recordStart() == 0 && !m_lineEnd.isEmpty() && text.startsWith(lead) && dash > lead.size();
    if (own) {
        const QStringView version = QStringView(text).sliced(lead.size(), dash - lead.size());
        own = std::none_of(version.begin(), version.end(),
                           [](QChar c) { return c.isSpace() || c == u';' || c == u',' || c == u'"'; })
            && model::WordInEveryLanguage(QStringLiteral("Log chiamate telefoniche")).contains(text.mid(dash + 3));
    }
    if (own)
        ownLine(0, text);
    else
        m_ownLayout = false;
}

void CallFileReader::ownTitles()
{
    // The nine titles in the page's order, each as one language of the program writes it.
    QStringList titles;
    QByteArrayView f[kColumns];
    if (!m_csv && !logColumns(m_reader.raw(0), f)) {
        m_ownLayout = false;
        return;
    }
    for (int c = 0; c < kColumns; ++c)
        titles << (m_csv ? m_reader.field(c) : decode(f[c]));
    const bool own = (!m_csv || m_reader.size() == kColumns) && !m_foreign
        && std::all_of(std::begin(kTitles), std::end(kTitles), [&, c = 0](const char *italian) mutable {
                         return model::WordInEveryLanguage(QString::fromUtf8(italian)).contains(titles[c++]);
                     });
    if (own)
        ownLine(2, ExportJoin(titles, m_csv));
    else
        m_ownLayout = false;
}

void CallFileReader::ownCall(const QByteArrayView f[], bool dayFirst)
{
    // A call line as the page writes it: the nine fields as they are, joined by ';' (LOG:
    // each filling its column), in the page's forms, the line end of the title.
    const int line = m_ownLines++;
    if (!m_ownLayout || line < 3 || !dayFirst || !pageForms(f)) {
        m_ownLayout = false;
        return;
    }
    const QByteArrayView record = m_reader.record();
    qsizetype at = 0;
    for (int k = 0; k < kColumns && m_ownLayout; ++k) {
        if (k > 0)
            m_ownLayout = at < record.size() && record[at++] == (m_csv ? ';' : ' ');
        m_ownLayout = m_ownLayout && record.sliced(at).startsWith(f[k]);
        at += f[k].size();
        for (qsizetype width = f[k].size(); !m_csv && m_ownLayout && width < kLogWidths[k]; ++width)
            m_ownLayout = at < record.size() && record[at++] == ' ';
    }
    m_ownLayout = m_ownLayout && record.sliced(at) == QByteArrayView(m_lineEndBytes);
}

void CallFileReader::digest(qsizetype upTo)
{
    upTo = std::min(upTo, m_mayBeOwn.size());
    if (upTo > m_digest.Size())
        m_digest.Add(QByteArrayView(m_mayBeOwn).sliced(m_digest.Size(), upTo - m_digest.Size()));
}

ImportResult CallFileReader::TakeResult()
{
    return std::move(m_result);
}

bool CallFileReader::isTitle(const platform::csv::Reader &reader) const
{
    return reader.field(0).trimmed().startsWith(QLatin1String(kTitlePrefix), Qt::CaseInsensitive);
}

bool CallFileReader::isTitleLine(const platform::csv::Reader &reader) const
{
    if (isTitle(reader))
        return true;
    if (!m_csv)
        return false;
    for (qsizetype c = 0; c < reader.size(); ++c)
        if (!reader.raw(c).trimmed().isEmpty())
            return columnOfTitle(reader.field(c)) >= 0;
    return false;
}

void CallFileReader::refuse(const QString &error)
{
    m_result.ok = false;
    // What the spreadsheet's marks tell may be why.
    m_result.error = m_retyped.isEmpty() ? error : error + u'\n' + retypedNotice();
    m_result.calls.clear();
    std::vector<RawDate>().swap(m_dates);
    std::vector<OpenCost>().swap(m_openCosts);
    m_phase = Phase::Done;
}

QString CallFileReader::decode(QByteArrayView bytes) const
{
    return m_foreign ? platform::csv::DecodeForeign(bytes, *m_foreign) : m_reader.text(bytes);
}

void CallFileReader::noteRetyped(int field, QByteArrayView text)
{
    if (!m_retyped.isEmpty() || !m_csv)
        return;
    m_retypedLine = m_reader.line();
    m_retypedField = field;
    m_retyped = decode(text);
}

QString CallFileReader::retypedNotice() const
{
    return Loc("Riga %1, campo \"%2\": \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come "
               "numeri, date e orari, e i numeri possono aver perso i loro zeri iniziali. %4")
        .arg(m_retypedLine)
        .arg(fieldName(m_retypedField), m_retyped,
             model::LeadingZeros::WhatToDo(model::LeadingZeros::CallLog, model::LeadingZeros::Possible));
}

bool CallFileReader::lostLetters(const platform::csv::Reader &reader)
{
    const qsizetype c = reader.replacedField();
    if (c < 0)
        return false;
    // Our own UTF-8 reads as UTF-8 in any program: a file that lost letters so was in
    // Windows-1252 (an earlier version's, or a person's own).
    refuse(
        Loc("Riga %1, campo %2: \"%3\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto come UTF-8 "
            "un file in Windows-1252 (salvato da una versione precedente, o scritto da una persona o da un altro "
            "programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima (o salvato "
            "di nuovo dalla pagina). %4 Il file non è stato letto.")
            .arg(reader.line())
            .arg(c + 1)
            .arg(reader.field(c).trimmed(), platform::csv::OpenWholeSteps(platform::csv::Windows1252DialogName())));
    return true;
}

void CallFileReader::readRecord()
{
    if (lostLetters(m_reader))
        return;
    switch (m_phase) {
    case Phase::Title:
        if (m_csv && platform::csv::BeginsWithMisreadMark(m_reader.field(0))) {
            refuse(Loc("Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che "
                       "salva in UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri "
                       "\"%1\" e lo ha salvato, e le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al posto "
                       "di \"\u00E8\"). Va ripreso il file com'era prima (o salvato di nuovo dalla pagina). %2 Il "
                       "file non è stato letto.")
                       .arg(platform::csv::Windows1252DialogName(),
                            platform::csv::OpenWholeSteps(platform::csv::Utf8DialogName())));
            return;
        }
        if (isTitle(m_reader)) {
            if (m_reader.line() > 3) {
                refuse(
                    Loc("Riga %1: una riga di titoli è fra le chiamate (il file è stato ordinato insieme ai titoli?): "
                        "non è stato letto.")
                        .arg(m_reader.line()));
                return;
            }
            m_titleLine = m_reader.line();
            m_phase = Phase::Titles;
            ownTitle();
        } else {
            m_ownLayout = false; // the page writes the title first
        }
        return;
    case Phase::Titles:
        if (m_reader.usedSize() > 0)
            readTitles();
        else
            ownLine(1, QString());
        return;
    case Phase::Calls:
        if (m_reader.usedSize() > 0 && m_reader.line() != m_titlesLine)
            readCall();
        else
            m_ownLayout = false;
        return;
    case Phase::Seek:
    case Phase::Done:
        return;
    }
}

void CallFileReader::readTitles()
{
    m_phase = Phase::Calls;
    if (!m_csv) {
        // A LOG file's columns stand where the export put them: its titles are read
        // as such when they are no call.
        CallLogEntry entry;
        QByteArrayView f[kColumns];
        qint64 date[3];
        bool yearFirst = false;
        const QByteArrayView line = m_reader.raw(0);
        if ((logColumns(line, f) && parseCall(f, entry, date, &yearFirst) == kSound)
            || (logWords(line, f) && parseCall(f, entry, date, &yearFirst) == kSound))
            readCall();
        else
            ownTitles();
        return;
    }
    if (takeTitles(m_reader)) {
        ownTitles();
    } else {
        if (m_phase == Phase::Done)
            return;
        // Sorted with the calls: the titles are looked for below; the calls are then
        // read from this line on.
        m_ahead = m_reader;
        m_phase = Phase::Seek;
    }
}

bool CallFileReader::takeTitles(const platform::csv::Reader &reader)
{
    const int line = reader.line();
    int columns[kColumns];
    std::fill(std::begin(columns), std::end(columns), -1);
    std::vector<bool> ignored(size_t(reader.size()), false);
    // Titles that only read in another character set (IBM-850, Mac Roman) show the
    // file is in it: its titles and costs are read so (the calls themselves are ASCII).
    const platform::csv::ForeignCharset *charset = nullptr;
    const auto titleOf = [&](qsizetype c) {
        return charset ? platform::csv::DecodeForeign(reader.raw(c), *charset) : reader.field(c);
    };
    const auto allButCost = [&] {
        QSet<int> found;
        for (qsizetype c = 0; c < reader.size(); ++c)
            found.insert(columnOfTitle(titleOf(c)));
        found.remove(-1);
        found.remove(Cost);
        return found.size() == kColumns - 1;
    };
    if (reader.charset() == platform::csv::Charset::Cp1252 && !allButCost()) {
        for (const platform::csv::ForeignCharset &foreign : platform::csv::kForeignCharsets) {
            charset = &foreign;
            if (allButCost())
                break;
            charset = nullptr;
        }
    }
    int known = 0;
    qsizetype titled = 0;
    for (qsizetype c = 0; c < reader.size(); ++c) {
        const QString title = titleOf(c).trimmed();
        if (!title.isEmpty())
            titled = c + 1;
        const int column = columnOfTitle(title);
        if (column < 0) {
            ignored[size_t(c)] = true;
            continue;
        }
        if (columns[column] >= 0) {
            refuse(Loc("Riga %1, campo %2: la colonna \"%3\" c'è due volte: il file non è stato letto.")
                       .arg(line)
                       .arg(c + 1)
                       .arg(title));
            return false;
        }
        columns[column] = int(c);
        ++known;
    }
    if (known == 0)
        return false;
    for (int column = 0; column < kColumns - 1; ++column) {
        if (columns[column] < 0) {
            refuse(Loc("Manca la colonna \"%1\": il file non è stato letto.").arg(Loc(kTitles[column])));
            return false;
        }
    }
    std::copy(std::begin(columns), std::end(columns), m_columns);
    m_ignored = std::move(ignored);
    m_titled = titled;
    m_foreign = charset;
    return true;
}

void CallFileReader::seekTitles()
{
    if (!m_ahead.Next()) {
        refuse(Loc("Riga %1: non è la riga dei titoli delle colonne di un log chiamate: il file non è stato letto.")
                   .arg(m_reader.line()));
        return;
    }
    if (lostLetters(m_ahead) || m_ahead.usedSize() == 0 || !isTitleLine(m_ahead) || isTitle(m_ahead))
        return;
    if (!takeTitles(m_ahead)) {
        if (m_phase != Phase::Done)
            refuse(Loc("Riga %1: non è la riga dei titoli delle colonne di un log chiamate: il file non è stato "
                       "letto.")
                       .arg(m_ahead.line()));
        return;
    }
    m_titlesLine = m_ahead.line();
    m_sought = true;
    m_ahead = platform::csv::Reader(QByteArray());
    m_phase = Phase::Calls;
    readCall();
}

void CallFileReader::readCall()
{
    const int line = m_reader.line();
    if (m_result.calls.size() >= m_maxCalls) {
        refuse(Loc("Riga %1: il file ha più di %2 chiamate, quante la pagina ne tiene: non è stato letto.")
                   .arg(line)
                   .arg(m_maxCalls));
        return;
    }
    QByteArrayView f[kColumns];
    CallLogEntry entry;
    qint64 date[3] = {};
    bool yearFirst = false;
    int bad = kSound;
    if (m_csv) {
        // A spreadsheet that took ',' for a separator as well split a cost at its
        // decimal comma ("0,35" into 0 and 35): digits alone in the cost, and a cell
        // past the titles. The cost would be read as its part before the comma.
        const QByteArrayView cost = m_columns[Cost] >= 0 ? m_reader.raw(m_columns[Cost]).trimmed() : QByteArrayView();
        const bool splitCost =
            !cost.isEmpty() && std::all_of(cost.begin(), cost.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        for (qsizetype c = 0; c < m_reader.size(); ++c) {
            if (splitCost && c >= m_titled && !m_reader.raw(c).trimmed().isEmpty()) {
                refuse(Loc("Riga %1, campo %2: \"%3\" è oltre l'ultima colonna dei titoli: un foglio di calcolo che ha "
                           "preso anche la virgola come separatore ha diviso i costi al loro segno decimale (\"0,35\" "
                           "in \"0\" e \"35\"). %4 Il file non è stato letto.")
                           .arg(line)
                           .arg(c + 1)
                           .arg(decode(m_reader.raw(c).trimmed()), platform::csv::OpenWholeSteps()));
                return;
            }
            if ((size_t(c) >= m_ignored.size() || m_ignored[size_t(c)]) && !m_reader.raw(c).trimmed().isEmpty()) {
                if (m_extraCells++ == 0) {
                    m_extraLine = line;
                    m_extraField = int(c) + 1;
                }
            }
        }
        for (int column = 0; column < kColumns; ++column) {
            if (m_columns[column] >= m_reader.size() && column != Cost)
                bad = kFieldCount;
            f[column] = m_reader.raw(m_columns[column]).trimmed();
        }
        f[Number] = model::LeadingZeros::WithoutTextMark(f[Number]);
        // A long number a spreadsheet read as a number comes back in exponent form.
        for (int column : {Line, Extension, Number})
            if (platform::csv::IsExponentForm(QString::fromLatin1(f[column])))
                noteRetyped(column, f[column]);
        if (bad == kSound)
            bad = parseCall(f, entry, date, &yearFirst);
    } else {
        // By the export's columns, else by blanks; named: the field where the reading
        // that got further stopped.
        const int byColumns = logColumns(m_reader.raw(0), f) ? parseCall(f, entry, date, &yearFirst) : kFieldCount;
        if (byColumns != kSound) {
            QByteArrayView words[kColumns];
            const int byWords =
                logWords(m_reader.raw(0), words) ? parseCall(words, entry, date, &yearFirst) : kFieldCount;
            if (byWords == kSound)
                std::copy(std::begin(words), std::end(words), f);
            else
                bad = byColumns >= byWords ? byColumns : byWords;
        }
    }
    if (bad != kSound) {
        if (isTitleLine(m_reader))
            refuse(Loc("Riga %1: una riga di titoli è fra le chiamate (il file è stato ordinato insieme ai titoli?): "
                       "non è stato letto.")
                       .arg(line));
        else if (bad == Date)
            refuse(Loc("Riga %1, campo \"%2\": \"%3\" non è una data nella forma 07/05/2012 (o 7.5.2012, 7-5-2012): "
                       "il file non è stato letto.")
                       .arg(line)
                       .arg(fieldName(Date), QString::fromLatin1(f[Date])));
        else if ((bad == Line || bad == Extension || bad == Number)
                 && platform::csv::IsExponentForm(QString::fromLatin1(f[bad]))) {
            m_retyped.clear(); // the message gives the steps itself
            refuse(
                Loc("Riga %1, campo \"%2\": \"%3\" è un numero che un foglio di calcolo ha letto come numero e "
                    "scritto in forma esponenziale, e le sue ultime cifre e gli zeri iniziali sono persi. Va ripreso "
                    "il file com'era prima (o salvato di nuovo dalla pagina). %4 Il file non è stato letto.")
                    .arg(line)
                    .arg(fieldName(bad), QString::fromLatin1(f[bad]), platform::csv::OpenWholeSteps()));
        } else if (bad == Start || bad == Duration)
            refuse(Loc("Riga %1, campo \"%2\": \"%3\" non è un orario nella forma 13:07:09 (o 01:07:09 PM): il file "
                       "non è stato letto.")
                       .arg(line)
                       .arg(fieldName(bad), decode(f[bad])));
        else
            refuse(Loc("Riga %1, campo \"%2\" non valido: il file non è stato letto.").arg(line).arg(fieldName(bad)));
        return;
    }
    // The page writes a start and a duration with two digits of hours, and a date day
    // first: a spreadsheet that read them as times and dates writes its own forms.
    if (yearFirst)
        noteRetyped(Date, f[Date]);
    for (int column : {Start, Duration})
        if ((f[column].size() > 1 && (f[column][1] == ':' || f[column][1] == '.')) || f[column].back() == 'M'
            || f[column].back() == 'm')
            noteRetyped(column, f[column]);
    readCost(f[Cost], entry);
    ownCall(f, !yearFirst && QDate::isValid(int(date[2]), int(date[1]), int(date[0])));
    if (m_csv)
        m_zeros.Note(entry.number, line, m_numberField, 0);
    // The day and the month: in the order every date of the file allows (a date
    // written year first has its own).
    const int year = int(date[2]), first = int(date[0]), second = int(date[1]);
    const bool dayFirst = QDate::isValid(year, second, first);
    const bool monthFirst = !yearFirst && QDate::isValid(year, first, second);
    if (!dayFirst && !monthFirst) {
        refuse(Loc("Riga %1, campo \"%2\" non valido: il file non è stato letto.").arg(line).arg(fieldName(Date)));
        return;
    }
    // A spreadsheet writes year first the dates it read as dates, and leaves as they were
    // those it could not (no month 16): with both in one column it swapped day and month.
    QString &firstOfKind = yearFirst ? m_yearFirstDate : m_otherDate;
    int &firstLine = yearFirst ? m_yearFirstLine : m_otherDateLine;
    if (firstLine == 0) {
        firstLine = line;
        firstOfKind = QString::fromLatin1(f[Date]);
    }
    if (m_yearFirstLine > 0 && m_otherDateLine > 0) {
        refuse(
            Loc("Riga %1: la data \"%2\" è scritta con l'anno prima, ma alla riga %3 la data \"%4\" no: un foglio di "
                "calcolo ha letto come date solo alcune di esse e può averne scambiato il giorno e il mese. %5 Il "
                "file non è stato letto.")
                .arg(m_yearFirstLine)
                .arg(m_yearFirstDate)
                .arg(m_otherDateLine)
                .arg(m_otherDate, platform::csv::OpenWholeSteps()));
        return;
    }
    if (!yearFirst) {
        if (!(m_dayFirst && dayFirst) && !(m_monthFirst && monthFirst)) {
            refuse(Loc("Riga %1: la data \"%2\" ha il giorno e il mese nell'ordine opposto a quello delle date "
                       "prima: il file non è stato letto.")
                       .arg(line)
                       .arg(QString::fromLatin1(f[Date])));
            return;
        }
        m_dayFirst = m_dayFirst && dayFirst;
        m_monthFirst = m_monthFirst && monthFirst;
        m_eitherWay = m_eitherWay || (dayFirst && monthFirst && first != second);
    }
    m_dates.push_back({quint16(year), quint8(first), quint8(second), yearFirst});
    if (yearFirst && m_yearFirstLine == line)
        m_yearFirst = m_dates.back();
    m_result.calls.append(entry);
}

QString CallFileReader::zerosNotice() const
{
    const model::LeadingZeros::Named lost = m_zeros.Lost(), open = m_zeros.Doubtful();
    const auto also = [](const char *italian, const model::LeadingZeros::Named &named, qsizetype from) {
        return named.count > from ? u' ' + Loc(italian).arg(model::LeadingZeros::Rows(named, from)) : QString();
    };
    if (!lost.isEmpty()) {
        const model::LeadingZeros::Value &first = lost.first.front();
        return Loc("Riga %1, campo %2: il numero \"%3\" ha perso gli zeri iniziali: così com'è non è un numero del "
                   "piano di numerazione, con gli zeri è %4, e un foglio di calcolo che legge una cella come numero "
                   "toglie gli zeri iniziali (\"0522123456\" diventa 522123456).%5%6 Le chiamate sono state lette e "
                   "calcolate sui numeri come sono. %7")
            .arg(first.line)
            .arg(first.field, first.text, model::LeadingZeros::WithZeros(first),
                 also("L'hanno perso anche: %1.", lost, 1), also("Possono averlo perso: %1.", open, 0),
                 model::LeadingZeros::WhatToDo(model::LeadingZeros::CallLog, model::LeadingZeros::Certain, true));
    }
    if (open.isEmpty())
        return {};
    const model::LeadingZeros::Value &first = open.first.front();
    return Loc("Riga %1, campo %2: il numero \"%3\" può essere composto così o essere %4 senza gli zeri iniziali, "
               "che un foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file mostra quale "
               "dei due è.%5 Le chiamate sono state lette e calcolate sui numeri come sono. %6")
        .arg(first.line)
        .arg(first.field, first.text, model::LeadingZeros::WithZeros(first), also("Lo stesso vale per: %1.", open, 1),
             model::LeadingZeros::WhatToDo(model::LeadingZeros::CallLog, model::LeadingZeros::Possible, true));
}

void CallFileReader::readCost(QByteArrayView text, CallLogEntry &entry)
{
    entry.cost = 0.0;
    if (text.isEmpty() || text == kNoCost)
        return;
    const QString cost = decode(text);
    const platform::csv::Amount a = platform::csv::ReadAmount(cost, m_decimal);
    if (a.shown && !m_decimal)
        m_decimal = a.shown;
    switch (a.kind) {
    case platform::csv::Amount::Empty:
        return;
    case platform::csv::Amount::Number:
        entry.cost = a.value;
        // The page writes two decimals; a spreadsheet writes a number as its format shows it.
        if (a.decimals != 2)
            noteRetyped(Cost, text);
        return;
    case platform::csv::Amount::Undecided:
        // Its sign is the decimal sign or a thousands separator: another cost may tell.
        if (m_openCosts.empty()) {
            m_openLine = m_reader.line();
            m_openText = cost.trimmed();
        }
        m_openCosts.push_back(
            {m_result.calls.size(), a.sign, a.asDecimal, a.asGroups, m_reader.line(), cost.trimmed()});
        noteRetyped(Cost, text);
        return;
    // Read without it: the tariffs price the call where they can.
    case platform::csv::Amount::TooLarge:
        m_tooLarge.note(m_reader.line(), cost.trimmed());
        return;
    case platform::csv::Amount::NotNumber:
        m_notNumbers.note(m_reader.line(), cost.trimmed());
        return;
    }
}

void CallFileReader::finish()
{
    m_phase = Phase::Done;
    if (!m_mayBeOwn.isEmpty()) {
        digest(m_mayBeOwn.size());
        m_writtenHere = model::OwnFiles::Knows(m_digest);
        m_mayBeOwn.clear();
    }
    m_writtenHere = m_writtenHere || (m_ownLayout && m_ownLines > 3);
    if (m_reader.unclosedLine()) {
        refuse(Loc("Riga %1, campo %2: le virgolette aperte non sono chiuse: il file non è stato letto.")
                   .arg(m_reader.unclosedLine())
                   .arg(m_reader.unclosedField()));
        return;
    }
    if (m_titleLine == 0) {
        refuse(Loc("Il file non ha la riga del titolo di un log chiamate: non è stato letto."));
        return;
    }
    if (m_result.calls.isEmpty()) {
        refuse(Loc("Il file non ha chiamate: l'elenco non è cambiato."));
        return;
    }
    // A cost that could be read either way: in the sign the file's costs showed.
    if (!m_openCosts.empty() && !m_decimal) {
        const OpenCost &o = m_openCosts.front();
        const QString sign = QString(QLatin1Char(o.sign));
        refuse(Loc("Riga %1, campo \"%2\": il costo \"%3\" vale %4 se \"%5\" è il segno decimale e %6 se separa le "
                   "migliaia, e nessun altro costo del file mostra quale dei due è: il file non è stato letto.")
                   .arg(m_openLine)
                   .arg(fieldName(Cost), m_openText, platform::csv::AmountText(o.asDecimal), sign,
                        platform::csv::AmountText(o.asThousands)));
        return;
    }
    for (const OpenCost &o : m_openCosts) {
        const double cost = o.sign == m_decimal ? o.asDecimal : o.asThousands;
        // Past what a cost can be: read without it.
        if (!(cost <= platform::csv::kMaxCost))
            m_tooLarge.note(o.line, o.text);
        m_result.calls.setCost(o.call, cost <= platform::csv::kMaxCost ? cost : 0.0);
    }
    std::vector<OpenCost>().swap(m_openCosts);
    // Day first, as the page writes it, unless the file's dates say otherwise.
    const bool dayFirst = m_dayFirst;
    for (size_t k = 0; k < m_dates.size(); ++k) {
        const RawDate &d = m_dates[k];
        m_result.calls.setDate(qsizetype(k),
                               dayFirst || d.yearFirst ? QDate(d.year, d.second, d.first)
                                                       : QDate(d.year, d.first, d.second));
    }
    std::vector<RawDate>().swap(m_dates);
    QStringList notices;
    if (m_foreign || m_reader.charset() == platform::csv::Charset::Iso8859_15)
        notices << Loc("Il log chiamate è stato letto nel set di caratteri \"%1\".")
                       .arg(m_foreign ? platform::csv::DialogName(*m_foreign)
                                      : platform::csv::DialogName(m_reader.charset()));
    // Every date year first: read so, and the other reading named.
    if (m_yearFirstLine > 0) {
        const RawDate &d = m_yearFirst;
        const QDate swapped(d.year, d.first, d.second);
        notices << Loc("Le date del file sono scritte con l'anno prima, come le riscrive un foglio di calcolo: "
                       "\"%1\" (riga %2) è stata letta come %3; se il foglio di calcolo ne ha scambiato il giorno e il "
                       "mese è %4.")
                       .arg(m_yearFirstDate)
                       .arg(m_yearFirstLine)
                       .arg(QDate(d.year, d.second, d.first).toString(QStringLiteral("dd/MM/yyyy")),
                            swapped.isValid() ? swapped.toString(QStringLiteral("dd/MM/yyyy"))
                                              : Loc("una data che non esiste"));
    }
    // The page writes the day first.
    if (m_dayFirst && m_monthFirst && m_eitherWay && !m_writtenHere)
        notices << Loc("Le date del file si possono leggere con il giorno o con il mese prima: sono state lette con il "
                       "giorno prima (31/12/2012).");
    if (m_csv && m_columns[Cost] < 0)
        notices << Loc("Il file non ha la colonna \"%1\": le chiamate sono state lette senza costo (la tariffa le "
                       "calcola dove può).")
                       .arg(fieldName(Cost));
    if (m_extraCells == 1)
        notices << Loc("1 cella fuori dalle colonne del log chiamate non è stata letta (alla riga %1, campo %2).")
                       .arg(m_extraLine)
                       .arg(m_extraField);
    else if (m_extraCells > 1)
        notices
            << Loc("%1 celle fuori dalle colonne del log chiamate non sono state lette (la prima alla riga %2, campo "
                   "%3).")
                   .arg(m_extraCells)
                   .arg(m_extraLine)
                   .arg(m_extraField);
    if (m_notNumbers.count == 1)
        notices << Loc("1 chiamata ha un costo che non è un numero ed è stata letta senza (la tariffa la calcola se "
                       "può): riga %1, campo \"%2\": \"%3\".")
                       .arg(m_notNumbers.line)
                       .arg(fieldName(Cost), m_notNumbers.text);
    else if (m_notNumbers.count > 1)
        notices << Loc("%1 chiamate hanno un costo che non è un numero e sono state lette senza (la tariffa le "
                       "calcola dove può): la prima alla riga %2, campo \"%3\": \"%4\".")
                       .arg(m_notNumbers.count)
                       .arg(m_notNumbers.line)
                       .arg(fieldName(Cost), m_notNumbers.text);
    const QString bound = platform::csv::AmountText(platform::csv::kMaxCost);
    if (m_tooLarge.count == 1)
        notices << Loc("1 chiamata ha un costo più alto di %1, il massimo che un costo può essere, ed è stata letta "
                       "senza (la tariffa la calcola se può): riga %2, campo \"%3\": \"%4\".")
                       .arg(bound)
                       .arg(m_tooLarge.line)
                       .arg(fieldName(Cost), m_tooLarge.text);
    else if (m_tooLarge.count > 1)
        notices << Loc("%1 chiamate hanno un costo più alto di %2, il massimo che un costo può essere, e sono state "
                       "lette senza (la tariffa le calcola dove può): la prima alla riga %3, campo \"%4\": \"%5\".")
                       .arg(m_tooLarge.count)
                       .arg(bound)
                       .arg(m_tooLarge.line)
                       .arg(fieldName(Cost), m_tooLarge.text);
    // Called numbers that lost their zeros, or may have, are priced as they are: said,
    // naming them; else the first mark of a spreadsheet that read the columns as numbers.
    const QString zeros = m_writtenHere ? QString() : zerosNotice();
    m_result.numbersInDoubt = !zeros.isEmpty();
    if (!zeros.isEmpty())
        notices << zeros;
    else if (!m_retyped.isEmpty())
        notices << retypedNotice();
    m_result.notice = notices.join(u'\n');
    m_result.ok = true;
}

} // namespace calllog

} // namespace net
