/*
 * Checks a bitmap kept in one memory block of header, colour table and pixel rows, and a painter
 * buffer for drawing without flicker. The bitmap tests allocate a block, change it through the
 * class's calls and then read the raw bytes at computed offsets: the table starts at 40 and the
 * pixels at 40 + 4 * colours. Allocate therefore comes before any other use of a bitmap. Drawing
 * goes through a QPainter onto a QImage, whose pixels are compared afterwards.
 */
#include "platform/widgets/DibBitmap.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Puts the value together from single bytes, lowest first, so neither the byte order nor the
// alignment of the host matters.
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
} // namespace

TEST(DibBitmap, HeaderStrideAndBlockLayout)
{
    // Rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes at 24 bits and become 32,
    // or 5 bytes at 4 bits and become 8. Up to 8 bits the table has 2^bpp entries, above that
    // none.
    struct Case {
        int width, height, bpp, stride, colours;
    } cases[] = {
        {10, 3, 8, 12, 256}, {10, 3, 1, 4, 2}, {10, 3, 4, 8, 16}, {10, 3, 24, 32, 0}, {1, 1, 32, 4, 0},
    };
    for (const Case &c : cases) {
        CDibBitmap dib;
        const uchar *block = dib.Allocate(c.width, c.height, c.bpp);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(dib.RowStride(), c.stride) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib.Colours(), c.colours);
        // For 10 x 3 at 8 bits: 40 + 1024 + 36 = 1100 bytes.
        EXPECT_EQ(dib.BlockSize(), 40 + 4 * c.colours + c.stride * c.height);
        EXPECT_EQ(le32(block), 40u);
        EXPECT_EQ(le32(block + 4), quint32(c.width));
        EXPECT_EQ(le32(block + 8), quint32(c.height));
        EXPECT_EQ(block[12] | block[13] << 8, 1);
        EXPECT_EQ(block[14] | block[15] << 8, c.bpp);
        EXPECT_EQ(le32(block + 20), quint32(c.stride * c.height));
        EXPECT_EQ(dib.PixelData(), block + 40 + 4 * c.colours);
    }
    CDibBitmap bad;
    EXPECT_EQ(bad.Allocate(0, 5, 8), nullptr);
    // This would need 40,000,000,000 bytes, more than a 32-bit size can hold.
    EXPECT_EQ(bad.Allocate(100000, 100000, 32), nullptr) << "oversized bitmaps are refused";
    EXPECT_EQ(bad.PixelData(), nullptr);
}

TEST(DibBitmap, PixelsAreBottomUpAndOutsidePixelsAreIgnored)
{
    CDibBitmap dib;
    dib.Allocate(10, 3, 8);
    dib.FillPixels(0x107); // low byte only
    dib.PutPixel(2, 0, 9);   // top row
    dib.PutPixel(-1, 0, 5);
    dib.PutPixel(10, 0, 5);
    dib.PutPixel(0, 3, 5);
    const uchar *pix = dib.PixelData();
    // Row 0 is the last of three stored rows, so the pixel lies at byte 2 * 12 + 2 = 26.
    EXPECT_EQ(pix[2 * 12 + 2], 9) << "y counts from the top; rows are stored bottom-up";
    int sevens = 0;
    for (int i = 0; i < dib.ImageSize(); ++i)
        sevens += pix[i] == 7;
    // The fill covers the padding too: 35 of 36 bytes are 7. A write at x = 10 in the top row
    // would land on padding byte 34 and lower the count.
    EXPECT_EQ(sevens, dib.ImageSize() - 1);
}

TEST(DibBitmap, ColourTableTintAndEntries)
{
    CDibBitmap dib;
    dib.Allocate(2, 2, 8);
    dib.SetColourEntry(0, 200, 100, 0);
    dib.SetColourEntry(256 + 1, 10, 20, 30); // index taken as a byte: entry 1
    const uchar *table = dib.Block() + 40;
    // Entries take 4 bytes in the order blue, green, red, so entry 1 starts at byte 4 with its
    // blue value, 30.
    EXPECT_EQ(table[4], 30);
    EXPECT_EQ(table[5], 20);
    EXPECT_EQ(table[6], 10);
    dib.TintColourTable(0xFFFFFF /* white */, 50);
    // The tint and the old colour are mixed by percentage in whole numbers: 22750 / 100 gives 227.
    EXPECT_EQ(table[2], (255 * 50 + 200 * 50) / 100); // red
    EXPECT_EQ(table[1], (255 * 50 + 100 * 50) / 100);
    EXPECT_EQ(table[0], (255 * 50 + 0 * 50) / 100);
    dib.TintColourTable(0x0000FF /* red */, 250); // above 100 counts as 100
    EXPECT_EQ(table[2], 255);
    EXPECT_EQ(table[0], 0);

    CDibBitmap rgb; // 24 bits: no table, nothing of it changes anything
    rgb.Allocate(2, 2, 24);
    // This constructor copies the bytes, so later changes to the block cannot alter the reference.
    const QByteArray before(reinterpret_cast<const char *>(rgb.Block()), 40);
    rgb.FillPixels(1);
    rgb.TintColourTable(0xFFFFFF, 50);
    rgb.SetColourEntry(0, 1, 2, 3);
    rgb.PutPixel(0, 0, 7);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(rgb.Block()), 40), before);
    EXPECT_EQ(rgb.PixelData()[0], 1);
}

TEST(DibBitmap, PaletteIsReadAtTheFirstDrawPixelsAtEveryDraw)
{
    CDibBitmap dib;
    dib.Allocate(4, 2, 8);
    dib.SetColourEntry(0, 255, 0, 0);
    dib.SetColourEntry(1, 0, 0, 255);
    dib.FillPixels(0);
    QImage target(4, 2, QImage::Format_RGB32);
    auto draw = [&] {
        // The painter ends with each call, so the drawing is finished before the target is read.
        QPainter p(&target);
        dib.BlitTo(&p, 0, 0);
    };
    draw();
    EXPECT_EQ(target.pixelColor(0, 0), QColor(255, 0, 0));
    dib.SetColourEntry(0, 0, 255, 0); // too late: the section has its table
    dib.PutPixel(3, 1, 1);            // pixels still change
    draw();
    EXPECT_EQ(target.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(3, 1), QColor(0, 0, 255));
}

TEST(MemoryDC, BuffersOnScreenAndDrawsStraightOnAPrinter)
{
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        // The buffer is declared after the painter and destroyed before it, so its contents can
        // still be drawn through an active painter.
        QPainter p(&target);
        CMemoryDC dc(&p, QRect(5, 5, 10, 10));
        EXPECT_TRUE(dc.IsBuffered());
        dc.painter()->fillRect(QRect(0, 0, 20, 20), Qt::black); // target coordinates, clipped to the rect
        EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::white)) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::black));
    // The black fill covered this point as well, but it lies outside the buffered rectangle.
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::white));

    // Declared before the printer and the painter, so the folder is removed only after both are
    // done with the file.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    QPainter p(&printer);
    CMemoryDC dc(&p, QRect(0, 0, 100, 100));
    EXPECT_FALSE(dc.IsBuffered());
    EXPECT_EQ(dc.painter(), &p);
}
