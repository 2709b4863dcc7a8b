/*
 * Converts the LCR document and its provider table to and from the bytes of a configuration file,
 * and wraps both directions with the messages for the user. Writing asks about prefixes that do
 * not fit, encodes everything in memory and then saves it. Reading decodes into temporaries,
 * checks the records and the table against the rules, makes the provider names unique and only
 * then replaces the caller's data. Whenever reading fails, the caller's document and table are
 * therefore unchanged.
 */
#include "lcr/LccFile.h"

#include "platform/core/DurableFile.h"
#include "lcr/LcrMessages.h"
#include "lcr/ProviderRules.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace LccFile {
namespace {

// A text into a fixed field: at most size bytes, zero-filled, no NUL needed when full.
void putField(QByteArray &out, const QString &text, int size)
{
    // Windows-1252 has one byte per character, so cutting after the conversion never splits one.
    // In a field of 4 bytes, "10055" becomes "1005" and "105" is followed by one zero byte.
    QByteArray b = platform::toCp1252(text).left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    out.append(b);
}

// The byte order is fixed here, so the file does not depend on the machine that writes it.
void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Steps through the data and hands out pointers into it without copying. It holds only a
// reference, so the byte array must outlive the reader and the pointers.
class Reader
{
public:
    explicit Reader(const QByteArray &d) : m_data(d) {}
    bool take(qsizetype n, const char **at)
    {
        // Compares n with what is left instead of adding it to the position, so a huge n cannot
        // overflow. On failure neither the position nor *at changes.
        if (n < 0 || n > m_data.size() - m_pos)
            return false;
        *at = m_data.constData() + m_pos;
        m_pos += n;
        return true;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Accepts 0 to 6 and 255; the values from 7 to 254 are refused.
bool validProviderByte(quint8 b)
{
    return b <= kNoProvider || b == kNeverComputed;
}

} // namespace

// Each provider's record holds the magic, three colour bytes, name, prefix and then its band
// lists, each preceded by its count. The provider table follows the last record. Decode reads in
// exactly this order, so the two must be changed together.
QByteArray Encode(const CLcrDocument &doc, const LcrProviderTable &table)
{
    QByteArray out;
    for (int p = 0; p < kLcrProviders; ++p) {
        const LcrProvider &prov = doc.providers[p];
        QByteArray magic(kMagic);
        magic.append(QByteArray(kMagicSize - magic.size(), '\0'));
        out.append(magic);
        out.append(char(doc.colours[p].red));
        out.append(char(doc.colours[p].green));
        out.append(char(doc.colours[p].blue));
        putField(out, prov.name, kNameSize);
        putField(out, prov.prefix, kPrefixSize);
        for (int list = 0; list < kLcrDayTypes * kLcrCategories; ++list) {
            const LcrBandList &bands = prov.List(list);
            // The count goes first because nothing marks the end of a list.
            putU32(out, quint32(bands.size()));
            for (const LcrBand &b : bands) {
                putU32(out, quint32(b.start));
                putU32(out, quint32(b.end));
                // The bits of the float are stored, not a text or a rounded value, so the cost is
                // read back exactly. With the two times a band takes 12 bytes.
                quint32 bits;
                std::memcpy(&bits, &b.costPerMinute, 4);
                putU32(out, bits);
            }
        }
    }
    // One byte per slot: 4 categories, 3 day types and 48 half-hours make 576 bytes.
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            out.append(reinterpret_cast<const char *>(table[c][d].data()), kLcrSlots);
    return out;
}

// Works on local copies and assigns both outputs at the very end, so a false result leaves them as
// they were.
bool Decode(const QByteArray &data, CLcrDocument *doc, LcrProviderTable *table)
{
    CLcrDocument loaded; // starts reset: default colours for records of the older layout
    LcrProviderTable rows;
    Reader in(data);
    const char *at = nullptr;
    for (int p = 0; p < kLcrProviders; ++p) {
        LcrProvider &prov = loaded.providers[p];
        if (!in.take(kMagicSize, &at))
            return false;
        const char *nameAt = at;
        // The layout is recognised for each record separately. Without the magic, the bytes just
        // taken are already the name and no colours follow, so this provider keeps the default
        // ones.
        if (platform::fromCp1252Field(at, kMagicSize) == QLatin1String(kMagic)) {
            if (!in.take(3, &at))
                return false;
            loaded.colours[p] = {quint8(at[0]), quint8(at[1]), quint8(at[2])};
            if (!in.take(kNameSize, &nameAt))
                return false;
        } // otherwise the older layout: those 21 bytes are the name
        prov.name = platform::fromCp1252Field(nameAt, kNameSize);
        if (!in.take(kPrefixSize, &at))
            return false;
        prov.prefix = platform::fromCp1252Field(at, kPrefixSize);
        for (int list = 0; list < kLcrDayTypes * kLcrCategories; ++list) {
            if (!in.take(4, &at))
                return false;
            const quint32 count = qFromLittleEndian<quint32>(at);
            // Dividing what is left avoids an overflow in count times size, and the test comes
            // before reserve(), so a false count cannot ask for a huge block of memory. With 30
            // bytes left, 30 / 12 allows 2 bands and a count of 3 is refused.
            if (count > quint64(in.remaining()) / kBandSize)
                return false; // more bands announced than the file holds
            LcrBandList &bands = prov.List(list);
            bands.reserve(qsizetype(count));
            for (quint32 i = 0; i < count; ++i) {
                // This cannot fail: the count was checked against the remaining bytes before the
                // loop.
                in.take(kBandSize, &at);
                LcrBand b;
                b.start = qFromLittleEndian<qint32>(at);
                b.end = qFromLittleEndian<qint32>(at + 4);
                const quint32 bits = qFromLittleEndian<quint32>(at + 8);
                std::memcpy(&b.costPerMinute, &bits, 4);
                // A time before 1970 is no time value at all; a cost must be a number.
                if (b.start < 0 || b.end < 0 || !std::isfinite(b.costPerMinute))
                    return false;
                bands.append(b);
            }
        }
    }
    for (int c = 0; c < kLcrCategories; ++c) {
        for (int d = 0; d < kLcrDayTypes; ++d) {
            if (!in.take(kLcrSlots, &at))
                return false;
            for (int s = 0; s < kLcrSlots; ++s) {
                const quint8 b = quint8(at[s]);
                // Checks only the range; whether the provider named is in use is checked later, by
                // tableNamesProvidersInUse.
                if (!validProviderByte(b))
                    return false;
                rows[c][d][s] = b;
            }
        }
    }
    if (in.remaining() != 0)
        return false; // the editor never writes anything after the table
    *doc = std::move(loaded);
    *table = rows;
    return true;
}

} // namespace LccFile

namespace {
// Falls back from the name to the prefix and then to the position counted from 1, so the message
// always has something to call the provider: slot 0 without either is "1".
QString providerLabel(const LcrProvider &p, int slot)
{
    if (!p.name.isEmpty())
        return p.name;
    if (!p.prefix.isEmpty())
        return p.prefix;
    return QString::number(slot + 1);
}

const char *const kDays[kLcrDayTypes] = {"Feriali", "Sabato", "Domenica"};
const char *const kCategories[kLcrCategories] = {"LOCALI", "NAZIONALI", "INTERNAZIONALI", "CELLULARI"};

// Shows one message for the breach found. The first switch deals with the cases that concern a
// whole provider and returns; the band's list and times are read only for the others.
void warnBreach(const QString &file, const CLcrDocument &doc, const LcrRules::RecordBreach &b)
{
    using LcrRules::RecordCheck;
    const LcrProvider &prov = doc.providers[b.slot];
    const QString provider = providerLabel(prov, b.slot);
    switch (b.check) {
    case RecordCheck::Accepted:
        return;
    case RecordCheck::PrefixNotDigits:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: il prefisso %2 del provider %3 non è "
                                         "fatto di sole cifre. La configurazione corrente non è stata modificata."),
                          {file, prov.prefix, provider});
        return;
    case RecordCheck::SamePrefix:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: i provider %2 e %3 hanno lo stesso "
                                         "prefisso %4. La configurazione corrente non è stata modificata."),
                          {file, providerLabel(doc.providers[b.otherSlot], b.otherSlot), provider, prov.prefix});
        return;
    default:
        break;
    }
    // The order matches the markers %1 to %7 of the texts below. The list number holds day type
    // and category together: list 7 is 7 / 4 = 1, Sabato, and 7 % 4 = 3, CELLULARI.
    const QStringList band{file,
                           LcrTime::Text(b.band.start),
                           LcrTime::Text(b.band.end),
                           CLocale::Tr(QString::fromLatin1(kDays[b.list / kLcrCategories])),
                           CLocale::Tr(QString::fromLatin1(kCategories[b.list % kLcrCategories])),
                           provider,
                           QString::number(double(b.band.costPerMinute))};
    switch (b.check) {
    case RecordCheck::CostOutOfRange:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: la fascia %2-%3 (%4, %5) del provider %6 "
                                         "costa %7 al minuto, fuori dall'intervallo da 0 a 9,9999. La "
                                         "configurazione corrente non è stata modificata."),
                          band);
        return;
    case RecordCheck::NotHalfHour:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: la fascia %2-%3 (%4, %5) del provider %6 "
                                         "non inizia o non finisce sull'ora o sulla mezz'ora. La configurazione "
                                         "corrente non è stata modificata."),
                          band);
        return;
    case RecordCheck::Overlap:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: la fascia %2-%3 (%4, %5) del provider %6 "
                                         "si sovrappone a un'altra fascia. La configurazione corrente non è "
                                         "stata modificata."),
                          band);
        return;
    // A check without a text of its own still gets a message, so no file is refused in silence.
    default:
        LcrMessages::Warn(QStringLiteral("Il file %1 non è stato aperto: la fascia %2-%3 (%4, %5) del provider %6 "
                                         "non è corretta. La configurazione corrente non è stata modificata."),
                          band);
        return;
    }
}

QString halfHourText(int minutes)
{
    // The remainder brings the end of the last slot back to the start of the day. Slot 16 runs
    // from minute 480 to 510, shown as 08:00 and 08:30.
    minutes %= LcrRules::kEndOfDay;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The page fills a slot only with a provider in use (or leaves it without one): a
// slot naming a free provider would route calls through an empty prefix. The first
// such slot is named; false when there is one.
bool tableNamesProvidersInUse(const QString &file, const CLcrDocument &doc, const LcrProviderTable &rows)
{
    for (int c = 0; c < kLcrCategories; ++c) {
        for (int d = 0; d < kLcrDayTypes; ++d) {
            for (int s = 0; s < kLcrSlots; ++s) {
                const int p = rows[c][d][s];
                // kNoProvider and kNeverComputed name no provider and pass. The range test must
                // come first, since it keeps them from being used as an index.
                if (p >= kLcrProviders || doc.providers[p].InUse())
                    continue;
                LcrMessages::Warn(
                    QStringLiteral("Il file %1 non è stato aperto: la tabella assegna la mezz'ora "
                                   "%2-%3 (%4, %5) al provider %6, che non è in uso. La "
                                   "configurazione corrente non è stata modificata."),
                    {file, halfHourText(30 * s), halfHourText(30 * (s + 1)), CLocale::Tr(QString::fromLatin1(kDays[d])),
                     CLocale::Tr(QString::fromLatin1(kCategories[c])), providerLabel(doc.providers[p], p)});
                return false;
            }
        }
    }
    return true;
}

} // namespace

// All questions come before anything is encoded or written, so a refusal leaves the file on the
// disk alone. The user is asked once for each prefix that is too long.
bool WriteLccFile(const QString &path, const CLcrDocument &doc, const CategoryChartSet &table)
{
    for (int p = 0; p < kLcrProviders; ++p) {
        const LcrProvider &prov = doc.providers[p];
        // The field is measured in bytes, so the converted prefix is what counts. The document
        // keeps the full prefix; only the saved copy is shortened.
        const QByteArray prefix = platform::toCp1252(prov.prefix);
        if (prefix.size() <= LccFile::kPrefixSize)
            continue;
        const bool go = LcrMessages::Ask(
            QStringLiteral("Il file di configurazione contiene al massimo 4 cifre del prefisso: "
                           "il prefisso %1 del provider %2 verrà salvato come %3. Salvare comunque?"),
            {prov.prefix, providerLabel(prov, p), prov.prefix.left(LccFile::kPrefixSize)});
        if (!go)
            return false;
    }
    const QByteArray data = LccFile::Encode(doc, ProviderTable(table));
    const platform::Saved saved = platform::WriteFileSafely(path, data);
    // The outcome is reported here in either case, so a caller that gets false need not add a
    // message.
    LcrMessages::TellSaved(saved, path);
    return bool(saved);
}

// Returns true only when the document and table were replaced; each false has already been
// explained to the user. The optional renamed is set to false at the start, so it is valid after a
// failure too.
bool ReadLccFile(const QString &path, CLcrDocument &doc, CategoryChartSet &table, bool *renamed)
{
    if (renamed)
        *renamed = false;
    QByteArray data;
    platform::FileError error;
    const platform::FileRead read = platform::readRegularFile(path, LccFile::kMaxFileSize, data, &error);
    // Only a file that cannot be opened is reported with the system's error; other read failures
    // share the message for damaged files below.
    if (read == platform::FileRead::CannotOpen) {
        LcrMessages::CannotRead(path, error);
        return false;
    }
    CLcrDocument loaded;
    LcrProviderTable rows;
    // Decode runs only if the read succeeded, so it never sees incomplete data.
    if (read != platform::FileRead::Ok || !LccFile::Decode(data, &loaded, &rows)) {
        LcrMessages::Warn(QStringLiteral("Il file %1 è danneggiato o non è un file di configurazione "
                                         "LCR: la configurazione corrente non è stata modificata."),
                          {QDir::toNativeSeparators(path)});
        return false;
    }
    // What the page would never have let in would go on into the exchange's table.
    const LcrRules::RecordBreach breach = LcrRules::CheckRecord(loaded);
    // Must pass before the table check and the renaming, so the message describes the records as
    // they stand in the file.
    if (breach.check != LcrRules::RecordCheck::Accepted) {
        warnBreach(QDir::toNativeSeparators(path), loaded, breach);
        return false;
    }
    if (!tableNamesProvidersInUse(QDir::toNativeSeparators(path), loaded, rows))
        return false;
    // Two providers of one name could not be told apart, nor either edited: the
    // repeated one is renamed and said; the file on the disk stays as it is.
    const QStringList told = LcrRules::MakeNamesUnique(loaded, LccFile::kNameSize);
    // All the checks are done, so document and table change together and no refusal can come
    // between them. The costs kept in the slots are not touched, and the caller still has to
    // repaint.
    doc = std::move(loaded);
    SetProviderTable(table, rows);
    // The new names are already in the document here, so this only informs, and the result is
    // still true. Through renamed the caller learns that the document now differs from the file.
    if (!told.isEmpty()) {
        LcrMessages::Warn(QStringLiteral("Il file %1 ha provider con lo stesso nome, cambiati così:"),
                          {QDir::toNativeSeparators(path)}, told);
        if (renamed)
            *renamed = true;
    }
    return true;
}
