#include "platform/core/Codec.h"

#include <cstring>

namespace platform {
namespace {
// 0x80..0x9F. The five codes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the C1 control of the same number, so every byte reads and comes back.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 code of c, or -1 when it has none.
int codeOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

bool isCp1252Printable(QChar c)
{
    const int code = codeOf(c.unicode());
    if (code < 0x20 || code == 0x7F)
        return false;
    // In 0x80..0x9F only a code that stands for a character of its own, never a C1 control.
    return code < 0x80 || code >= 0xA0 || kHigh[code - 0x80] > 0xFF;
}

bool isCp1252Text(QStringView text)
{
    for (QChar c : text)
        if (!isCp1252Printable(c))
            return false;
    return true;
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray toCp1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = codeOf(text.at(i).unicode());
        out[i] = code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

bool hasCp1252Codes(const QString &text)
{
    for (QChar c : text)
        if (codeOf(c.unicode()) < 0)
            return false;
    return true;
}

QString fromCp1252Field(const char *data, qsizetype size)
{
    const void *nul = std::memchr(data, 0, static_cast<size_t>(size));
    const qsizetype len = nul ? static_cast<const char *>(nul) - data : size;
    return fromCp1252(QByteArrayView(data, len));
}

bool toCp1252Field(const QString &text, char *data, qsizetype size)
{
    const QByteArray bytes = toCp1252(text);
    if (bytes.size() + 1 > size)
        return false;
    std::memset(data, 0, static_cast<size_t>(size));
    std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace platform
