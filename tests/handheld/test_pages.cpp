// What the pages make of the data image: fields with their bits, lists and numbers,
// number lists, the session page's texts and the page titles.
#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/PageFields.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/SessionStatus.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using namespace pages;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the first match, so two fields with one id on a page would leave the second unreachable
// here. The result refers to an entry that FieldsOf supplied, not to a copy.
const Field &fieldOf(int slot, int id)
{
    for (const Field &f : FieldsOf(slot)) {
        if (f.ctrlId == id)
            return f;
    }
    // A missing id is recorded as a failure without stopping the test. The empty field is static
    // because the caller holds a reference to it after the return.
    ADD_FAILURE() << "no field " << id << " on page " << slot;
    static const Field none;
    return none;
}

// Each case: a record byte before, what the control shows, what it writes, the byte after.
TEST(HandheldPageFields, ShownValuesAndTheirBytes)
{
    struct Case {
        const char *what;
        int slot, id;
        uint8_t before;
        int shown;   // ReadShown of before
        int written; // the control's new value
        uint8_t after;
    };
    // The before and after bytes differ only in the bits the control owns: with 0x05, item 12 goes
    // into the high nibble and gives 0xC5, the 5 staying. Some lists do not store the item number
    // itself: a flash key byte of 4 shows item 3 and item 1 is stored as 2, while door byte 1
    // shows item 2 and item 1 is stored as 2.
    const Case cases[] = {
        {"check box owns one bit", SlotJoin, ids::join::Outbound1 + 1, 0x07, 0, 1, 0x27},
        {"unchecking keeps the others", SlotClasses, ids::classes::AllMob, 0xFF, 1, 0, 0xBF},
        {"high nibble list", SlotServices, ids::services::AnswerMachine, 0x05, 0, 12, 0xC5},
        {"low nibble list", SlotDivert, ids::divert::Time, 0x4C, 12, 3, 0x43},
        {"first item stored as 1", SlotExtensions, ids::ext::Type, 3, 2, 0, 1},
        {"ring before Disa 1", SlotLinesDisa, ids::linesdisa::Rings, 5, 4, 0, 1},
        {"flash key", SlotTimes, ids::times::FlashKey, 4, 3, 1, 2},
        {"engage line digit", SlotCodes, ids::codes::EngageLine, 9, 1, 0, 0},
        {"door kinds 1 and 2 swap", SlotHardware, ids::hardware::Door, 1, 2, 1, 2},
        {"night activation bits 0..1", SlotNight, ids::night::Activation, 0x29, 1, 2, 0x2A},
        {"actuator 1 on-off or 800/1600", SlotDoorphone, ids::doorphone::Actuator1, 0x30, 0, 1, 0x3A},
        {"actuator 2 seconds", SlotDoorphone, ids::doorphone::Actuator2, 0x1A, 0, 2, 0x3A},
        {"line mode in the high nibble", SlotLines, ids::lines::Mode, 0x01, 0, 1, 0x11},
        {"alarm hour", SlotFunctions, ids::functions::Hour, 7, 7, 23, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Field &f = fieldOf(c.slot, c.id);
        // A fresh zeroed record for each case, so no bits are carried over from the case before.
        uint8_t record[80] = {};
        record[f.offset] = c.before;
        // The read has to come before the write, which changes the same byte.
        EXPECT_EQ(ReadShown(record, f), c.shown);
        WriteShown(record, f, c.written);
        EXPECT_EQ(record[f.offset], c.after);
    }
}

TEST(HandheldPageFields, ValuesWithoutAnItemStayAsTheyAre)
{
    uint8_t record[80] = {};
    const Field &act1 = fieldOf(SlotDoorphone, ids::doorphone::Actuator1);
    record[act1.offset] = 0x35; // low nibble 5: neither "On-Off" nor "800/1600ms"
    EXPECT_EQ(ReadShown(record, act1), -1);
    // -1 is also what the read above gave, so a page that shows an unknown value and stores its
    // controls again does not destroy it.
    WriteShown(record, act1, -1); // a list without a selection
    EXPECT_EQ(record[act1.offset], 0x35);
    WriteShown(record, act1, 7); // beyond the list
    EXPECT_EQ(record[act1.offset], 0x35);
    const Field &flash = fieldOf(SlotTimes, ids::times::FlashKey);
    // The flash key is stored as item plus one, so 0 would be item -1, which is the same as no
    // selection.
    record[flash.offset] = 0; // below the first item's value
    EXPECT_EQ(ReadShown(record, flash), -1);
}

TEST(HandheldPageFields, SixteenBitParkingAndRanges)
{
    const Field &parking = fieldOf(SlotTimes, ids::times::Parking);
    uint8_t system[80] = {};
    // 300 is 0x012C and needs both bytes. The low byte comes first: 0x2C at 10, 0x01 at 11.
    WriteShown(system, parking, 300);
    EXPECT_EQ(system[10], 0x2C);
    EXPECT_EQ(system[11], 0x01);
    EXPECT_EQ(ReadShown(system, parking), 300);
    EXPECT_EQ(parking.minValue, 0);
    EXPECT_EQ(parking.maxValue, 300);
    const Field &callTime = fieldOf(SlotDoorphone, ids::doorphone::CallTime);
    EXPECT_EQ(callTime.maxValue, 60);
}

TEST(HandheldPageFields, NamesAndNumbers)
{
    uint8_t record[img::kExtensionSize];
    // A filler other than 0 and 0xFF shows which bytes the writes really touch, the padding
    // included.
    std::fill(std::begin(record), std::end(record), uint8_t(0xAA));
    const Field &name = fieldOf(SlotExtensions, ids::ext::Name);
    WriteText(record, name, QStringLiteral("Reception"));
    EXPECT_EQ(Bytes(record + 34, record + 44), (Bytes{'R', 'e', 'c', 'e', 'p', 't', 'i', 'o', 'n', 0}));
    // Byte 49 is the last of the name's sixteen (34 to 49). Finding 0 there instead of 0xAA means
    // the rest of the field is cleared, not just closed after the text.
    EXPECT_EQ(record[49], 0);
    EXPECT_EQ(ReadText(record, name), QStringLiteral("Reception"));
    // Sixteen characters fill the field with no closing 0 and read back whole.
    WriteText(record, name, QStringLiteral("ABCDEFGHIJKLMNOPQR"));
    EXPECT_EQ(record[49], 'P');
    EXPECT_EQ(ReadText(record, name), QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(MaxChars(name), 16);

    const Field &number = fieldOf(SlotDivert, ids::divert::ExternalNumber);
    EXPECT_EQ(MaxChars(number), 26);
    WriteText(record, number, QStringLiteral("00"));
    // Digits are packed two to a byte, so "00" is the single byte 0x00. Zero is a real digit here,
    // which is why the end is marked with 0xFF and not with 0 as in a name.
    EXPECT_EQ(Bytes(record + 20, record + 22), (Bytes{0x00, 0xFF}));
    EXPECT_EQ(ReadText(record, number), QStringLiteral("00"));
    WriteText(record, number, QString());
    // An empty number fills all 13 bytes, room for 26 digits, with 0xFF, so nothing of the old
    // number is left.
    EXPECT_EQ(Bytes(record + 20, record + 33), Bytes(13, 0xFF));
    EXPECT_EQ(MaxChars(fieldOf(SlotCodes, ids::codes::District)), 4);
}

TEST(HandheldPageFields, EveryPageFieldStaysInsideItsRecord)
{
    const struct {
        int slot;
        int recordSize;
    } pagesWithFields[] = {
        {SlotHardware, img::kSystemSize}, {SlotCodes, img::kSystemSize}, {SlotTimes, img::kSystemSize},
        {SlotServices, img::kSystemSize}, {SlotClasses, img::kClassSize}, {SlotLineFunctions, img::kSystemSize},
        {SlotNight, img::kSystemSize}, {SlotLines, img::kLineSize}, {SlotLinesDisa, img::kLineSize},
        {SlotExtensions, img::kExtensionSize}, {SlotJoin, img::kExtensionSize}, {SlotDivert, img::kExtensionSize},
        {SlotFunctions, img::kExtensionSize}, {SlotDoorphone, img::kDoorSize},
    };
    for (const auto &p : pagesWithFields) {
        // Starts empty for each page: an id has to be unique within its page only.
        std::vector<int> seen;
        for (const Field &f : FieldsOf(p.slot)) {
            SCOPED_TRACE(testing::Message() << "page " << p.slot << " control " << f.ctrlId);
            // A 16-bit field takes two bytes whatever its size says; for the other kinds a size of
            // 0 means one byte.
            const int size = f.kind == FieldKind::Word16 ? 2 : (f.size ? f.size : 1);
            // Byte 0 (and 1, the record number) are never a page's to edit.
            EXPECT_GE(f.offset, 2);
            // The sum is the offset just past the field, so it may equal the record size.
            EXPECT_LE(f.offset + size, p.recordSize);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), f.ctrlId), 0);
            seen.push_back(f.ctrlId);
        }
    }
}

TEST(HandheldPageFields, NumberListsKeepTheirSlots)
{
    uint8_t record[img::kListSize];
    std::fill(std::begin(record), std::end(record), uint8_t(0x55));
    QStringList boxes(10);
    boxes[3] = QStringLiteral("0212345678");
    boxes[7] = QStringLiteral("335");
    StoreNumbers(record, 2, boxes);
    EXPECT_EQ(record[1], 2);
    EXPECT_EQ(record[2], 2);
    EXPECT_EQ(record[3], 0x55); // the switch is the page's business
    // Numbers start at byte 4, 14 bytes apart. The three empty ones ahead of box 3 are written as
    // 0xFF and keep their places.
    EXPECT_EQ(Bytes(record + 4, record + 4 + 14 * 3), Bytes(14 * 3, 0xFF));
    // Box 3 starts at 4 + 14 * 3 = 46. The first digit of each pair is the low nibble: "02" gives
    // 0x20 and "12" gives 0x21.
    EXPECT_EQ(Bytes(record + 4 + 14 * 3, record + 4 + 14 * 3 + 6), (Bytes{0x20, 0x21, 0x43, 0x65, 0x87, 0xFF}));
    EXPECT_EQ(record[4 + 14 * 7], 0x33);
    // "335" has an odd number of digits, so the last 5 shares its byte with a filler nibble F.
    EXPECT_EQ(record[4 + 14 * 7 + 1], 0xF5);
    EXPECT_EQ(LoadNumbers(record, 2), boxes);

    // Prefix lists hold four digits a number.
    EXPECT_EQ(ListDigits(6), 4);
    EXPECT_EQ(ListDigits(8), 4);
    EXPECT_EQ(ListDigits(10), 26);
    QStringList prefixes(10);
    prefixes[0] = QStringLiteral("047123");
    StoreNumbers(record, 7, prefixes);
    // Only the first four digits of "047123" are kept: "04" becomes 0x40 and "71" becomes 0x17.
    EXPECT_EQ(Bytes(record + 4, record + 6), (Bytes{0x40, 0x17}));
    EXPECT_EQ(record[6], 0xFF);
    EXPECT_EQ(LoadNumbers(record, 7).at(0), QStringLiteral("0471"));
}

TEST(HandheldSessionTexts, StatusLines)
{
    const struct {
        qintptr w, n;
        const char *text;
    } cases[] = {
        {2, 0, "Reading SwitchBoard"},
        {3, 2, "Reading Line 2"},
        {4, 12, "Reading Extension 12"},
        {7, 11, "Reading List 11"},
        {70, 4, "Writing Class 4"},
        {69, 0, "Writing Doorphone"},
        {82, 2, "Reset Profile"},
        {253, 7, "Reset OK!"},
        {254, 0, "Writing OK!"},
        {255, 3, "Reading OK!"},
        {0x100 + 0x83, 1, "Reading error on Line 1"},
        {0x100 + 0x85, 0, "Reading error on DoorPhone"},
        {0x100 + 0xB6, 4, "Writing error on Class 4"},
        {0x100 + 0xD2, 5, "Reset error on BlackList"},
        // Nothing to say: the line stays.
        {0x01, 0, "before"},
        {0x31, 1, "before"},
        {0x08, 0, "before"},
        {0x100 + 0x81, 0, "before"},
        {82, 6, "before"},
        {466, -1, "before"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " " << c.n);
        // The third argument is the text already on the line, and it comes back unchanged when the
        // code has no message.
        EXPECT_EQ(SessionStatusText(c.w, c.n, QStringLiteral("before")), QString::fromLatin1(c.text));
    }
    uint8_t image[img::kImageSize] = {};
    // The four digits are shown as two pairs with a point between them, leading zeros kept.
    img::PackDigits(QStringLiteral("0120"), image + img::kRelease, 2);
    EXPECT_EQ(ReleaseText(image), QStringLiteral("Release 01.20"));
}

TEST(HandheldPageTable, TitlesAndMenuCommands)
{
    EXPECT_EQ(PageTitle(102), AppTitle());
    EXPECT_EQ(PageTitle(130), AppTitle());
    EXPECT_EQ(PageTitle(135), AppTitle() + ":Lines");
    EXPECT_EQ(PageTitle(142), AppTitle() + ":Lines");
    EXPECT_EQ(PageTitle(149), AppTitle() + ":Date/Hour");
    EXPECT_EQ(PageTitle(145), AppTitle() + ":Extensions-Join");
    for (int slot = 0; slot < kUsedSlots; ++slot) {
        // Has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(PageBySlot(slot), nullptr);
        // Looking up by dialog id must lead back to the same entry, so two slots sharing a dialog
        // id would fail here.
        EXPECT_EQ(PageByDialog(PageBySlot(slot)->dialogId), PageBySlot(slot));
    }
    EXPECT_EQ(PageBySlot(kUsedSlots), nullptr);
    // This command leads to the line functions, not to SlotFunctions, whose fields lie in an
    // extension record.
    EXPECT_EQ(MenuCommandSlot(ID_FUNCTIONS), SlotLineFunctions);
    EXPECT_EQ(MenuCommandSlot(ID_LINES), SlotLines);
    EXPECT_EQ(MenuCommandSlot(ID_DATEHOUR), SlotClock);
    // A command that opens no page gives -1, which is no slot.
    EXPECT_EQ(MenuCommandSlot(ID_FILE_SAVE), -1);
}

} // namespace
