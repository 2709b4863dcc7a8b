/*
 * Turns a provider list into the bytes of a tariff file and back, with the disk access and user
 * messages around both. Encode and the decode functions walk the same nesting of providers,
 * tables, entries, days and bands using the same field sizes, so a change to one side needs the
 * same change to the other. Reading goes from ReadTariffFile to Decode, which checks the header
 * and then steps through the records with one shared Reader. Decoded records stay owned by a
 * Decoded object until the whole file has passed and its names are settled. The caller's list
 * takes them over after that.
 */
#include "client/tariffs/TariffFile.h"

#include "platform/core/DurableFile.h"
#include "client/tariffs/TariffMessages.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <memory>

namespace net {

namespace TariffFile {
namespace {

// A text in a fixed field: at most size - 1 bytes, then zeros.
void putText(QByteArray &out, const QString &text, int size)
{
    // Cutting at size - 1 leaves room for at least one zero, which textAt insists on. In a 50-byte
    // field a text of 60 characters keeps 49. Windows-1252 uses one byte per character, so the cut
    // cannot split one.
    const QByteArray bytes = platform::toCp1252(text).left(size - 1);
    out.append(bytes);
    out.append(QByteArray(size - bytes.size(), '\0'));
}

void putInt(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray &out, double v)
{
    // The bits are moved into an integer of the same size so that the byte order can be fixed as
    // for any integer; doubleAt reverses this.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// A cursor over the file's bytes. It keeps a reference and hands out pointers into the same array,
// so the array must outlive both the reader and those pointers and must not change meanwhile.
class Reader
{
public:
    explicit Reader(const QByteArray &d) : m_data(d) {}
    const char *take(qsizetype n)
    {
        // n is compared with what is left instead of being added to the position, so a large n
        // cannot overflow. A refused request leaves the position where it was.
        if (n < 0 || n > remaining())
            return nullptr;
        const char *at = m_data.constData() + m_pos;
        m_pos += n;
        return at;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// The caller must already have taken the four bytes. They may lie at any address, as the Qt
// function needs no alignment.
qint32 intAt(const char *at)
{
    return qFromLittleEndian<qint32>(at);
}

double doubleAt(const char *at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A field's text; false when the field holds no terminating zero.
bool textAt(const char *at, int size, QString *out)
{
    // The search stops at the field's width, so a missing zero is noticed without reading into the
    // next field.
    if (!std::memchr(at, 0, size_t(size)))
        return false;
    *out = platform::fromCp1252Field(at, size);
    return true;
}

// A band limit: whole seconds of one day, kept to hour and minute.
bool timeAt(const char *at, QTime *out)
{
    const double stored = doubleAt(at);
    // The range is tested before the conversion, since turning NaN or a value too large for int
    // into an int is undefined. 86400 is refused too, because QTime has no 24:00.
    if (!std::isfinite(stored) || stored < 0.0 || stored >= 24.0 * 3600.0)
        return false;
    // Example: 30645.0 becomes 30645, then hour 8 and minute 30; the remaining 45 seconds are
    // dropped.
    const int s = int(stored);
    *out = QTime(s / 3600, (s % 3600) / 60);
    return true;
}

// A count of records of `size` bytes that the rest of the file can hold.
bool countAt(const char *at, const Reader &in, int size, qint32 *out)
{
    *out = intAt(at);
    // Dividing what is left avoids the overflow that count times size could give. With 100 bytes
    // left and 32-byte bands the count may be 3 at most, so a huge count is refused before any
    // loop starts.
    return *out >= 0 && *out <= in.remaining() / size;
}

// Fills a table the provider already owns. On false it may be partly filled, and it is freed with
// its provider by Decode.
bool decodeTable(Reader &in, PrefixTable *table)
{
    const char *at = in.take(kTableSize);
    qint32 entries = 0;
    if (!at || !textAt(at, kTableNameSize, &table->name) || !countAt(at + kTableNameSize, in, kEntrySize, &entries))
        return false;
    for (qint32 e = 0; e < entries; ++e) {
        QString entry;
        // take cannot return null here: countAt has confirmed that the bytes for these entries are
        // present.
        if (!textAt(in.take(kEntrySize), kEntrySize, &entry))
            return false;
        table->entries.append(entry);
        ++table->nextEntryId;
    }
    // Seven groups are read, but the weekday stored in each decides where its bands go, not the
    // position of the group. The group's first four bytes are the weekday and the next four the
    // band count.
    for (int d = 0; d < tariffs::kDays; ++d) {
        const char *dayAt = in.take(kDaySize);
        qint32 bands = 0;
        if (!dayAt || !countAt(dayAt + 4, in, kBandSize, &bands))
            return false;
        const qint32 weekday = intAt(dayAt);
        if (weekday < 0 || weekday >= tariffs::kDays)
            return false;
        for (qint32 b = 0; b < bands; ++b) {
            const char *bandAt = in.take(kBandSize);
            // Held by a unique_ptr so that a bad field below frees the band on return; release
            // hands it to the table once its values have passed.
            auto band = std::make_unique<TimeBand>();
            band->costPerMinute = doubleAt(bandAt + 16);
            band->costAtAnswer = doubleAt(bandAt + 24);
            if (!timeAt(bandAt, &band->start) || !timeAt(bandAt + 8, &band->end)
                || !std::isfinite(band->costPerMinute) || !std::isfinite(band->costAtAnswer))
                return false;
            // The counter belongs to the weekday, so if two groups name the same day the second
            // goes on numbering after the first.
            band->bandId = table->nextBandId[size_t(weekday)]++;
            table->bands[size_t(weekday)].append(band.release());
        }
    }
    return true;
}

bool decodeProvider(Reader &in, ProviderRecord *provider)
{
    // The 104 bytes are name (50), access prefix (50) and table count (4). The count is tested
    // against the size of a table record alone, the least a table can take.
    const char *at = in.take(kProviderSize);
    qint32 tables = 0;
    if (!at || !textAt(at, kProviderNameSize, &provider->name)
        || !textAt(at + kProviderNameSize, kAccessPrefixSize, &provider->accessPrefix)
        || !countAt(at + kProviderNameSize + kAccessPrefixSize, in, kTableSize, &tables))
        return false;
    for (qint32 t = 0; t < tables; ++t) {
        auto *table = new PrefixTable;
        table->tableId = provider->nextTableId++;
        provider->tables.append(table); // owned by the provider from here on
        if (!decodeTable(in, table))
            return false;
    }
    return true;
}

} // namespace

QString HeaderVersion(const QString &fileVersion)
{
    // The 10-byte field holds nine characters and a zero. A text such as "12.34.5678" would lose
    // its last character, so it is replaced as a whole.
    return fileVersion.size() >= kVersionSize ? QStringLiteral("00.00") : fileVersion;
}

QByteArray Encode(const QString &districtPrefix, int configured, const tariffs::ProviderList &providers,
                  const QString &fileVersion)
{
    QByteArray out;
    qint32 count = 0;
    // Null slots are left out of the count just as the loop below skips them. The two must agree,
    // or the reader would look for records that were never written. Tables and bands follow the
    // same rule.
    for (const ProviderRecord *p : providers)
        count += p ? 1 : 0;
    // The header fields in order: 128 + 10 + 50 + 4 + 4 = 196 bytes, which must match the offsets
    // Decode uses.
    putText(out, QString::fromLatin1(kHeaderText), kHeaderTextSize);
    putText(out, HeaderVersion(fileVersion), kVersionSize);
    putText(out, districtPrefix, kPrefixSize);
    putInt(out, count);
    putInt(out, configured);
    for (const ProviderRecord *provider : providers) {
        if (!provider)
            continue;
        putText(out, provider->name, kProviderNameSize);
        putText(out, provider->accessPrefix, kAccessPrefixSize);
        qint32 tables = 0;
        for (const PrefixTable *t : provider->tables)
            tables += t ? 1 : 0;
        putInt(out, tables);
        for (const PrefixTable *table : provider->tables) {
            if (!table)
                continue;
            putText(out, table->name, kTableNameSize);
            putInt(out, qint32(table->entries.size()));
            for (const QString &entry : table->entries)
                putText(out, entry, kEntrySize);
            for (int d = 0; d < tariffs::kDays; ++d) {
                const tariffs::BandList &bands = table->bands[size_t(d)];
                qint32 n = 0;
                for (const TimeBand *b : bands)
                    n += b ? 1 : 0;
                // Written for empty days too, with a count of 0, because the reader expects seven
                // groups in every table.
                putInt(out, d);
                putInt(out, n);
                for (const TimeBand *band : bands) {
                    if (!band)
                        continue;
                    // Four doubles make the 32 bytes of a band: start, end, cost per minute, cost
                    // at answer.
                    putDouble(out, tariffs::MinuteSeconds(band->start));
                    putDouble(out, tariffs::MinuteSeconds(band->end));
                    putDouble(out, band->costPerMinute);
                    putDouble(out, band->costAtAnswer);
                }
            }
        }
    }
    return out;
}

DecodeResult Decode(const QByteArray &data, Decoded *out)
{
    // The header text decides whether this is a tariff file at all.
    const QByteArray expected = QByteArray(kHeaderText) + '\0';
    // The expected text includes its closing zero, so a longer text that merely begins the same
    // way is a wrong type. A file with the right text but fewer than 196 bytes gets past this
    // point and is reported as damaged below.
    if (!data.left(kHeaderTextSize).startsWith(expected))
        return DecodeResult::WrongType;
    Reader in(data);
    const char *header = in.take(kHeaderSize);
    qint32 providers = 0;
    QString prefix;
    QString version;
    // The version has to be a well-formed text, but its value is not used: no version is refused
    // here.
    if (!header || !textAt(header + kVersionOffset, kVersionSize, &version)
        || !textAt(header + kPrefixOffset, kPrefixSize, &prefix) || !countAt(header + kCountOffset, in, kProviderSize, &providers))
        return DecodeResult::Damaged;
    tariffs::ProviderList list;
    for (qint32 p = 0; p < providers; ++p) {
        auto *provider = new ProviderRecord;
        provider->number = p + 1;
        // Listed before it is decoded, so that FreeProviders also releases a provider that fails
        // halfway.
        list.append(provider);
        if (!decodeProvider(in, provider)) {
            tariffs::FreeProviders(list);
            return DecodeResult::Damaged;
        }
    }
    if (in.remaining() != 0) { // the writer puts nothing after the last provider
        tariffs::FreeProviders(list);
        return DecodeResult::Damaged;
    }
    for (ProviderRecord *provider : list)
        tariffs::MarkStandardTables(provider);
    // What out held is freed at this late point, so a file that fails leaves it unchanged.
    tariffs::FreeProviders(out->providers);
    out->providers = list;
    out->districtPrefix = prefix;
    // header still points into data, which the reader does not alter as it advances.
    out->configured = intAt(header + kFlagOffset);
    return DecodeResult::Ok;
}

} // namespace TariffFile

int WriteTariffFile(const QString &path, const QString &districtPrefix, int configured,
                    const tariffs::ProviderList &providers)
{
    // The bytes are complete in memory before the disk is touched.
    const QByteArray data =
        TariffFile::Encode(districtPrefix, configured, providers, CUtility::GetVersionString(3));
    const platform::Saved saved = platform::WriteFileSafely(path, data);
    TariffMessages::TellSaved(saved, path);
    return saved ? 1 : 0;
}

int ReadTariffFile(QWidget *owner, const QString &path, QString *districtPrefix, int *configured,
                   tariffs::ProviderList *list)
{
    Q_UNUSED(owner);
    // The one refusal made without a message; the others below tell the user first.
    if (!list)
        return -1;
    QByteArray data;
    platform::FileError error;
    const platform::FileRead file = platform::readRegularFile(path, TariffFile::kMaxFileSize, data, &error);
    if (file == platform::FileRead::CannotOpen) {
        TariffMessages::WarnText(platform::CannotReadText(path, error));
        return -1;
    }
    if (file == platform::FileRead::TooLarge) {
        TariffMessages::Warn("Il file è troppo grande.");
        return -1;
    }
    TariffFile::Decoded decoded;
    // Starts as damaged, so a read result that is neither Ok nor one of those handled by name ends
    // in the damaged-file message.
    TariffFile::DecodeResult result = TariffFile::DecodeResult::Damaged;
    if (file == platform::FileRead::Ok)
        result = TariffFile::Decode(data, &decoded);
    if (result == TariffFile::DecodeResult::WrongType || file == platform::FileRead::NotAFile) {
        TariffMessages::Warn("Tipo di file errato");
        return -1;
    }
    if (result != TariffFile::DecodeResult::Ok) {
        TariffMessages::Warn("Il file delle tariffe %1 è danneggiato: i dati delle tariffe non sono stati modificati.",
                             {QDir::toNativeSeparators(path)});
        return -1;
    }
    // Names the page would refuse (repeated, blank, with blanks around) are made to
    // hold its rule, and said: the file on the disk stays as it is.
    const QStringList renamed =
        tariffs::MakeNamesHold(decoded.providers, TariffFile::kProviderNameLength, TariffFile::kTableNameLength);
    // Counted before the list is emptied below.
    const int read = int(decoded.providers.size());
    list->append(decoded.providers);
    // The caller's list owns the records now. Without this, the destructor of decoded would free
    // them while the caller still points to them.
    decoded.providers.clear();
    if (districtPrefix)
        *districtPrefix = decoded.districtPrefix;
    if (configured)
        *configured = decoded.configured;
    if (!renamed.isEmpty())
        TariffMessages::Inform(TariffMessages::Format("Il file %1 ha nomi ripetuti o vuoti, cambiati così:",
                                                      {QDir::toNativeSeparators(path)})
                               + u'\n' + renamed.join(u'\n'));
    // A file without providers gives 1 and one with three gives 4, so any positive result means
    // success.
    return 1 + read;
}

QString TariffFileFilter()
{
    const QString word = CLocale::Tr(QStringLiteral("Tariffazione"));
    // The extension is used twice, in the visible text and in the pattern, so %2 is replaced in
    // both places.
    return QStringLiteral("%1 (*.%2)|*.%2||").arg(word, QString::fromLatin1(TariffFile::kExtension));
}

} // namespace net
