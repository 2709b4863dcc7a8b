/*
 * Checks the gradient arithmetic and the progress bar drawn with it. The first tests need no
 * widget: they ask a painter for runs, each a colour with a width in pixels, and compare counts,
 * widths and colours with values worked out by hand. The later ones set range, position and style
 * on a bar, then read its answers or render it into an image and probe single pixels. A bar keeps
 * its state through a test, so each expected value depends on the calls before it.
 */
#include "platform/core/ProcessWide.h"
#include "platform/widgets/GradientPainter.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace controls;

namespace {
// Adds up the widths. Runs that leave no gap and do not overlap sum to exactly the length asked
// for.
int total(const ColourRunList &runs)
{
    int n = 0;
    for (const ColourRun &r : runs)
        n += r.width;
    return n;
}
} // namespace

// The number of runs is the smallest of three values: the largest channel difference (255 from
// black to white), the step limit and the length in pixels. At 600 pixels the first decides, or
// the second when the limit is 236; at 3 pixels the length does.
TEST(GradientPainter, RunCountsFollowChannelDifferenceStepLimitAndLength)
{
    CGradientPainter p;
    p.SetColors({RGB(0, 0, 0), RGB(255, 255, 255)});
    struct Case {
        int length;
        unsigned maxSteps;
        int runs;
    } cases[] = {
        {3, CGradientPainter::kUnlimitedSteps, 3},   // shorter than the difference: one pixel each
        {600, CGradientPainter::kUnlimitedSteps, 255},
        {600, CGradientPainter::kPaletteSteps, 236}, // palette device
        {255, CGradientPainter::kUnlimitedSteps, 255},
    };
    for (const Case &c : cases) {
        ColourRunList runs;
        // The start of 0 and the end of -1 ask for the whole length.
        p.CalcRuns(runs, c.length, 0, -1, c.maxSteps);
        ASSERT_EQ(runs.size(), c.runs) << c.length << " " << c.maxSteps;
        EXPECT_EQ(total(runs), c.length) << "the last run ends exactly at the bar's end";
        EXPECT_EQ(runs.first().colour, RGB(0, 0, 0));
    }
    ColourRunList three;
    p.CalcRuns(three, 3, 0, -1, CGradientPainter::kUnlimitedSteps);
    for (const ColourRun &r : three)
        EXPECT_EQ(r.width, 1);
    // Colour of run i is colour1 + truncate(i x increment): 0, 85, 170.
    EXPECT_EQ(three[1].colour, RGB(85, 85, 85));
    EXPECT_EQ(three[2].colour, RGB(170, 170, 170));
}

TEST(GradientPainter, EqualStopsGiveOneRunAndClippingKeepsThePartAsked)
{
    CGradientPainter same;
    same.SetColors({RGB(10, 20, 30), RGB(10, 20, 30)});
    ColourRunList runs;
    same.CalcRuns(runs, 500, 0, -1, CGradientPainter::kUnlimitedSteps);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0], (ColourRun{RGB(10, 20, 30), 500}));

    // A difference of 100 over 100 pixels gives one-pixel runs that each add 1 to red, so pixel 25
    // has red 25. The end is exclusive: 60 - 25 = 35 pixels.
    CGradientPainter p;
    p.SetColors({RGB(0, 0, 0), RGB(100, 0, 0)});
    ColourRunList clipped;
    p.CalcRuns(clipped, 100, 25, 60, CGradientPainter::kUnlimitedSteps);
    EXPECT_EQ(total(clipped), 35);
    EXPECT_EQ(clipped.first().colour, RGB(25, 0, 0)); // the run that covers pixel 25
    ColourRunList empty;
    // Equal start and end cover no pixel, so no run is returned.
    p.CalcRuns(empty, 100, 50, 50, CGradientPainter::kUnlimitedSteps);
    EXPECT_TRUE(empty.isEmpty());
}

// Two segments take 50 percent each, 500 of the 1000 pixels. The limit of 236 is split into 118
// steps per segment, fewer than the channel difference of 255, so the limit decides.
TEST(GradientPainter, ThreeStopsSplitTheLengthEquallyAndStepsPerSegment)
{
    CGradientPainter p;
    p.SetColors({RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 0)});
    ASSERT_EQ(p.Shares().size(), 2);
    EXPECT_DOUBLE_EQ(p.Shares()[0], 50.0);
    ColourRunList runs;
    p.CalcRuns(runs, 1000, 0, -1, CGradientPainter::kPaletteSteps);
    ASSERT_EQ(runs.size(), 2 * 118); // 236 steps shared by two segments
    EXPECT_EQ(total(runs), 1000);
    EXPECT_EQ(runs[118].colour, RGB(255, 0, 0)); // second segment starts on the middle stop
}

TEST(GradientPainter, ShiftedRunsRotateTheGradient)
{
    CGradientPainter p;
    // A difference of 3 over 9 pixels gives runs 0, 1 and 2, each three pixels wide.
    p.SetColors({RGB(0, 0, 0), RGB(3, 3, 3)});
    ColourRunList plain, zero, shifted;
    p.CalcRuns(plain, 9, 0, -1, CGradientPainter::kUnlimitedSteps); // three runs of 3
    p.CalcRunsShifted(zero, 9, 9, 0, -1, CGradientPainter::kUnlimitedSteps); // shift = length
    EXPECT_EQ(zero, plain);
    p.CalcRunsShifted(shifted, 4, 9, 0, -1, CGradientPainter::kUnlimitedSteps);
    // The last 4 pixels (1 of run 1 and run 2) come first; run 1 is split across the cut.
    const ColourRunList expected = {{RGB(1, 1, 1), 1}, {RGB(2, 2, 2), 3}, {RGB(0, 0, 0), 3}, {RGB(1, 1, 1), 2}};
    // The cut falls at pixel 9 - 4 = 5, the last pixel of run 1. The widths 1 + 3 + 3 + 2 still
    // add up to 9.
    EXPECT_EQ(shifted, expected);
}

// A part from 5 to 25 is measured from the left, right, top or bottom for directions 0 to 3. From
// the right it begins at 110 - 25 = 85, from the bottom at 70 - 25 = 45. An end of -1 means the
// full extent.
TEST(GradientPainter, PartRectanglesForEveryDirection)
{
    const QRect r(QPoint(10, 20), QSize(100, 50)); // l 10, t 20, r 110, b 70
    struct Case {
        int direction, a, b;
        QRect expected;
    } cases[] = {
        {0, 5, 25, QRect(QPoint(15, 20), QSize(20, 50))},
        {1, 5, 25, QRect(QPoint(85, 20), QSize(20, 50))},
        {2, 5, 25, QRect(QPoint(10, 25), QSize(100, 20))},
        {3, 5, 25, QRect(QPoint(10, 45), QSize(100, 20))},
        {0, 0, -1, r},
        {3, 0, -1, r},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGradientPainter::PartRect(r, c.direction, c.a, c.b), c.expected) << c.direction;
}

TEST(GradientPainter, LowColourDeviceGetsOneSolidFill)
{
    CGradientPainter p;
    p.SetColors({RGB(255, 255, 255), RGB(0, 0, 0)});
    // One bit per pixel offers just two colours, too few for a gradient.
    QImage mono(40, 4, QImage::Format_Mono);
    mono.fill(0);
    {
        QPainter painter(&mono);
        p.Draw(&painter, mono.rect(), 0, -1);
    }
    // A gradient to black would darken the right end; one solid first colour does not.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(mono.pixelColor(x, 1), QColor(Qt::white)) << x;
}

namespace {
class Bar : public ::testing::Test
{
protected:
    CGradientProgressCtrl bar;
    // Starting from magenta makes pixels the bar leaves alone recognisable. DrawChildren is passed
    // without DrawWindowBackground, so Qt does not fill the background first and hide them.
    QImage render(QSize size = QSize(200, 20))
    {
        bar.resize(size);
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::magenta);
        bar.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
};
} // namespace

TEST_F(Bar, RangeSwapsClampsAndAnswersLikeTheProgressMessages)
{
    // The limits are swapped into order. The return value is the previous range, 0 to 100, with
    // the low limit in the low 16 bits and the high limit above it.
    EXPECT_EQ(bar.SetRange32(300, 100), (0u | (100u << 16)));
    CGradientProgressCtrl::PBRANGE range{};
    // true asks for the low limit and false for the high one; the structure receives both.
    EXPECT_EQ(bar.GetRange(true, &range), 100);
    EXPECT_EQ(range.iHigh, 300);
    EXPECT_EQ(bar.GetPos(), 100) << "position clamped into the new range";
    // The setters and step calls return the value from before the call: this one returns 100 while
    // the position becomes 300, the upper limit.
    EXPECT_EQ(bar.SetPos(500), 100);
    EXPECT_EQ(bar.GetPos(), 300);
    EXPECT_EQ(bar.SetStep(25), 10);
    bar.SetPos(150);
    EXPECT_EQ(bar.StepIt(), 150);
    EXPECT_EQ(bar.GetPos(), 175);
    EXPECT_EQ(bar.OffsetPos(-1000), 175);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetRange16(0x00640000u); // low 0, high 100
    EXPECT_EQ(bar.GetRange(false, nullptr), 100);
}

// 999 of 1000 is 99.9 percent and shows as 99, so 100% appears only at the very end.
TEST_F(Bar, PercentTextTruncatesAndFormatIsNeverPrintf)
{
    bar.SetRange(0, 1000);
    bar.SetTextFormat(QString::asprintf("%s : %%d%%%%", "Lettura dati"), PBS_TEXT_PERCENT);
    bar.SetPos(999);
    EXPECT_EQ(bar.FormatText(), "Lettura dati : 99%");
    // Only %d is replaced. The other specifiers stay as text, so a format can hold them without
    // reading arguments that do not exist.
    bar.SetTextFormat("%s %n %d", PBS_TEXT_POSITION);
    EXPECT_EQ(bar.FormatText(), "%s %n 999");
    bar.SetTextFormat("", PBS_TEXT_PERCENT);
    EXPECT_EQ(bar.GetStyle() & PBS_TEXT_MODE, 0u) << "an empty format switches the text off";
    EXPECT_EQ(bar.FormatText(), "");
}

TEST_F(Bar, EmptyRangeAndZeroSizedTextRequestsAreSafe)
{
    bar.SetRange(50, 50);
    bar.SetPos(50);
    bar.SetTextFormat("%d%%", PBS_TEXT_PERCENT);
    EXPECT_EQ(bar.TextValue(), 0);
    const QImage img = render(); // must not divide by zero
    EXPECT_EQ(img.pixelColor(100, 10), toQColor(bar.m_backgroundColour)) << "no bar on an empty range";

    bar.SetWindowText("abc");
    QChar buffer[4] = {QChar('x'), QChar('x'), QChar('x'), QChar('x')};
    EXPECT_EQ(bar.GetWindowText(buffer, 0), 0);
    EXPECT_EQ(buffer[0], QChar('x')) << "nothing written for size 0";
    // The size counts the closing null, so 3 leaves room for two characters, and the return value
    // counts those two.
    EXPECT_EQ(bar.GetWindowText(buffer, 3), 2);
    EXPECT_EQ(QString(buffer, 2), "ab");
    EXPECT_EQ(buffer[2], QChar(0));
    EXPECT_EQ(bar.GetWindowTextLength(), 3);
}

TEST_F(Bar, FilledPartFollowsPositionAndDirection)
{
    bar.SetBkColor(RGB(255, 255, 255));
    EXPECT_EQ(bar.SetBarColor(RGB(0, 0, 200), 0), CGradientProgressCtrl::CLR_DEFAULT);
    // A quarter of 200 pixels is 50, so pixel 49 is filled and 51 is not. Pixel 50 is left out of
    // the check.
    bar.SetPos(25);
    QImage img = render();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 0, 200)) << "single-colour bar from wparam 0";
    EXPECT_EQ(img.pixelColor(49, 10), QColor(0, 0, 200));
    EXPECT_EQ(img.pixelColor(51, 10), QColor(255, 255, 255));
    // The same 50 pixels are now counted from the right end, 150 to 199.
    bar.ModifyStyle(0, PBS_REVERSE);
    img = render();
    EXPECT_EQ(img.pixelColor(190, 10), QColor(0, 0, 200));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 255, 255));
    // Takes reverse off while putting vertical on, so the two are not tested together.
    bar.ModifyStyle(PBS_REVERSE, PBS_VERTICAL);
    img = render(QSize(20, 200));
    EXPECT_EQ(img.pixelColor(10, 190), QColor(0, 0, 200)) << "vertical bars grow upwards";
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 255, 255));
}

TEST_F(Bar, NoBackgroundLetsWhatIsBelowShowThrough)
{
    bar.SetBkColor(CProgressPainter::kNoBackground);
    bar.SetBarColor(RGB(0, 200, 0), 0);
    bar.SetPos(50);
    const QImage img = render();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 200, 0));
    // Half of 200 pixels is filled. Pixel 150 lies beyond that and keeps the magenta it started
    // with.
    EXPECT_EQ(img.pixelColor(150, 10), QColor(Qt::magenta));
}

TEST_F(Bar, FollowingTextWaitsUntilTheFilledPartIsLongEnough)
{
    bar.SetBkColor(RGB(255, 255, 255));
    bar.SetBarColor(RGB(255, 255, 255), 0); // text is the only thing that is not white
    bar.m_textColourOnBar = RGB(0, 0, 0);
    bar.SetTextFormat("%d%% done", PBS_TEXT_PERCENT);
    bar.ModifyStyle(0, PBS_TEXT_FOLLOW);
    auto hasText = [&](const QImage &img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    // 5 percent of 400 pixels is 20, too short for "5% done". At 90 percent the filled part is 360
    // pixels and the text appears.
    bar.SetPos(5);
    EXPECT_FALSE(hasText(render(QSize(400, 24))));
    bar.SetPos(90);
    EXPECT_TRUE(hasText(render(QSize(400, 24))));
}

TEST_F(Bar, SnakeRunsOffTheEndAndTurnsBack)
{
    bar.ModifyStyle(0, PBS_SNAKE);
    bar.SetStep(30);
    bar.SetSnakeLength(40);
    bar.SetPos(80);
    // The tail trails the head by the snake's length: 80 - 40 = 40.
    EXPECT_EQ(bar.SnakeTail(), 40);
    bar.StepIt(); // 110: head stops at 100, tail runs on
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_EQ(bar.SnakeTail(), 70);
    bar.StepIt(); // base = tail + length = 110 -> 140, still within 100 + 40
    EXPECT_EQ(bar.SnakeTail(), 100);
    EXPECT_FALSE(bar.GetStyle() & PBS_REVERSE);
    bar.StepIt(); // 170 > 140: enters again from the other end, reversed
    EXPECT_TRUE(bar.GetStyle() & PBS_REVERSE);
    // On re-entry the head stands one step in, at 30. The tail would be at 30 - 40, so it stays at
    // 0.
    EXPECT_EQ(bar.GetPos(), 30);
    EXPECT_EQ(bar.SnakeTail(), 0);
}

TEST_F(Bar, StepTimerAdvancesTheBarOtherTimersDoNot)
{
    // With manual timers nothing fires by itself, so the test decides which timer runs and does
    // not wait for the 100 ms.
    platform::ScopedHook<&platform::WindowTimers::SetManual> manualTimers(true);
    bar.SetStep(7);
    ASSERT_TRUE(bar.SetTimer(CGradientProgressCtrl::kStepTimer, 100));
    ASSERT_TRUE(bar.SetTimer(12, 100));
    bar.Timers().Fire(12);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.Timers().Fire(CGradientProgressCtrl::kStepTimer);
    bar.Timers().Fire(CGradientProgressCtrl::kStepTimer);
    // Two ticks of 7 give 14; the tick of timer 12 has added nothing.
    EXPECT_EQ(bar.GetPos(), 14);
    bar.KillTimer(CGradientProgressCtrl::kStepTimer);
}

TEST(BarPaint, OnlyAStepThatChangesThePictureRepaintsIt)
{
    // Counts paint events and passes them on, so the bar still paints as usual.
    struct CountingBar : CGradientProgressCtrl
    {
        int paints = 0;
        void paintEvent(QPaintEvent *e) override
        {
            ++paints;
            CGradientProgressCtrl::paintEvent(e);
        }
    } bar;
    bar.resize(100, 20);
    bar.SetRange(0, 1000);
    bar.SetStep(1);
    bar.SetTextFormat("%d%%", PBS_TEXT_PERCENT);
    bar.show();
    QCoreApplication::processEvents();
    // Showing the bar paints it, so counting starts after that.
    bar.paints = 0;
    // Ten positions per pixel and per percent: nine steps change nothing drawn.
    for (int k = 0; k < 9; ++k) {
        bar.StepIt();
        // Qt merges update requests that wait for the same event pass. Running events after each
        // step keeps nine repaints from counting as one.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bar.paints, 0);
    // The tenth step reaches position 10, one pixel and one percent, so the picture changes for
    // the first time.
    bar.StepIt();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.paints, 1);
    EXPECT_EQ(bar.GetPos(), 10);
}
