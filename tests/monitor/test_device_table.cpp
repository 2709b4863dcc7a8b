/*
 * Checks how the device table turns status records and one-second ticks into lamp states, call
 * timers, partners and waiting slots, and how a lamp decides what to draw. Most tests feed a
 * record through ApplyStatusRecord, run TickAll where time matters, and read the result from the
 * device that Lookup returns. Each device remembers its state between records, and PrepareDraw
 * also remembers the picture it last handed out, so the order of calls within a test is part of
 * what is tested. Tests share no table.
 */
#include "monitor/DeviceTable.h"
#include "tests/common/CaseName.h"
#include "tests/common/TestSupport.h"
#include "tests/monitor/MonitorTestSupport.h"

#include <gtest/gtest.h>

using namespace monitortest;

namespace {

// The assertion sits in a void helper, so a failure leaves only this function. Callers that must
// not go on after a refused record wrap the call in ASSERT_NO_FATAL_FAILURE.
void apply(CDeviceTable &table, unsigned char device, unsigned char state, unsigned char connected = kNone,
           unsigned char slot = kNone)
{
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(device, slot, state, {}, connected))));
}

} // namespace

TEST(DeviceTable, BuildsTheTwentyDevicesWithTheirFixedIdentities)
{
    CDeviceTable table;
    struct Id {
        unsigned char code, group, port;
        const char *number;
        unsigned char kind;
    };
    // The order matters as well: the list is compared index by index, with lines first, then the
    // twelve phones, paging and the intercom devices.
    std::vector<Id> expected = {{0x51, 0, 33, "81", KIND_LINE}, {0x52, 0, 34, "82", KIND_LINE},
                                {0x53, 0, 35, "83", KIND_LINE}};
    // Codes 0xB1 to 0xBC get ports 11 to 22. The null number tells the loop below to work it out
    // from the index.
    for (int i = 0; i < 12; ++i)
        expected.push_back({static_cast<unsigned char>(0xB1 + i), 1, static_cast<unsigned char>(11 + i),
                            nullptr, KIND_DTMF_PHONE});
    expected.push_back({0xA3, 3, 2, "328", KIND_PAGING});
    expected.push_back({0x80, 2, 10, "34", KIND_DOOR_PHONE});
    expected.push_back({0x81, 2, 10, "1", KIND_BELL});
    expected.push_back({0x82, 2, 10, "2", KIND_BELL});
    expected.push_back({0x83, 2, 10, "3", KIND_BELL});

    const auto &list = table.GetDeviceList();
    ASSERT_EQ(list.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const CLampDevice *d = list[qsizetype(i)];
        EXPECT_EQ(d->GetCode(), expected[i].code);
        EXPECT_EQ(d->GetGroup(), expected[i].group);
        EXPECT_EQ(d->GetPortIndex(), expected[i].port);
        // Phones follow the three lines, so index 3 gives 41 + 3 - 3 = 41 and index 14 gives 52.
        const QString number = expected[i].number ? QString::fromLatin1(expected[i].number)
                                                  : QString::number(41 + int(i) - 3);
        EXPECT_EQ(d->GetNumber(), number);
        EXPECT_EQ(d->GetKind(), expected[i].kind);
        EXPECT_FALSE(d->IsPresent());
        EXPECT_EQ(d->GetLampState(), LAMP_IDLE);
        EXPECT_EQ(d->GetCallSlot(), 0xFF);
        EXPECT_EQ(d->GetBitmapIds(), LampIconTable()[d->GetKind()]);
        EXPECT_EQ(d->GetWarningTone(), -1); // ring and tone not known yet
        EXPECT_EQ(table.Lookup(d->GetCode()), d);
    }
    // 0x54 is the code right after the last line; Lookup answers an unknown code with null.
    EXPECT_EQ(table.Lookup(0x54), nullptr);
    EXPECT_EQ(table.Lookup(0x00), nullptr);
}

TEST(DeviceTable, GroupsByGroupCode)
{
    CDeviceTable table;
    QList<CLampDevice *> group;
    ASSERT_TRUE(table.GetGroup(0x50, &group));
    ASSERT_EQ(group.size(), 3);
    EXPECT_EQ(group[2]->GetCode(), 0x53);
    // The same list is passed again and then holds 12 entries, not 15: GetGroup replaces what was
    // in it.
    ASSERT_TRUE(table.GetGroup(0xB0, &group));
    ASSERT_EQ(group.size(), 12);
    EXPECT_EQ(group[0]->GetCode(), 0xB1);
    EXPECT_EQ(group[11]->GetCode(), 0xBC);
    // Here the group code is the same as the code of the group's one device.
    ASSERT_TRUE(table.GetGroup(0xA3, &group));
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group[0], table.Lookup(0xA3));
    // The intercom devices have no group code.
    EXPECT_FALSE(table.GetGroup(0x80, &group));
    // A refused call also empties the list, so the entry from the call before does not linger.
    EXPECT_TRUE(group.isEmpty());
    // The code of a single line is no group code.
    EXPECT_FALSE(table.GetGroup(0x51, &group));
}

// Lamp states and call timers, driven by status records and one-second ticks.
struct TimerStep {
    int state;           // status record's lamp state
    int ticks;           // one-second ticks after the record
    int lamp;            // lamp state afterwards
    int elapsedSeconds;  // call timer after the ticks
    bool running;
};
// One device goes through the steps in turn, so each row builds on the one before, and
// elapsedSeconds is the timer's reading, not the ticks of that step. States are 0 idle, 1 red, 2
// red-timed, 3 green and 4 blinking.
struct TimerCase {
    const char *name;
    std::vector<TimerStep> steps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const TimerCase &c, std::ostream *os)
{
    *os << c.name;
}

class LampTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(LampTimer, FollowsTheStateSequence)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0xB4);
    ASSERT_NE(d, nullptr);
    int n = 0;
    // The loop does not stop at a failed EXPECT, so the trace names the step and its state for
    // each failure.
    for (const TimerStep &s : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << n++ << " state " << s.state);
        apply(table, 0xB4, static_cast<unsigned char>(s.state));
        for (int i = 0; i < s.ticks; ++i)
            table.TickAll();
        EXPECT_EQ(d->GetLampState(), s.lamp);
        EXPECT_EQ(d->GetElapsedSeconds(), s.elapsedSeconds);
        // The duration is built as a time of day, which is why a day and 65 seconds must read as
        // 65 here and in the seconds.
        EXPECT_EQ(d->GetElapsed(), QTime(0, 0).addSecs(s.elapsedSeconds));
        EXPECT_EQ(d->IsTimerRunning(), s.running);
    }
}

// In the first case green runs to 10, red entered from green adds 5 to make 15, and green again
// makes 20. Idle stops the timer but leaves 20 readable through seven more ticks. Red-timed then
// starts a new call, which reads 3 after three ticks.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LampTimer,
    ::testing::Values(
        // A call on hold from green keeps counting; back to green it does not restart;
        // idle stops; the next call starts at zero.
        TimerCase{"GreenHoldGreenIdleRed",
                  {{0, 5, 0, 0, false},
                   {3, 10, 3, 10, true},
                   {1, 5, 1, 15, true},
                   {3, 5, 3, 20, true},
                   {0, 7, 0, 20, false},
                   {2, 3, 2, 3, true}}},
        // Red entered from idle does not count; red-timed then restarts at zero.
        TimerCase{"IdleRedRedTimed", {{0, 2, 0, 0, false}, {1, 4, 1, 0, false}, {2, 6, 2, 6, true}}},
        // Red not entered from green stops the timer and arms the restart.
        TimerCase{"RedTimedRedGreen",
                  {{0, 0, 0, 0, false}, {2, 5, 2, 5, true}, {1, 5, 1, 5, false}, {3, 2, 3, 2, true}}},
        // Switching between red-timed and green keeps one running call.
        TimerCase{"GreenRedTimedGreen",
                  {{0, 0, 0, 0, false}, {3, 4, 3, 4, true}, {2, 4, 2, 8, true}, {3, 1, 3, 9, true}}},
        // Blinking stops the timer; the next green starts again.
        TimerCase{"GreenBlinkingGreen",
                  {{0, 0, 0, 0, false}, {3, 4, 3, 4, true}, {4, 3, 4, 4, false}, {3, 1, 3, 1, true}}},
        // A state above 4 changes neither state nor timer.
        TimerCase{"UnknownStateIgnored",
                  {{0, 0, 0, 0, false},
                   {3, 2, 3, 2, true},
                   {5, 2, 3, 4, true},
                   {255, 1, 3, 5, true},
                   {0, 1, 0, 5, false},
                   {9, 1, 0, 5, false}}},
        // The duration shown is the time of day part: it wraps after a day.
        TimerCase{"WrapsAfterADay", {{0, 0, 0, 0, false}, {3, 86400 + 65, 3, 65, true}}}),
    testsupport::NameByName());

TEST(DeviceTable, ConnectedDeviceFollowsTheLampState)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0x52);
    // The partner in a record counts if the lamp is green once the record's state has been
    // applied.
    ASSERT_NO_FATAL_FAILURE(apply(table, 0x52, 3, 0xB5));
    EXPECT_EQ(d->GetConnectedDevice(), 0xB5);
    apply(table, 0x52, 2, 0xB2); // red-timed keeps the partner
    EXPECT_EQ(d->GetConnectedDevice(), 0xB5);
    ASSERT_NO_FATAL_FAILURE(apply(table, 0x52, 3, 0xB2));
    EXPECT_EQ(d->GetConnectedDevice(), 0xB2);
    // State 7 leaves the lamp green from the record before, so this record's partner replaces
    // 0xB2.
    apply(table, 0x52, 7, 0xB7); // state ignored, still green: partner taken
    EXPECT_EQ(d->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(d->GetConnectedDevice(), 0xB7);
    // Idle, red and blinking drop the partner even though the record names 0xB2. The lamp is set
    // to green with 0xB3 first each time, so that there is a partner to drop.
    for (unsigned char s : {0, 1, 4}) {
        ASSERT_NO_FATAL_FAILURE(apply(table, 0x52, 3, 0xB3));
        ASSERT_NO_FATAL_FAILURE(apply(table, 0x52, s, 0xB2));
        EXPECT_EQ(d->GetConnectedDevice(), 0xFF) << int(s);
    }
}

TEST(DeviceTable, StatusRecordSetsSlotTextAndState)
{
    CDeviceTable table;
    // One record carries the slot, the state, the text and the partner, and all four must reach
    // the device.
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0xB1, 4, 3, "Conversazione 0123", 0x51))));
    const CLampDevice *d = table.Lookup(0xB1);
    EXPECT_EQ(d->GetCallSlot(), 4);
    EXPECT_EQ(d->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(d->GetStatusText(), QStringLiteral("Conversazione 0123"));
    EXPECT_EQ(d->GetConnectedDevice(), 0x51);

    // A state above 4 still brings slot and text.
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0xB1, 9, 6, "Altro", 0x52))));
    EXPECT_EQ(d->GetLampState(), LAMP_GREEN);
    EXPECT_EQ(d->GetCallSlot(), 9);
    EXPECT_EQ(d->GetStatusText(), QStringLiteral("Altro"));
    // The partner changes because the lamp is still green from the first record.
    EXPECT_EQ(d->GetConnectedDevice(), 0x52);

    // Idle record of the server: slot none, empty text.
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0xB1, 0xFF, 0))));
    EXPECT_EQ(d->GetCallSlot(), 0xFF);
    EXPECT_TRUE(d->GetStatusText().isEmpty());
}

TEST(DeviceTable, StatusTextIsReadWithinItsBytes)
{
    CDeviceTable table;
    // No NUL in the text bytes; bytes 29 and 30 and the sequence after them are no text.
    QByteArray status = deviceStatus(0xB2, 1, 2, QByteArray(36, 'A'), 0xB3);
    status[30] = char(0xFF);
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(status)));
    // Of the 36 letters handed in, 25 come back: reading ends at the size of the text field even
    // when no NUL closes it.
    EXPECT_EQ(table.Lookup(0xB2)->GetStatusText(), QString(25, 'A'));

    // Windows-1252 text.
    ASSERT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0xB2, 1, 2, "Attes\xE8 \x80"))));
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
    // the two encodings apart.
    EXPECT_EQ(table.Lookup(0xB2)->GetStatusText(), QString::fromUtf8("Attesè €"));
}

TEST(DeviceTable, RefusesWhatIsNoWholeDeviceRecord)
{
    CDeviceTable table;
    const QByteArray status = deviceStatus(0xB3, 2, 3, "x", 0xB4, 0xB5);
    // Three ways to be refused: 30 bytes are too few, another message type carries the same bytes,
    // and a length of 1 << 20 claims far more than the record holds.
    ServerMessage shortRecord;
    ServerMessage::MakeData(MSG_STATUS_DEVICE, status.constData(), 30, &shortRecord);
    ServerMessage wrongType;
    ServerMessage::MakeData(MSG_STATUS_BEGIN, status.constData(), 40, &wrongType);
    ServerMessage badLength = statusMessage(status);
    badLength.length = 1 << 20;
    for (const ServerMessage &m : {shortRecord, wrongType, badLength})
        EXPECT_FALSE(table.ApplyStatusRecord(m));
    EXPECT_EQ(table.Lookup(0xB3)->GetLampState(), LAMP_IDLE);
    // A refused record must have no partial effect: 0xB3 keeps its state, and 0xB5, named as the
    // device waited on, gains no waiting entry.
    EXPECT_FALSE(table.Lookup(0xB5)->HasWaiting());
}

TEST(DeviceTable, WaitingDevices)
{
    CDeviceTable table;
    CLampDevice *target = table.Lookup(0xB6);
    // A record for an unknown code still tells the device it waits on.
    EXPECT_FALSE(table.ApplyStatusRecord(statusMessage(deviceStatus(0x99, 1, 3, {}, kNone, 0xB6))));
    EXPECT_TRUE(target->HasWaiting());
    EXPECT_EQ(target->GetWaiting(0), 0x99);
    // Waiting on a code no device has changes nothing.
    EXPECT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0x51, 1, 1, {}, kNone, 0x99))));
    for (const CLampDevice *d : table.GetDeviceList())
        EXPECT_EQ(d->HasWaiting(), d == target) << int(d->GetCode());

    EXPECT_TRUE(table.ApplyStatusRecord(statusMessage(deviceStatus(0x52, 1, 1, {}, kNone, 0xB6))));
    EXPECT_EQ(target->GetWaiting(1), 0x52);
    // A third one finds no slot.
    EXPECT_FALSE(target->AddWaiting(0x53));
    EXPECT_EQ(target->GetWaiting(0), 0x99);
    EXPECT_EQ(target->GetWaiting(1), 0x52);
    target->ClearWaiting();
    EXPECT_FALSE(target->HasWaiting());
    // A code already held is stored again.
    EXPECT_TRUE(target->AddWaiting(0x52));
    EXPECT_TRUE(target->AddWaiting(0x52));
    // The repeated code occupies the second slot too, so the device is full after this.
    EXPECT_EQ(target->GetWaiting(1), 0x52);
}

TEST(LampDevice, RingAndToneAreUnknownUntilOneIsWritten)
{
    CLampDevice d(0xB1, 1, 11, "41", KIND_DTMF_PHONE);
    EXPECT_EQ(d.GetWarningTone(), -1);
    EXPECT_EQ(d.GetNightRing(), -1);
    EXPECT_EQ(d.GetDayRing(), -1);
    // A single write makes all three values known. The tone and the day ring were not written, so
    // they go from -1 to their start value 1.
    d.SetNightRing(true);
    EXPECT_EQ(d.GetWarningTone(), 1); // start values show once known
    EXPECT_EQ(d.GetNightRing(), 1);
    EXPECT_EQ(d.GetDayRing(), 1);
}

TEST(LampDevice, KindCaptions)
{
    EXPECT_EQ(DeviceKindCaption(KIND_LINE), QStringLiteral("Linea Urbana"));
    // The second argument picks the caption of a private line; without it a line is an exchange
    // line.
    EXPECT_EQ(DeviceKindCaption(KIND_LINE, true), QStringLiteral("Linea privata"));
    EXPECT_EQ(DeviceKindCaption(KIND_KTS_PHONE), QStringLiteral("Telefono KTS"));
    EXPECT_EQ(DeviceKindCaption(KIND_DOOR_PHONE), QStringLiteral("Citofono"));
    // A kind beyond the known captions gives an empty string.
    EXPECT_TRUE(DeviceKindCaption(10).isEmpty());
}

TEST(LampDevice, KindChangeTakesItsPictures)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0xB3);
    // The device started as a DTMF phone with that kind's pictures. After the new kind is set and
    // the ids are loaded, all five must be those of the fax.
    d->SetKind(KIND_FAX);
    d->LoadBitmapIds();
    EXPECT_EQ(d->GetBitmapIds(), (BitmapIds{206, 207, 207, 204, 207}));
}

TEST(LampDevice, DrawingPicksRectangleAndSkipsAnUnchangedIdleLamp)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0xB1); // DTMF: 202 idle, 203 red, 185 green
    // The four rectangles start at different points, (0, 0), (10, 100), (20, 200) and (30, 300),
    // so a wrong choice cannot pass unnoticed.
    for (int i = 0; i < 4; ++i)
        d->SetLayoutRect(i, QRect(10 * i, 100 * i, 30, 40));

    // The index is 0 for layout 1 and 2 for layout 0, plus 1 when the label stands alone: layout 0
    // with the label alone gives 3.
    struct { int layout, labelOnly, rect; } rects[] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 1, 3}};
    for (const auto &r : rects) {
        d->SetLayoutFlag(r.layout);
        d->SetLabelOnly(r.labelOnly);
        // Clearing the remembered picture keeps the lamp from being skipped as an unchanged idle
        // one in the next round.
        d->SetLastBitmapDrawn(0);
        const LampDrawing p = d->PrepareDraw();
        EXPECT_EQ(p.rectIndex, r.rect);
        EXPECT_EQ(p.rect, d->GetLayoutRect(r.rect));
    }

    d->SetLayoutFlag(1);
    d->SetLabelOnly(0);
    d->SetLastBitmapDrawn(0);
    LampDrawing p = d->PrepareDraw();
    EXPECT_TRUE(p.draw);
    EXPECT_TRUE(p.picture);
    EXPECT_EQ(p.bitmapId, 202);
    EXPECT_EQ(p.label, QStringLiteral("41"));
    // The label starts 20 pixels below the top of the lamp and measures 20 by 10, whatever the
    // size of the layout rectangle (30 by 40 here).
    EXPECT_EQ(p.labelRect, QRect(0, 20, 20, 10));
    EXPECT_EQ(p.labelColour, LABEL_WHITE);
    // Drawn once; then skipped until its picture changes or the field clears it.
    EXPECT_FALSE(d->PrepareDraw().draw);
    ASSERT_NO_FATAL_FAILURE(apply(table, 0xB1, 3, 0xB2));
    EXPECT_EQ(d->PrepareDraw().bitmapId, 185);
    EXPECT_TRUE(d->PrepareDraw().draw); // states 1 to 4 are always redrawn
    ASSERT_NO_FATAL_FAILURE(apply(table, 0xB1, 0));
    // The last picture was 185 and idle needs 202, so the lamp is drawn once more; the call after
    // that finds 202 already there.
    EXPECT_TRUE(d->PrepareDraw().draw);
    EXPECT_FALSE(d->PrepareDraw().draw);
    d->SetLastBitmapDrawn(0);
    EXPECT_TRUE(d->PrepareDraw().draw);
}

TEST(LampDevice, BlinkingAndLabelColours)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0x51); // line: 192 idle, 193 busy
    // The layout flag is never set in this test. It starts as 0, so rectangle 2 is used for the
    // picture and rectangle 3 for the label alone.
    d->SetLayoutRect(2, QRect(5, 6, 30, 40));
    ASSERT_NO_FATAL_FAILURE(apply(table, 0x51, 4));
    d->SetBlinkPhase(1);
    EXPECT_EQ(d->PrepareDraw().bitmapId, 193);
    d->SetBlinkPhase(0);
    LampDrawing p = d->PrepareDraw();
    EXPECT_TRUE(p.draw);
    EXPECT_EQ(p.bitmapId, 192);
    // The dark phase shows 192 but the remembered picture stays 193. A lamp that goes idle from
    // here therefore still counts as changed and gets drawn.
    EXPECT_EQ(d->GetLastBitmapDrawn(), 193);

    d->SetLabelOnly(1);
    d->SetLayoutRect(3, QRect(7, 8, 30, 40));
    // Only the blinking state is tried in both phases: white in phase 0 and red in phase 1.
    struct { int state, phase, colour; } colours[] = {
        {0, 0, LABEL_WHITE}, {1, 0, LABEL_RED}, {2, 1, LABEL_RED}, {3, 0, LABEL_GREEN},
        {4, 0, LABEL_WHITE}, {4, 1, LABEL_RED}};
    for (const auto &c : colours) {
        apply(table, 0x51, static_cast<unsigned char>(c.state), 0x52);
        d->SetBlinkPhase(c.phase);
        p = d->PrepareDraw();
        EXPECT_TRUE(p.draw) << c.state;
        EXPECT_FALSE(p.picture);
        EXPECT_EQ(p.labelColour, c.colour) << c.state << "/" << c.phase;
        // With the label alone it sits at the rectangle's own corner, without the 20 pixels left
        // for a picture.
        EXPECT_EQ(p.labelRect, QRect(7, 8, 20, 10));
    }
}

TEST(LampDevice, ALostExchangeEndsTheCallAndGreysTheLampUntilARecordTellsIt)
{
    CDeviceTable table;
    CLampDevice *d = table.Lookup(0xB1); // 202 idle, 185 talking
    d->LoadBitmapIds();
    ASSERT_NO_FATAL_FAILURE(apply(table, 0xB1, LAMP_GREEN, 0xB2));
    table.Lookup(0xB1)->AddWaiting(0xB3);
    // Losing the exchange clears what belonged to the call: the state, the running timer, the
    // partner and the waiting slot filled above.
    table.MarkExchangeLost();
    EXPECT_TRUE(table.IsExchangeLost());
    EXPECT_EQ(d->GetLampState(), LAMP_IDLE);
    EXPECT_FALSE(d->IsTimerRunning());
    EXPECT_EQ(d->GetConnectedDevice(), CLampDevice::kFree);
    EXPECT_FALSE(d->HasWaiting());
    // The idle picture greyed and a grey number, drawn once like an idle lamp.
    d->SetLayoutFlag(1);
    LampDrawing p = d->PrepareDraw();
    // The state reads as idle, so the separate unknown flag is what tells a greyed lamp from a
    // real idle one.
    EXPECT_TRUE(p.draw && p.picture && p.unknown);
    EXPECT_EQ(p.bitmapId, 202);
    EXPECT_EQ(p.labelColour, LABEL_GREY);
    EXPECT_FALSE(d->PrepareDraw().draw);
    d->SetLabelOnly(1);
    p = d->PrepareDraw();
    // Switching to the label alone draws again although the device's state has not changed.
    EXPECT_TRUE(p.draw && !p.picture);
    EXPECT_EQ(p.labelColour, LABEL_GREY);
    // A record of the device tells its state again; the rest wait for the dump's end.
    ASSERT_NO_FATAL_FAILURE(apply(table, 0xB1, LAMP_RED));
    EXPECT_TRUE(d->IsStateKnown());
    EXPECT_EQ(d->PrepareDraw().labelColour, LABEL_RED);
    // A record makes its own device known and no other, so 0xB2 stays grey for now.
    EXPECT_FALSE(table.Lookup(0xB2)->IsStateKnown());
    // Covers the devices for which no record came, and also ends the lost state of the table
    // itself.
    table.MarkStatesKnown();
    EXPECT_TRUE(table.Lookup(0xB2)->IsStateKnown());
    EXPECT_FALSE(table.IsExchangeLost());
}
