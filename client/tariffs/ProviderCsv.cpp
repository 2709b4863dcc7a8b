#include "client/tariffs/ProviderCsv.h"

#include "client/tariffs/TariffMessages.h"
#include "platform/core/Codec.h"

#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <memory>

namespace net {

namespace ProviderCsv {

const char kHeaderLine1[] = "PROVIDER;PREFISSO PROVIDER;TABELLE;PREFISSI;LUNEDI';;;;MARTEDI';;;;MERCOLEDI';;;;"
                            "GIOVEDI';;;;VENERDI';;;;SABATO;;;;DOMENICA;;;";
const char kHeaderLine2[] = ";;;;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;"
                            "COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;"
                            "COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;"
                            "INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO;INIZIO;FINE;COSTO ALLA RISPOSTA;"
                            "COSTO AL MINUTO";

namespace {

constexpr int kLine1Check = 27; // "PROVIDER;PREFISSO PROVIDER;"
constexpr int kLine2Check = 15; // ";;;;INIZIO;FINE"

// What follows the '-' of an exclusion the tables hold: a dial string ("-00"), a
// name of a table or known prefix ("-Locali"); or only dashes (the call log's "--"
// and "--------"). A spreadsheet calls or reaches nothing through any of them.
bool isExclusionTail(QStringView tail)
{
    static const QRegularExpression exclusion(QStringLiteral("^(?:[0-9*#P:]+|\\p{L}[\\p{L}0-9 .'_-]*|-+)$"));
    return tail.isEmpty() || exclusion.match(tail).hasMatch();
}

// A field a spreadsheet would run as a formula, and which the format never needs.
bool runsAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text[0];
    if (c == u'-')
        return !isExclusionTail(QStringView(text).mid(1));
    return c == u'=' || c == u'+' || c == u'@' || c == u'\t' || c == u'\r';
}

// Older exports guarded every field beginning so: their apostrophe goes too.
bool wasGuarded(const QString &text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text[0]);
}

QString costText(double cost)
{
    return QString::asprintf("%.2f", cost).replace(u'.', u',');
}

QString timeText(const QTime &t)
{
    return QString::asprintf("%02d:%02d", t.hour(), t.minute());
}

// The physical line at pos (without its line end); pos moves past it.
QString takeLine(const QString &text, qsizetype &pos)
{
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0)
        end = text.size();
    QString line = text.mid(pos, end - pos);
    if (line.endsWith(u'\r'))
        line.chop(1);
    pos = end + 1;
    return line;
}

} // namespace

QString QuoteField(const QString &text)
{
    QString out = runsAsFormula(text) ? QStringLiteral("'") + text : text;
    if (out.contains(u';') || out.contains(u'"') || out.contains(u'\n') || out.contains(u'\r'))
        out = u'"' + out.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return out;
}

QByteArray Export(const ProviderRecord &provider)
{
    QStringList lines{QString::fromLatin1(kHeaderLine1), QString::fromLatin1(kHeaderLine2)};
    bool first = true;
    for (const PrefixTable *table : provider.tables) {
        if (!table)
            continue;
        qsizetype rows = std::max<qsizetype>(1, table->entries.size());
        for (const auto &day : table->bands)
            rows = std::max(rows, day.size());
        for (qsizetype k = 0; k < rows; ++k) {
            QStringList fields;
            fields.reserve(kFields);
            fields << (first ? QuoteField(provider.name) : QString())
                   << (first ? QuoteField(provider.accessPrefix) : QString())
                   << (k == 0 ? QuoteField(table->name) : QString())
                   << (k < table->entries.size() ? QuoteField(table->entries[k]) : QString());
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
    return platform::toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QList<QStringList> SplitRecords(const QString &text, Unclosed *unclosed)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field began with a quote
    bool any = false;        // the record has begun
    int line = 0;
    Unclosed opened;
    auto endField = [&] {
        // The apostrophe before a formula character is the export's own.
        if (field.size() > 1 && field[0] == u'\'' && wasGuarded(field.mid(1)))
            field.remove(0, 1);
        fields << field;
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n')
            ++line;
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            opened = {line, int(fields.size())};
        } else if (c == u';') {
            endField();
        } else if (c == u'\n') {
            if (field.endsWith(u'\r') && !wasQuoted)
                field.chop(1);
            endField();
            records << fields;
            fields.clear();
            any = false;
        } else if (!(c == u'\r' && wasQuoted)) {
            field += c;
        }
    }
    if (any || quoted) {
        endField();
        records << fields;
    }
    if (unclosed)
        *unclosed = quoted ? opened : Unclosed{};
    return records;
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
    if (sep < 0) {
        if (!digits(t, 59, &m))
            return {};
    } else if (!digits(t.left(sep), 23, &h) || !digits(t.mid(sep + 1), 59, &m)) {
        return {};
    }
    return QTime(h, m);
}

bool ParseCost(const QString &text, double *out)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0.0 || t.contains(u'e', Qt::CaseInsensitive))
        return false;
    *out = v;
    return true;
}

ImportResult Import(const QByteArray &data, int number, const std::function<bool(const QString &)> &taken)
{
    ImportResult result;
    const QString text = platform::fromCp1252(data);
    qsizetype pos = 0;
    const QString line1 = takeLine(text, pos);
    if (line1.size() < kLine1Check || !line1.startsWith(QLatin1String(kHeaderLine1).left(kLine1Check)))
        return result;
    if (pos > text.size())
        return result;
    const QString line2 = takeLine(text, pos);
    if (line2.size() < kLine2Check || !line2.startsWith(QLatin1String(kHeaderLine2).left(kLine2Check)))
        return result;

    std::unique_ptr<ProviderRecord> provider;
    PrefixTable *current = nullptr;
    auto invalid = [&](int line, int field, const char *what, const QString &value) {
        result.status = ImportStatus::Invalid;
        result.error = TariffMessages::Format(what, {QString::number(line), QString::number(field), value});
        return result;
    };
    // A quote never closed would take the rest of the file for one field.
    Unclosed unclosed;
    const QList<QStringList> records = SplitRecords(pos < text.size() ? text.mid(pos) : QString(), &unclosed);
    if (unclosed.line >= 0) {
        result.status = ImportStatus::Invalid;
        result.error = TariffMessages::Format(
            "Riga %1, campo %2: le virgolette aperte non sono chiuse. Nessun provider è stato importato.",
            {QString::number(unclosed.line + 3), QString::number(unclosed.field + 1)});
        return result;
    }
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList &f = records[r];
        const int line = int(r) + 3;
        if (!provider) {
            provider = std::make_unique<ProviderRecord>();
            provider->number = number;
        }
        if (!f[0].isEmpty())
            provider->name = tariffs::UniqueName(f[0], taken);
        if (f.size() > 1 && !f[1].isEmpty())
            provider->accessPrefix = f[1];
        if (f.size() > 2 && !f[2].isEmpty()) {
            current = tariffs::AddTable(provider.get(), f[2]);
            provider->currentTable = current;
        }
        if (f.size() > 3) {
            if (!current) {
                result.status = ImportStatus::NoTable;
                return result;
            }
            if (!f[3].isEmpty()) {
                current->entries.append(f[3]);
                ++current->nextEntryId;
            }
        }
        for (int d = 0; d < tariffs::kDays; ++d) {
            const int at = 4 + 4 * d;
            if (f.size() <= at)
                break;
            if (!current) {
                result.status = ImportStatus::NoTable;
                return result;
            }
            if (f[at].trimmed().isEmpty())
                continue;
            auto band = std::make_unique<TimeBand>();
            band->start = ParseTime(f[at]);
            if (!band->start.isValid())
                return invalid(line, at + 1, "Riga %1, campo %2: \"%3\" non è un orario valido. Nessun provider è stato importato.", f[at]);
            const QString end = f.size() > at + 1 ? f[at + 1] : QString();
            band->end = ParseTime(end);
            if (!band->end.isValid())
                return invalid(line, at + 2, "Riga %1, campo %2: \"%3\" non è un orario valido. Nessun provider è stato importato.", end);
            if (tariffs::MinuteSeconds(band->end) < tariffs::MinuteSeconds(band->start))
                return invalid(line, at + 2, "Riga %1, campo %2: la fascia oraria finisce prima delle %3. Nessun provider è stato importato.", timeText(band->start));
            for (int k = 2; k <= 3; ++k) {
                const QString cost = f.size() > at + k ? f[at + k] : QString();
                double *target = k == 2 ? &band->costAtAnswer : &band->costPerMinute;
                if (!cost.trimmed().isEmpty() && !ParseCost(cost, target))
                    return invalid(line, at + k + 1, "Riga %1, campo %2: \"%3\" non è un costo valido. Nessun provider è stato importato.", cost);
            }
            band->bandId = current->nextBandId[size_t(d)]++;
            current->bands[size_t(d)].append(band.release());
        }
    }
    if (provider)
        provider->currentTable = nullptr;
    result.status = ImportStatus::Imported;
    result.provider = provider.release();
    return result;
}

} // namespace ProviderCsv

} // namespace net
