#pragma once
// What the editor pages show of the data image: each control's field in its record
// (a bit, a nibble, a byte or a 16-bit value, packed digits or a name) and how a
// shown value (a check box's state, a list's index, a number) is stored. Pages load
// and store through these tables; a check box or list writes only its own bits.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace pages {

enum class FieldKind : uint8_t { Bits, Word16, Digits, Text };

struct Field {
    int ctrlId = 0;
    FieldKind kind = FieldKind::Bits;
    int offset = 0;  // byte inside the record (or block)
    int mask = 0xFF; // Bits: the value's bits, after the shift
    int shift = 0;
    int bias = 0;    // stored = shown + bias (lists whose first item is stored as 1)
    int size = 0;    // Digits, Text: bytes of the field
    std::array<int8_t, 6> map{}; // list index -> stored value, when mapSize > 0
    int mapSize = 0;
    int minValue = 0; // value labels: the range the scroll bar gives
    int maxValue = 0;
};

constexpr Field Bits(int id, int offset, int mask = 0xFF, int shift = 0, int bias = 0)
{
    Field f;
    f.ctrlId = id;
    f.offset = offset;
    f.mask = mask;
    f.shift = shift;
    f.bias = bias;
    return f;
}
constexpr Field Bit(int id, int offset, int bit) { return Bits(id, offset, 1, bit); }
constexpr Field Nibble(int id, int offset, bool high, int bias = 0) { return Bits(id, offset, 0x0F, high ? 4 : 0, bias); }
constexpr Field Mapped(int id, int offset, int mask, int shift, std::initializer_list<int> stored)
{
    Field f = Bits(id, offset, mask, shift);
    for (int v : stored)
        f.map[size_t(f.mapSize++)] = int8_t(v);
    return f;
}
// A number shown in a value label, edited with the page's scroll bar.
constexpr Field Value(int id, int offset, int minValue, int maxValue)
{
    Field f = Bits(id, offset);
    f.minValue = minValue;
    f.maxValue = maxValue;
    return f;
}
constexpr Field Word(int id, int offset, int minValue, int maxValue)
{
    Field f = Value(id, offset, minValue, maxValue);
    f.kind = FieldKind::Word16;
    f.mask = 0xFFFF;
    return f;
}
constexpr Field Digits(int id, int offset, int bytes)
{
    Field f = Bits(id, offset);
    f.kind = FieldKind::Digits;
    f.size = bytes;
    return f;
}
constexpr Field Text(int id, int offset, int bytes)
{
    Field f = Digits(id, offset, bytes);
    f.kind = FieldKind::Text;
    return f;
}

// Bits and Word16 fields: the value to show, -1 when a list has no item for it.
int ReadShown(const uint8_t *record, const Field &f);
// Writes only the field's own bits; a shown value below 0 (a list without a
// selection) leaves the field as it is.
void WriteShown(uint8_t *record, const Field &f, int shown);
// Digits and Text fields. Digits: all the digits the field holds (4 or 26).
QString ReadText(const uint8_t *record, const Field &f);
// Digits: packed into the whole field, 0xFF behind them. Text: the field is cleared,
// then filled with the first characters, one Windows-1252 byte each.
void WriteText(uint8_t *record, const Field &f, const QString &text);
// The characters an edit box of the field accepts.
int MaxChars(const Field &f);

// The fields of each editor page, relative to the record the page shows: the system
// block (Hardware, Codes, Times, Services, line functions, Night), a class record,
// a line record (Lines, Lines-Disa), an extension record (the four extension pages)
// or the doorphone block. Controls that need more than a field (passwords, choices
// by tapping, number lists, the clock) are handled by their pages.
std::span<const Field> FieldsOf(int slot);

// Number lists (list records 1..11): the digits each of the ten numbers may have,
// 4 for the prefix lists 6..8 and 26 for the others.
int ListDigits(int list);
// The ten numbers of a list record as digit texts.
QStringList LoadNumbers(const uint8_t *listRecord, int list);
// Stores ten digit texts: each non-empty one packed into its own slot (gaps are
// kept), the others left empty; byte 1 = list, byte 2 = the count of numbers.
void StoreNumbers(uint8_t *listRecord, int list, const QStringList &numbers);

} // namespace pages
