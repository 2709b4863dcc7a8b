// The band grid page: the computed table drawn in the providers' colours, hand
// edits with the legend's provider, the legend and its help box, and the geometry.
#include "tests/lcr/windows/Fixture.h"

using namespace lcr;

using namespace lcrwin;
using testsupport::messageBoxes;

namespace {
// Drives the grid page inside the real main window: tariffs are typed on the provider page, the
// compute command fills the charts, and mouse events sent to the grid edit them. Results are
// checked twice, in the chart's table by provider number and in the grabbed picture by colour.
class BandGrid : public LcrWindow
{
protected:
    void SetUp() override
    {
        // The base comes first: it resets the shared record and installs the dialog handlers
        // before the window is created.
        LcrWindow::SetUp();
        open();
    }
    // Providers entered on the provider page: Alfa cheapest on weekday mornings,
    // Beta all day long, Alfa alone on Sunday evenings for mobiles.
    void enterTariffs()
    {
        showPage(1);
        enterProvider("Alfa", "1055", QColor(200, 30, 30));
        enterBand(8, 0, 18, 0, "00200");
        pickCategory(CategoryMobile);
        pickDayType(DaySunday);
        enterBand(20, 0, 22, 0, "01000");
        enterProvider("Beta", "1066", QColor(30, 30, 200));
        // The band goes to the category and day type picked at the time, and these were left on
        // mobile and Sunday by Alfa's second band.
        pickCategory(CategoryLocal);
        pickDayType(DayWeekday);
        // From 00:00 to 00:00 is the whole day. Its 0.03 is dearer than Alfa's 0.02, so Beta wins
        // just where Alfa has no band.
        enterBand(0, 0, 0, 0, "00300");
        showPage(0);
    }
    static CategoryChart &chart(int category) { return *GetCategoryChart(category); }
    // Every slot of the window's picture against the table's provider for it.
    void expectPictureFollowsTable()
    {
        // One picture serves all the slots, and each is sampled at its centre, away from its
        // borders. A failed ASSERT leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const QImage shown = grid()->grab().toImage();
        for (int c = 0; c < kLcrCategories; ++c)
            for (int d = 0; d < kLcrDayTypes; ++d)
                for (int s = 0; s < kLcrSlots; ++s) {
                    const BestProviderSlot &slot = chart(c).Row(d).halfHours[s];
                    const QPoint centre((slot.rect.left + slot.rect.right) / 2, (slot.rect.top + slot.rect.bottom) / 2);
                    ASSERT_EQ(shown.pixelColor(centre), grid()->PictureOwner().SlotColour(slot.provider))
                        << "category " << c << " day " << d << " slot " << s;
                }
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint &at)
    {
        // Qt keeps apart the button that caused the event and those held during it: a move has no
        // causing button, and a release no longer counts its own as held.
        QMouseEvent e(type, at, grid()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(grid(), &e);
        flush();
    }
    // Presses, drags across the slots of one row, releases.
    void drag(Qt::MouseButton button, int category, int dayType, int first, int last)
    {
        const LcrDayRow &row = chart(category).Row(dayType);
        auto centre = [&](int s) {
            const LcrRect r = row.halfHours[s].rect;
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        mouse(QEvent::MouseButtonPress, button, button, centre(first));
        // Each slot gets its own move, so none is jumped over. The drag runs left to right, so
        // first must not be greater than last.
        for (int s = first + 1; s <= last; ++s)
            mouse(QEvent::MouseMove, Qt::NoButton, button, centre(s));
        mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, centre(last));
    }
    static QList<int> row(int category, int dayType)
    {
        QList<int> out;
        for (const BestProviderSlot &s : chart(category).Row(dayType).halfHours)
            out << s.provider;
        return out;
    }
    // The expected row of 48 half-hours, both ends included. A band from 08:00 to 18:00 is slots
    // 16 to 35: 8 * 2 is the first, and 18 * 2 - 1 the last.
    static QList<int> span(int first, int last, int inside, int outside)
    {
        QList<int> out;
        for (int s = 0; s < kLcrSlots; ++s)
            out << (s >= first && s <= last ? inside : outside);
        return out;
    }
};
} // namespace

TEST_F(BandGrid, ComputedTableIsDrawnInTheProvidersColours)
{
    ASSERT_NE(GetCategoryChart(0), nullptr); // published at start-up
    enterTariffs();
    // Nothing computed yet: every slot in the colour of "no provider".
    EXPECT_EQ(row(CategoryLocal, DayWeekday), span(0, 47, 255, 255));
    ASSERT_NO_FATAL_FAILURE(expectPictureFollowsTable());

    command(CVeldmark2LCRDlg::ID_COMPUTE);
    // Alfa is provider 0 and Beta provider 1, the slots they took in the record. After a
    // computation a slot without a tariff holds 6, not the 255 it had before.
    EXPECT_EQ(row(CategoryLocal, DayWeekday), span(16, 35, 0, 1));
    EXPECT_EQ(row(CategoryLocal, DaySaturday), span(0, 47, 6, 6));
    EXPECT_EQ(row(CategoryMobile, DaySunday), span(40, 43, 0, 6));
    EXPECT_EQ(row(CategoryNational, DayWeekday), span(0, 47, 6, 6));
    ASSERT_NO_FATAL_FAILURE(expectPictureFollowsTable());
    EXPECT_EQ(grid()->PictureOwner().SlotColour(0), QColor(200, 30, 30));
    EXPECT_EQ(grid()->PictureOwner().SlotColour(6), grid()->PictureOwner().Colour(kLcrNoProviderColour));

    EXPECT_EQ(grid()->Legend().Count(), 2);
    snapshot(*dlg, "CViewClass-computed");

    // "New" empties the tariffs (the changes dropped); the grid keeps the last table
    // until the next computation.
    testsupport::answerMessageBoxes({platform::IDNO});
    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    EXPECT_EQ(row(CategoryLocal, DayWeekday), span(16, 35, 0, 1));
    EXPECT_EQ(grid()->Legend().Count(), 0);
    command(CVeldmark2LCRDlg::ID_COMPUTE);
    // The tariffs are gone, so computing now replaces the old table with 6 everywhere.
    EXPECT_EQ(row(CategoryLocal, DayWeekday), span(0, 47, 6, 6));
    ASSERT_NO_FATAL_FAILURE(expectPictureFollowsTable());
}

TEST_F(BandGrid, LegendPicksTheProviderThatTheMousePaints)
{
    enterTariffs();
    command(CVeldmark2LCRDlg::ID_COMPUTE);
    // Beta's row in the legend: the second of two rows.
    const LcrRect betaRow = grid()->Legend().GetEntry(1).rect;
    // An empty rectangle would put the click below outside the row and make the test fail for the
    // wrong reason.
    ASSERT_GT(betaRow.bottom, betaRow.top);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(betaRow.left + 40, betaRow.top + 5));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(betaRow.left + 40, betaRow.top + 5));
    EXPECT_EQ(doc().legendProvider, 1);

    drag(Qt::LeftButton, CategoryNational, DaySaturday, 10, 14);
    EXPECT_EQ(row(CategoryNational, DaySaturday), span(10, 14, 1, 6));
    drag(Qt::RightButton, CategoryLocal, DayWeekday, 16, 20);
    // These are slots 14 to 21: two of Beta's, the five that the right button cleared to 6, and
    // the first of Alfa's left untouched.
    EXPECT_EQ(row(CategoryLocal, DayWeekday).mid(14, 8), (QList<int>{1, 1, 6, 6, 6, 6, 6, 0}));
    ASSERT_NO_FATAL_FAILURE(expectPictureFollowsTable());
    EXPECT_TRUE(messageBoxes().isEmpty());
    snapshot(*dlg, "CViewClass-hand-edits");

    // The next computation discards the hand edits.
    command(CVeldmark2LCRDlg::ID_COMPUTE);
    EXPECT_EQ(row(CategoryLocal, DayWeekday), span(16, 35, 0, 1));
    EXPECT_EQ(row(CategoryNational, DaySaturday), span(0, 47, 6, 6));
}

TEST_F(BandGrid, WithoutProvidersTheLeftButtonWarnsAndTheHelpBoxOpensHelp)
{
    EXPECT_EQ(grid()->Legend().Count(), 0);
    const LcrRect slot = chart(0).Row(0).halfHours[5].rect;
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(slot.left + 2, slot.top + 2));
    ASSERT_EQ(messageBoxes().size(), 1);
    EXPECT_EQ(messageBoxes().last().text, "Nessun provider selezionato!");
    EXPECT_EQ(messageBoxes().last().title, "Veldmark2LCR");
    EXPECT_EQ(chart(0).Row(0).halfHours[5].provider, 255);

    // Set to a known value so that the check below can show that a click on the help box does not
    // change the selection.
    doc().legendProvider = 3;
    const LcrRect help = grid()->Legend().HelpBox();
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(help.left + 50, help.top + 10));
    ASSERT_EQ(messageBoxes().size(), 2);
    EXPECT_EQ(messageBoxes().last().text, "Impossibile trovare il file di help");
    EXPECT_EQ(doc().legendProvider, 3);
    snapshot(*grid(), "CViewClass-empty");
}

TEST_F(BandGrid, PageDividesItsAreaAsWorkedOut)
{
    // A page of its own, outside the main window, can be given an exact size; the rectangles below
    // hold for 565 by 465 only.
    CViewClass page;
    page.show();
    page.resize(565, 465);
    flush();
    ASSERT_EQ(page.size(), QSize(565, 465));
    EXPECT_EQ(page.ChartSet().Area(), (LcrRect{5, 5, 560, 325}));
    EXPECT_EQ(page.ChartSet().GetChart(0).Area(), (LcrRect{5, 17, 560, 94}));
    EXPECT_EQ(page.ChartSet().GetChart(0).Row(0).halfHours[0].rect, (LcrRect{97, 35, 106, 53}));
    EXPECT_EQ(page.Legend().Area(), (LcrRect{5, 330, 560, 430}));
    EXPECT_EQ(page.Legend().HelpBox(), (LcrRect{460, 435, 560, 455}));

    // Providers 1 and 2 in use: two rows of half the legend's height.
    doc().providers[1].prefix = "1055";
    doc().providers[2].prefix = "1066";
    // The prefixes were written straight into the record, so the legend has to be laid out again
    // before its rows are read.
    page.Legend().Layout();
    EXPECT_EQ(page.Legend().Count(), 2);
    // Entries are numbered by provider, not by row: provider 0 is not in use and has index -1,
    // while provider 1 takes the first row.
    EXPECT_EQ(page.Legend().GetEntry(0).index, -1);
    EXPECT_EQ(page.Legend().GetEntry(1).rect, (LcrRect{5, 330, 560, 380}));
    EXPECT_EQ(page.Legend().GetEntry(2).rect, (LcrRect{5, 380, 560, 430}));
    // Thirteen characters are cut to seven plus three dots; a name of exactly ten stays whole.
    EXPECT_EQ(CProviderLegend::ShortName("Provider Alfa"), "Provide...");
    EXPECT_EQ(CProviderLegend::ShortName("Alfa Delta"), "Alfa Delta");
}
