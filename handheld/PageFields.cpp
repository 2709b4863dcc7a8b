/*
 * Moves values between the bytes of a record and what an editor page shows, driven by tables of
 * fields. FieldsOf gives the table for a page's slot; ReadShown and WriteShown then serve bit and
 * 16-bit fields, ReadText and WriteText digits and names. The functions keep no state and do not
 * check the record's length, so the pointer must be the start of a record that reaches the table's
 * last byte. Number lists have a fixed layout instead of a table and go through LoadNumbers and
 * StoreNumbers.
 */
#include "handheld/PageFields.h"

#include "handheld/DataImage.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "platform/core/Codec.h"

#include <cstring>

namespace pages {

int ReadShown(const uint8_t *record, const Field &f)
{
    int raw = 0;
    // The low byte comes first: 0x2C, 0x01 reads as 300.
    if (f.kind == FieldKind::Word16)
        raw = record[f.offset] | (record[f.offset + 1] << 8);
    else
        raw = (record[f.offset] >> f.shift) & f.mask;
    if (f.mapSize > 0) {
        // The search stops at mapSize because the unused tail of the map is zero and could match a
        // stored 0. With the map {0, 9} a stored 9 shows as item 1, and a stored 5 as -1.
        for (int i = 0; i < f.mapSize; ++i) {
            if (f.map[size_t(i)] == raw)
                return i;
        }
        return -1;
    }
    const int shown = raw - f.bias;
    // With a bias of 1, a stored 0 becomes -1: no selection rather than the first item.
    return shown < 0 ? -1 : shown;
}

void WriteShown(uint8_t *record, const Field &f, int shown)
{
    // The upper check keeps the map index in range. A field without a map has no upper limit here,
    // and minValue and maxValue are not applied, so the caller must keep a number within its
    // range.
    if (shown < 0 || (f.mapSize > 0 && shown >= f.mapSize))
        return;
    const int stored = f.mapSize > 0 ? f.map[size_t(shown)] : shown + f.bias;
    // A 16-bit field takes both of its bytes whole; mask and shift play no part.
    if (f.kind == FieldKind::Word16) {
        record[f.offset] = uint8_t(stored & 0xFF);
        record[f.offset + 1] = uint8_t((stored >> 8) & 0xFF);
        return;
    }
    // Clears the field's bits, then sets the new ones, so neighbours in the byte survive. Item 4
    // of a high nibble with bias 1 is stored as 5 and turns 0xA3 into 0x53. A value wider than the
    // mask loses its upper bits: 16 in a nibble becomes 0.
    const int bits = f.mask << f.shift;
    record[f.offset] = uint8_t((record[f.offset] & ~bits) | ((stored & f.mask) << f.shift));
}

QString ReadText(const uint8_t *record, const Field &f)
{
    const uint8_t *p = record + f.offset;
    if (f.kind == FieldKind::Digits)
        return img::UnpackDigits(p, 2 * f.size);
    // A name may fill the whole field and then has no zero behind it, so the size has to bound the
    // read.
    return platform::fromCp1252Field(reinterpret_cast<const char *>(p), f.size);
}

void WriteText(uint8_t *record, const Field &f, const QString &text)
{
    uint8_t *p = record + f.offset;
    if (f.kind == FieldKind::Digits) {
        img::PackDigits(text, p, f.size);
        return;
    }
    // Clearing first keeps the end of a longer old name from showing behind a shorter new one.
    std::memset(p, 0, size_t(f.size));
    // The cut comes before the conversion: with one byte per character, the copy below cannot run
    // past the field.
    const QByteArray bytes = platform::toCp1252(text.left(f.size));
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
}

int MaxChars(const Field &f)
{
    return f.kind == FieldKind::Digits ? 2 * f.size : f.size;
}

namespace {

using namespace ids;

// Extensions run through byte 6 and on into the low half of byte 7: the ninth, at index 8, is bit
// 0 of byte 7.
constexpr Field kHardware[] = {
    Bit(hardware::Extension01 + 0, 6, 0), Bit(hardware::Extension01 + 1, 6, 1),
    Bit(hardware::Extension01 + 2, 6, 2), Bit(hardware::Extension01 + 3, 6, 3),
    Bit(hardware::Extension01 + 4, 6, 4), Bit(hardware::Extension01 + 5, 6, 5),
    Bit(hardware::Extension01 + 6, 6, 6), Bit(hardware::Extension01 + 7, 6, 7),
    Bit(hardware::Extension01 + 8, 7, 0), Bit(hardware::Extension01 + 9, 7, 1),
    Bit(hardware::Extension01 + 10, 7, 2), Bit(hardware::Extension01 + 11, 7, 3),
    Bit(hardware::Line01 + 0, 8, 0), Bit(hardware::Line01 + 1, 8, 1), Bit(hardware::Line01 + 2, 8, 2),
    // "None", "1+N", "4+N", "Dulex", "Dorvox": the byte says 1 for "4+N" and 2 for "1+N".
    Mapped(hardware::Door, 9, 0xFF, 0, {0, 2, 1, 3, 4}),
};

// The two codes hold four digits each, in bytes 34-35 and 36-37.
constexpr Field kCodes[] = {
    Digits(codes::District, 34, 2),
    Digits(codes::Internat, 36, 2),
    Mapped(codes::EngageLine, 23, 0xFF, 0, {0, 9}),
};

// The summer bit shares byte 16 with two switches of the services table, so the byte must not be
// written whole from either page.
constexpr Field kTimes[] = {
    Word(times::Parking, 10, 0, 300),
    Value(times::Disa1, 12, 1, 99),
    Value(times::Disa2, 13, 1, 99),
    Value(times::ExternalCall, 14, 1, 99),
    Bits(times::FlashKey, 15, 0xFF, 0, 1),
    Bit(times::Summer, 16, 2),
};

constexpr Field kServices[] = {
    Nibble(services::Operator, 18, false), Nibble(services::AnswerMachine, 18, true),
    Nibble(services::FaxModem, 19, false), Nibble(services::Info, 19, true),
    Nibble(services::Pe1, 20, false),      Nibble(services::Pe2, 20, true),
    Nibble(services::Pe3, 21, false),      Bit(services::OperatorOn, 16, 0),
    Bit(services::InfoOn, 16, 1),
};

// In bytes 3 and 5 the paired settings alternate, one on the even bit and its partner on the odd
// bit above it. AllMob has no partner, and AllPro sits in byte 4, so the bit cannot be worked out
// from the control id.
constexpr Field kClasses[] = {
    Bit(classes::InDiverted, 2, 0), Bit(classes::InDisa, 2, 1),   Bit(classes::InGeneral, 2, 2),
    Bit(classes::AllLoc, 3, 0),     Bit(classes::AllNat, 3, 2),   Bit(classes::AllInt, 3, 4),
    Bit(classes::AllPro, 4, 0),     Bit(classes::AllMob, 3, 6),   Bit(classes::TableLoc, 3, 1),
    Bit(classes::TableNat, 3, 3),   Bit(classes::TableInt, 3, 5), Bit(classes::TablePro, 4, 1),
    Bit(classes::Audio1, 5, 0),     Bit(classes::Audio2, 5, 2),   Bit(classes::Audio3, 5, 4),
    Bit(classes::Ringer1, 5, 1),    Bit(classes::Ringer2, 5, 3),  Bit(classes::Ringer3, 5, 5),
};

// Both line choices share byte 22, low and high nibble. Each number takes 13 bytes, so the first
// fills bytes 38 to 50.
constexpr Field kLineFunctions[] = {
    Bits(linefn::Music, 24),
    Nibble(linefn::DivertLine, 22, false),
    Digits(linefn::DivertNumber, 38, 13),
    Nibble(linefn::AnswerLine, 22, true),
    Digits(linefn::AnswerNumber, 52, 13),
    Digits(linefn::HotLine, 66, 13),
};

// Activation takes just the two low bits of byte 25, which also carries three switches; bits 2 to
// 4 belong to no field and keep their values.
constexpr Field kNight[] = {
    Bits(night::Activation, 25, 0x03),
    Bit(night::ShortCode, 25, 5),
    Bit(night::MonFri, 25, 6),
    Bit(night::SatSun, 25, 7),
    Value(night::FirstTime + 0, 26, 0, 23), Value(night::FirstTime + 1, 27, 0, 59),
    Value(night::FirstTime + 2, 28, 0, 23), Value(night::FirstTime + 3, 29, 0, 59),
    Value(night::FirstTime + 4, 30, 0, 23), Value(night::FirstTime + 5, 31, 0, 59),
    Value(night::FirstTime + 6, 32, 0, 23), Value(night::FirstTime + 7, 33, 0, 59),
};

// Bits 0 to 6 of byte 3 are edited here and bit 7 by the Lines-Disa table, on the same line
// record.
constexpr Field kLines[] = {
    Bit(lines::Enabled, 2, 0),    Nibble(lines::Mode, 2, true),   Bit(lines::Lcr, 3, 0),
    Bit(lines::DisaDay, 3, 4),    Bit(lines::DisaNight, 3, 5),    Bit(lines::DisaSatSun, 3, 6),
    Bit(lines::FaxDay, 3, 1),     Bit(lines::FaxNight, 3, 2),     Bit(lines::FaxSatSun, 3, 3),
    Bits(lines::MsgFax, 9),
};

constexpr Field kLinesDisa[] = {
    Nibble(linesdisa::DayFirst, 4, false),    Nibble(linesdisa::DaySecond, 4, true),
    Nibble(linesdisa::NightFirst, 5, false),  Nibble(linesdisa::NightSecond, 5, true),
    Nibble(linesdisa::SatSunFirst, 6, false), Nibble(linesdisa::SatSunSecond, 6, true),
    Nibble(linesdisa::JollyFirst, 7, false),  Nibble(linesdisa::JollySecond, 7, true),
    Bits(linesdisa::Rings, 8, 0xFF, 0, 1),    Bit(linesdisa::Jolly, 3, 7),
};

// Four tables work on one extension record, and byte 5 is split between them: bits 0 to 4 here,
// bit 5 for the alarm in kFunctions. A new field must avoid the bytes of the other three.
constexpr Field kExtensions[] = {
    Digits(ext::Password, 2, 2),
    Text(ext::Name, 34, 16),
    Bits(ext::Type, 4, 0xFF, 0, 1),
    Bits(ext::Clearing, 6),
    Bits(ext::Flash, 7),
    Bit(ext::EngageNow, 5, 0), Bit(ext::Warning, 5, 1), Bit(ext::Include, 5, 2),
    Bit(ext::DayRinger, 5, 3), Bit(ext::NightRinger, 5, 4),
};

// Group n is bit n of byte 12, with bit 0 left for GroupAll. These are independent bits: setting
// GroupAll does not change the groups.
constexpr Field kJoin[] = {
    Bit(join::Inbound1 + 0, 10, 0),  Bit(join::Inbound1 + 1, 10, 1),  Bit(join::Inbound1 + 2, 10, 2),
    Bit(join::Outbound1 + 0, 10, 4), Bit(join::Outbound1 + 1, 10, 5), Bit(join::Outbound1 + 2, 10, 6),
    Bit(join::Pickup1 + 0, 11, 0),   Bit(join::Pickup1 + 1, 11, 1),   Bit(join::Pickup1 + 2, 11, 2),
    Bit(join::GroupAll, 12, 0),
    Bit(join::Group1 + 0, 12, 1), Bit(join::Group1 + 1, 12, 2), Bit(join::Group1 + 2, 12, 3),
    Bit(join::Group1 + 3, 12, 4), Bit(join::Group1 + 4, 12, 5), Bit(join::Group1 + 5, 12, 6),
    Bit(join::Group1 + 6, 12, 7),
    Bit(join::Black0 + 0, 14, 0), Bit(join::Black0 + 1, 14, 1), Bit(join::Black0 + 2, 14, 2),
    Bit(join::Black0 + 3, 14, 3), Bit(join::Black0 + 4, 14, 4), Bit(join::Black0 + 5, 14, 5),
    Bit(join::Black0 + 6, 14, 6), Bit(join::Black0 + 7, 14, 7), Bit(join::Black0 + 8, 15, 0),
    Bit(join::Black0 + 9, 15, 1),
    Nibble(join::TelDay, 8, false),  Nibble(join::TelNight, 8, true),
    Nibble(join::DoorDay, 9, false), Nibble(join::DoorNight, 9, true),
};

constexpr Field kDivert[] = {
    Nibble(divert::Now, 16, false),
    Nibble(divert::Busy, 16, true),
    Nibble(divert::Time, 17, false),
    Nibble(divert::ExternalLine, 17, true),
    Digits(divert::ExternalNumber, 20, 13),
};

constexpr Field kFunctions[] = {
    Bit(functions::Dnd, 13, 0),          Bit(functions::DndExtensions, 13, 1),
    Bit(functions::DndLine1 + 0, 13, 2), Bit(functions::DndLine1 + 1, 13, 3),
    Bit(functions::DndLine1 + 2, 13, 4), Bit(functions::DndBell1 + 0, 13, 5),
    Bit(functions::DndBell1 + 1, 13, 6), Bit(functions::DndBell1 + 2, 13, 7),
    Bit(functions::Alarm, 5, 5),
    Value(functions::Hour, 18, 0, 23),
    Value(functions::Minutes, 19, 0, 59),
};

// The actuators store similar choices differently. "On-Off" is 0 and "800/1600ms" is 10, which
// Actuator1 needs a map for, while Actuator4 has all eleven items in order. Actuators 2 and 3
// start at "1 sec", so their bias makes item 0 a stored 1.
constexpr Field kDoorphone[] = {
    Bits(doorphone::Line, 7),
    Digits(doorphone::Number, 8, 13),
    Bit(doorphone::Waiting, 3, 0),
    Mapped(doorphone::Actuator1, 4, 0x0F, 0, {0, 10}), // "On-Off", "800/1600ms"
    Nibble(doorphone::Actuator2, 4, true, 1),          // "1 sec" .. "9 sec"
    Nibble(doorphone::Actuator3, 5, false, 1),
    Nibble(doorphone::Actuator4, 5, true),             // "On-Off", "1 sec" .. "9 sec", "800/1600ms"
    Value(doorphone::CallTime, 2, 0, 60),
};

} // namespace

// The spans point at constant tables that live as long as the program, so a caller may keep them.
// A slot without a table gives an empty span, and a loop over it does nothing.
std::span<const Field> FieldsOf(int slot)
{
    switch (slot) {
    case SlotHardware: return kHardware;
    case SlotCodes: return kCodes;
    case SlotTimes: return kTimes;
    case SlotServices: return kServices;
    case SlotClasses: return kClasses;
    case SlotLineFunctions: return kLineFunctions;
    case SlotNight: return kNight;
    case SlotLines: return kLines;
    case SlotLinesDisa: return kLinesDisa;
    case SlotExtensions: return kExtensions;
    case SlotJoin: return kJoin;
    case SlotDivert: return kDivert;
    case SlotFunctions: return kFunctions;
    case SlotDoorphone: return kDoorphone;
    default: return {};
    }
}

int ListDigits(int list)
{
    return 2 * img::listNumberBytes(list);
}

QStringList LoadNumbers(const uint8_t *listRecord, int list)
{
    QStringList out;
    // Slots are kListNumberSize apart even in lists whose numbers use fewer bytes. The result has
    // an entry for each slot, so positions match those StoreNumbers expects.
    for (int i = 0; i < img::kListNumbers; ++i)
        out.append(img::UnpackDigits(listRecord + 4 + img::kListNumberSize * i, ListDigits(list)));
    return out;
}

void StoreNumbers(uint8_t *listRecord, int list, const QStringList &numbers)
{
    // Filling the whole number area first erases old numbers, including those in slots skipped
    // below. Bytes 0 and 3 of the record are left alone.
    std::memset(listRecord + 4, 0xFF, size_t(img::kListNumbers * img::kListNumberSize));
    int count = 0;
    for (int i = 0; i < img::kListNumbers && i < numbers.size(); ++i) {
        // A gap keeps later numbers in place: "12", "", "34" fills slots 0 and 2 and gives a count
        // of 2. The count is therefore not the index of the last number.
        if (numbers.at(i).isEmpty())
            continue;
        img::PackDigits(numbers.at(i), listRecord + 4 + img::kListNumberSize * i, img::listNumberBytes(list));
        ++count;
    }
    listRecord[1] = uint8_t(list);
    listRecord[2] = uint8_t(count);
}

} // namespace pages
