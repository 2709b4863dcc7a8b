// A text file in its window: read line by line whatever its line ends, written
// back with LF, drawn one font height per line with a scroll range that follows.
#include "client/views/TextFileView.h"
#include "platform/ui/DocView.h"
#include "platform/ui/MDIFrame.h"
#include "tests/client/views/ReportTestSupport.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollBar>

using namespace net;

namespace {

class TextFile : public ::testing::Test
{
protected:
    void SetUp() override { tmpl.SetFrameWindow(&frame); }
    void TearDown() override
    {
        for (platform::ChildFrame *child : frame.MDIChildren())
            delete child;
    }

    QString write(const QByteArray &bytes)
    {
        const QString path = testsupport::tempRoot() + "/file.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    CTextFileView *open(const QString &path)
    {
        platform::Document *doc = tmpl.OpenDocumentFile(path);
        return doc ? static_cast<CTextFileView *>(doc->GetViews().value(0)) : nullptr;
    }

    // Paints the view as the screen would, so that it measures its lines.
    void paint(CTextFileView *view)
    {
        frame.resize(600, 500);
        frame.show();
        view->GetParentFrame()->resize(400, 300);
        view->GetParentFrame()->show();
        view->grab();
        QCoreApplication::processEvents(); // the scroll bars follow the new range
    }

    platform::MDIFrame frame;
    platform::DocTemplate tmpl{128, [] { return new CTextFileDoc; }, [] { return new CTextFileView; }};
};

TEST_F(TextFile, ReadsEveryLineEndAndWritesLineFeeds)
{
    CTextFileView *view = open(write("prima\r\nseconda\n\nquarta \xe8 qui"));
    ASSERT_NE(view, nullptr);
    auto *doc = static_cast<CTextFileDoc *>(view->GetDocument());
    EXPECT_EQ(doc->GetLines(), QStringList({"prima", "seconda", "", QString::fromUtf8("quarta è qui")}));
    EXPECT_EQ(reporttest::savedText(*doc), QByteArray("prima\nseconda\n\nquarta \xe8 qui\n"));
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("file.txt"));
}

TEST_F(TextFile, LinesAreOneFontHeightApartAndSetTheScrollRange)
{
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "Riga " + QByteArray::number(i) + " di un file di testo\n";
    text += QByteArray(300, 'x'); // longer than the window: drawn whole, scrolled to
    CTextFileView *view = open(write(text));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTotalSize(), QSize(100, 100));
    paint(view);
    const QFontMetrics metrics(CTextFileView::LineFont(view->viewport()->logicalDpiY()), view->viewport());
    EXPECT_EQ(view->GetTotalHeight(), 61 * metrics.height());
    EXPECT_EQ(view->GetTotalSize().height(), view->GetTotalHeight());
    EXPECT_GE(view->GetTotalSize().width(), metrics.horizontalAdvance(QString(300, 'x')));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), view->GetTotalHeight() - view->viewport()->height());
    reporttest::snapshot(*view->GetParentFrame(), "text-file-view");
}

TEST_F(TextFile, EmptyFileHasNoHeight)
{
    CTextFileView *view = open(write(""));
    ASSERT_NE(view, nullptr);
    paint(view);
    EXPECT_EQ(view->GetTotalHeight(), 0);
    EXPECT_EQ(view->GetTotalSize(), QSize(500, 0)); // painted: the window's width, no height
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

TEST(TextFileFont, TenPointsInDeviceUnits)
{
    EXPECT_EQ(CTextFileView::LineFont(96).pixelSize(), 13);
    EXPECT_EQ(CTextFileView::LineFont(600).pixelSize(), 83);
}

} // namespace
