// Print elements and the spool record.
#include "client/views/PrintElements.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace net;

namespace {

// Checks the print elements' defaults, setters and copying, and the byte layout of the spool
// record. Tables and blocks are filled first, then copied, and the source or its file is changed
// afterwards to show what the copy really owns. The record tests build the expected 1328 bytes by
// hand in a zero-filled buffer, so bytes nobody set are compared too. Reading back is tested with
// correct, overlong, short and unterminated data. The tests share no object, only the temporary
// folder for images.
QString writeImage(const QString &name, QSize size, QColor color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    const QString path = testsupport::tempRoot() + '/' + name;
    img.save(path);
    return path;
}

TEST(PrintElements, NewTextHasTheDocumentedDefaults)
{
    CPrintText t;
    const PrintTextLayout &l = t.GetLayout();
    EXPECT_EQ(t.GetKind(), CPrintItem::kText);
    EXPECT_EQ(l.fontSize, 10);
    EXPECT_EQ(l.format, 0x20);
    EXPECT_EQ(l.shading, 0);
    EXPECT_EQ(l.fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(l.oddPageFormat, 0x20);
    EXPECT_EQ(l.evenPageFormat, 0x20);
    EXPECT_EQ(l.scale, 1.0);
    EXPECT_EQ(t.pageNumberFlag, 0);
    // The setters return the value they replace: 10 comes back while 12 is stored, and the second
    // font name call returns the "Arial" set by the first.
    EXPECT_EQ(t.SetFontSize(12), 10);
    EXPECT_EQ(t.SetFontName("Arial"), QStringLiteral("Times New Roman"));
    EXPECT_EQ(t.SetFontName("Verdana"), QStringLiteral("Arial"));
}

TEST(PrintElements, TableColumnsAndRowsGetTheirOwnDefaults)
{
    CPrintTable table;
    EXPECT_EQ(table.AddRow(), nullptr); // no columns yet
    ASSERT_TRUE(table.SetColumnCount(3));
    PrintTableCell *row = table.AddRow();
    ASSERT_NE(row, nullptr);
    // A new row's cells and the columns start with different shading, 16 against 2, but share the
    // format 48.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row[i].shading, 16);
        EXPECT_EQ(row[i].format, 48);
        EXPECT_EQ(row[i].fontSize, 10);
        EXPECT_EQ(table.GetColumn(i).shading, 2);
        EXPECT_EQ(table.GetColumn(i).format, 48);
        EXPECT_EQ(table.GetColumn(i).fontName, QStringLiteral("Times New Roman"));
    }
    PrintTableCell cell;
    cell.text = "X";
    // Valid indexes are 0 to 2. A refused call must change nothing, which the empty text of column
    // 2 confirms before the accepted call.
    EXPECT_FALSE(table.SetColumn(cell, 3));
    EXPECT_FALSE(table.SetColumn(cell, -1));
    EXPECT_TRUE(table.GetColumn(2).text.isEmpty());
    EXPECT_TRUE(table.SetColumn(cell, 2));
    EXPECT_EQ(table.GetColumn(2).text, QStringLiteral("X"));
    // Returns the previous setting, so the first call gives 0 and the second gives the 1 just
    // stored.
    EXPECT_EQ(table.SetPercentWidths(1), 0);
    EXPECT_EQ(table.SetPercentWidths(0), 1);

    // The row pointer stays valid while more rows are added.
    row[1].text = "kept";
    // Enough rows to force a growing container to move its storage. Callers fill cells through the
    // returned pointer, so the cells themselves must stay where they are.
    for (int i = 0; i < 50; ++i)
        table.AddRow();
    EXPECT_EQ(row[1].text, QStringLiteral("kept"));
    // Taken before the rows are cleared, so it must keep its own 1 + 50 = 51 rows. Clearing leaves
    // the source's columns in place.
    CPrintTable copy(table);
    table.ClearRows();
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(copy.GetRowCount(), 51);
    EXPECT_EQ(table.GetColumnCount(), 3);
}

TEST(PrintElements, PictureFileAndBlockCopies)
{
    const QString path = writeImage("logo.png", QSize(40, 20), Qt::red);
    CPrintPicture picture;
    EXPECT_EQ(picture.GetKind(), CPrintItem::kPicture);
    ASSERT_TRUE(picture.SetImageFile(path));
    ASSERT_TRUE(picture.HasImage());
    EXPECT_FALSE(picture.SetImageFile(QString())); // empty path keeps the image
    EXPECT_TRUE(picture.HasImage());
    EXPECT_EQ(picture.GetImageFile(), path);
    // The return value is the old mode, 0. The new values 4 and 2 are checked on the copied
    // picture at the end.
    EXPECT_EQ(picture.SetSizeMode(4), 0);
    EXPECT_EQ(picture.SetAlignment(2), 0);

    CPrintBlock block;
    CPrintText text;
    text.SetText("Intestazione");
    ASSERT_TRUE(block.AddText(text, 1));
    ASSERT_TRUE(block.AddPicture(picture));
    block.repeatMode = 2;
    // The order is left, top, right, bottom, hence the copy's right of 3.
    block.SetRect(1, 2, 3, 4);

    // The copy reads the picture again from its path.
    QFile::remove(path);
    writeImage("logo.png", QSize(60, 30), Qt::blue);
    CPrintBlock copy(block);
    ASSERT_EQ(copy.Elements().size(), 2u);
    EXPECT_EQ(copy.repeatMode, 2);
    EXPECT_EQ(copy.right, 3);
    const auto &t = static_cast<const CPrintText &>(*copy.Elements()[0]);
    EXPECT_EQ(t.GetLayout().text, QStringLiteral("Intestazione"));
    EXPECT_EQ(t.GetLayout().placement, 1);
    // Fatal on purpose: the static_cast below would be undefined behaviour on an element of
    // another kind.
    ASSERT_EQ(copy.Elements()[1]->GetKind(), CPrintItem::kPicture);
    const auto &p = static_cast<const CPrintPicture &>(*copy.Elements()[1]);
    // 60 is the width of the replaced file; a copy of the pixels would still show 40.
    EXPECT_EQ(p.GetImage().width(), 60);
    EXPECT_EQ(p.GetSizeMode(), 4);
    EXPECT_EQ(p.GetAlignment(), 2);

    // An unreadable file is accepted but gives no image.
    CPrintPicture broken;
    EXPECT_TRUE(broken.SetImageFile(testsupport::tempRoot() + "/missing.png"));
    EXPECT_FALSE(broken.HasImage());
}

// Fixes the byte order, so the expected bytes are the same on every host.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<int32_t>(v, b.data());
    return b;
}

TEST(PrintSpoolRecord, TextRecordGoldenBytes)
{
    PrintSpoolRecord r;
    r.kind = 0;
    r.page = 3;
    r.fontSize = 10;
    r.format = 0x31;
    r.shading = 2;
    r.reserved = 7;
    r.fontName = "Arial";
    r.text = QString::fromUtf8("Pagina 3 \u00e8");
    r.left = 100;
    r.top = -5;
    r.right = 2000;
    r.bottom = 0x000E0304; // within what a record read back may hold
    r.scale = 1.0;

    // The fields follow each other without gaps: the font name takes 256 bytes from 24, the text
    // 1024 from 280, four edges 16 from 1304 and the scale 8 from 1320, which ends at 1328. Moving
    // one breaks spool files already written.
    QByteArray golden(1328, '\0');
    golden.replace(4, 4, le32(3));
    golden.replace(8, 4, le32(10));
    golden.replace(12, 4, le32(0x31));
    golden.replace(16, 4, le32(2));
    golden.replace(20, 4, le32(7));
    golden.replace(24, 5, "Arial");
    // Nine plain characters and one byte for the accented letter make 10; UTF-8 would need 11.
    golden.replace(280, 10, QByteArray("Pagina 3 \xe8")); // Windows-1252
    // Signed edges are stored in two's complement, so -5 becomes fb ff ff ff.
    golden.replace(1304, 16, QByteArray::fromHex("64000000" "fbffffff" "d0070000" "04030e00"));
    golden.replace(1320, 8, QByteArray::fromHex("000000000000f03f"));
    const QByteArray bytes = r.ToBytes();
    ASSERT_EQ(bytes.size(), 1328);
    EXPECT_EQ(bytes.toHex(), golden.toHex());

    const auto back = PrintSpoolRecord::FromBytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text, r.text);
    EXPECT_EQ(back->fontName, r.fontName);
    EXPECT_EQ(back->bottom, r.bottom);
    EXPECT_EQ(back->scale, 1.0);
}

TEST(PrintSpoolRecord, PictureRecordGoldenBytes)
{
    PrintSpoolRecord r;
    r.kind = 1;
    r.page = 1;
    r.text = "/tmp/logo.png";
    r.left = 10;
    r.top = 20;
    r.right = 30;
    r.bottom = 40;
    // Fields left unset, the scale among them, must come out as zero bytes.
    QByteArray golden(1328, '\0');
    golden[0] = 1;
    golden.replace(4, 4, le32(1));
    golden.replace(280, 13, "/tmp/logo.png");
    golden.replace(1304, 16, le32(10) + le32(20) + le32(30) + le32(40));
    EXPECT_EQ(r.ToBytes().toHex(), golden.toHex());
}

TEST(PrintSpoolRecord, LongStringsAreCutAndShortDataRefused)
{
    PrintSpoolRecord r;
    r.fontName = QString(300, 'F');
    r.text = QString(2000, 'x');
    const QByteArray bytes = r.ToBytes();
    ASSERT_EQ(bytes.size(), 1328);
    // Of the 300 characters 255 are kept, and the last byte of the field stays NUL. The text is
    // cut the same way, to 1023.
    EXPECT_EQ(bytes[24 + 254], 'F');
    EXPECT_EQ(bytes[24 + 255], '\0');
    EXPECT_EQ(bytes[280 + 1022], 'x');
    EXPECT_EQ(bytes[280 + 1023], '\0');
    const auto back = PrintSpoolRecord::FromBytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text.size(), 1023);
    EXPECT_EQ(back->fontName.size(), 255);

    // One byte less than a whole record is already refused.
    EXPECT_FALSE(PrintSpoolRecord::FromBytes(bytes.left(1327)).has_value());
    EXPECT_FALSE(PrintSpoolRecord::FromBytes(QByteArray()).has_value());
    // A record without any NUL in its strings still reads within its fields.
    QByteArray full(1328, 'A');
    const auto odd = PrintSpoolRecord::FromBytes(full);
    ASSERT_TRUE(odd.has_value());
    // With no NUL to stop at, the whole field is read, one character more than a written string
    // can hold.
    EXPECT_EQ(odd->fontName.size(), 256);
    EXPECT_EQ(odd->text.size(), 1024);
}

} // namespace
