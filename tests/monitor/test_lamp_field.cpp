// The lamp field without its window: where each lamp goes, what its tooltip says,
// and what each lamp state looks like.
#include "monitor/DeviceTable.h"
#include "monitor/LampField.h"
#include "monitor/LampPictures.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The table comes first because the field is built from it.
struct Field {
    CDeviceTable table;
    CLampField field{table};

    CLampDevice *d(unsigned char code) { return table.Lookup(code); }
    // Devices not listed stay absent. The rectangles are assigned once, after all flags are set,
    // because a lamp's place depends on which others are present.
    void present(std::initializer_list<int> codes)
    {
        for (int c : codes)
            d(static_cast<unsigned char>(c))->SetPresent(true);
        field.AssignLampRects();
    }
};

// The second argument is one of the field's four layouts, which number the rectangles of a device.
QPoint topLeft(const CLampDevice *d, int table)
{
    return d->GetLayoutRect(table).topLeft();
}

// The limits leave room for shading in the pictures instead of asking for one exact colour.
bool reddish(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100;
}

// The three channels must be close together and of middle brightness, so that neither black nor
// white passes as grey.
bool greyish(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) < 20 && qAbs(qGreen(c) - qBlue(c)) < 20 && qRed(c) > 100 && qRed(c) < 220;
}

} // namespace

TEST(LampField, LampsFillColumnsAndEachGroupStartsAfterAGap)
{
    Field f;
    f.present({0x51, 0xB1, 0xB2, 0xB3});
    // Horizontal: the half-filled column 0 is left so, column 1 stays empty.
    EXPECT_EQ(topLeft(f.d(0x51), CLampField::HorzNormal), QPoint(7, 12));
    // Lamps start at (7, 12) with steps of 27 across and 32 down, two to a column. 0xB1 is in
    // column 2 at x 61, 0xB2 below it at y 44, and 0xB3 opens column 3 at x 88.
    EXPECT_EQ(topLeft(f.d(0xB1), CLampField::HorzNormal), QPoint(7 + 27 * 2, 12));
    EXPECT_EQ(topLeft(f.d(0xB2), CLampField::HorzNormal), QPoint(7 + 27 * 2, 44));
    EXPECT_EQ(topLeft(f.d(0xB3), CLampField::HorzNormal), QPoint(7 + 27 * 3, 12));
    // Small lamps are 20 by 10 with rows 22 apart, which puts the second one at y 34.
    EXPECT_EQ(f.d(0xB2)->GetLayoutRect(CLampField::HorzSmall), QRect(7 + 27 * 2, 34, 20, 10));
    // Vertical: three a row, the group starting two rows down.
    EXPECT_EQ(topLeft(f.d(0x51), CLampField::VertNormal), QPoint(7, 12));
    EXPECT_EQ(topLeft(f.d(0xB1), CLampField::VertNormal), QPoint(7, 12 + 32 * 2));
    EXPECT_EQ(topLeft(f.d(0xB2), CLampField::VertNormal), QPoint(34, 12 + 32 * 2));
    EXPECT_EQ(f.d(0xB3)->GetLayoutRect(CLampField::VertSmall), QRect(61, 12 + 22 * 2, 20, 10));
    EXPECT_EQ(f.d(0xB3)->GetLayoutRect(CLampField::VertNormal).size(), QSize(20, 20));
}

TEST(LampField, AbsentDevicesLeaveNoHoleAndAFirstLaterGroupStartsAfterAGap)
{
    Field f;
    f.present({0x51, 0x53});
    // 0x53 takes the place right after 0x51, as if 0x52 did not exist.
    EXPECT_EQ(topLeft(f.d(0x53), CLampField::HorzNormal), QPoint(7, 44));
    EXPECT_EQ(topLeft(f.d(0x53), CLampField::VertNormal), QPoint(34, 12));

    Field intercom;
    intercom.present({0x80});
    // Even with nothing before it, a group other than the lines skips one column (7 + 27 = 34), or
    // one row in the vertical layout (12 + 32 = 44).
    EXPECT_EQ(topLeft(intercom.d(0x80), CLampField::HorzNormal), QPoint(34, 12));
    EXPECT_EQ(topLeft(intercom.d(0x80), CLampField::VertNormal), QPoint(7, 44));
}

TEST(LampField, EveryPresentLampHasATooltipToolOfItsCell)
{
    Field f;
    f.present({0x51, 0xB1, 0xA3});
    f.field.SetHorizontal(true);
    f.field.SetSmallLamps(false);
    // The tools take their rectangles from the current view, so a change of direction or lamp size
    // must be followed by a rebuild.
    f.field.RebuildTooltips();
    ASSERT_EQ(f.field.Tools().Tools().size(), 3);
    EXPECT_EQ(f.field.Tools().Find(0xB1)->rect, QRect(7 + 27 * 2, 12, 20, 20));
    EXPECT_EQ(f.field.Tools().HitTest(QPoint(62, 15))->id, 0xB1);
    EXPECT_EQ(f.field.Tools().HitTest(QPoint(34, 15)), nullptr); // the gap

    f.field.SetSmallLamps(true);
    f.field.RebuildTooltips();
    EXPECT_EQ(f.field.Tools().Find(0xB1)->rect.height(), 10);
    f.field.SetHorizontal(false);
    f.field.RebuildTooltips();
    // Three groups of one lamp each stand in rows 0, 2 and 4, so paging is at y 12 + 88 = 100.
    EXPECT_EQ(f.field.Tools().Find(0xA3)->rect, QRect(7, 12 + 22 * 4, 20, 10));
    // The view flags reach all devices of the table, including those that are absent and have no
    // tool.
    for (const CLampDevice *d : f.table.GetDeviceList()) {
        EXPECT_EQ(d->GetLabelOnly(), 1);
        EXPECT_EQ(d->GetLayoutFlag(), 0);
    }
}

TEST(LampField, TooltipSaysWhatTheExchangeToldOfTheDevice)
{
    CDeviceTable table;
    EXPECT_EQ(CLampField::BuildDeviceTooltip(nullptr), "");
    CLampDevice *ext = table.Lookup(0xB1);
    // The tooltip is rich text, so the angle brackets of a name must come out escaped or they
    // would be read as a tag.
    ext->SetName("Mario <Rossi>");
    ext->SetStatusText("0612345678");
    // Ring and tone are still unknown at this point and therefore add no lines.
    EXPECT_EQ(CLampField::BuildDeviceTooltip(ext),
              "<b>41</b> Mario &lt;Rossi&gt;<br><hr><br>Telefono DTMF<br>0612345678<br>");
    ext->SetStatusText({});
    ext->SetDayRing(true);
    ext->SetNightRing(false);
    ext->SetWarningTone(true);
    ext->SetDndActive(true);
    for (int i : {0, 2, 5})
        ext->SetDndSource(i, true);
    ext->SetDndSource(8, true); // beyond the seven shown
    EXPECT_EQ(CLampField::BuildDeviceTooltip(ext),
              "<b>41</b> Mario &lt;Rossi&gt;<br><hr><br>Telefono DTMF<br>"
              "Soneria giorno Abilitata<br>Soneria notte Disabilitata<br>Tono di avviso Abilitati<br>"
              "Non disturbare per chiamate provenienti da interni<br>"
              "Non disturbare per chiamate provenienti da campanello 2<br>"
              "Non disturbare per chiamate provenienti da Linea 2<br>");

    CLampDevice *line = table.Lookup(0x52);
    line->SetLineSettingsKnown(true);
    line->SetDayService(3);
    // A service of 0 adds no line: the night service is missing from the expected text, while day
    // and weekend appear.
    line->SetNightService(0);
    line->SetWeekendService(1);
    EXPECT_EQ(CLampField::BuildDeviceTooltip(line),
              "<b>82</b> <br><hr><br>Linea Urbana<br>Abilitazione Disa/Fax Giorno<br>Abilitazione Fax Sabato/Domenica<br>");
    line->SetPrivateLine(true);
    EXPECT_TRUE(CLampField::BuildDeviceTooltip(line).contains("<br>Linea privata<br>"));
}

TEST(LampField, TheFirstBlinkDrawsTheDarkPhase)
{
    Field f;
    QImage image(300, 120, QImage::Format_RGB32);
    QPainter p(&image);
    EXPECT_EQ(f.field.GetBlinkPhase(), 1);
    // The phase starts at 1 and is flipped before drawing, so the first call already returns 0.
    EXPECT_EQ(f.field.OnBlinkTimer(p), 0);
    EXPECT_EQ(f.field.OnBlinkTimer(p), 1);
}

TEST(LampField, EachLampStateHasItsLook)
{
    Field f;
    f.present({0xB1, 0xB2, 0xB3, 0xB4, 0xB5});
    f.field.SetHorizontal(true);
    f.field.SetSmallLamps(false);
    const unsigned char states[5] = {LAMP_IDLE, LAMP_RED, LAMP_RED_TIMED, LAMP_GREEN, LAMP_BLINKING};
    for (int i = 0; i < 5; ++i)
        f.d(static_cast<unsigned char>(0xB1 + i))->SetState(states[i]);
    QImage image(300, 90, QImage::Format_RGB32);
    QPainter p(&image);
    f.field.Paint(p, image.rect());
    // A pixel inside each telephone's body.
    auto body = [&](int i) {
        // The offset (15, 16) lies inside the 20 by 20 picture, away from its edge.
        return image.pixel(f.d(static_cast<unsigned char>(0xB1 + i))->GetLayoutRect(0).topLeft() + QPoint(15, 16));
    };
    EXPECT_TRUE(greyish(body(0)));
    EXPECT_TRUE(reddish(body(1)));
    EXPECT_TRUE(reddish(body(2)));
    EXPECT_GT(qGreen(body(3)), 150);
    EXPECT_LT(qRed(body(3)), 100);
    EXPECT_TRUE(greyish(body(4))); // a device's own blink phase starts dark

    // Blinking redraws only what changes: the idle lamp is left alone.
    const QRect idle = f.d(0xB1)->GetLayoutRect(0);
    // The black patch is a marker: if BlinkAll redrew the idle lamp, the patch would be gone.
    p.fillRect(idle, Qt::black);
    f.field.BlinkAll(p, 1);
    EXPECT_EQ(image.pixel(idle.topLeft() + QPoint(15, 16)), qRgb(0, 0, 0));
    EXPECT_TRUE(reddish(body(4)));
    f.field.BlinkAll(p, 0); // the dark phase shows the idle picture
    EXPECT_TRUE(greyish(body(4)));

    // Small lamps: the number alone, on the colour of the state.
    f.field.SetSmallLamps(true);
    f.field.AssignLampRects();
    f.field.Paint(p, image.rect());
    // The corner pixel of the small rectangle shows the background, not the digits, so exact
    // colours can be compared.
    auto band = [&](int i) { return image.pixel(f.d(static_cast<unsigned char>(0xB1 + i))->GetLayoutRect(1).topLeft()); };
    EXPECT_EQ(band(0), qRgb(255, 255, 255));
    EXPECT_EQ(band(1), qRgb(255, 0, 0));
    EXPECT_EQ(band(2), qRgb(255, 0, 0));
    EXPECT_EQ(band(3), qRgb(0, 255, 0));
    EXPECT_EQ(band(4), qRgb(255, 255, 255)); // still the dark phase
    f.field.BlinkAll(p, 1);
    // Paint kept the phase of the last BlinkAll, which was 0; passing 1 turns the band red.
    EXPECT_EQ(band(4), qRgb(255, 0, 0));
}

TEST(LampPictureSet, EveryPictureTheMonitorNamesExists)
{
    // Gathers the ids of all kinds and states from the icon table, so a picture newly named there
    // is checked without changing this test.
    QList<int> ids;
    for (const BitmapIds &row : LampIconTable())
        for (int id : row)
            ids << id;
    for (int id : ids) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(LampPictures::Exists(id));
        EXPECT_EQ(LampPictures::OwnSize(id), QSize(20, 20));
        EXPECT_FALSE(LampPictures::Picture(id).isNull());
    }
    // These pictures have a size of their own, 32 by 32, unlike the 20 by 20 lamps above.
    for (int id : {132, 134, 137, 141, 142, 145, 146, 147, 152, 155, 163, 169, 181, 183, 235})
        EXPECT_EQ(LampPictures::OwnSize(id), QSize(32, 32)) << id;
    EXPECT_FALSE(LampPictures::Exists(999));
    // An unknown id gives a null image, so callers can test for it with isNull.
    EXPECT_TRUE(LampPictures::Picture(999).isNull());
    // A requested size replaces the picture's own 20 by 20.
    EXPECT_EQ(LampPictures::Picture(185, QSize(66, 66)).size(), QSize(66, 66));
}
