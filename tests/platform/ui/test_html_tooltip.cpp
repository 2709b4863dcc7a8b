// A window's rich-text tooltip: the text of the tool under the pointer.
#include "platform/ui/HtmlTooltip.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

// Checks a tooltip object bound to a window and to a separate table of rectangles with rich text,
// first by asking for the text at a point, then by sending the help events Qt sends on hover.
TEST(HtmlTooltip, ShowsTheToolUnderThePointer)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    platform::TooltipTools tools;
    platform::HtmlTooltip tooltip(&window, &tools);
    tools.AddTool(1, QRect(10, 10, 20, 20), "<b>41</b> Mario");
    tools.AddTool(2, QRect(50, 10, 20, 20), "<b>42</b>");
    // Three calls leave two tools because the second use of id 1 replaces its rectangle and text:
    // (15, 15) now finds nothing, (105, 15) finds Anna.
    tools.AddTool(1, QRect(100, 10, 20, 20), "<b>41</b> Anna"); // the same id moves
    EXPECT_EQ(tools.Tools().size(), 2);
    EXPECT_EQ(tooltip.TextAt(QPoint(15, 15)), "");
    EXPECT_EQ(tooltip.TextAt(QPoint(105, 15)), "<b>41</b> Anna");

    QHelpEvent over(QEvent::ToolTip, QPoint(55, 15), window.mapToGlobal(QPoint(55, 15)));
    QApplication::sendEvent(&window, &over);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "<b>42</b>");
    // (150, 80) lies in neither rectangle. Qt may take a tip down after a short delay, hence the
    // wait below.
    QHelpEvent away(QEvent::ToolTip, QPoint(150, 80), window.mapToGlobal(QPoint(150, 80)));
    QApplication::sendEvent(&window, &away);
    EXPECT_TRUE(testsupport::waitFor([] { return !QToolTip::isVisible(); }));

    EXPECT_TRUE(tools.RemoveTool(2));
    EXPECT_FALSE(tools.RemoveTool(2));
    tools.RemoveAllTools();
    EXPECT_EQ(tooltip.TextAt(QPoint(105, 15)), "");
}
