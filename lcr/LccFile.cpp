#include "lcr/LccFile.h"

#include "lcr/LcrMessages.h"
#include "platform/core/Codec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace LccFile {
namespace {

// A text into a fixed field: at most size bytes, zero-filled, no NUL needed when full.
void putField(QByteArray &out, const QString &text, int size)
{
    QByteArray b = platform::toCp1252(text).left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    out.append(b);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

class Reader
{
public:
    explicit Reader(const QByteArray &d) : m_data(d) {}
    bool take(qsizetype n, const char **at)
    {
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

bool validProviderByte(quint8 b)
{
    return b <= kNoProvider || b == kNeverComputed;
}

} // namespace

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
            putU32(out, quint32(bands.size()));
            for (const LcrBand &b : bands) {
                putU32(out, quint32(b.start));
                putU32(out, quint32(b.end));
                quint32 bits;
                std::memcpy(&bits, &b.costPerMinute, 4);
                putU32(out, bits);
            }
        }
    }
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            out.append(reinterpret_cast<const char *>(table[c][d].data()), kLcrSlots);
    return out;
}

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
            if (count > quint64(in.remaining()) / kBandSize)
                return false; // more bands announced than the file holds
            LcrBandList &bands = prov.List(list);
            bands.reserve(qsizetype(count));
            for (quint32 i = 0; i < count; ++i) {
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
QString providerLabel(const LcrProvider &p, int slot)
{
    if (!p.name.isEmpty())
        return p.name;
    if (!p.prefix.isEmpty())
        return p.prefix;
    return QString::number(slot + 1);
}
} // namespace

bool WriteLccFile(const QString &path, const CLcrDocument &doc, const CategoryChartSet &table)
{
    for (int p = 0; p < kLcrProviders; ++p) {
        const LcrProvider &prov = doc.providers[p];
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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        LcrMessages::CannotWrite(path);
        return false;
    }
    return true;
}

bool ReadLccFile(const QString &path, CLcrDocument &doc, CategoryChartSet &table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LcrMessages::Warn(QStringLiteral("Impossibile aprire il file %1."), {QDir::toNativeSeparators(path)});
        return false;
    }
    const QByteArray data = f.read(LccFile::kMaxFileSize + 1);
    LcrProviderTable rows;
    if (f.error() != QFileDevice::NoError || data.size() > LccFile::kMaxFileSize
        || !LccFile::Decode(data, &doc, &rows)) {
        LcrMessages::Warn(QStringLiteral("Il file %1 è danneggiato o non è un file di configurazione "
                                         "LCR: la configurazione corrente non è stata modificata."),
                          {QDir::toNativeSeparators(path)});
        return false;
    }
    SetProviderTable(table, rows);
    return true;
}
