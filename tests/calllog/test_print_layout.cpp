// The page header of the call-log printouts: header lines on the pages the settings
// name, the page number, the header picture on the first page only when asked.
#include "client/calllog/CallPrint.h"
#include "model/CfgIniFile.h"
#include "model/ConfigModel.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    const QString png = dir.filePath("logo.png");
    QImage logo(400, 120, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(png));
    CCfgIniFile &cfg = theCfgIniFile();
    ASSERT_TRUE(cfg.SetHeaderImagePath(png));
    cfg.headerPages = 0;
    cfg.showPageNumber = 0;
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

} // namespace
