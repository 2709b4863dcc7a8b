// The print engine's page flow and the layout of texts, blocks, tables and
// pictures, with fixed text metrics: at 72 dpi a 10-point line is 10 units high
// and every character 5 wide.
#include "client/views/PrintReport.h"
#include "platform/ui/DeviceContext.h"
#include "tests/common/TestSupport.h"
#include "tests/client/views/PrintTestSupport.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace net;

using namespace printtest;

namespace {

// Lays out texts, blocks, tables and pictures on a 612 x 792 page and checks the records that
// reach the spool file. BeginReport must come first, since it sets up the page and opens the
// spool; each Add call then places its content, breaks pages and writes records. The tests read
// the file back through records() and compare text, page and edges, so the order of the records
// matters as well as their content. The table and picture fixtures build on this one and share its
// report, device and spool.
class PrintReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before BeginReport, so that all measuring uses the fixed metrics and the expected
        // numbers do not depend on installed fonts.
        dc.SetTextMeasure(&measure);
        spool = testsupport::tempRoot() + "/report.pag";
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // report that did not start.
        ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, &dc, 1, spool, nullptr));
    }

    // The spool as written so far (printing a page no record has closes the file).
    std::vector<PrintSpoolRecord> records()
    {
        report.PrintPage(0);
        return readSpool(spool);
    }

    static CPrintText text(const QString &s, int left = 0, int top = 0, int right = 0, int bottom = 0)
    {
        CPrintText t;
        t.SetText(s);
        t.SetRect(left, top, right, bottom);
        return t;
    }

    // The right edge of -1 stretches the line to the page edge. At 72 dpi the font size is also
    // the block's height, so size 20 takes 20 units.
    static CPrintBlock blockOf(const QString &s, int size = 10)
    {
        CPrintBlock b;
        CPrintText t = text(s, 0, 0, -1, 0);
        t.SetFontSize(size);
        b.AddText(t, 1);
        return b;
    }

    // Members are destroyed in reverse order, so the measure, whose address is given to the
    // device, outlives both the device and the report. Keep it declared first.
    FixedMeasure measure;
    platform::DeviceContext dc{QSize(612, 792), 72, 72};
    CPrintReport report;
    QString spool;
};

QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<int32_t>(v, b.data());
    return b;
}

TEST_F(PrintReportTest, OneShortTextMakesOnePageAndTheGoldenRecord)
{
    CPrintText t = text("Veldmark", 10, 20);
    ASSERT_TRUE(report.AddText(t, 0));
    EXPECT_EQ(report.GetPageCount(), 1);
    // Eight characters of 5 units starting at 10 end at 50; one 10-unit line from 20 ends at 30.
    EXPECT_EQ(report.GetContext().currentX, 50);
    EXPECT_EQ(report.GetContext().currentY, 30);
    report.PrintPage(0);

    QFile f(spool);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Zero-filled, so the record kind, the shading and the unused tail of both strings must be
    // zero in the file.
    QByteArray golden(1328, '\0');
    golden.replace(4, 4, le32(1));   // page
    golden.replace(8, 4, le32(10));  // points
    golden.replace(12, 4, le32(0x20));
    golden.replace(24, 15, "Times New Roman");
    golden.replace(280, 8, "Veldmark");
    golden.replace(1304, 16, le32(10) + le32(20) + le32(50) + le32(30));
    golden.replace(1320, 8, QByteArray::fromHex("000000000000f03f"));
    EXPECT_EQ(f.readAll().toHex(), golden.toHex());
}

TEST_F(PrintReportTest, TextExtentRules)
{
    // A short text takes its own extent.
    CPrintText shortText = text("abc", 100, 40);
    report.AddText(shortText, 0);
    // 2.5 page widths of text wrap into 3 estimated lines at the page's right.
    const QString longText(612 * 5 / 10, 'w');
    CPrintText wrapped = text(longText, 0, 100);
    report.AddText(wrapped, 0);
    CPrintText single = text(longText, 0, 200);
    // With this format the same text keeps a single line, bottom 210, although its right edge is
    // still held at 612.
    single.SetFormat(0x200);
    report.AddText(single, 0);
    // A right or bottom of -1 becomes the page edge, stored in the text.
    CPrintText full = text("x", 0, 300, -1, 0);
    report.AddText(full, 0);
    // AddText writes the resolved edge back into the caller's object, so a text used again carries
    // the edges of its last placement.
    EXPECT_EQ(full.GetLayout().right, 612);
    // Next line and same line.
    CPrintText next = text("next", 7, 0);
    report.AddText(next, 1);
    // Placement 2 takes only its left from the text before, 7 + 4 * 5 = 27. Its top is its own 0
    // and not 310.
    CPrintText same = text("same", 0, 0);
    report.AddText(same, 2);

    const auto r = records();
    ASSERT_EQ(r.size(), 6u);
    // QRect counts its corner points as inside, so the recorded edges 115 and 50 appear here as
    // 114 and 49.
    EXPECT_EQ(r[0].Rect(), QRect(QPoint(100, 40), QPoint(114, 49)));
    EXPECT_EQ(r[1].right, 612);
    EXPECT_EQ(r[1].bottom, 130);
    EXPECT_EQ(r[2].right, 612);
    EXPECT_EQ(r[2].bottom, 210);
    EXPECT_EQ(r[3].right, 612);
    EXPECT_EQ(r[4].top, 310);
    EXPECT_EQ(r[4].left, 7);
    EXPECT_EQ(r[5].left, 27); // right edge of "next"
    EXPECT_EQ(r[5].top, 0);
}

TEST_F(PrintReportTest, TextAtOrPastTheRightEdgeKeepsOneLine)
{
    // At 612 no width is left to wrap in, and at 700 it would be negative. An estimate that
    // divides by that width must not run; both texts get one 10-unit line and stay on page 1.
    CPrintText atEdge = text("wrap me please", 612, 10);
    ASSERT_TRUE(report.AddText(atEdge, 0));
    CPrintText past = text("wrap me please", 700, 30);
    ASSERT_TRUE(report.AddText(past, 0));
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].bottom, 20);
    EXPECT_EQ(r[0].right, 612);
    EXPECT_EQ(r[1].bottom, 40);
    EXPECT_EQ(report.GetPageCount(), 1);
}

TEST_F(PrintReportTest, EmptyTextNeverBreaksAPage)
{
    // The top of 5000 lies far below the page, yet with nothing to print it must neither start a
    // page nor move the current position.
    CPrintText empty = text("", 0, 5000);
    ASSERT_TRUE(report.AddText(empty, 0));
    EXPECT_EQ(report.GetPageCount(), 1);
    EXPECT_EQ(report.GetContext().currentY, 0);
    const auto r = records();
    ASSERT_EQ(r.size(), 1u);
    // A record is still written, with all four edges 0. As a QRect that is an empty rectangle,
    // whose far corner is (-1, -1).
    EXPECT_EQ(r[0].Rect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
}

TEST_F(PrintReportTest, PageBreakAtTheUsableBottomAfterTheFooters)
{
    CPrintBlock footer;
    CPrintText caption = text("Pagina", 0, 0, -1, 0);
    // The flag adds the number of the page being printed to the text, giving "Pagina 1", "Pagina
    // 2" and so on.
    caption.pageNumberFlag = 1;
    caption.SetOddPageFormat(0x40);
    caption.SetEvenPageFormat(0x80);
    footer.AddText(caption, 1);
    ASSERT_TRUE(report.AddFooter(&footer));
    // One 10-unit footer line is reserved at the bottom: 792 - 10 = 782.
    EXPECT_EQ(report.GetContext().usableBottom, 782);

    CPrintText fits = text("fits", 0, 772); // bottom 782 = usable bottom
    report.AddText(fits, 0);
    EXPECT_EQ(report.GetPageCount(), 1);
    CPrintText over = text("over", 0, 773); // one unit lower
    // 773 + 10 = 783 passes the limit of 782. The break writes the footer of page 1 before the
    // text goes to page 2, so "over" comes after "Pagina 1" in the spool.
    report.AddText(over, 0);
    EXPECT_EQ(report.GetPageCount(), 2);
    EXPECT_EQ(over.GetLayout().top, 0); // the new page starts at the margin
    report.WriteFooters();
    // Five records in total show that this explicit break adds no second footer for page 2.
    report.NewPage();
    report.WriteFooters();

    const auto r = records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].text, QStringLiteral("fits"));
    EXPECT_EQ(r[0].page, 1);
    EXPECT_EQ(r[1].text, QStringLiteral("Pagina 1")); // footer of the page just ended
    EXPECT_EQ(r[1].page, 1);
    EXPECT_EQ(r[1].top, 782);
    // The format for odd or even pages is combined with the text's own 0x20 and does not replace
    // it. Pages 1 and 3 get 0x40, page 2 gets 0x80.
    EXPECT_EQ(r[1].format, 0x20 | 0x40);
    EXPECT_EQ(r[2].text, QStringLiteral("over"));
    EXPECT_EQ(r[2].page, 2);
    EXPECT_EQ(r[2].top, 0);
    EXPECT_EQ(r[3].text, QStringLiteral("Pagina 2"));
    EXPECT_EQ(r[3].format, 0x20 | 0x80);
    EXPECT_EQ(r[4].text, QStringLiteral("Pagina 3"));
    EXPECT_EQ(r[4].page, 3);
    EXPECT_EQ(r[4].format, 0x20 | 0x40);
}

TEST_F(PrintReportTest, FootersLowerTheUsableBottomBeforeAnyText)
{
    const CPrintBlock one = blockOf("uno");
    const CPrintBlock two = blockOf("due", 20);
    ASSERT_TRUE(report.AddFooter(&one));
    ASSERT_TRUE(report.AddFooter(&two));
    // Each footer reserves its own height when it is added, here 10 and then 20 units, which
    // leaves 762.
    EXPECT_EQ(report.GetContext().usableBottom, 792 - 10 - 20);
    EXPECT_TRUE(records().empty()); // nothing written yet
    // Null blocks are refused, and the usable bottom checked below stays at 762.
    EXPECT_FALSE(report.AddFooter(nullptr));
    EXPECT_FALSE(report.AddHeader(nullptr));
    EXPECT_EQ(report.GetContext().usableBottom, 762);
}

TEST_F(PrintReportTest, HeadersRepeatByTheirMode)
{
    CPrintBlock first = blockOf("Solo prima");
    // Repeat mode 1 prints on the first page only, mode 2 on each page.
    first.repeatMode = 1;
    CPrintBlock every = blockOf("Ogni pagina");
    every.repeatMode = 2;
    ASSERT_TRUE(report.AddHeader(&first));
    ASSERT_TRUE(report.AddHeader(&every));
    EXPECT_EQ(report.GetContext().currentY, 20); // both written at once
    // The new pages repeat the header without any text being added.
    report.NewPage();
    report.NewPage();
    const auto r = records();
    const auto once = withText(r, "Solo prima");
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].page, 1);
    const auto all = withText(r, "Ogni pagina");
    ASSERT_EQ(all.size(), 3u);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(all[size_t(p)].page, p + 1);
    // On page 1 this header sits below the 10 units of the first one. Later pages lack that one,
    // so it moves up to 0.
    EXPECT_EQ(all[0].top, 10);
    EXPECT_EQ(all[1].top, 0);
}

// The margin is 150 units, a quarter of an inch at 600 dpi, or nothing. The width that earns it
// depends on the orientation: 8.5 in is enough in portrait, while 10.9 in is not in landscape.
TEST(PrintReportMargin, CentresContentOnWidePaper)
{
    struct Case {
        QSize pixels;
        int dpi;
        int orientation;
        int margin;
    } cases[] = {
        {{5100, 6600}, 600, 1, 150}, // 8.5 in portrait
        {{4800, 6600}, 600, 1, 0},   // 8.0 in
        {{6540, 5100}, 600, 2, 0},   // 10.9 in landscape
        {{6600, 5100}, 600, 2, 150}, // 11 in landscape
        {{5100, 6600}, 600, 0, 0},   // not a printer
        {{0, 0}, 600, 1, 0},         // no page at all
    };
    for (const Case &c : cases) {
        platform::DeviceContext dc(c.pixels, c.dpi, c.dpi, c.orientation);
        CPrintReport report;
        report.BeginReport(0, 0, c.pixels.width(), c.pixels.height(), &dc, 1,
                           testsupport::tempRoot() + "/m.pag", nullptr);
        EXPECT_EQ(report.GetContext().margin, c.margin) << c.pixels.width() << " orientation " << c.orientation;
        EXPECT_EQ(report.GetOrientation(), c.orientation);
    }

    // A real printer page: Letter at 600 dpi.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(testsupport::tempRoot() + "/letter.pdf");
    printer.setResolution(600);
    // Full page mode makes the device report the whole sheet, 8.5 in * 600 = 5100 units, and not
    // just the printable area inside the printer's margins.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    platform::DeviceContext pdc(&printer);
    ASSERT_TRUE(pdc.IsValid());
    ASSERT_EQ(pdc.GetDeviceCaps(platform::HORZRES), 5100);
    CPrintReport report;
    report.BeginReport(0, 0, pdc.GetDeviceCaps(platform::HORZRES), pdc.GetDeviceCaps(platform::VERTRES), &pdc, 1,
                       testsupport::tempRoot() + "/p.pag", nullptr);
    EXPECT_EQ(report.GetContext().margin, 150);
    EXPECT_EQ(report.GetOrientation(), 1);
    EXPECT_DOUBLE_EQ(report.GetPageWidthInches(), 8.5);
    // Later pages start at the margin.
    report.NewPage();
    // The same margin is used from the top, so the first line of a new page starts at 150 and not
    // at 0.
    EXPECT_EQ(report.GetContext().currentY, 150);
}

TEST(PrintReportSpool, UnwritableSpoolFailsEveryAdd)
{
    platform::DeviceContext dc(QSize(612, 792), 72, 72);
    FixedMeasure measure;
    dc.SetTextMeasure(&measure);
    CPrintReport report;
    // The folder does not exist, so the spool file cannot be created.
    const QString bad = testsupport::tempRoot() + "/no-such-folder/r.pag";
    EXPECT_FALSE(report.BeginReport(0, 0, 612, 792, &dc, 1, bad, nullptr));
    CPrintText t;
    t.SetText("x");
    // After a failed BeginReport the report can still be called; texts, tables and headers are
    // refused through the return value.
    EXPECT_FALSE(report.AddText(t, 1));
    CPrintTable table;
    table.SetColumnCount(1);
    EXPECT_FALSE(report.AddTable(table, 1));
    CPrintBlock b;
    EXPECT_FALSE(report.AddHeader(&b));
    report.PrintPage(1); // draws nothing, reports nothing
}

TEST(PrintReportSpool, AddingAfterPrintingAppends)
{
    platform::DeviceContext dc(QSize(612, 792), 72, 72);
    FixedMeasure measure;
    dc.SetTextMeasure(&measure);
    CPrintReport report;
    const QString path = testsupport::tempRoot() + "/a.pag";
    ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, &dc, 1, path, nullptr));
    CPrintText t;
    t.SetText("one");
    report.AddText(t, 1);
    // Closes the spool. The next AddText has to open it again at its end, since opening it for a
    // fresh write would lose "one".
    report.PrintPage(1);
    t.SetText("two");
    // AddText stores the placed edges in the text, so they are cleared before it is used a second
    // time.
    t.SetRect(0, 0, 0, 0);
    ASSERT_TRUE(report.AddText(t, 1));
    report.PrintPage(1);
    const auto r = readSpool(path);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, QStringLiteral("one"));
    EXPECT_EQ(r[1].text, QStringLiteral("two"));
    // A new layout pass starts the spool afresh.
    ASSERT_TRUE(report.BeginReport(0, 0, 612, 792, &dc, 1, path, nullptr));
    report.PrintPage(1);
    EXPECT_TRUE(readSpool(path).empty());
}

// ---- tables ----

class PrintTableTest : public PrintReportTest
{
protected:
    // Builds a table with headers H0, H1 and so on, and cells named by row and column, so a
    // record's text tells where it came from. Adjoining columns share an edge, because one's right
    // and the next one's left come from the same integer division: three columns over 600 meet at
    // 200 and 400.
    static CPrintTable table(int columns, int rows, int right = 600)
    {
        CPrintTable t;
        t.SetColumnCount(uint8_t(columns));
        t.SetPosition(0, 0, right);
        for (int j = 0; j < columns; ++j) {
            // Edits a copy of the column and stores it back, which keeps its default shading,
            // format and font.
            PrintTableCell c = t.GetColumn(j);
            c.text = QStringLiteral("H%1").arg(j);
            c.left = j * right / columns;
            c.right = (j + 1) * right / columns;
            t.SetColumn(c, j);
        }
        for (int i = 0; i < rows; ++i) {
            PrintTableCell *row = t.AddRow();
            for (int j = 0; j < columns; ++j)
                row[j].text = QStringLiteral("r%1c%2").arg(i).arg(j);
        }
        return t;
    }
};

TEST_F(PrintTableTest, PercentWidthsSplitTheTable)
{
    // One percent is a whole number of units: 2000 / 100 and 2050 / 100 both give 20. The inner
    // edges are thus 20 * 20 = 400 and 400 + 50 * 20 = 1400 for either width. The last column
    // takes what is left, so it ends at 2000 or at 2050 and the table loses no units to rounding.
    for (int width : {2000, 2050}) {
        platform::DeviceContext wide(QSize(2100, 3000), 72, 72);
        wide.SetTextMeasure(&measure);
        CPrintReport r;
        const QString path = testsupport::tempRoot() + "/w.pag";
        ASSERT_TRUE(r.BeginReport(0, 0, 2100, 3000, &wide, 1, path, nullptr));
        CPrintTable t;
        t.SetColumnCount(3);
        t.SetPercentWidths(1);
        t.SetPosition(0, 0, width);
        const int pct[] = {20, 50, 30};
        for (int j = 0; j < 3; ++j) {
            PrintTableCell c = t.GetColumn(j);
            c.text = "h";
            // With percent widths on, the right field holds the column's share and not an edge;
            // the left field is not needed.
            c.right = pct[j];
            t.SetColumn(c, j);
        }
        // Only the first cell gets text. The two empty ones are still recorded, which makes 3
        // header and 3 row records.
        PrintTableCell *row = t.AddRow();
        row[0].text = "a";
        ASSERT_TRUE(r.AddTable(t, 1));
        r.PrintPage(0);
        const auto rec = readSpool(path);
        ASSERT_EQ(rec.size(), 6u);
        const int edges[][2] = {{0, 400}, {400, 1400}, {1400, width}};
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(rec[size_t(j)].left, edges[j][0]) << width;
            EXPECT_EQ(rec[size_t(j)].right, edges[j][1]) << width;
            EXPECT_EQ(rec[size_t(3 + j)].left, edges[j][0]); // rows follow the header's columns
            EXPECT_EQ(rec[size_t(3 + j)].right, edges[j][1]);
        }
    }
}

TEST_F(PrintTableTest, RowsShareTheirHeightAndEmptyCellsAreFramedBlanks)
{
    CPrintTable t = table(3, 0);
    PrintTableCell *row = t.AddRow();
    row[0].text = "short";
    row[1].text = QString(60, 'w') + " " + QString(60, 'w'); // two lines in a 200-wide column
    row[2].text = "";
    ASSERT_TRUE(report.AddTable(t, 1));
    const auto r = records();
    ASSERT_EQ(r.size(), 6u);
    // Records 0 to 2 are the header, from 0 to 10. The two-line cell sets the height for the whole
    // row, so its neighbours also end at 30 and the frames line up.
    for (int j = 3; j < 6; ++j) {
        EXPECT_EQ(r[size_t(j)].top, 10);
        EXPECT_EQ(r[size_t(j)].bottom, 30);
    }
    // An empty cell is recorded as one space with the cell defaults, format 48 (0x30) and shading
    // 16, so its frame and background are still printed.
    EXPECT_EQ(r[5].text, QStringLiteral(" "));
    EXPECT_EQ(r[5].format, 0x30);
    EXPECT_EQ(r[5].shading, 16);
    EXPECT_EQ(r[0].shading, 2);

    // Alone, an empty cell is one line high.
    CPrintTable blank = table(1, 0);
    blank.AddRow();
    report.AddTable(blank, 1);
    const auto b = records();
    EXPECT_EQ(b.back().text, QStringLiteral(" "));
    // The last record belongs to the second table's only row: one line of the default 10-point
    // font.
    EXPECT_EQ(b.back().bottom - b.back().top, 10);
}

TEST_F(PrintTableTest, RowThatDoesNotFitMovesWithARepeatedHeader)
{
    const CPrintBlock footer = blockOf("piede");
    report.AddFooter(&footer); // usable bottom 782
    ASSERT_TRUE(report.AddTable(table(2, 100), 1));
    EXPECT_EQ(report.GetPageCount(), 2);
    const auto r = records();
    const auto page1 = onPage(r, 1);
    const auto page2 = onPage(r, 2);
    // Header 0-10, then rows of 10 up to a bottom of 780: 77 rows on page 1.
    ASSERT_EQ(page1.size(), size_t(2 + 77 * 2 + 1));
    EXPECT_EQ(page1.back().text, QStringLiteral("piede"));
    EXPECT_EQ(page1.back().top, 782);
    EXPECT_EQ(page1[page1.size() - 2].text, QStringLiteral("r76c1"));
    ASSERT_GE(page2.size(), 4u);
    EXPECT_EQ(page2[0].text, QStringLiteral("H0"));
    EXPECT_EQ(page2[0].top, 0);
    EXPECT_EQ(page2[1].text, QStringLiteral("H1"));
    EXPECT_EQ(page2[2].text, QStringLiteral("r77c0"));
    EXPECT_EQ(page2[2].top, 10);
    // The last row appears exactly once, so a row that moves to the next page is neither lost nor
    // printed twice.
    EXPECT_EQ(withText(r, "r99c1").size(), 1u);
    // The footer of page 1 was written before the header of page 2.
    size_t footerAt = 0, headerAt = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        // Index 0 doubles as "not found yet". That works because the first record is a header cell
        // and not the footer.
        if (r[i].text == "piede" && !footerAt)
            footerAt = i;
        if (r[i].text == "H0" && r[i].page == 2)
            headerAt = i;
    }
    EXPECT_LT(footerAt, headerAt);
}

TEST_F(PrintTableTest, HeaderTallerThanAPageIsPrintedOnceClippedAndTheRowsFollow)
{
    // Enlarges only the header cells; the rows keep the 10-unit height that the later positions
    // rely on.
    auto tallHeader = [this](int rows) {
        CPrintTable t = table(2, rows);
        for (int j = 0; j < 2; ++j) {
            PrintTableCell c = t.GetColumn(j);
            c.fontSize = 1000; // 1000 units high on a 792-unit page
            t.SetColumn(c, j);
        }
        return t;
    };
    const CPrintBlock footer = blockOf("piede");
    report.AddFooter(&footer); // usable bottom 782

    // At the top of the first page: clipped there, the rows on the next page.
    ASSERT_TRUE(report.AddTable(tallHeader(5), 1));
    // The clipped header uses up page 1, so the rows must start on page 2. Repeating the header
    // there would fill that page again and leave no room for a row on any page.
    EXPECT_EQ(report.GetPageCount(), 2);
    auto r = records();
    auto page1 = onPage(r, 1);
    ASSERT_EQ(page1.size(), 3u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(page1[size_t(j)].text, QStringLiteral("H%1").arg(j));
        EXPECT_EQ(page1[size_t(j)].top, 0);
        // Cut at the usable bottom of 782, not at the page edge of 792, so the footer keeps its
        // place.
        EXPECT_EQ(page1[size_t(j)].bottom, 782);
    }
    EXPECT_EQ(page1[2].text, QStringLiteral("piede"));
    auto page2 = onPage(r, 2);
    ASSERT_EQ(page2.size(), 10u) << "the rows alone, the header is not repeated";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(page2[size_t(2 * i)].text, QStringLiteral("r%1c0").arg(i));
        EXPECT_EQ(page2[size_t(2 * i)].top, 10 * i);
    }

    // Below other content: on a page of its own, then the rows.
    CPrintText before = text("prima");
    // The report continues on page 2 below the five rows, so the next table does not start at the
    // top of a page.
    ASSERT_TRUE(report.AddText(before, 1));
    ASSERT_EQ(report.GetContext().pageNumber, 2);
    ASSERT_TRUE(report.AddTable(tallHeader(3), 1));
    // Page 2 already has content, so the header moves to page 3 and fills it, and the three rows
    // go to page 4.
    EXPECT_EQ(report.GetPageCount(), 4);
    r = records();
    EXPECT_EQ(withText(onPage(r, 2), "H0").size(), 0u);
    const auto page3 = onPage(r, 3);
    ASSERT_EQ(page3.size(), 3u);
    EXPECT_EQ(page3[0].text, QStringLiteral("H0"));
    EXPECT_EQ(page3[0].bottom, 782);
    const auto page4 = onPage(r, 4);
    // Three rows of two cells. The footer of page 4 is not there yet, because it is written only
    // when the page ends.
    ASSERT_EQ(page4.size(), 6u);
    EXPECT_EQ(page4[0].text, QStringLiteral("r0c0"));
    EXPECT_EQ(page4[0].top, 0);
}

TEST_F(PrintTableTest, ColumnCountChangedAfterRowsWereAdded)
{
    CPrintTable grown = table(2, 1);
    // Changing the count does not resize rows already added. The report has to compare each row's
    // own cell count with the columns, or it would read past the end of the old row.
    grown.SetColumnCount(4); // the old row has 2 cells, the table 4 columns
    for (int j = 0; j < 4; ++j) {
        PrintTableCell c = grown.GetColumn(j);
        c.text = "G";
        c.left = j * 100;
        c.right = (j + 1) * 100;
        grown.SetColumn(c, j);
    }
    // A row added now has four cells, which makes index 3 valid.
    PrintTableCell *row = grown.AddRow();
    row[3].text = "last";
    ASSERT_TRUE(report.AddTable(grown, 1));

    CPrintTable shrunk = table(4, 1);
    // The opposite case: the row keeps four cells, but only the first is printed.
    shrunk.SetColumnCount(1);
    PrintTableCell c = shrunk.GetColumn(0);
    c.right = 300;
    shrunk.SetColumn(c, 0);
    ASSERT_TRUE(report.AddTable(shrunk, 1));

    const auto r = records();
    // 4 header cells + 2 rows of 4, then 1 header cell + 1 row of 1.
    ASSERT_EQ(r.size(), 4u + 8u + 1u + 1u);
    EXPECT_EQ(r[4].text, QStringLiteral("r0c0"));
    EXPECT_EQ(r[6].text, QStringLiteral(" ")); // the missing cells print blank
    // Records 0 to 3 are the header, 4 to 7 the old row and 8 to 11 the new one. Record 12 is the
    // second table's header and 13 its only cell.
    EXPECT_EQ(r[11].text, QStringLiteral("last"));
    EXPECT_EQ(r[13].text, QStringLiteral("r0c0"));
}

// ---- pictures ----

QString makeImage(const QString &name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = testsupport::tempRoot() + '/' + name;
    img.save(path);
    return path;
}

class PrintPictureTest : public PrintReportTest
{
protected:
    // Places one picture through a header block and returns its recorded edges, or a null
    // rectangle if the header is refused or the last record is not a picture.
    QRect place(QSize image, uint8_t mode, uint8_t align = 0, QRect own = QRect())
    {
        // Gives each call its own file name, so an image that an earlier spool record names is not
        // overwritten.
        static int n = 0;
        CPrintPicture p;
        p.SetImageFile(makeImage(QStringLiteral("p%1.png").arg(++n), image));
        p.SetSizeMode(mode);
        p.SetAlignment(align);
        if (!own.isNull())
            p.SetRect(own.left(), own.top(), own.left() + own.width(), own.top() + own.height());
        CPrintBlock b;
        b.AddPicture(p);
        // All calls in a test share one report. Without this reset each picture would start below
        // the one before and run into the page end.
        report.GetContext().currentY = 0;
        if (!report.AddHeader(&b))
            return QRect();
        const auto r = records();
        if (r.empty() || r.back().kind != 1)
            return QRect();
        const auto &rec = r.back();
        QRect out;
        out.setCoords(rec.left, rec.top, rec.right, rec.bottom); // edges as recorded
        return out;
    }
    // Builds the expected value the same way as place(), with right and bottom as plain edges, so
    // the two compare exactly.
    static QRect edges(int l, int t, int r, int b)
    {
        QRect q;
        q.setCoords(l, t, r, b);
        return q;
    }
};

TEST_F(PrintPictureTest, EachSizeMode)
{
    // Available: 612 wide, height limit 396 (half the page).
    EXPECT_EQ(place({100, 50}, 0), edges(0, 0, 100, 50));
    EXPECT_EQ(place({800, 500}, 0), edges(0, 0, 612, 396)); // cut to width and limit
    // Mode 1 keeps the width and stretches the height to the limit; mode 2 on the next line keeps
    // the height and fills the width.
    EXPECT_EQ(place({100, 50}, 1), edges(0, 0, 100, 396));
    EXPECT_EQ(place({100, 50}, 2), edges(0, 0, 612, 50));
    // Mode 3 uses the picture's own rectangle, position included.
    EXPECT_EQ(place({100, 50}, 3, 0, QRect(10, 20, 100, 50)), edges(10, 20, 110, 70));
    EXPECT_EQ(place({100, 50}, 4), edges(0, 0, 612, 306));  // proportional, full width
    // At full width the height would be 1224, so the height is held at 396 and the width follows:
    // 396 * 100 / 200 = 198.
    EXPECT_EQ(place({100, 200}, 4), edges(0, 0, 198, 396)); // limited to half the page
    // An unknown mode still writes a picture record, but with no size, and the current position
    // does not move.
    EXPECT_EQ(place({100, 50}, 9), edges(0, 0, 0, 0));
    EXPECT_EQ(report.GetContext().currentY, 0);
}

TEST_F(PrintPictureTest, AlignmentOverTheBand)
{
    // The free width is 612 - 100 = 512. Alignment 1 puts half of it, 256, on the left; alignment
    // 2 puts all of it there.
    EXPECT_EQ(place({100, 50}, 0, 1), edges(256, 0, 356, 50));
    EXPECT_EQ(place({100, 50}, 0, 2), edges(512, 0, 612, 50));
    EXPECT_EQ(place({800, 50}, 0, 1), edges(0, 0, 612, 50)); // as wide as the band: stays
}

TEST_F(PrintPictureTest, UnreadablePictureWritesNothing)
{
    CPrintPicture p;
    p.SetImageFile(testsupport::tempRoot() + "/nothing.png");
    CPrintBlock b;
    // A picture without an image is skipped and takes no height, so the text after it starts at 0
    // and the block is still printed.
    b.AddPicture(p);
    b.AddText(text("dopo"), 1);
    report.AddHeader(&b);
    const auto r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, QStringLiteral("dopo"));
    EXPECT_EQ(r[0].top, 0);
}

TEST(PrintPictureScale, PrintAndPreviewLayOutPicturesAlike)
{
    // A 600-dpi Letter page; the picture is proportional (mode 4), 2:1.
    const QString image = makeImage("wide.png", {100, 50});
    // Lays out the same picture on a fresh report for each print setting. The spool path can be
    // reused because BeginReport empties the file.
    auto layout = [&](const PrintInfo *info) {
        platform::DeviceContext dc(QSize(5100, 6600), 600, 600);
        CPrintReport report;
        const QString path = testsupport::tempRoot() + "/s.pag";
        report.BeginReport(0, 0, 5100, 6600, &dc, 1, path, info);
        CPrintPicture p;
        p.SetImageFile(image);
        p.SetSizeMode(4);
        CPrintBlock b;
        b.AddPicture(p);
        report.AddHeader(&b);
        report.PrintPage(0);
        const auto r = readSpool(path);
        return r.empty() ? QRect() : QRect(QPoint(r[0].left, r[0].top), QPoint(r[0].right, r[0].bottom));
    };
    // The full width of 5100 at 2:1 gives a height of 2550, which is below the half-page limit of
    // 3300 and so is not reduced.
    const QRect preview(QPoint(0, 0), QPoint(5100, 2550));
    EXPECT_EQ(layout(nullptr), preview);
    PrintInfo info;
    info.preview = true;
    EXPECT_EQ(layout(&info), preview);
    info.preview = false;
    info.hasPrintDialog = true;
    // The quality must not enter the layout at all: used as a scale, 300 or 1200 would change the
    // size, and 0 or -4 would leave no usable size.
    for (int quality : {600, 300, 1200, 0, -4}) { // resolutions and quality codes alike
        info.printQuality = quality;
        EXPECT_EQ(layout(&info), preview) << quality;
    }
}

} // namespace
