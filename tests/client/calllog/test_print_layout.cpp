// The page header of the call-log printouts: header lines on the pages the settings
// name, the page number, the header picture on the first page only when asked.
#include "CallLogTestSupport.h"
#include "client/calllog/CallPrint.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace net;

namespace {

constexpr int V = 40; // line height used by the test

int headerEnd(int page)
{
    QImage sheet(1240, 1754, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    return CallPrint::PageHeader(p, page, V, {});
}

TEST(CallPrintLayout, HeaderLinesPageNumberAndTitles)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetHeaderImagePath({});
    CConfigModel &model = theConfigModel();
    model.SetParam(118, "Ditta Rossi");
    model.SetParam(119, "");
    model.SetParam(120, "Via Emilia 1");
    struct Case {
        int headerPages, showNumber, page, rows; // rows of V above the first call
    } cases[] = {
        {2, 1, 1, 8}, {2, 1, 2, 8},  // two header lines of two rows, the number, a blank, the titles
        {1, 1, 1, 8}, {1, 1, 2, 4},  // "Prima pagina": lines on page 1 only
        {0, 1, 1, 4}, {0, 0, 1, 2},  // nothing but a blank and the titles
    };
    for (const Case &c : cases) {
        cfg.headerPages = c.headerPages;
        cfg.showPageNumber = c.showNumber;
        EXPECT_EQ(headerEnd(c.page), CallPrint::kMargin + c.rows * V) << c.headerPages << c.showNumber << c.page;
    }
    cfg.headerPages = 0;
    cfg.showPageNumber = 1;
}

TEST(CallPrintLayout, HeaderPictureOnTheFirstPageOnlyWhenAsked)
{
    QTemporaryDir dir;
    calltest::useHeaderPicture(dir, 400, 120);
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.fitImageToWidth = 0;
    cfg.imageFirstPageOnly = 1;
    // The picture's own height, then one row, the blank and the titles.
    EXPECT_EQ(headerEnd(1), CallPrint::kMargin + 120 + 3 * V);
    EXPECT_EQ(headerEnd(2), CallPrint::kMargin + 2 * V);
    cfg.imageFirstPageOnly = 0;
    EXPECT_EQ(headerEnd(2), CallPrint::kMargin + 120 + 3 * V);
    // A picture that cannot be read draws nothing and takes no room.
    ASSERT_TRUE(cfg.SetHeaderImagePath(dir.filePath("missing.png")));
    EXPECT_EQ(headerEnd(1), CallPrint::kMargin + 2 * V);
    cfg.SetHeaderImagePath({});
    cfg.showPageNumber = 1;
}

TEST(CallPrintLayout, AFittedPictureKeepsItsShapeOnPaper)
{
    QTemporaryDir dir;
    calltest::useHeaderPicture(dir, 400, 120);
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.fitImageToWidth = 1;
    cfg.keepImageProportions = 1;
    cfg.imageFirstPageOnly = 0;
    // A printer whose dots are twice as high as they are wide (600 by 300 per inch):
    // the picture spans the printable width and is 0.3 of that high on paper.
    QImage sheet(4960, 3508, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(qRound(600 / 0.0254));
    sheet.setDotsPerMeterY(qRound(300 / 0.0254));
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    const int printable = 4960 - 2 * CallPrint::kMargin;
    EXPECT_EQ(CallPrint::HeaderPicture(p), printable * 15 / 100);
    p.end();
    EXPECT_EQ(sheet.pixel(CallPrint::kMargin + printable - 2, CallPrint::kMargin + 10), qRgb(0, 0, 255));
    cfg.SetHeaderImagePath({});
    cfg.fitImageToWidth = 0;
    cfg.showPageNumber = 1;
}

// Any ink in the columns within three dots of x, from the top down to y.
bool inkNear(const QImage &page, int x, int bottom)
{
    for (int cx = std::max(0, x - 3); cx <= std::min(page.width() - 1, x + 3); ++cx)
        for (int y = 0; y < bottom; ++y)
            if (qGray(page.pixel(cx, y)) < 200)
                return true;
    return false;
}

// Titles and values end clear of every cell edge (none cut, none touching the next),
// and every cell holds its text; the rows are those above the total's rule.
void expectTextsInsideTheirCells(const QImage &page)
{
    const int pc = page.width() / 100;
    QList<int> edges;
    for (int share : {0, 5, 10, 15, 34, 48, 62, 76, 86})
        edges << CallPrint::kMargin + share * pc;
    edges << page.width() - CallPrint::kMargin;
    // The total's rule runs across the cost cell under the last row: look above it.
    int rule = 0;
    for (int y = 0; y < page.height() && !rule; ++y)
        if (qGray(page.pixel((edges[7] + edges[8]) / 2, y)) < 128 && qGray(page.pixel(edges[7] + 4, y)) < 128
            && qGray(page.pixel(edges[8] - 4, y)) < 128)
            rule = y;
    ASSERT_GT(rule, CallPrint::kMargin);
    for (int e = 0; e < edges.size(); ++e)
        EXPECT_FALSE(inkNear(page, edges[e], rule - 1)) << "ink at the edge of cell " << e;
    for (int c = 0; c < 9; ++c) {
        bool ink = false;
        for (int x = edges[c] + 4; x < edges[c + 1] - 4 && !ink; ++x)
            for (int y = CallPrint::kMargin; y < rule - 1 && !ink; ++y)
                ink = qGray(page.pixel(x, y)) < 128;
        EXPECT_TRUE(ink) << "cell " << c << " is empty";
    }
}

TEST(CallPrintLayout, EveryTextStaysInItsCellAwayFromItsNeighbours)
{
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetHeaderImagePath({});
    cfg.headerPages = 0;
    cfg.showPageNumber = 0;
    // Values as long as a list shows, on the top of an A4 page at 600 dots per inch.
    calllog::CallRow usual;
    usual.line = "81";
    usual.extension = "--";
    usual.type = "U";
    usual.number = "00390522123456";
    usual.date = "31/12/2012";
    usual.start = "23:59:59";
    usual.duration = "100:00:00";
    usual.cost = "0.94";
    usual.band = "Beta Nazionali";
    calllog::CallRow wide = usual;
    wide.number = "01234567890123456789012345";
    wide.cost = "1234.56";
    wide.band = "Base Internazionali";
    // In Italian and in French, whose "Poste" is the widest title of its cell.
    for (const char *language : {"Italiano", "Francese"}) {
        SCOPED_TRACE(language);
        CLocale::SetProgramDefaults(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
        QImage page(4760, 1400, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(600 / 0.0254));
        page.setDotsPerMeterY(qRound(600 / 0.0254));
        page.fill(Qt::white);
        QPainter p(&page);
        EXPECT_EQ(CallPrint::DrawCallList(p, {usual, wide, usual}, [] { ADD_FAILURE() << "one page is enough"; }), 1);
        p.end();
        if (const QString dir = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR"); !dir.isEmpty())
            page.save(dir + QStringLiteral("/calllog-print-cells-%1.png").arg(QString::fromLatin1(language)));
        ASSERT_NO_FATAL_FAILURE(expectTextsInsideTheirCells(page));
    }
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
}

} // namespace
