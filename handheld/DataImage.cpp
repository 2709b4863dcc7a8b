/*
 * Fills the data image's blocks with defaults, packs and unpacks digits, checks values and finds
 * which bytes form one value. The functions keep no state: they work on the caller's buffer at the
 * header's offsets, and it must be kImageSize bytes long, since nothing here checks that.
 * ResetImageDefaults runs the block setters; ValuesInRange runs the record checks, which read
 * nibbles in the order PackDigits writes them.
 */
#include "handheld/DataImage.h"

#include <QDate>
#include <cstring>
#include <initializer_list>
#include <span>

namespace img {
namespace {

struct Run {
    int offset; // inside the record
    int size;
};
// Values of several bytes, by record.
constexpr Run kSystemValues[] = {{2, 2}, {10, 2}, {34, 2}, {36, 2}, {38, 13}, {52, 13}, {66, 13}};
constexpr Run kExtensionValues[] = {{2, 2}, {20, 13}, {34, 16}};
constexpr Run kDoorValues[] = {{8, 13}};
constexpr Run kDateValues[] = {{2, 5}};

// Digits 0-9 up to the first nibble 0xF (or to the end of the field).
bool digitsValid(const uint8_t *p, int bytes)
{
    // Nibbles come low first, so bytes 0x41 0xF4 read 1, 4, 4, end. What follows the end is not
    // looked at, and a field starting with 0xF is an empty number and valid.
    for (int i = 0; i < 2 * bytes; ++i) {
        const int d = (i % 2 == 0) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4);
        if (d == 0x0F)
            return true;
        if (d > 9)
            return false;
    }
    return true;
}

bool in(int v, int lowest, int highest)
{
    return v >= lowest && v <= highest;
}

int low(uint8_t b)
{
    return b & 0x0F;
}

int high(uint8_t b)
{
    return b >> 4;
}

// The extensions 41..52 of the service and divert lists, 0 for none.
bool extensionChoice(int v)
{
    return in(v, 0, kExtensionCount);
}

bool systemValid(const uint8_t *b)
{
    if (!PasswordValid(b + 2))
        return false;
    // The password is missing here because digitsValid would accept a short one, and the parking
    // time at 10 because it is a binary number, not digits.
    for (const Run &r : {Run{34, 2}, Run{36, 2}, Run{38, 13}, Run{52, 13}, Run{66, 13}}) {
        if (!digitsValid(b + r.offset, r.size))
            return false;
    }
    // Four pairs of hour (0..23) and minute (0..59).
    for (int i = 0; i < 8; ++i) {
        if (!in(b[26 + i], 0, i % 2 == 0 ? 23 : 59))
            return false;
    }
    // Bytes 18..21 hold seven extension choices, one per nibble. The high nibble of byte 21 is not
    // tested; SetSystemDefaults leaves it as it finds it.
    return in(b[9], 0, 4) && in(b[10] | (b[11] << 8), 0, 300) && in(b[12], 1, 99) && in(b[13], 1, 99)
        && in(b[14], 1, 99) && in(b[15], 1, 4) && extensionChoice(low(b[18])) && extensionChoice(high(b[18]))
        && extensionChoice(low(b[19])) && extensionChoice(high(b[19])) && extensionChoice(low(b[20]))
        && extensionChoice(high(b[20])) && extensionChoice(low(b[21])) && in(low(b[22]), 0, 4)
        && in(high(b[22]), 0, 4) && (b[23] == 0 || b[23] == 9) && in(b[24], 0, 4) && in(b[25] & 0x03, 0, 2);
}

bool lineValid(const uint8_t *r)
{
    for (int i = 4; i <= 7; ++i) {
        if (!in(low(r[i]), 0, 4) || !in(high(r[i]), 0, 4))
            return false;
    }
    return in(high(r[2]), 0, 1) && in(r[8], 1, 5) && in(r[9], 0, 2);
}

bool extensionValid(const uint8_t *r)
{
    return PasswordValid(r + 2) && digitsValid(r + 20, 13) && in(r[4], 1, 3) && in(r[6], 0, 8) && in(r[7], 0, 8)
        && in(low(r[8]), 0, 8) && in(high(r[8]), 0, 8) && in(low(r[9]), 0, 8) && in(high(r[9]), 0, 8)
        && extensionChoice(low(r[16])) && extensionChoice(high(r[16])) && extensionChoice(low(r[17]))
        && in(high(r[17]), 0, 4) && in(r[18], 0, 23) && in(r[19], 0, 59);
}

bool doorValid(const uint8_t *e)
{
    return in(e[2], 0, 60) && in(e[3], 0, 1) && (low(e[4]) == 0 || low(e[4]) == 10) && in(high(e[4]), 1, 9)
        && in(low(e[5]), 1, 9) && in(high(e[5]), 0, 10) && in(e[6], 1, 3) && in(e[7], 0, 4)
        && digitsValid(e + 8, 13);
}

bool listValid(const uint8_t *r, int list)
{
    if (!in(r[2], 0, kListNumbers))
        return false;
    // The ten slots are checked whatever the count in r[2] says, so unused ones must be valid too;
    // 0xFF passes as an empty number.
    for (int i = 0; i < kListNumbers; ++i) {
        if (!digitsValid(r + 4 + kListNumberSize * i, listNumberBytes(list)))
            return false;
    }
    return true;
}

} // namespace

bool PasswordValid(const uint8_t *p)
{
    // An end nibble fails here: "12" packs to 0x21 0xFF and is refused, though digitsValid would
    // take it.
    return low(p[0]) <= 9 && high(p[0]) <= 9 && low(p[1]) <= 9 && high(p[1]) <= 9;
}

int ShortPasswordExtension(const uint8_t *image)
{
    for (int n = 1; n <= kExtensionCount; ++n) {
        if (!PasswordValid(image + extensionOffset(n) + 2))
            return 40 + n;
    }
    return 0;
}

int listNumberBytes(int list)
{
    return (list >= 6 && list <= 8) ? 2 : 13;
}

void SetSystemDefaults(uint8_t *image)
{
    uint8_t *b = image + kSystemBlock;
    // These bits outlive the reset, so they are read before memset clears the block. With 0xAB in
    // byte 16, 0xA8 is kept and the result is 0xAC. The image must hold defined bytes before the
    // call.
    const uint8_t keep16 = b[16] & 0xF8;
    const uint8_t keep21 = b[21] & 0xF0;
    std::memset(b, 0, kSystemSize);
    b[0] = 'B';
    PackDigits(QStringLiteral("0000"), b + 2, 2);
    b[4] = 0xDD;
    b[5] = 0xAA;
    b[10] = 90; // parking, little-endian
    b[11] = 0;
    b[12] = 50;
    b[13] = 25;
    b[14] = 4;
    b[15] = 1;
    b[16] = keep16 | 0x04; // summer time on, operator and info off
    b[19] = 0x10;
    b[21] = keep21;
    b[24] = 1;
    b[25] = 0x29;
    b[34] = 0xFF;
    b[35] = 0xFF;
    // The digits "00", then the end nibble.
    b[36] = 0x00;
    b[37] = 0xFF;
    std::memset(b + 38, 0xFF, 13);
    std::memset(b + 52, 0xFF, 13);
    std::memset(b + 66, 0xFF, 13);
}

void SetLineDefaults(uint8_t *image)
{
    for (int n = 1; n <= kLineCount; ++n) {
        uint8_t *r = image + lineOffset(n);
        const uint8_t rec[kLineSize] = {'C', uint8_t(n), 0x01, 0, 0x03, 0x03, 0x03, 0x03, 2, 1};
        std::memcpy(r, rec, kLineSize);
    }
}

void SetExtensionDefaults(uint8_t *image)
{
    for (int n = 1; n <= kExtensionCount; ++n) {
        uint8_t *r = image + extensionOffset(n);
        std::memset(r, 0, kExtensionSize);
        r[0] = 'D';
        r[1] = uint8_t(n);
        PackDigits(QStringLiteral("0000"), r + 2, 2);
        r[4] = 1;
        r[5] = 0x1E;
        r[6] = 1;
        r[7] = 0;
        r[8] = 0x88;
        r[9] = 0x88;
        r[10] = 0x77;
        r[11] = 0x07;
        r[14] = 0xFF;
        r[15] = 0x03;
        std::memset(r + 20, 0xFF, 13);
    }
}

void SetDoorphoneDefaults(uint8_t *image)
{
    uint8_t *e = image + kDoorBlock;
    std::memset(e, 0, kDoorSize);
    e[0] = 'E';
    e[2] = 10;
    e[4] = 0x10;
    e[5] = 0x01;
    e[6] = 1;
    std::memset(e + 8, 0xFF, 13);
}

void SetClassDefaults(uint8_t *image)
{
    static const uint8_t defaults[kClassCount][4] = {
        {0, 0, 0, 0},   {3, 0, 0, 1},    {7, 0, 0, 3},     {7, 2, 0, 7},    {7, 3, 2, 15},
        {7, 11, 3, 19}, {7, 79, 3, 51},  {7, 111, 0, 60},  {7, 127, 3, 63},
    };
    for (int k = 0; k < kClassCount; ++k) {
        uint8_t *r = image + classOffset(k);
        r[0] = 'F';
        r[1] = uint8_t(k);
        std::memcpy(r + 2, defaults[k], 4);
    }
}

void SetListDefaults(uint8_t *image)
{
    for (int n = 0; n < kListCount; ++n) {
        uint8_t *r = image + listOffset(n);
        r[0] = 'G';
        r[1] = uint8_t(n);
        r[2] = 0;
        r[3] = 0;
        std::memset(r + 4, 0xFF, kListSize - 4);
    }
    // Must run after the loop above: PackDigits writes 13 bytes of each 14-byte slot, and the last
    // one keeps its 0xFF. The count in r[2] becomes 6 for list 1 and 2 for list 5.
    auto fill = [image](int list, std::initializer_list<const char *> numbers) {
        uint8_t *r = image + listOffset(list);
        int i = 0;
        for (const char *num : numbers)
            PackDigits(QString::fromLatin1(num), r + 4 + kListNumberSize * i++, 13);
        r[2] = uint8_t(numbers.size());
    };
    fill(1, {"144", "16", "199", "4", "5", "8"});
    fill(5, {"11", "80"});
}

void SetDateDefaults(uint8_t *image)
{
    const uint8_t rec[kDateSize] = {'I', 0, 0, 1, 1, 0, 0, 0};
    std::memcpy(image + kDateBlock, rec, kDateSize);
}

void ResetImageDefaults(uint8_t *image)
{
    SetSystemDefaults(image);
    SetLineDefaults(image);
    SetExtensionDefaults(image);
    SetDoorphoneDefaults(image);
    SetClassDefaults(image);
    SetListDefaults(image);
    // Year, month, day, hour, minute. The letter 'I' in byte 0 is not written here and must
    // already be there, or a file saved from this image will not load.
    const uint8_t clock[5] = {0, 1, 1, 0, 0};
    std::memcpy(image + kDateBlock + 2, clock, 5);
}

// Fills the field with 0xFF first, so a short number gets its end nibble without a further step.
// Digits beyond two per byte are cut off. "144" becomes 0x41 0xF4 low first and 0x14 0x4F high
// first.
static void pack(const QString &digits, uint8_t *out, int byteCount, bool highFirst)
{
    std::memset(out, 0xFF, size_t(byteCount));
    const int count = int(qMin<qsizetype>(digits.size(), 2 * qsizetype(byteCount)));
    for (int i = 0; i < count; ++i) {
        // Characters are not checked: ':' would become nibble 0xA, which digitsValid refuses, so
        // pass digits only.
        const uint8_t d = uint8_t(digits.at(i).unicode() - '0') & 0x0F;
        uint8_t &b = out[i / 2];
        const bool low = ((i % 2) == 0) != highFirst;
        b = low ? uint8_t((b & 0xF0) | d) : uint8_t((b & 0x0F) | (d << 4));
    }
}

void PackDigits(const QString &digits, uint8_t *out, int byteCount)
{
    pack(digits, out, byteCount, false);
}

void PackDigitsHighFirst(const QString &digits, uint8_t *out, int byteCount)
{
    pack(digits, out, byteCount, true);
}

ValueSpan ValueAt(int offset)
{
    // Offsets that match no run, such as those in the line and class blocks, keep this one-byte
    // span.
    ValueSpan span{offset, 1};
    auto look = [&](int record, std::span<const Run> runs) {
        for (const Run &r : runs) {
            if (offset >= record + r.offset && offset < record + r.offset + r.size)
                span = {record + r.offset, r.size};
        }
    };
    // Integer division rounds down to the start of the record: offset 205 gives 132 + 73 / 50 * 50
    // = 182, record 2, whose run at 20 makes the span 202, size 13.
    auto recordOf = [offset](int block, int size) { return block + (offset - block) / size * size; };
    if (offset >= kSystemBlock && offset < kSystemBlock + kSystemSize) {
        look(kSystemBlock, kSystemValues);
    } else if (offset >= kExtensionBlock && offset < kExtensionBlock + kExtensionSize * kExtensionCount) {
        look(recordOf(kExtensionBlock, kExtensionSize), kExtensionValues);
    } else if (offset >= kDoorBlock && offset < kDoorBlock + kDoorSize) {
        look(kDoorBlock, kDoorValues);
    } else if (offset >= kListBlock && offset < kListBlock + kListSize * kListCount) {
        const int record = recordOf(kListBlock, kListSize);
        // The first four bytes of a list record stand alone; after them the span is a whole slot.
        // Offset 1000 lies in record 952, 44 bytes into its numbers, so the span is 998, size 14.
        if (offset >= record + 4)
            span = {record + 4 + (offset - record - 4) / kListNumberSize * kListNumberSize, kListNumberSize};
    } else if (offset >= kDateBlock && offset < kDateBlock + kDateSize) {
        look(kDateBlock, kDateValues);
    }
    return span;
}

bool ValuesInRange(const uint8_t *image)
{
    if (!systemValid(image + kSystemBlock) || !doorValid(image + kDoorBlock))
        return false;
    for (int n = 1; n <= kLineCount; ++n) {
        if (!lineValid(image + lineOffset(n)))
            return false;
    }
    for (int n = 1; n <= kExtensionCount; ++n) {
        if (!extensionValid(image + extensionOffset(n)))
            return false;
    }
    for (int n = 1; n < kListCount; ++n) {
        if (!listValid(image + listOffset(n), n))
            return false;
    }
    const uint8_t *clock = image + kDateBlock;
    // QDate knows month lengths and leap years: 29 February passes for year 24 and fails for 23.
    return in(clock[2], 0, 99) && QDate::isValid(2000 + clock[2], clock[3], clock[4]) && in(clock[5], 0, 23)
        && in(clock[6], 0, 59);
}

// Reverses PackDigits: 0x41 0xF4 gives "144". A full field has no end nibble, so maxDigits must
// not exceed twice the bytes that the field holds.
QString UnpackDigits(const uint8_t *in, int maxDigits)
{
    QString out;
    for (int i = 0; i < maxDigits; ++i) {
        const uint8_t b = in[i / 2];
        const uint8_t d = (i % 2 == 0) ? (b & 0x0F) : (b >> 4);
        if (d == 0x0F)
            break;
        out.append(QChar('0' + d));
    }
    return out;
}

} // namespace img
