// The calls panel without its window: tiles per call slot, parties, markers, time
// labels, the calls list and the party tooltips.
#include "monitor/CallsPanel.h"
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the calls list window. Each row becomes "device number|shown number", so a test
// can compare plain strings; with mode 0 the number after the bar is unmasked.
class FakeList : public ICallsList
{
public:
    QStringList rows;
    int mode = 0;
    void AddCall(const CLampDevice &d) override
    {
        rows << d.GetNumber() + '|' + CallsListNumber(d.GetStatusText(), mode);
    }
    void ClearCalls() override { rows.clear(); }
};

// The table and the settings are declared before the panel because members are built in
// declaration order and the panel's constructor is handed both of them.
struct Panel {
    CDeviceTable table;
    CClampIniFile settings;
    CCallsPanel panel{table, settings};
    FakeList list;

    Panel()
    {
        // Devices start out not present, so they are marked present before the panel is
        // initialized.
        for (CLampDevice *d : table.GetDeviceList())
            d->SetPresent(true);
        panel.Initialize(QSize(640, 480));
        panel.SetCallsList(&list);
    }
    CLampDevice *d(int code) { return table.Lookup(static_cast<unsigned char>(code)); }
    // Puts one device into a call without a status record. Slot 0xFF means no call and connected
    // 0xFF means no partner. Nothing is redrawn here: the tiles follow at the next LayoutTiles or
    // RedrawCalls.
    void call(int code, int slot, int state, const QString &status = {}, int connected = 0xFF)
    {
        CLampDevice *dev = d(code);
        dev->SetCallSlot(static_cast<unsigned char>(slot));
        dev->SetState(static_cast<unsigned char>(state));
        dev->SetStatusText(status);
        dev->SetValue(static_cast<unsigned char>(connected));
    }
};

} // namespace

TEST(CallsPanel, TilesFillRowsOfTheViewsWidth)
{
    Panel p;
    // Tiles are 100 wide by default, so 250 holds two of them; a third would end at 300 and wraps
    // to x 0, one tile height lower at 20 + 100 = 120.
    p.panel.LayoutTiles(250);
    EXPECT_EQ(p.panel.Tile(0).Geometry(), QRect(0, 20, 100, 100));
    EXPECT_EQ(p.panel.Tile(1).Geometry(), QRect(100, 20, 100, 100));
    EXPECT_EQ(p.panel.Tile(2).Geometry(), QRect(0, 120, 100, 100));
    p.panel.LayoutTiles(50); // narrower than a tile: the first is placed all the same
    EXPECT_EQ(p.panel.Tile(0).Geometry(), QRect(0, 20, 100, 100));
    EXPECT_EQ(p.panel.Tile(1).Geometry(), QRect(0, 120, 100, 100));
}

TEST(CallsPanel, EachTileShowsTheNextCallSlotThatHasDevices)
{
    Panel p;
    p.panel.LayoutTiles(640);
    // The slots in use are 3, 7 and 9. The gaps between them leave no empty tiles: they go to
    // tiles 0, 1 and 2 in slot order.
    p.call(0xB1, 3, LAMP_GREEN, "42", 0xB2);
    p.call(0xB2, 3, LAMP_GREEN, {}, 0xB1);
    p.call(0xB4, 7, LAMP_RED_TIMED, "0612345678");
    p.call(0x51, 7, LAMP_RED_TIMED);
    p.call(0xB6, 9, LAMP_RED); // a call that only rings: the slot gives a tile that stays empty
    p.panel.RedrawCalls();
    const CCallTile &t0 = p.panel.Tile(0);
    ASSERT_EQ(t0.GetPartyCount(), 2);
    EXPECT_TRUE(t0.IsActive());
    EXPECT_EQ(t0.GetParty(0).code, 0xB1);
    EXPECT_EQ(t0.GetParty(1).code, 0xB2);
    EXPECT_EQ(p.panel.Tile(1).GetParty(0).code, 0x51); // lines come first in the table
    EXPECT_EQ(p.panel.Tile(1).GetParty(1).code, 0xB4);
    EXPECT_EQ(p.panel.Tile(2).GetPartyCount(), 0);
    for (int i = 3; i < CCallsPanel::kTiles; ++i)
        EXPECT_EQ(p.panel.Tile(i).GetPartyCount(), 0) << i;
    // Two rows for five devices: 0xB1 (number 41) and 0xB4 (number 44) carry a status text, while
    // the others have an empty one.
    EXPECT_EQ(p.list.rows, (QStringList{"41|42", "44|0612345678"}));
    // Each party has its tooltip over its cell.
    EXPECT_EQ(p.panel.Tools().Tools().size(), 4);
    EXPECT_EQ(p.panel.Tools().Find(0xB2)->rect, t0.PartyCell(1));
    // Cells are a third of the tile, 100 / 3 = 33. Two parties sit in the middle third, at y 20 +
    // 33 = 53, each moved 5 pixels in from its side: x 5 and 66 - 5 = 61.
    EXPECT_EQ(t0.PartyCell(0), QRect(5, 20 + 33, 33, 33));
    EXPECT_EQ(t0.PartyCell(1), QRect(2 * 33 - 5, 20 + 33, 33, 33));

    // The call ends: the tiles and their tools go.
    p.call(0xB1, 0xFF, LAMP_IDLE);
    p.call(0xB2, 0xFF, LAMP_IDLE);
    p.panel.RedrawCalls();
    // With slot 3 empty, slot 7 moves up into tile 0, so a tile index is no lasting name for a
    // call.
    EXPECT_EQ(p.panel.Tile(0).GetParty(0).code, 0x51);
    EXPECT_EQ(p.panel.Tools().Find(0xB1), nullptr);
}

TEST(CallsPanel, TheTwoEndsOfACallCountOneTime)
{
    Panel p;
    p.call(0xB1, 0, LAMP_GREEN, {}, 0xB2);
    for (int i = 0; i < 5; ++i)
        p.table.TickAll();
    // 0xB2 joins after five ticks with its own timer at zero, yet both show 5 after the layout:
    // the later end takes over the running time. This does not depend on 0xB2 naming 0xB1, since
    // it names 0x99 here.
    p.call(0xB2, 0, LAMP_GREEN, {}, 0x99);
    p.panel.LayoutTiles(640);
    EXPECT_EQ(p.d(0xB1)->GetElapsedSeconds(), 5);
    EXPECT_EQ(p.d(0xB2)->GetElapsedSeconds(), 5);
}

TEST(CallsPanel, AFourthPartyIsListedButDoesNotJoin)
{
    Panel p;
    // All four share slot 0. The tile stops at three parties, but the calls list still gets a row
    // for each of the four.
    for (int code : {0xB1, 0xB2, 0xB3, 0xB4})
        p.call(code, 0, LAMP_RED_TIMED, QString::number(code, 16));
    p.panel.LayoutTiles(640);
    const CCallTile &t = p.panel.Tile(0);
    EXPECT_EQ(t.GetPartyCount(), 3);
    EXPECT_EQ(p.list.rows.size(), 4);
    // Three parties: two on top, one below, joined by two lines with a marker each.
    EXPECT_EQ(t.PartyCell(0), QRect(5, 25, 33, 33));
    EXPECT_EQ(t.PartyCell(2), QRect(33, 20 + 66 - 5, 33, 33));
    ASSERT_NE(t.Marker(1), nullptr);
    EXPECT_FALSE(t.Marker(1)->IsHorizontal());
    // Both markers have already made one step of 4. The vertical one starts at y 49 and stands at
    // 53; the horizontal one starts at x 38 and stands at 42.
    EXPECT_EQ(t.Marker(1)->Position(), QPoint(33 + 16 - 2, 20 + 5 + 16 + 8 + 4));
    EXPECT_EQ(t.Marker(0)->Position(), QPoint(33 + 5 + 4, 20 + 5 + 16 + 3));
}

TEST(CallsPanel, TheTimeLabelsCoverNoNumberOfAThreePartyTile)
{
    // Whatever the panel drew dark (numbers, pictures, lines) is still there after the
    // labels have shown times and names, at every tile size.
    for (int size : {50, 100, 150, 200}) {
        Panel p;
        p.settings.tileWidth = p.settings.tileHeight = size;
        p.d(0xB1)->SetName("Amministrazione");
        p.d(0xB3)->SetName("Magazzino");
        for (int code : {0xB1, 0xB2, 0xB3})
            p.call(code, 0, LAMP_GREEN);
        p.panel.LayoutTiles(640);
        const CCallTile &t = p.panel.Tile(0);
        ASSERT_EQ(t.GetPartyCount(), 3);
        // A copy taken before any tick, so that labels drawn later cannot change the reference
        // picture.
        const QImage drawn = p.panel.Panel();
        // Eight seconds take the labels through a whole change from time to name and back: names
        // show at ticks 5 to 7 and the time returns at 8.
        for (int second = 0; second < 8; ++second) {
            p.panel.Tick();
            int erased = 0;
            // The area reaches 20 pixels above and below the tile, so a label that spills over its
            // edge is checked too.
            const QRect area = t.Geometry().adjusted(0, -20, 0, 20);
            for (int y = area.top(); y <= area.bottom(); ++y) {
                // Counts pixels that were dark and have turned light. Animate is not called here,
                // so a marker's inversion cannot be mistaken for an erased number.
                for (int x = area.left(); x <= area.right(); ++x)
                    erased += qGray(drawn.pixel(x, y)) < 96 && qGray(p.panel.Surface().pixel(x, y)) > 200;
            }
            EXPECT_EQ(erased, 0) << size << " at second " << second;
        }
    }
}

TEST(CallsPanel, NumbersAreMaskedInModeTwo)
{
    // Mode 2 replaces the last three characters, so a number of up to three characters is hidden
    // whole and an empty one stays empty.
    EXPECT_EQ(CallsListNumber("12", 2), "**");
    EXPECT_EQ(CallsListNumber("123", 2), "***");
    EXPECT_EQ(CallsListNumber("0612345678", 2), "0612345***");
    EXPECT_EQ(CallsListNumber("0612345678", 1), "0612345678");
    EXPECT_EQ(CallsListNumber("", 2), "");
}

TEST(CallsPanel, MarkersRunAlongTheLineInvertingWhatTheyCross)
{
    Panel p;
    p.call(0xB1, 0, LAMP_GREEN, {}, 0xB2);
    p.call(0xB2, 0, LAMP_GREEN, {}, 0xB1);
    p.panel.LayoutTiles(640);
    const CDotRunner *m = p.panel.Tile(0).Marker(0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsHorizontal());
    // With these sizes start is 38, end is 56 and y is 72.
    const int start = 33 + 5, end = 66 - 10, y = 20 + 33 + 16 + 3;
    EXPECT_EQ(m->Position(), QPoint(start + 4, y)); // the first step only moves
    const QImage before = p.panel.Surface();
    p.panel.Animate();
    const QRect block(start + 4, y, 4, 4);
    // The XOR flips red, green and blue and leaves alpha alone. Doing it a second time restores
    // the pixel, which is how the marker can undo its trail.
    for (int yy = block.top(); yy <= block.bottom(); ++yy)
        for (int xx = block.left(); xx <= block.right(); ++xx)
            EXPECT_EQ(p.panel.Surface().pixel(xx, yy), before.pixel(xx, yy) ^ 0x00FFFFFFu);
    // It turns once past an end and comes back, undoing its trail.
    QList<int> xs;
    // The x values run 46, 50, 54, 58, then back 54, 50, 46, 42, 38, 34, then 38, 42. It turns at
    // 58, the first step beyond 56, and at 34, the first below 38, so it ends up moving forward
    // again.
    for (int i = 0; i < 12; ++i) {
        xs << m->Position().x();
        p.panel.Animate();
    }
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), end + 2);
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), start - 4);
    EXPECT_EQ(m->Direction(), 1);
}

TEST(CallsPanel, LabelsAlternateTimeAndNameEverySecond)
{
    Panel p;
    p.d(0xB1)->SetName("Mario");
    p.call(0xB1, 0, LAMP_GREEN, {}, 0xB2);
    p.call(0xB2, 0, LAMP_GREEN, {}, 0xB1);
    p.panel.LayoutTiles(640);
    const CTimeLabel *mario = p.panel.Tile(0).Label(0);
    const CTimeLabel *nameless = p.panel.Tile(0).Label(1);
    ASSERT_NE(mario, nullptr);
    EXPECT_EQ(mario->PointSize(), 7);
    EXPECT_EQ(mario->Rect().topLeft(), QPoint(5, 20 + 33 + 33 + 3));
    QStringList shown, other;
    // The timer goes on while the name is shown, so the time comes back as 00:00:08 and not as
    // 00:00:05.
    for (int i = 0; i < 8; ++i) {
        p.panel.Tick();
        shown << mario->LastText();
        other << nameless->LastText();
    }
    EXPECT_EQ(shown, (QStringList{"00:00:01", "00:00:02", "00:00:03", "00:00:04", "Mario", "Mario", "Mario",
                                  "00:00:08"}));
    EXPECT_EQ(other.at(4), "00:00:05"); // no name: the time goes on

    // With caller-display detail off only the name is shown.
    p.settings.callerDisplayDetail = 0;
    p.panel.Tick();
    EXPECT_EQ(mario->LastText(), "Mario");
    EXPECT_EQ(nameless->LastText(), "");
}

TEST(CallsPanel, AWaitingPartyIsDrawnBehindAndNamedInTheTooltip)
{
    Panel p;
    p.call(0xB1, 0, LAMP_GREEN, {}, 0xB2);
    p.call(0xB2, 0, LAMP_GREEN, {}, 0xB1);
    p.panel.LayoutTiles(640);
    // Baseline without a waiting party. The last check compares against it to show that clearing
    // the waiting slots leaves nothing behind in the picture.
    const QImage plain = p.panel.Panel();
    EXPECT_FALSE(p.panel.Tools().Find(0xB2)->text.contains("in attesa"));

    p.d(0xB2)->AddWaiting(0xB5);
    p.panel.RedrawCalls();
    EXPECT_NE(p.panel.Panel(), plain);
    EXPECT_EQ(p.panel.Tools().Find(0xB2)->text, "<b>42</b> <br><hr><br>Telefono DTMF<br>45 in attesa<br>");

    // A dump's start frees the waiting slots of the tiles' devices.
    p.panel.ClearWaitingSlots();
    // Clearing changes the devices at once; the picture is compared after the redraw that follows.
    EXPECT_FALSE(p.d(0xB2)->HasWaiting());
    p.panel.RedrawCalls();
    EXPECT_EQ(p.panel.Panel(), plain);
}
