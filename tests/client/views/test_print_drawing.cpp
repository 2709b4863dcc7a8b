// Drawing: the device context itself, boxed texts by shading, and the print
// pass replaying pages from the spool.
#include "client/views/PrintReport.h"
#include "platform/ui/DeviceContext.h"
#include "tests/common/TestSupport.h"
#include "tests/client/views/PrintTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <limits>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QImage page(QSize size = QSize(612, 792), int dpi = 72)
{
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    return img;
}

bool hasColour(const QImage &img, const QRect &area, QColor colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST(DeviceContext, MappingAndSavedStates)
{
    QImage img = page();
    DeviceContext dc(&img);
    ASSERT_TRUE(dc.IsValid());
    EXPECT_FALSE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 612);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 72);

    const int saved = dc.SaveDC();
    EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportOrg(10, 20);
    dc.SetViewportExt(500, 800);
    EXPECT_EQ(dc.LPtoDP(QPoint(1000, 500)), QPoint(510, 420));
    EXPECT_EQ(dc.DPtoLP(QPoint(510, 420)), QPoint(1000, 500));
    LogFont big;
    big.height = -40;
    big.faceName = "Arial";
    dc.SelectFont(big);
    dc.SetTextColor(Qt::red);
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.LPtoDP(QPoint(1000, 500)), QPoint(1000, 500));
    EXPECT_EQ(dc.GetFont().height, 0);
    EXPECT_EQ(dc.GetTextColor(), QColor(Qt::black));
    EXPECT_FALSE(dc.RestoreDC(-1)); // nothing left to restore
    // An unknown mode is text mode; a zero extent is refused.
    dc.SetMapMode(42);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(0, 0);
    EXPECT_EQ(dc.LPtoDP(QPoint(7, 9)), QPoint(7, 9));
}

TEST(DeviceContext, TextExtentsAndWordWrap)
{
    QImage img = page();
    DeviceContext dc(&img);
    LogFont lf;
    lf.height = -20;
    lf.faceName = "Times New Roman";
    dc.SelectFont(lf);
    const QSize one = dc.GetTextExtent("Centralino");
    EXPECT_GT(one.width(), 0);
    EXPECT_GE(one.height(), 20);
    EXPECT_GT(dc.GetTextExtent("Centralino Ketra").width(), one.width());

    const QString words = "uno due tre quattro cinque sei sette otto nove dieci";
    QRect wide(10, 10, 2000, 0);
    dc.DrawText(words, wide, DT_CALCRECT | DT_WORDBREAK);
    QRect narrow(10, 10, 120, 0);
    const int h = dc.DrawText(words, narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(wide.height(), one.height());
    EXPECT_GE(narrow.height(), 3 * one.height());
    EXPECT_EQ(h, narrow.height());
    EXPECT_EQ(narrow.left(), 10);
    EXPECT_LE(narrow.width(), 120);
    QRect single(10, 10, 50, 0);
    dc.DrawText(words, single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.height(), one.height());
    EXPECT_GT(single.width(), 50);
}

TEST(DeviceContext, RectangleLeavesItsRightAndBottomEdges)
{
    QImage img = page();
    {
        DeviceContext dc(&img);
        dc.SelectStockBrush(BLACK_BRUSH);
        dc.Rectangle(QRect(QPoint(10, 10), QPoint(19, 19))); // edges 10..20
    }
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(19, 19), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 15), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(15, 20), QColor(Qt::white));
}

TEST(PrintShading, FirstMatchingCodeWins)
{
    struct Case {
        int shading, brush;
        bool transparent, white;
    } cases[] = {
        {0, NULL_BRUSH, false, false},    {1, GRAY_BRUSH, false, false},  {2, LTGRAY_BRUSH, true, false},
        {4, DKGRAY_BRUSH, true, true},    {8, BLACK_BRUSH, true, true},   {16, WHITE_BRUSH, true, false},
        {1 | 8, GRAY_BRUSH, true, true},  {2 | 4, LTGRAY_BRUSH, true, true}, {16 | 8, WHITE_BRUSH, true, true},
        {4 | 16, DKGRAY_BRUSH, true, true}, {32, NULL_BRUSH, false, false},
    };
    for (const Case &c : cases) {
        const PrintShadingStyle s = ResolveShading(c.shading);
        EXPECT_EQ(s.brush, c.brush) << c.shading;
        EXPECT_EQ(s.transparent, c.transparent) << c.shading;
        EXPECT_EQ(s.whiteText, c.white) << c.shading;
    }
    EXPECT_EQ(DrawTextFlags(0x20), DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    EXPECT_EQ(DrawTextFlags(0xC0 | 0x200 | 0x800), DT_CENTER | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(DrawTextFlags(0x40 | 0x100 | 0x400), DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
}

class PrintDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        spool = testsupport::tempRoot() + "/draw.pag";
        layoutDc = std::make_unique<DeviceContext>(QSize(612, 792), 72, 72);
        ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, layoutDc.get(), 1, spool, nullptr));
    }
    QImage print(int number)
    {
        QImage img = page();
        DeviceContext dc(&img);
        report.PrintPage(number, &dc);
        return img;
    }
    std::unique_ptr<DeviceContext> layoutDc;
    CPrintReport report;
    QString spool;
};

TEST_F(PrintDrawingTest, BoxedTextsByShading)
{
    CPrintText dark;
    dark.SetText("NERO");
    dark.SetFontSize(20);
    dark.SetFormat(0x10 | 0x80 | 0x01);
    dark.SetShading(8);
    dark.SetRect(10, 10, 300, 60);
    report.AddText(dark, 0);
    CPrintText hollow = dark;
    hollow.SetShading(0);
    hollow.SetText("VUOTO");
    hollow.SetRect(10, 100, 300, 150);
    report.AddText(hollow, 0);
    const QImage img = print(1);
    // Shading 8: black box with white text.
    EXPECT_EQ(img.pixelColor(12, 12), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(298, 58), QColor(Qt::black));
    EXPECT_TRUE(hasColour(img, QRect(QPoint(11, 11), QPoint(298, 58)), Qt::white));
    // Shading 0: a frame around a hollow interior.
    EXPECT_EQ(img.pixelColor(10, 120), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(299, 120), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(12, 102), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(300, 120), QColor(Qt::white));
}

TEST_F(PrintDrawingTest, TextsPastThePageAreNotDrawn)
{
    CPrintText off;
    off.SetText("FUORI");
    off.SetFormat(0x10);
    off.SetShading(8);
    off.SetRect(400, 10, 700, 60); // right edge past the page
    report.AddText(off, 0);
    const QImage img = print(1);
    EXPECT_FALSE(hasColour(img, img.rect(), Qt::black));
}

TEST_F(PrintDrawingTest, PagesReplayTheSameInAnyOrder)
{
    CPrintTable table;
    table.SetColumnCount(2);
    table.SetPosition(0, 0, 600);
    for (int j = 0; j < 2; ++j) {
        PrintTableCell c = table.GetColumn(j);
        c.text = j ? "Valore" : "Codice";
        c.left = j * 300;
        c.right = (j + 1) * 300;
        table.SetColumn(c, j);
    }
    for (int i = 0; i < 80; ++i) {
        PrintTableCell *row = table.AddRow();
        row[0].text = QString::number(100 + i);
        row[1].text = QStringLiteral("riga %1").arg(i);
    }
    ASSERT_TRUE(report.AddTable(table, 1));
    ASSERT_GE(report.GetPageCount(), 2);
    const QImage second = print(2);
    const QImage first = print(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(print(2), second);
    EXPECT_TRUE(hasColour(second, second.rect(), Qt::black));
    const QImage none = print(99);
    EXPECT_FALSE(hasColour(none, none.rect(), Qt::black));
}

TEST_F(PrintDrawingTest, APicturePathIsKeptExactWhateverItsCharacters)
{
    // Greek and Cyrillic folders, as UTF-8 home folders have them, and a name with
    // a character Windows-1252 does have.
    const QString folder = testsupport::tempRoot() + QString::fromUtf8("/Φωτογραφίες/Картинки");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QString::fromUtf8("/logo città.png");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    ASSERT_TRUE(logo.save(path));
    CPrintPicture picture;
    ASSERT_TRUE(picture.SetImageFile(path));
    picture.SetRect(100, 0, 300, 200);
    CPrintBlock block;
    block.AddPicture(picture);
    ASSERT_TRUE(report.AddHeader(&block));
    const QImage img = print(1);
    const auto records = printtest::readSpool(spool);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, path);
    EXPECT_EQ(img.pixelColor(120, 10), QColor(Qt::darkCyan));
}

TEST_F(PrintDrawingTest, DamagedSpoolRecordsAreBoundedWhenRead)
{
    // Extreme rectangles, font sizes and scales of a damaged spool draw nothing
    // harmful: every page is printed without an arithmetic overflow.
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    const QString picturePath = testsupport::tempRoot() + "/damaged.png";
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::darkCyan);
    ASSERT_TRUE(tile.save(picturePath));
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const int32_t edges[][4] = {{small, small, big, big}, {big, big, small, small}, {0, small, big, 10},
                                {small, 0, 10, big},     {big, 0, big, 10},         {0, big - 5, 600, big}};
    for (const auto &e : edges) {
        for (uint8_t kind : {CPrintItem::kText, CPrintItem::kPicture}) {
            for (int32_t size : {10, big, small}) {
                PrintSpoolRecord r;
                r.kind = kind;
                r.page = 1;
                r.fontSize = kind == CPrintItem::kText ? size : 0;
                r.format = PrintFormat::Box;
                r.shading = PrintShading::Black;
                r.fontName = "Arial";
                r.text = kind == CPrintItem::kText ? QStringLiteral("danneggiato") : picturePath;
                r.left = e[0];
                r.top = e[1];
                r.right = e[2];
                r.bottom = e[3];
                r.scale = std::numeric_limits<double>::quiet_NaN();
                ASSERT_TRUE(AppendSpoolRecord(file, r));
            }
        }
    }
    file.close();
    for (const QSize &size : {QSize(612, 792), QSize(1000, 1000)}) {
        QImage img = page(size);
        DeviceContext dc(&img);
        report.PrintPage(1, &dc);
    }
    // Read back, every coordinate lies within what a page can use.
    QFile in(spool);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const auto first = PrintSpoolRecord::FromBytes(in.read(PrintSpoolRecord::kSize));
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->left, small);
    EXPECT_LT(first->right, big);
    EXPECT_LT(int64_t(first->right) - first->left, int64_t(big));
}

} // namespace

#include "tests/client/views/PrintTestSupport.h"

#include <QPrintPreviewWidget>
#include <QPrinter>

using namespace net;

namespace {

TEST(PrintMapping, AnisotropicReportRecordsDeviceUnits)
{
    QImage img = page();
    DeviceContext dc(&img);
    printtest::FixedMeasure measure;
    dc.SetTextMeasure(&measure);
    CPrintReport report;
    const QString path = testsupport::tempRoot() + "/aniso.pag";
    ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, &dc, MM_ANISOTROPIC, path, nullptr));
    EXPECT_EQ(report.GetPageRight(), 1000);
    EXPECT_EQ(report.GetPageBottom(), 1000);
    CPrintText t;
    t.SetText("meta pagina");
    t.SetRect(0, 0, 500, 100);
    ASSERT_TRUE(report.AddText(t, 0));
    CPrintText next;
    next.SetText("sotto");
    ASSERT_TRUE(report.AddText(next, 1));
    EXPECT_EQ(report.GetContext().currentY, 100 + 13); // a 10-point line is 13 thousandths of this page
    report.PrintPage(1);
    const auto r = printtest::readSpool(path);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].left, 0);
    EXPECT_EQ(r[0].right, 306);
    EXPECT_EQ(r[0].bottom, 79);
    EXPECT_EQ(r[1].top, 79);
}

TEST(PrintPreview, PreviewPagesComeFromTheSpool)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewWidget preview(&printer);
    CPrintReport report;
    int pages = 0;
    int requests = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter *p) {
        ++requests;
        DeviceContext dc(p, true);
        ASSERT_TRUE(dc.IsPreview());
        PrintInfo info;
        info.preview = true;
        ASSERT_TRUE(report.BeginReport(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), &dc, MM_TEXT,
                                       testsupport::tempRoot() + "/preview.pag", &info));
        for (int i = 0; i < 3; ++i) {
            CPrintText t;
            t.SetText(QStringLiteral("Sezione %1").arg(i + 1));
            t.SetFontSize(24);
            report.AddText(t, 1);
            report.NewPage();
        }
        pages = report.GetPageCount();
        for (int n = 1; n <= pages; ++n) {
            if (n > 1)
                dc.NewPage();
            report.PrintPage(n);
        }
    });
    preview.updatePreview();
    EXPECT_GE(requests, 1);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(preview.pageCount(), 4);
}

} // namespace
