#include "client/tariffs/ProviderCsv.h"

#include "client/tariffs/TariffMessages.h"
#include "client/tariffs/TariffFile.h"
#include "model/LeadingZeros.h"
#include "model/OwnFiles.h"
#include "platform/core/Codec.h"
#include "platform/core/CsvReader.h"
#include "platform/core/DurableFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace net {

namespace ProviderCsv {

const char kHeaderLine1[] = "PROVIDER;PREFISSO PROVIDER;TABELLE;PREFISSI;LUNEDI';;;;MARTEDI';;;;MERCOLEDI';;;;"
                            "GIOVEDI';;;;VENERDI';;;;SABATO;;;;DOMENICA;;;";
const char kHeaderLine2[] = ";;;;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;"
                            "COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;"
                            "COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;"
                            "INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;"
                            "COSTO AL MINUTO";

const char kPrefixCharacters[] = "0123456789:";

namespace {

QString costText(double cost)
{
    return QString::asprintf("%.2f", cost).replace(u'.', u',');
}

QString timeText(const QTime &t)
{
    return QString::asprintf("%02d:%02d", t.hour(), t.minute());
}

} // namespace

QByteArray Export(const ProviderRecord &provider)
{
    QStringList lines{QString::fromLatin1(kHeaderLine1), QString::fromLatin1(kHeaderLine2)};
    bool first = true;
    if (std::none_of(provider.tables.begin(), provider.tables.end(), [](const PrefixTable *t) { return t; })) {
        // Its name and prefix, so that the file brings the provider back.
        const QStringList fields =
            QStringList{platform::csv::QuoteField(provider.name), platform::csv::QuoteField(provider.accessPrefix)}
            + QStringList(kFields - 2);
        lines << fields.join(u';');
    }
    for (const PrefixTable *table : provider.tables) {
        if (!table)
            continue;
        qsizetype rows = std::max<qsizetype>(1, table->entries.size());
        for (const auto &day : table->bands)
            rows = std::max(rows, day.size());
        for (qsizetype k = 0; k < rows; ++k) {
            QStringList fields;
            fields.reserve(kFields);
            fields << (first ? platform::csv::QuoteField(provider.name) : QString())
                   << (first ? platform::csv::QuoteField(provider.accessPrefix) : QString())
                   << (k == 0 ? platform::csv::QuoteField(table->name) : QString())
                   << (k < table->entries.size() ? platform::csv::QuoteField(table->entries[k]) : QString());
            for (const auto &day : table->bands) {
                const TimeBand *b = k < day.size() ? day[k] : nullptr;
                if (b)
                    fields << timeText(b->start) << timeText(b->end) << costText(b->costAtAnswer)
                           << costText(b->costPerMinute);
                else
                    fields << QString() << QString() << QString() << QString();
            }
            lines << fields.join(u';');
            first = false;
        }
    }
    return platform::csv::EncodeForSpreadsheet(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

platform::Saved Save(const QString &path, const ProviderRecord &provider)
{
    const QByteArray bytes = Export(provider);
    const platform::Saved saved = platform::WriteFileSafely(path, bytes);
    if (saved)
        model::OwnFiles::Remember(bytes);
    return saved;
}

QTime ParseTime(const QString &text)
{
    auto digits = [](const QString &s, int max, int *out) {
        if (s.isEmpty() || s.size() > 2)
            return false;
        for (const QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        *out = s.toInt();
        return *out <= max;
    };
    const QString t = text.trimmed();
    qsizetype sep = t.indexOf(u':');
    const qsizetype dot = t.indexOf(u'.');
    if (sep < 0 || (dot >= 0 && dot < sep))
        sep = dot;
    int h = 0, m = 0;
    // Without a separator: minutes of hour 0.
    if (sep < 0)
        return digits(t, 59, &m) ? QTime(0, m) : QTime();
    if (!digits(t.left(sep), 23, &h) || !digits(t.mid(sep + 1), 59, &m))
        return {};
    return QTime(h, m);
}

namespace {

const char *const kLeadTitles[4] = {"PROVIDER", "PREFISSO PROVIDER", "TABELLE", "PREFISSI"};
const char *const kDayTitles[tariffs::kDays] = {"LUNEDI'",  "MARTEDI'", "MERCOLEDI'", "GIOVEDI'",
                                                "VENERDI'", "SABATO",   "DOMENICA"};
const char *const kBandTitles[4] = {"INIZIO", "FINE", "COSTO ALLA RISPOSTA", "COSTO AL MINUTO"};
enum Lead { Name, AccessPrefix, Table, Entry };
enum Band { Start, End, AtAnswer, PerMinute };

// A title as written by us or saved again by a spreadsheet: any case, blanks around.
int titleIndex(const QString &text, const char *const *titles, int count)
{
    const QString t = text.trimmed();
    for (int k = 0; k < count; ++k)
        if (t.compare(QLatin1String(titles[k]), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

bool isPrefix(const QString &entry)
{
    const QString body = entry.startsWith(u'-') ? entry.mid(1) : entry;
    return !body.isEmpty() && std::all_of(body.begin(), body.end(), [](QChar c) {
        return c.unicode() < 128 && std::strchr(kPrefixCharacters, char(c.unicode()));
    });
}

bool looksLikePrefix(const QString &entry)
{
    const QString body = entry.startsWith(u'-') ? entry.mid(1) : entry;
    return body.isEmpty() || (body[0] >= u'0' && body[0] <= u'9');
}

// A time a spreadsheet wrote as a time of its own: with seconds, or on a 12-hour clock.
bool isRewrittenTime(const QString &text)
{
    static const QRegularExpression rewritten(
        QStringLiteral("^[0-9]{1,2}[:.][0-9]{2}(?:[:.][0-9]{2})?(?: ?[AaPp][Mm])?$"));
    return rewritten.match(text).hasMatch() && (text.count(u':') + text.count(u'.') == 2 || text.back().isLetter());
}

// Where the values of a data line are, from the two title lines.
struct Columns {
    int lead[4] = {-1, -1, -1, -1};
    int band[tariffs::kDays][4];
    QList<bool> used; // columns with a title
    int titled = 0;   // the columns up to the last one with a title
    bool isTime(qsizetype column) const
    {
        return std::any_of(std::begin(band), std::end(band),
                           [column](const int *day) { return day[Start] == column || day[End] == column; });
    }
};

// Digits alone: no time the page writes, and what a split cost leaves in a time column.
bool isBareNumber(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An entry of digits ("0522", "-00") without its '-'.
QStringView digitsOf(const QString &entry)
{
    return entry.startsWith(u'-') ? QStringView(entry).mid(1) : QStringView(entry);
}

// A prefix that kept a leading zero: "0522", "-00"; not "0", which a spreadsheet
// that read the column as numbers writes too.
bool keptZero(const QString &entry)
{
    const QStringView digits = digitsOf(entry);
    return digits.size() > 1 && digits[0] == u'0';
}

// An entry of digits as a spreadsheet that read it as a number writes it: its value
// without the leading zeros, "-" before it ("522" of "0522", "-522" of "-0522"), and
// "0" for a zero whatever its sign ("-00", "00").
QString asNumber(const QString &entry)
{
    QStringView digits = digitsOf(entry);
    while (!digits.isEmpty() && digits[0] == u'0')
        digits = digits.mid(1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    return (entry.startsWith(u'-') ? QStringLiteral("-") : QString()) + digits.toString();
}

class Importer
{
public:
    Importer(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken,
             const QList<ProviderRecord *> &held)
        : m_reader(data), m_number(number), m_held(held), m_taken([this, &taken](const QString &name) {
              // Taken on the page, or by a provider before it in the file.
              return taken(name) || std::any_of(m_providers.begin(), m_providers.end(), [&](const auto &p) {
                         return p->name == name;
                     });
          })
    {
        m_writtenHere = model::OwnFiles::Knows(data);
    }
    ImportResult Run();

private:
    // The next record; false at the end, or when a field holds U+FFFD (the file is
    // refused: a program read it in another character set and saved it).
    bool next();
    bool readTitles();
    // The second title line, after the first (its fields, and its line).
    bool readColumns(const QStringList &first, int firstLine);
    // The title lines again (a second file pasted below the first).
    bool isTitleLine() const;
    // The provider read so far is whole: it has its name.
    bool endProvider();
    // A spreadsheet that took ',' for a separator as well splits each cost at its
    // decimal comma ("0,12" into "0" and "12"): the line grows past its titles and
    // the parts land in the time columns as bare numbers. Nothing of it is taken.
    bool checkSplit();
    // A line refused for what a split leaves behind it (the "0" the re-typed "-00"
    // makes on the line before a band) is refused for the split, where a later line
    // shows one: that is what the user has to change.
    ImportResult refusedLine();
    bool readLine();
    bool readBand(int day);
    QString value(int column) const { return column >= 0 ? m_reader.field(column) : QString(); }
    // An entry of digits, kept for what the file's prefixes tell together.
    void noteDigits(int column, const QString &entry);
    // The file's tables against those of the provider of the same name the page holds
    // (its own export coming back): a prefix that is a held one without its leading
    // zeros refuses the file, naming both. A prefix held as it is is known as written.
    bool checkHeld();
    // A prefix "0" in a table that excludes a table holding "0" takes no number: it
    // stands where an exclusion ("-00") was, and the file is refused.
    bool checkVoidZero();
    // The file's prefixes by what each can be on the numbering plan
    // (model/LeadingZeros.h): one that lost its leading zeros refuses the file, naming
    // every one; ones that may have lost them, which nothing decides, are said.
    model::LeadingZeros zeros() const;
    bool checkLost();
    QString doubtfulNotice() const;
    // The file in hand has lost the zeros, or may have (model::LeadingZeros::Loss): how
    // to get one that has them, from the program when it is its own export, else from
    // whoever gave it; rowsNamed: or by typing the zeros back in the rows the message
    // names.
    QString whatToDo(model::LeadingZeros::Loss loss, bool rowsNamed = false) const
    {
        const bool exported = std::any_of(m_fileNames.begin(), m_fileNames.end(), [this](const QString &name) {
            return tariffs::FindProvider(m_held, name) != nullptr;
        });
        return model::LeadingZeros::WhatToDo(
            exported ? model::LeadingZeros::ExportedHere : model::LeadingZeros::FromElsewhere, loss, rowsNamed);
    }
    // The file is refused: nothing is imported.
    bool refuse(const char *italian, const QStringList &args, ImportStatus status = ImportStatus::Invalid)
    {
        m_result.status = status;
        m_result.error = TariffMessages::Format(italian, args);
        // What the spreadsheet's marks tell may be why.
        if (!m_retyped.isEmpty())
            m_result.error += u'\n' + retypedNotice(m_retyped);
        return false;
    }
    bool refuseAt(int column, const char *italian, const QString &value = {})
    {
        return refuse(italian, {QString::number(m_reader.line()), QString::number(column + 1), value});
    }
    // A mark of a spreadsheet that read the columns as numbers and times: the prefixes
    // may have lost their zeros, and the file is refused.
    void noteRetyped(int column, const QString &text) { m_retyped.note(m_reader.line(), column + 1, text); }
    // A value not in the page's own form (a cost without two decimals, a time of one
    // digit of hours with a point): a spreadsheet's form, or a person's; told.
    void noteForm(int column, const QString &text) { m_formMark.note(m_reader.line(), column + 1, text); }
    QString retypedNotice(const platform::csv::RetypedMark &mark) const
    {
        return TariffMessages::Format(
            "Riga %1, campo %2: \"%3\" è come lo scrive un foglio di calcolo che ha letto le colonne come numeri e "
            "orari, e i prefissi possono aver perso i loro zeri iniziali. %4",
            {QString::number(mark.line), QString::number(mark.field), mark.text,
             whatToDo(model::LeadingZeros::Possible)});
    }
    bool readCost(int column, const QString &text, double *cost);
    bool checkText(int column, const QString &text, int maxLength);
    // The decimal sign of the file's costs: the first that shows one, else 0.
    char fileDecimal() const;

    platform::csv::Reader m_reader;
    int m_number;
    const QList<ProviderRecord *> &m_held;
    std::vector<std::unique_ptr<ProviderRecord>> m_providers;
    QStringList m_fileNames; // each provider's name as the file gives it
    const std::function<bool(const QString &)> m_taken;
    Columns m_columns;
    ImportResult m_result;
    ProviderRecord *m_provider = nullptr; // the last of m_providers, while one is read
    PrefixTable *m_current = nullptr;
    char m_decimal = 0;
    bool m_lost = false;  // refused for a U+FFFD
    bool m_split = false; // refused for the mark of a split
    bool m_writtenHere = false; // the program's own export, untouched: its prefixes are as written
    platform::csv::RetypedMark m_retyped, m_formMark;
    // Every entry of digits, in the file's order.
    struct DigitEntry {
        qsizetype provider; // in m_providers
        const PrefixTable *table;
        QString entry;
        int line, field;
        bool held = false; // the provider the page holds has it so
    };
    std::vector<DigitEntry> m_digits;
    // The first text another character set reads otherwise: where, and its other reading.
    platform::csv::OtherReading m_otherReading;
    platform::csv::RetypedMark m_otherReadingAt;
    // Cells of columns the file is not read by: how many, and the first one.
    qsizetype m_leftOut = 0;
    int m_leftOutLine = 0, m_leftOutField = 0;
};

bool Importer::next()
{
    if (!m_reader.Next())
        return false;
    const qsizetype c = m_reader.replacedField();
    if (c < 0)
        return true;
    m_lost = true;
    // Our own UTF-8 reads as UTF-8 in any program: a file that lost letters so was in
    // Windows-1252 (an earlier version's export, or a person's own).
    return refuse("Riga %1, campo %2: \"%3\" ha il segno \"\uFFFD\" al posto di lettere: un programma ha aperto come "
                  "UTF-8 un file in Windows-1252 (esportato da una versione precedente, o scritto da una persona o da "
                  "un altro programma) e lo ha salvato, e quelle lettere sono perse. Va ripreso il file com'era prima "
                  "(o esportato di nuovo). %4 Nessun provider è stato importato.",
                  {QString::number(m_reader.line()), QString::number(c + 1), m_reader.field(c),
                   platform::csv::OpenWholeSteps(platform::csv::Windows1252DialogName())});
}

bool Importer::readTitles()
{
    const char *notProvider = "Il file non è il file di un provider: la sua prima riga non ha i titoli \"PROVIDER\" e "
                              "\"PREFISSO PROVIDER\". Nessun provider è stato importato.";
    if (!next())
        return m_lost ? false : refuse(notProvider, {}, ImportStatus::NotProvider);
    const QStringList first = m_reader.fields();
    if (platform::csv::BeginsWithMisreadMark(m_reader.field(0)))
        return refuse(
            "Il file inizia con \"\u00EF\u00BB\u00BF\": è il segno con cui il programma comincia i file che "
            "esporta in UTF-8, letto da un foglio di calcolo che ha aperto il file nel set di caratteri "
            "\"%1\" e lo ha salvato, e le lettere oltre l'ASCII sono cambiate (\"\u00C3\u00A8\" al posto "
            "di \"\u00E8\"). Va ripreso il file com'era prima (o esportato di nuovo). %2 Nessun provider è "
            "stato importato.",
            {platform::csv::Windows1252DialogName(), platform::csv::OpenWholeSteps(platform::csv::Utf8DialogName())},
            ImportStatus::NotProvider);
    // Read as one column and saved again: every line is one quoted cell.
    static const QRegularExpression separators(QStringLiteral("[;,\t]"));
    if (first.value(0).contains(separators)
        && titleIndex(first.value(0).section(separators, 0, 0), kLeadTitles, 4) == Name)
        return refuse("Il file è stato salvato da un foglio di calcolo che lo aveva letto in una sola colonna. %1 "
                      "Nessun provider è stato importato.",
                      {platform::csv::OpenWholeSteps()}, ImportStatus::NotProvider);
    if (std::none_of(first.begin(), first.end(), [](const QString &t) {
            const int lead = titleIndex(t, kLeadTitles, 4);
            return lead == Name || lead == AccessPrefix;
        }))
        return refuse(notProvider, {}, ImportStatus::NotProvider);
    return readColumns(first, m_reader.line());
}

bool Importer::isTitleLine() const
{
    // Both provider titles among more titles than the four texts a sound line of
    // tariffs holds (the rest are times and costs).
    bool name = false, prefix = false;
    int titles = 0;
    for (qsizetype c = 0; c < m_reader.size(); ++c) {
        const int lead = titleIndex(m_reader.field(c), kLeadTitles, 4);
        name = name || lead == Name;
        prefix = prefix || lead == AccessPrefix;
        if (lead >= 0 || titleIndex(m_reader.field(c), kDayTitles, tariffs::kDays) >= 0)
            ++titles;
    }
    return name && prefix && titles > 4;
}

bool Importer::readColumns(const QStringList &first, int firstLine)
{
    if (!next())
        return m_lost
            ? false
            : refuse("Manca la seconda riga dei titoli (\"INIZIO\", \"FINE\" ...). Nessun provider è stato importato.",
                     {});
    const QStringList second = m_reader.fields();
    const int titleLines[2] = {firstLine, m_reader.line()};
    m_columns = Columns();
    for (auto &day : m_columns.band)
        std::fill(std::begin(day), std::end(day), -1);
    const qsizetype width = std::max(first.size(), second.size());
    QList<int> bandColumns;
    auto unknown = [&](int line, qsizetype column, const QString &title) {
        return refuse("Riga %1, campo %2: \"%3\" non è il titolo di una colonna di un file di provider. Nessun "
                      "provider è stato importato.",
                      {QString::number(line), QString::number(column + 1), title});
    };
    auto twice = [&](int line, qsizetype column, const QString &title) {
        return refuse("Riga %1, campo %2: la colonna \"%3\" c'è due volte. Nessun provider è stato importato.",
                      {QString::number(line), QString::number(column + 1), title});
    };
    m_columns.used = QList<bool>(width, false);
    for (qsizetype c = 0; c < width; ++c)
        if (!first.value(c).trimmed().isEmpty() || !second.value(c).trimmed().isEmpty())
            m_columns.titled = int(c) + 1;
    for (qsizetype c = 0; c < width; ++c) {
        const QString t1 = first.value(c).trimmed(), t2 = second.value(c).trimmed();
        if (titleIndex(t2, kBandTitles, 4) >= 0) {
            bandColumns << int(c);
            continue;
        }
        // A column of another title (a note beside the tariffs) is not read.
        const int lead = t2.isEmpty() ? titleIndex(t1, kLeadTitles, 4) : -1;
        if (lead >= 0) {
            if (m_columns.lead[lead] >= 0)
                return twice(titleLines[0], c, t1);
            m_columns.lead[lead] = int(c);
            m_columns.used[c] = true;
        }
    }
    // Each day's four columns stay together, the day's name over one of them.
    for (qsizetype g = 0; g < bandColumns.size(); g += 4) {
        const QList<int> group = bandColumns.mid(g, 4);
        int day = -1;
        for (int c : group) {
            const QString t1 = first.value(c).trimmed();
            if (t1.isEmpty())
                continue;
            const int d = titleIndex(t1, kDayTitles, tariffs::kDays);
            if (d < 0)
                return unknown(titleLines[0], c, t1);
            if (day >= 0)
                return refuse("Riga %1, campo %2: le quattro colonne di un giorno vanno insieme, sotto il suo nome. "
                              "Nessun provider è stato importato.",
                              {QString::number(titleLines[0]), QString::number(c + 1)});
            day = d;
        }
        if (day < 0)
            return refuse("Riga %1, campo %2: le quattro colonne di un giorno vanno insieme, sotto il suo nome. "
                          "Nessun provider è stato importato.",
                          {QString::number(titleLines[0]), QString::number(group.first() + 1)});
        for (int c : group) {
            const int kind = titleIndex(second.value(c), kBandTitles, 4);
            if (m_columns.band[day][kind] >= 0)
                return twice(
                    titleLines[1], c,
                    QStringLiteral("%1 %2").arg(QLatin1String(kDayTitles[day]), QLatin1String(kBandTitles[kind])));
            m_columns.band[day][kind] = c;
            m_columns.used[c] = true;
        }
    }
    auto missing = [&](const QString &title) {
        return refuse("Manca la colonna \"%1\". Nessun provider è stato importato.", {title});
    };
    for (int k = 0; k < 4; ++k)
        if (m_columns.lead[k] < 0)
            return missing(QLatin1String(kLeadTitles[k]));
    for (int d = 0; d < tariffs::kDays; ++d)
        for (int k = 0; k < 4; ++k)
            if (m_columns.band[d][k] < 0)
                return missing(
                    QStringLiteral("%1 %2").arg(QLatin1String(kDayTitles[d]), QLatin1String(kBandTitles[k])));
    return true;
}

char Importer::fileDecimal() const
{
    platform::csv::Reader ahead = m_reader;
    while (ahead.Next())
        for (const auto &day : m_columns.band)
            for (int k : {AtAnswer, PerMinute})
                if (const char sign = platform::csv::ReadAmount(ahead.field(day[k])).shown)
                    return sign;
    return 0;
}

bool Importer::checkText(int column, const QString &text, int maxLength)
{
    if (m_reader.foreignBytes(column))
        return refuse("Riga %1, campo %2: \"%3\" ha byte che non sono né UTF-8 né Windows-1252: il file è stato "
                      "salvato in un altro set di caratteri (come \"%4\" o \"%5\"). Va aperto nel foglio di calcolo "
                      "con il suo set di caratteri e salvato di nuovo con \"%6\", \"%7\" o \"%8\". Nessun provider "
                      "è stato importato.",
                      {QString::number(m_reader.line()), QString::number(column + 1), text,
                       platform::csv::DialogName(platform::csv::kForeignCharsets[0]),
                       platform::csv::DialogName(platform::csv::kForeignCharsets[1]),
                       platform::csv::DialogName(platform::csv::Charset::Utf8),
                       platform::csv::DialogName(platform::csv::Charset::Utf16),
                       platform::csv::DialogName(platform::csv::Charset::Cp1252)});
    // Read as written; the first text another set reads otherwise is shown in both readings.
    if (m_otherReading.charset.isEmpty()) {
        m_otherReading = platform::csv::OtherReadingOf(m_reader.raw(column), m_reader.charset());
        if (!m_otherReading.charset.isEmpty())
            m_otherReadingAt = {m_reader.line(), column + 1, text};
    }
    if (!platform::isCp1252Text(text))
        return refuseAt(column,
                        "Riga %1, campo %2: \"%3\" ha caratteri che un file di tariffe non può tenere. Nessun "
                        "provider è stato importato.",
                        text);
    if (text.size() > maxLength)
        return refuse(
            "Riga %1, campo %2: \"%3\" è più lungo di %4 caratteri. Nessun provider è stato importato.",
            {QString::number(m_reader.line()), QString::number(column + 1), text, QString::number(maxLength)});
    return true;
}

bool Importer::checkSplit()
{
    // A cost cut in two: digits alone in a cost column, and digits alone after them
    // (its decimals). Without it, or a cell past the titles, digits alone in a time
    // column are minutes, as a person may type them.
    bool cut = false;
    for (const auto &day : m_columns.band)
        for (int k : {AtAnswer, PerMinute})
            cut = cut
                || (day[k] >= 0 && isBareNumber(m_reader.field(day[k])) && isBareNumber(m_reader.field(day[k] + 1)));
    for (qsizetype c = 0; c < m_reader.size(); ++c) {
        const char *mark = nullptr;
        if (c >= m_columns.titled && !m_reader.raw(c).trimmed().isEmpty())
            mark = "Riga %1, campo %2: \"%3\" è oltre l'ultima colonna dei titoli. %4 Nessun provider è stato "
                   "importato.";
        else if (cut && m_columns.isTime(c) && isBareNumber(m_reader.field(c)))
            mark = "Riga %1, campo %2: l'orario \"%3\" è un numero solo, senza \":\". %4 Nessun provider è stato "
                   "importato.";
        if (!mark)
            continue;
        const QString cause = TariffMessages::Format(
            "Un foglio di calcolo che ha preso anche la virgola come separatore ha diviso i costi al loro segno "
            "decimale (\"0,12\" in \"0\" e \"12\") e ha spostato i valori che seguono nelle colonne dopo. %1",
            {platform::csv::OpenWholeSteps()});
        m_split = true;
        return refuse(mark, {QString::number(m_reader.line()), QString::number(c + 1), m_reader.field(c).trimmed(),
                             cause});
    }
    return true;
}

ImportResult Importer::refusedLine()
{
    if (m_lost || m_split)
        return m_result;
    const ImportResult refused = m_result;
    // Up to the next title line: past it the columns may be others.
    while (m_reader.Next()) {
        if (m_reader.usedSize() == 0)
            continue;
        if (isTitleLine())
            break;
        if (!checkSplit())
            return m_result;
    }
    m_result = refused;
    return m_result;
}

bool Importer::readLine()
{
    if (!checkSplit())
        return false;
    for (qsizetype c = 0; c < m_reader.size(); ++c)
        if ((c >= m_columns.used.size() || !m_columns.used[c]) && !m_reader.raw(c).trimmed().isEmpty()
            && m_leftOut++ == 0) {
            m_leftOutLine = m_reader.line();
            m_leftOutField = int(c) + 1;
        }
    const int *lead = m_columns.lead;
    // Names held to the page's rule: blanks around them dropped, a name of blanks
    // alone refused.
    const QString name = tariffs::NameOf(value(lead[Name]));
    if (name.isEmpty() && !value(lead[Name]).isEmpty())
        return refuseAt(lead[Name], "Riga %1, campo %2: il nome \"%3\" è vuoto. Nessun provider è stato importato.",
                        value(lead[Name]));
    // A provider's name begins the next provider of the file.
    if (m_provider && !name.isEmpty() && !endProvider())
        return false;
    if (!m_provider) {
        m_providers.push_back(std::make_unique<ProviderRecord>());
        m_provider = m_providers.back().get();
        m_provider->number = m_number + int(m_providers.size()) - 1;
        m_fileNames.append(QString());
        m_current = nullptr;
    }
    if (!name.isEmpty()) {
        if (!checkText(lead[Name], name, TariffFile::kProviderNameLength))
            return false;
        m_provider->name = tariffs::UniqueName(name, m_taken, TariffFile::kProviderNameLength);
        m_fileNames.back() = name;
    }
    const QString prefix = value(lead[AccessPrefix]);
    if (platform::csv::IsExponentForm(prefix))
        noteRetyped(lead[AccessPrefix], prefix);
    if (!prefix.isEmpty()) {
        if (prefix.size() > TariffFile::kAccessPrefixLength
            || !std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return refuse(
                "Riga %1, campo %2: il prefisso \"%3\" non è di sole cifre (al massimo %4). Nessun provider è "
                "stato importato.",
                {QString::number(m_reader.line()), QString::number(lead[AccessPrefix] + 1), prefix,
                 QString::number(TariffFile::kAccessPrefixLength)});
        m_provider->accessPrefix = prefix;
    }
    const QString table = tariffs::NameOf(value(lead[Table]));
    if (table.isEmpty() && !value(lead[Table]).isEmpty())
        return refuseAt(lead[Table], "Riga %1, campo %2: il nome \"%3\" è vuoto. Nessun provider è stato importato.",
                        value(lead[Table]));
    if (!table.isEmpty()) {
        if (!checkText(lead[Table], table, TariffFile::kTableNameLength))
            return false;
        if (tariffs::CheckTableName(m_provider, table) == tariffs::NameCheck::Taken)
            return refuseAt(lead[Table],
                            "Riga %1, campo %2: la tabella \"%3\" c'è già. Nessun provider è stato importato.", table);
        m_current = tariffs::AddTable(m_provider, table);
    }
    // A prefix typed back in a cell imported as "Testo" keeps the apostrophe typed before it.
    const QString entry = model::LeadingZeros::WithoutTextMark(QStringView(value(lead[Entry]))).toString();
    if (!entry.isEmpty()) {
        if (!m_current)
            return refuseAt(lead[Entry],
                            "Riga %1, campo %2: \"%3\" viene prima del nome di una tabella. Nessun provider "
                            "è stato importato.",
                            entry);
        if (!checkText(lead[Entry], entry, TariffFile::kEntryLength))
            return false;
        if (platform::csv::IsExponentForm(entry))
            noteRetyped(lead[Entry], entry);
        if (looksLikePrefix(entry) && !isPrefix(entry))
            return refuseAt(lead[Entry],
                            "Riga %1, campo %2: il prefisso \"%3\" non è di sole cifre. Nessun provider è "
                            "stato importato.",
                            entry);
        if (m_current->entries.contains(entry)) {
            // What a spreadsheet that re-typed the prefixes makes: the refusal says too
            // how to open the file so that it does not.
            noteRetyped(lead[Entry], entry);
            return refuseAt(lead[Entry],
                            "Riga %1, campo %2: \"%3\" è già nella tabella (un foglio di calcolo che legge i "
                            "prefissi come numeri fa \"0\" di \"-00\" e toglie gli zeri iniziali). Nessun "
                            "provider è stato importato.",
                            entry);
        }
        m_current->entries.append(entry);
        ++m_current->nextEntryId;
        noteDigits(lead[Entry], entry);
    }
    for (int d = 0; d < tariffs::kDays; ++d)
        if (!readBand(d))
            return false;
    return true;
}

bool Importer::readBand(int day)
{
    const int *at = m_columns.band[day];
    QString texts[4];
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        texts[k] = value(at[k]).trimmed();
        any = any || !texts[k].isEmpty();
    }
    if (!any)
        return true;
    if (!m_current)
        return refuseAt(at[Start],
                        "Riga %1, campo %2: \"%3\" viene prima del nome di una tabella. Nessun provider è "
                        "stato importato.",
                        texts[Start]);
    const char *badTime = "Riga %1, campo %2: \"%3\" non è un orario valido. Nessun provider è stato importato.";
    for (int k : {Start, End})
        if (isRewrittenTime(texts[k])) {
            m_retyped = {}; // this message says it itself
            return refuse("Riga %1, campo %2: l'orario \"%3\" è stato riscritto da un foglio di calcolo che ha letto "
                          "le colonne come numeri e orari, e i prefissi possono aver perso i loro zeri iniziali. %4 "
                          "Nessun provider è stato importato.",
                          {QString::number(m_reader.line()), QString::number(at[k] + 1), texts[k],
                           whatToDo(model::LeadingZeros::Possible)});
        }
    // The page writes "08:00": a spreadsheet that read the column as times writes "8:00";
    // a person may type "8.5".
    for (int k : {Start, End}) {
        if (texts[k].size() == 4 && texts[k][1] == u':' && texts[k][2].isDigit() && texts[k][3].isDigit())
            noteRetyped(at[k], texts[k]);
        else if (texts[k].size() > 1 && (texts[k][1] == u':' || texts[k][1] == u'.'))
            noteForm(at[k], texts[k]);
    }
    auto band = std::make_unique<TimeBand>();
    band->start = ParseTime(texts[Start]);
    if (!band->start.isValid())
        return refuseAt(at[Start], badTime, texts[Start]);
    band->end = ParseTime(texts[End]);
    if (!band->end.isValid())
        return refuseAt(at[End], badTime, texts[End]);
    tariffs::BandList &list = m_current->bands[size_t(day)];
    switch (tariffs::CheckBand(list, band->start, band->end)) {
    case tariffs::BandCheck::EndBeforeStart:
        return refuseAt(at[End],
                        "Riga %1, campo %2: la fascia oraria finisce prima delle %3. Nessun provider è stato "
                        "importato.",
                        timeText(band->start));
    case tariffs::BandCheck::Overlap:
        return refuseAt(at[Start],
                        "Riga %1, campo %2: la fascia oraria si sovrappone a un'altra dello stesso giorno. "
                        "Nessun provider è stato importato.");
    case tariffs::BandCheck::Ok:
        break;
    }
    for (int k : {AtAnswer, PerMinute}) {
        double *target = k == AtAnswer ? &band->costAtAnswer : &band->costPerMinute;
        if (!texts[k].isEmpty() && !readCost(at[k], texts[k], target))
            return false;
    }
    tariffs::InsertBand(m_current, day, band.release());
    return true;
}

// A cost the page's field can show: at most 9999,99 and two decimals, in any
// convention a spreadsheet writes; one whose decimal sign nothing in the file tells
// is refused with both readings.
bool Importer::readCost(int column, const QString &text, double *cost)
{
    const platform::csv::Amount a = platform::csv::ReadAmount(text, m_decimal);
    if (a.kind == platform::csv::Amount::Undecided)
        return refuse("Riga %1, campo %2: il costo \"%3\" vale %4 se \"%5\" è il segno decimale e %6 se separa le "
                      "migliaia, e nessun altro costo del file mostra quale dei due è. Nessun provider è stato "
                      "importato.",
                      {QString::number(m_reader.line()), QString::number(column + 1), text,
                       platform::csv::AmountText(a.asDecimal), QString(QLatin1Char(a.sign)),
                       platform::csv::AmountText(a.asGroups)});
    if (a.kind == platform::csv::Amount::TooLarge)
        return refuse("Riga %1, campo %2: il costo \"%3\" è più alto di %4, il massimo che la pagina tiene. Nessun "
                      "provider è stato importato.",
                      {QString::number(m_reader.line()), QString::number(column + 1), text,
                       platform::csv::AmountText(platform::csv::kMaxCost)});
    if (a.kind != platform::csv::Amount::Number || !std::isfinite(a.value))
        return refuseAt(column, "Riga %1, campo %2: \"%3\" non è un costo valido. Nessun provider è stato importato.",
                        text);
    // Decimals past the page's two count when they are not zeros ("0,150" is 0,15).
    const double cents = a.value * 100;
    if (std::abs(cents - std::round(cents)) > 1e-6 * std::max(1.0, cents))
        return refuseAt(column,
                        "Riga %1, campo %2: il costo \"%3\" ha più dei due decimali che la pagina tiene. Nessun "
                        "provider è stato importato.",
                        text);
    // The page writes two decimals; a spreadsheet writes a number as its format shows it.
    if (a.decimals != 2)
        noteForm(column, text);
    *cost = std::round(cents) / 100;
    return true;
}

void Importer::noteDigits(int column, const QString &entry)
{
    if (isBareNumber(digitsOf(entry).toString()))
        m_digits.push_back({qsizetype(m_providers.size()) - 1, m_current, entry, m_reader.line(), column + 1});
}

bool Importer::checkHeld()
{
    // Each held table's entries, and by what a spreadsheet makes of them.
    struct Held {
        QSet<QString> entries;
        QHash<QString, QString> byNumber;
    };
    QHash<const PrefixTable *, Held> tables;
    for (DigitEntry &d : m_digits) {
        auto at = tables.find(d.table);
        if (at == tables.end()) {
            Held held;
            if (const PrefixTable *t =
                    tariffs::FindTable(tariffs::FindProvider(m_held, m_fileNames.value(d.provider)), d.table->name)) {
                for (const QString &entry : t->entries) {
                    held.entries.insert(entry);
                    if (isBareNumber(digitsOf(entry).toString()))
                        held.byNumber.insert(asNumber(entry), entry);
                }
            }
            at = tables.insert(d.table, held);
        }
        d.held = at->entries.contains(d.entry);
        // Only what a spreadsheet writes: no leading zero but in "0".
        if (d.held || keptZero(d.entry))
            continue;
        const QString held = at->byNumber.value(asNumber(d.entry));
        if (held.isEmpty())
            continue;
        m_retyped = {}; // the message gives the steps itself
        return refuse("Riga %1, campo %2: \"%3\" nella tabella \"%4\" è \"%5\" del provider \"%6\" che il "
                      "programma ha, senza gli zeri iniziali: un foglio di calcolo che ha letto la colonna come "
                      "numeri toglie gli zeri iniziali a ogni prefisso che non è scritto come testo (\"0522\" diventa "
                      "522, e \"-00\" diventa \"0\", che prende ogni numero). %7 Nessun provider è stato importato.",
                      {QString::number(d.line), QString::number(d.field), d.entry, d.table->name, held,
                       m_fileNames.value(d.provider), whatToDo(model::LeadingZeros::Certain)});
    }
    return true;
}

bool Importer::checkVoidZero()
{
    for (const DigitEntry &d : m_digits) {
        if (d.held || d.entry != u"0")
            continue;
        const ProviderRecord *provider = m_providers[size_t(d.provider)].get();
        for (const QString &entry : d.table->entries) {
            const PrefixTable *excluded = entry.startsWith(u'-') ? tariffs::FindTable(provider, entry.mid(1)) : nullptr;
            if (!excluded || excluded == d.table || !excluded->entries.contains(QStringLiteral("0")))
                continue;
            m_retyped = {}; // the message gives the steps itself
            return refuse("Riga %1, campo %2: il prefisso \"0\" della tabella \"%3\" non prende nessun numero, "
                          "perché la tabella esclude \"%4\", che ha anch'essa \"0\": è quello che un foglio di "
                          "calcolo che legge i prefissi come numeri fa dell'esclusione \"-00\", e toglie gli "
                          "zeri iniziali anche agli altri prefissi (\"0522\" diventa 522). %5 Nessun provider è "
                          "stato importato.",
                          {QString::number(d.line), QString::number(d.field), d.table->name, excluded->name,
                           whatToDo(model::LeadingZeros::Certain)});
        }
    }
    return true;
}

model::LeadingZeros Importer::zeros() const
{
    model::LeadingZeros zeros(model::LeadingZeros::Prefixes);
    // A spreadsheet reads a table's cells as it reads the column, but for a cell
    // typed as text: what its prefixes show, they show of each other.
    QHash<const PrefixTable *, int> groups;
    for (const DigitEntry &d : m_digits) {
        auto group = groups.constFind(d.table);
        if (group == groups.cend())
            group = groups.insert(d.table, int(groups.size()));
        zeros.Note(d.entry, d.line, QString::number(d.field), *group, d.held);
    }
    return zeros;
}

bool Importer::checkLost()
{
    const model::LeadingZeros zeros = this->zeros();
    const model::LeadingZeros::Named lost = zeros.Lost(), open = zeros.Doubtful();
    if (lost.isEmpty())
        return true;
    m_retyped = {}; // the message gives the steps itself
    const model::LeadingZeros::Value &first = lost.first.front();
    const auto also = [](const char *italian, const model::LeadingZeros::Named &named, qsizetype from) {
        return named.count > from ? u' ' + TariffMessages::Format(italian, {model::LeadingZeros::Rows(named, from)})
                                  : QString();
    };
    return refuse("Riga %1, campo %2: il prefisso \"%3\" ha perso gli zeri iniziali: nessun numero del piano di "
                  "numerazione comincia così, con gli zeri è %4, e un foglio di calcolo che legge una cella come "
                  "numero toglie gli zeri iniziali (\"0522\" diventa 522).%5%6 %7 Nessun provider è stato importato.",
                  {QString::number(first.line), first.field, first.text, model::LeadingZeros::WithZeros(first),
                   also("L'hanno perso anche: %1.", lost, 1), also("Possono averlo perso: %1.", open, 0),
                   whatToDo(model::LeadingZeros::Certain, true)});
}

QString Importer::doubtfulNotice() const
{
    const model::LeadingZeros::Named open = zeros().Doubtful();
    if (open.isEmpty())
        return {};
    const model::LeadingZeros::Value &first = open.first.front();
    return TariffMessages::Format(
        "Riga %1, campo %2: il prefisso \"%3\" può essere scritto così o essere %4 senza gli zeri iniziali, che un "
        "foglio di calcolo che legge una cella come numero toglie, e nient'altro nel file mostra quale dei due è.%5 "
        "Il file è stato importato com'è: se i prefissi non sono quelli giusti, va tolto il provider importato. %6",
        {QString::number(first.line), first.field, first.text, model::LeadingZeros::WithZeros(first),
         open.count > 1 ? u' ' + TariffMessages::Format("Lo stesso vale per: %1.", {model::LeadingZeros::Rows(open, 1)})
                        : QString(),
         whatToDo(model::LeadingZeros::Possible, true)});
}

bool Importer::endProvider()
{
    if (m_provider && m_provider->name.isEmpty())
        return refuse("Il file non dà il nome del provider (colonna \"PROVIDER\"). Nessun provider è stato importato.",
                      {});
    if (m_provider) {
        m_provider->currentTable = nullptr;
        tariffs::MarkStandardTables(m_provider);
    }
    m_provider = nullptr;
    m_current = nullptr;
    return true;
}

ImportResult Importer::Run()
{
    if (!readTitles())
        return m_result;
    m_decimal = fileDecimal();
    while (next()) {
        if (m_reader.usedSize() == 0)
            continue;
        if (isTitleLine()) {
            const QStringList first = m_reader.fields();
            if (!endProvider() || !readColumns(first, m_reader.line()))
                return m_result;
        } else if (!readLine()) {
            return refusedLine();
        }
    }
    if (m_lost)
        return m_result;
    if (m_reader.unclosedLine()) {
        refuse("Riga %1, campo %2: le virgolette aperte non sono chiuse. Nessun provider è stato importato.",
               {QString::number(m_reader.unclosedLine()), QString::number(m_reader.unclosedField())});
        return m_result;
    }
    if (!endProvider())
        return m_result;
    if (m_providers.empty()) {
        refuse("Il file ha solo le righe dei titoli, nessun provider: non è stato importato nulla.", {},
               ImportStatus::Nothing);
        return m_result;
    }
    if (!m_writtenHere && (!checkHeld() || !checkLost() || !checkVoidZero()))
        return m_result;
    // The prefixes of a file a spreadsheet re-typed may have lost their zeros ("0522"
    // read as 522, "-00" as 0): nothing of it is taken.
    if (!m_retyped.isEmpty()) {
        const QString notice = retypedNotice(std::exchange(m_retyped, {}));
        refuse("%1 Nessun provider è stato importato.", {notice});
        return m_result;
    }
    m_result.status = ImportStatus::Imported;
    QStringList notices;
    const QString charset = platform::csv::DialogName(m_reader.charset());
    if (!m_otherReading.charset.isEmpty())
        notices << TariffMessages::Format(
            "Il file di provider è stato letto nel set di caratteri \"%1\": alla riga %2, campo %3, \"%4\" in \"%5\" "
            "si legge \"%6\". Se è questo il testo giusto: %7 Poi salvare il file come testo CSV con il set di "
            "caratteri \"Unicode (UTF-8)\" (in LibreOffice: \"Salva con nome\", \"Modifica impostazioni filtro\") e "
            "importarlo di nuovo.",
            {charset, QString::number(m_otherReadingAt.line), QString::number(m_otherReadingAt.field),
             m_otherReadingAt.text, m_otherReading.charset, m_otherReading.text.trimmed(),
             platform::csv::OpenWholeSteps(m_otherReading.charset)});
    else if (m_reader.charset() == platform::csv::Charset::Iso8859_15)
        notices << TariffMessages::Format("Il file di provider è stato letto nel set di caratteri \"%1\".", {charset});
    if (m_leftOut == 1)
        notices << TariffMessages::Format(
            "1 cella fuori dalle colonne di un file di provider non è stata letta (alla riga %1, campo %2).",
            {QString::number(m_leftOutLine), QString::number(m_leftOutField)});
    else if (m_leftOut > 1)
        notices << TariffMessages::Format(
            "%1 celle fuori dalle colonne di un file di provider non sono state lette (la prima alla riga %2, campo "
            "%3).",
            {QString::number(m_leftOut), QString::number(m_leftOutLine), QString::number(m_leftOutField)});
    // A cost as a spreadsheet writes a number it read ("10") is said beside prefixes
    // that may have lost their zeros, as what may tell: alone, it is its value.
    if (const QString open = m_writtenHere ? QString() : doubtfulNotice(); !open.isEmpty()) {
        notices << open;
        if (!m_formMark.isEmpty())
            notices << retypedNotice(m_formMark);
    }
    m_result.notice = notices.join(u'\n');
    for (auto &p : m_providers)
        m_result.providers << p.release();
    return m_result;
}

} // namespace

ImportResult Import(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken,
                    const QList<ProviderRecord *> &held)
{
    return Importer(data, number, taken, held).Run();
}

} // namespace ProviderCsv

} // namespace net
