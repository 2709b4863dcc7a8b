#include "platform/core/Codec.h"

#include <cstring>

namespace platform {
namespace {
// 0x80..0x9F; 0 marks the five codes Windows-1252 leaves undefined (kept as C1 controls).
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}
} // namespace

bool isCp1252Printable(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return true;
    // The rest of 0x80..0x9F: only the characters Windows-1252 defines there, never a C1 control.
    if (u < 0x100)
        return false;
    for (char16_t h : kHigh)
        if (h == u)
            return true;
    return false;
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
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = toByte(text.at(i).unicode());
    return out;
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
