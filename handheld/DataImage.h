#pragma once
// The handheld's data image: every PABX block exactly as it travels on the
// infrared link, so the engine exchanges records by copying bytes and the pages
// edit fields in place.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace img {

constexpr int kImageSize = 2550;

// Command area (owned by the engine).
constexpr int kLoginCommand = 0;    // 0..5: 0x01, 0x01, 0, 0, password (2 bytes)
constexpr int kLoginPassword = 4;   // 4..5
constexpr int kLoginAnswer = 7;     // 7..15
constexpr int kRelease = 12;        // 12..13, four packed digits of the PABX release
constexpr int kDisconnectCommand = 16;
constexpr int kKeepAliveCommand = 18;

constexpr int kSystemBlock = 22;
constexpr int kSystemSize = 80;
constexpr int kLineBlock = 102;
constexpr int kLineSize = 10;
constexpr int kLineCount = 3;
constexpr int kExtensionBlock = 132;
constexpr int kExtensionSize = 50;
constexpr int kExtensionCount = 12;
constexpr int kDoorBlock = 732;
constexpr int kDoorSize = 22;
constexpr int kClassBlock = 754;
constexpr int kClassSize = 6;
constexpr int kClassCount = 9;
constexpr int kListBlock = 808;
constexpr int kListSize = 144;
constexpr int kListCount = 12;
constexpr int kListNumberSize = 14;
constexpr int kListNumbers = 10;
constexpr int kResetCommand = 2536;
constexpr int kRelayCommand = 2538;
constexpr int kDateBlock = 2542;
constexpr int kDateSize = 8;

// Record offsets inside the image.
constexpr int lineOffset(int line) { return kLineBlock + kLineSize * (line - 1); }          // 1..3
constexpr int extensionOffset(int rec) { return kExtensionBlock + kExtensionSize * (rec - 1); } // record 1..12
constexpr int classOffset(int cls) { return kClassBlock + kClassSize * cls; }              // 0..8
constexpr int listOffset(int list) { return kListBlock + kListSize * list; }               // 0..11

// Bytes per number that lists 6..8 (prefixes) hold; the others hold 13.
int listNumberBytes(int list);

void SetSystemDefaults(uint8_t *image);
void SetLineDefaults(uint8_t *image);
void SetExtensionDefaults(uint8_t *image);
void SetDoorphoneDefaults(uint8_t *image);
void SetClassDefaults(uint8_t *image);
void SetListDefaults(uint8_t *image);
void SetDateDefaults(uint8_t *image);
// File > New: blocks B..G to their defaults, the date and time to 1 January 2000, 00:00.
void ResetImageDefaults(uint8_t *image);

// Two digits per byte, the first in the low nibble; 0xF ends, unused bytes are 0xFF.
void PackDigits(const QString &digits, uint8_t *out, int byteCount);
// The same with the first digit of a pair in the high nibble (login password only).
void PackDigitsHighFirst(const QString &digits, uint8_t *out, int byteCount);
// Up to maxDigits digits, low nibble first, stopping at a nibble 0xF.
QString UnpackDigits(const uint8_t *in, int maxDigits);

// The value that the image byte at offset belongs to. A number, a password or
// prefix, a name, the parking time and the date with the time are values of
// several bytes; any other byte is a value of its own, whose bits may belong to
// different fields.
struct ValueSpan {
    int offset;
    int size;
};
ValueSpan ValueAt(int offset);

// A password as its page takes it: exactly four digits 0-9 (the system's and each
// extension's, two bytes).
bool PasswordValid(const uint8_t *p);
// The first extension (41..52) whose password is not four digits, 0 for none.
int ShortPasswordExtension(const uint8_t *image);

// True when every field of blocks B..G and I holds a value its page can show and
// take: digits 0-9 in numbers, four of them in passwords, numbers and list choices
// within their ranges. List record 0 and the names are not looked at.
bool ValuesInRange(const uint8_t *image);

} // namespace img
