/*
 * Checks how a dock bar places its resize edge, turns edge drags into new docked sizes, answers
 * layout requests and reacts to presses, and how the tabbed bar manages its views. Two fixtures
 * build a bar inside a main window. The first leaves the bar undocked, so a test calls dock before
 * it relies on geometry, which settles once the frame is shown and events have run. The second
 * docks its bar during setup and passes AddView a factory that notes the views it builds, so they
 * can be compared with slots and tabs. Sizes recorded in a bar carry over from step to step within
 * a test, so the order of steps counts.
 */
#include "platform/widgets/DockingBar.h"
#include "platform/core/SqliteDb.h"
#include "platform/core/System.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QRubberBand>
#include <QTabBar>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

using controlstest::Message;
using controlstest::RecordingWindow;

namespace {
class Docking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.setCentralWidget(new QTextEdit);
        frame.resize(800, 600);
        bar = new CDockingBar;
        ASSERT_TRUE(bar->Create(&frame, QSize(200, 150), 101, 0));
        // Qt layouts respect a child's minimum size. 10 by 10 lies under the 32 pixels the tests
        // expect as the smallest extent, so the client area is not what sets the limit.
        bar->ClientArea()->setMinimumSize(10, 10);
    }
    // Can be called again within a test: adding a bar that is already docked moves it to the new
    // area. The wait and the event pass let Qt finish the layout, because EdgeRect and the widget
    // geometry are read straight afterwards.
    void dock(Qt::DockWidgetArea area)
    {
        frame.addDockWidget(area, bar);
        frame.show();
        EXPECT_TRUE(testsupport::waitFor([&] { return bar->isVisible(); }, testsupport::kUntilTheBound)) << "docked";
        QCoreApplication::processEvents();
    }
    // The centre of a rectangle with exclusive right and bottom edges.
    static QPoint centre(const QRect &r)
    {
        // QRect::right() is left + width - 1, so the width is used to get the exclusive edge. For
        // left 0 and width 6 this gives 3, where QRect::center() would give 2.
        return QPoint((2 * r.left() + r.width()) / 2, (2 * r.top() + r.height()) / 2);
    }
    // Drags the edge's centre by (dx, dy).
    void drag(int dx, int dy)
    {
        const QPoint c = centre(bar->EdgeRect());
        // A fatal failure leaves only this helper, so callers wrap drag in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(bar->BeginEdgeDrag(c));
        // The move takes a position in the bar's coordinates, not a distance, so the offset is
        // added to the point where the drag began.
        bar->MoveEdgeDrag(c + QPoint(dx, dy));
        bar->EndEdgeDrag(true);
    }
    QMainWindow frame;
    // The fixture never deletes the bar. Once docked it is a child of frame, which deletes it.
    CDockingBar *bar = nullptr;
};
} // namespace

// Moves one bar round the four sides and compares the edge's rectangle and its painted pixels on
// each. The edge lies on the side that faces the central widget: at the top of a bar docked at the
// bottom, at the right of one docked at the left.
TEST_F(Docking, EdgeFacesTheFramesCentreOnEverySideAndNoneWhileFloating)
{
    struct Case {
        Qt::DockWidgetArea area;
        unsigned side;
    } cases[] = {
        {Qt::BottomDockWidgetArea, CDockingBar::AFX_IDW_DOCKBAR_BOTTOM},
        {Qt::TopDockWidgetArea, CDockingBar::AFX_IDW_DOCKBAR_TOP},
        {Qt::LeftDockWidgetArea, CDockingBar::AFX_IDW_DOCKBAR_LEFT},
        {Qt::RightDockWidgetArea, CDockingBar::AFX_IDW_DOCKBAR_RIGHT},
    };
    // Colours offscreen styles share (button face and window) are told apart here.
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Button, QColor(30, 160, 90));
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Light, QColor(250, 250, 120));
    palette.setColor(QPalette::Dark, QColor(90, 20, 20));
    bar->setPalette(palette);
    for (const Case &c : cases) {
        dock(c.area);
        // The rectangle expected below depends on the side, so a wrong side ends the test here.
        ASSERT_EQ(bar->DockSide(), c.side);
        const QRect edge = bar->EdgeRect();
        const QRect inner = bar->widget()->geometry();
        switch (c.area) {
        case Qt::BottomDockWidgetArea:
            EXPECT_EQ(edge, QRect(inner.left(), inner.top(), inner.width(), 6));
            break;
        case Qt::TopDockWidgetArea:
            // QRect::bottom() is inclusive, so the six rows of the edge run from bottom - 5 to
            // bottom. The right-hand edge of a left bar is worked out in the same way.
            EXPECT_EQ(edge, QRect(inner.left(), inner.bottom() - 5, inner.width(), 6));
            break;
        case Qt::LeftDockWidgetArea:
            EXPECT_EQ(edge, QRect(inner.right() - 5, inner.top(), 6, inner.height()));
            break;
        default:
            EXPECT_EQ(edge, QRect(inner.left(), inner.top(), 6, inner.height()));
        }
        // A raised frame: light at the top and left, dark at the bottom and right.
        const QImage img = bar->widget()->grab().toImage();
        // The edge is given in the bar's coordinates while the picture starts at the inner
        // widget's corner. With the inner widget at (0, 20), an edge at (0, 20) becomes (0, 0) in
        // the picture.
        const QRect e = edge.translated(-inner.topLeft());
        EXPECT_EQ(img.pixelColor(e.center()), QColor(30, 160, 90)) << c.side;
        // Frame pixels are read two away from the corners, because a light and a dark line can
        // meet in a corner pixel.
        EXPECT_EQ(img.pixelColor(e.left() + 2, e.top()), QColor(250, 250, 120)) << c.side;
        EXPECT_EQ(img.pixelColor(e.left(), e.top() + 2), QColor(250, 250, 120)) << c.side;
        EXPECT_EQ(img.pixelColor(e.right() - 2, e.bottom()), QColor(90, 20, 20)) << c.side;
        EXPECT_EQ(img.pixelColor(e.right(), e.bottom() - 2), QColor(90, 20, 20)) << c.side;
        // Beside the edge lies the client area, not the edge's colour.
        const QPoint inside = c.area == Qt::TopDockWidgetArea      ? QPoint(e.center().x(), e.top() - 3)
                              : c.area == Qt::BottomDockWidgetArea ? QPoint(e.center().x(), e.bottom() + 3)
                              : c.area == Qt::LeftDockWidgetArea   ? QPoint(e.left() - 3, e.center().y())
                                                                   : QPoint(e.right() + 3, e.center().y());
        // Three pixels beyond the edge the colour only has to differ from the button face; what
        // the client area paints there is left open.
        EXPECT_NE(img.pixelColor(inside), QColor(30, 160, 90)) << c.side;
    }
    bar->setFloating(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->DockSide(), unsigned(CDockingBar::DOCKED_NOWHERE));
    EXPECT_TRUE(bar->EdgeRect().isEmpty());
    // Without an edge there is nothing to grab, so the drag is refused even at a point inside the
    // bar.
    EXPECT_FALSE(bar->BeginEdgeDrag(QPoint(1, 1)));
}

// Each drag starts from the recorded size and adds or subtracts the distance, depending on the
// side: 150 + 40 = 190 at the top, 150 - 40 = 110 at the bottom. The height serves both top and
// bottom docking, the width serves the sides.
TEST_F(Docking, EdgeDragResizesByTheDistanceWithinTheLimits)
{
    dock(Qt::TopDockWidgetArea);
    ASSERT_NO_FATAL_FAILURE(drag(0, 40));
    EXPECT_EQ(bar->m_horzDockSize.height(), 190) << "top bar dragged down grows";
    dock(Qt::BottomDockWidgetArea);
    // The first drag left 190 in this field, which top and bottom share. Setting it back to 150
    // gives the next drag a known start.
    bar->m_horzDockSize.setHeight(150);
    ASSERT_NO_FATAL_FAILURE(drag(0, 40));
    EXPECT_EQ(bar->m_horzDockSize.height(), 110) << "bottom bar dragged down shrinks";
    ASSERT_NO_FATAL_FAILURE(drag(0, 5000));
    EXPECT_EQ(bar->m_horzDockSize.height(), 32) << "never below the minimum";
    // Starts from the 32 left by the drag before. With a frame 600 high the result is 632, not
    // 5032.
    ASSERT_NO_FATAL_FAILURE(drag(0, -5000));
    EXPECT_EQ(bar->m_horzDockSize.height(), 32 + frame.height()) << "at most current + frame extent";
    dock(Qt::RightDockWidgetArea);
    bar->m_vertDockSize.setWidth(200);
    // A right-hand bar has its edge on the left, so moving left by 30 widens it from 200 to 230.
    ASSERT_NO_FATAL_FAILURE(drag(-30, 0));
    EXPECT_EQ(bar->m_vertDockSize.width(), 230);
}

TEST_F(Docking, LosingTheMouseKeepsTheSizeAndRemovesTheTracker)
{
    dock(Qt::BottomDockWidgetArea);
    bar->m_horzDockSize.setHeight(150);
    const QPoint c = centre(bar->EdgeRect());
    ASSERT_TRUE(bar->BeginEdgeDrag(c));
    EXPECT_TRUE(bar->IsResizing());
    // Ended in the normal way, this move would make the bar 210 high. The loss of the mouse must
    // discard it and leave 150.
    bar->MoveEdgeDrag(c + QPoint(0, -60));
    QEvent ungrab(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(bar, &ungrab);
    EXPECT_FALSE(bar->IsResizing());
    EXPECT_EQ(bar->m_horzDockSize.height(), 150);
    // The tracker may be deleted or merely hidden when the drag stops. Both pass, since an empty
    // list has nothing visible in it.
    const auto trackers = frame.findChildren<QRubberBand *>();
    for (QRubberBand *t : trackers)
        EXPECT_FALSE(t->isVisible());
}

// The answers build on each other. The width of 250 is kept as the floating width; the length of
// 10 with LM_LENGTHY applies to the height, is raised to 32 and is kept too. The last floating
// request answers 32 by 32 but leaves the stored 250 by 32 alone.
TEST_F(Docking, LayoutAnswers)
{
    bar->m_floatingSize = QSize(300, 120);
    EXPECT_EQ(bar->CalcDynamicLayout(0, CDockingBar::LM_MRUWIDTH), QSize(300, 120));
    EXPECT_EQ(bar->CalcDynamicLayout(250, CDockingBar::LM_COMMIT), QSize(250, 120));
    EXPECT_EQ(bar->CalcDynamicLayout(10, CDockingBar::LM_LENGTHY), QSize(250, 32));
    EXPECT_EQ(bar->CalcDynamicLayout(10, 0), QSize(32, 32));
    EXPECT_EQ(bar->m_floatingSize, QSize(250, 32));
    // Stretched docked layouts answer 32767 along the bar and the recorded docked size across it:
    // height 150 here, width 200 in the vertical case below.
    EXPECT_EQ(bar->CalcDynamicLayout(0, CDockingBar::LM_HORZDOCK | CDockingBar::LM_STRETCH | CDockingBar::LM_HORZ),
              QSize(32767, 150));
    EXPECT_EQ(bar->CalcFixedLayout(true, false), QSize(200, 32767));
}

TEST_F(Docking, FixedLayoutFollowsTheTopAndLeftDockBars)
{
    // Menu, tool and status bars take room the dock bars do not have.
    frame.menuBar()->addMenu("&File");
    frame.statusBar()->showMessage("Pronto");
    auto *tools = new QToolBar(&frame);
    tools->addAction("A");
    frame.addToolBar(Qt::LeftToolBarArea, tools);
    // Docked at the bottom, the bar spans the width of the top dock bar.
    dock(Qt::BottomDockWidgetArea);
    // Makes sure the bar really is narrower than the frame. Otherwise an answer taken from the
    // frame's width could not be told from the right one.
    ASSERT_LT(bar->width(), frame.width() - 10);
    EXPECT_EQ(bar->CalcFixedLayout(false, true), QSize(bar->width() + 4, bar->m_horzDockSize.height()));
    // Docked at the left, it spans the height of the left dock bar.
    dock(Qt::LeftDockWidgetArea);
    ASSERT_LT(bar->height(), frame.height() - 30);
    EXPECT_EQ(bar->CalcFixedLayout(false, false), QSize(bar->m_vertDockSize.width(), bar->height() + 4));
}

TEST_F(Docking, APressOnTheBarsOwnAreaDragsTheWholeBarButNotOneOnAChildWindow)
{
    // A static text lets presses through to the bar, as the bare client area does; a
    // child window keeps its presses even when it does nothing with them.
    auto *label = new QLabel("Clienti", bar->ClientArea());
    // Qt skips a widget with this attribute when it looks for the receiver of a press, so the
    // press reaches what lies underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->move(20, 20);
    // A plain QWidget ignores mouse presses, and Qt then offers them to its parents. The bar must
    // still not take such a press as the start of a drag.
    auto *child = new QWidget(bar->ClientArea());
    child->setGeometry(120, 10, 60, 40);
    dock(Qt::BottomDockWidgetArea);
    QWindow *window = frame.windowHandle();
    // The events below go to the native window, so that Qt itself picks the receiving widget. That
    // window exists and is exposed only after dock has shown the frame.
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    // Press, move up in steps and release, at the window's own positions.
    auto pressAndMove = [&](QWidget *w, const QPoint &local, int dy) {
        const QPoint at = w->mapTo(&frame, local);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Several moves are sent because a drag begins only after the pointer has travelled some
        // way. For dy = -80 they land at -20, -40, -60 and -80.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, at + QPoint(0, dy * step / 4));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(0, dy));
    };
    pressAndMove(child, child->rect().center(), -80);
    EXPECT_FALSE(bar->isFloating()) << "a child window's press";
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::BottomDockWidgetArea);

    // A press on the edge resizes and never drags.
    const QPoint edge = bar->mapTo(&frame, centre(bar->EdgeRect()));
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    EXPECT_TRUE(bar->IsResizing());
    QTest::mouseMove(window, edge + QPoint(0, -80));
    EXPECT_FALSE(bar->isFloating());
    QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(0, -80));
    EXPECT_FALSE(bar->IsResizing());

    // Picked up and let go over the left dock.
    pressAndMove(label, label->rect().center(), -400);
    // Either result proves that the bar was picked up: it floats, or it has docked in another
    // area.
    EXPECT_TRUE(bar->isFloating() || frame.dockWidgetArea(bar) != Qt::BottomDockWidgetArea);
    // A drag may grab the mouse. A grab left behind would take the events meant for other widgets.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

namespace {
class ViewRecorder : public RecordingWindow
{
public:
    using RecordingWindow::RecordingWindow;
};

// The same colours paint the strip and serve as expected values, and they are far enough apart to
// reveal swapped images.
const QColor kImageColours[3] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 220)};

class Tabbed : public controlstest::LocaleFixture
{
protected:
    void SetUp() override
    {
        frame.setCentralWidget(new QTextEdit);
        frame.resize(600, 400);
        bar = new CTabbedDockingBar;
        // Three images of their own colours, each with a magenta (transparent) corner.
        QImage strip(48, 15, QImage::Format_RGB32);
        {
            QPainter p(&strip);
            for (int i = 0; i < 3; ++i) {
                // Tile i starts at x = 16 * i, so the three images begin at 0, 16 and 32.
                p.fillRect(QRect(16 * i, 0, 16, 15), kImageColours[i]);
                p.fillRect(QRect(16 * i, 0, 4, 4), Qt::magenta);
            }
        }
        bar->m_imageStrip = QPixmap::fromImage(strip);
        ASSERT_TRUE(bar->Create(&frame, QSize(200, 150), 101, 0));
        frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
    }
    // The factory keeps only the pointer to the list, so the list must outlive the AddView calls.
    // Views are appended as they are built, so views[i] belongs to the i-th label added.
    static CTabbedDockingBar::ViewFactory recorder(QList<ViewRecorder *> *made)
    {
        return [made](QWidget *parent) {
            auto *v = new ViewRecorder(parent);
            made->append(v);
            return v;
        };
    }
    QMainWindow frame;
    CTabbedDockingBar *bar = nullptr;
};
} // namespace

TEST_F(Tabbed, SlotsFillInOrderAndTheSixtyFifthViewIsRefused)
{
    QList<ViewRecorder *> views;
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(bar->AddView(QString("Vista %1").arg(i), recorder(&views)));
    EXPECT_FALSE(bar->AddView("Troppe", recorder(&views)));
    EXPECT_FALSE(bar->AddView("Nessuna", [](QWidget *) { return nullptr; }));
    // Neither refused call may leave a tab or a view behind.
    EXPECT_EQ(bar->TabCtrl()->count(), 64);
    EXPECT_EQ(bar->ViewCount(), 64);
    for (int i : {0, 1, 63}) {
        EXPECT_EQ(bar->Slot(i).viewIndex, i);
        EXPECT_EQ(bar->Slot(i).tabIndex, i);
        EXPECT_TRUE(bar->Slot(i).used);
    }
    // The first view added stays the shown one; views added later wait disabled.
    EXPECT_EQ(bar->ShownView(), views[0]);
    EXPECT_FALSE(views[1]->isEnabled());
}

TEST_F(Tabbed, SelectingATabSwapsTheShownView)
{
    QList<ViewRecorder *> views;
    bar->AddView("Stampa continua", recorder(&views));
    bar->AddView("Proprietà", recorder(&views));
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(views[0]->isVisible());
    // isVisibleTo asks whether the view would be visible if the bar were, so it tests the view's
    // own hidden state and not that of the frame.
    EXPECT_FALSE(views[1]->isVisibleTo(bar));
    bar->TabCtrl()->setCurrentIndex(1);
    EXPECT_FALSE(views[0]->isVisibleTo(bar));
    EXPECT_FALSE(views[0]->isEnabled());
    EXPECT_TRUE(views[1]->isVisibleTo(bar));
    EXPECT_TRUE(views[1]->isEnabled());
    EXPECT_EQ(bar->ShownView(), views[1]);
    EXPECT_EQ(bar->CurrentTab(), 1);
    bar->ActivateTab(1); // the current tab again: nothing
    EXPECT_EQ(bar->ShownView(), views[1]);
    bar->ActivateTab(5); // an unused slot: nothing
    EXPECT_EQ(bar->CurrentTab(), 1);
}

TEST_F(Tabbed, TranslationKeepsOrderImagesAndSelectionAndAsksEveryView)
{
    makeLocale({{"Stampa continua", "Continuous print", "Impresión continua", "Impression continue"},
                {"Proprietà", "Properties", "Propiedades", "Propriétés"}});
    QList<ViewRecorder *> views;
    bar->AddView("Stampa continua", recorder(&views));
    bar->AddView("Proprietà", recorder(&views));
    bar->AddView("Senza traduzione", recorder(&views));
    // Selecting a tab other than the first makes a selection lost in translation show up.
    bar->TabCtrl()->setCurrentIndex(1);
    CLocale::SetProgramDefaults("Inglese", "LocaleCfg.loc");
    bar->TranslateTabs();
    EXPECT_EQ(bar->TabCtrl()->tabText(0), "Continuous print");
    EXPECT_EQ(bar->TabCtrl()->tabText(1), "Properties");
    EXPECT_EQ(bar->TabCtrl()->tabText(2), "Senza traduzione");
    EXPECT_EQ(bar->TabCtrl()->currentIndex(), 1);
    // Each tab keeps its own image, magenta shown as transparent.
    for (int i = 0; i < 3; ++i) {
        // The requested size equals that of one tile, so no scaling blends the colours. Pixel (10,
        // 10) lies outside the 4 by 4 magenta corner, (1, 1) inside it.
        const QImage icon = bar->TabCtrl()->tabIcon(i).pixmap(16, 15).toImage();
        EXPECT_EQ(icon.pixelColor(10, 10), kImageColours[i]) << i;
        EXPECT_EQ(icon.pixelColor(1, 1).alpha(), 0) << i;
    }
    // A label the table lacks is added to it, keyed by the language it is written in.
    CLocale::ReleaseSharedDatabases();
    {
        platform::SqliteDb db;
        ASSERT_TRUE(db.open(platform::suiteDataFolder("Language") + "LocaleCfg.loc"));
        EXPECT_EQ(db.query("select Italiano from Locale where Italiano = ?", {"Senza traduzione"}).size(), 1);
    }
    EXPECT_EQ(bar->ShownView(), views[1]);
    // Delivers what is still queued, so that the messages are there when take reads them.
    controlstest::drain();
    for (ViewRecorder *v : views)
        EXPECT_EQ(v->take(), (QList<Message>{{0x8007, 0, 0}}));
    // From English on to French: the labels are keyed by the language they are in now.
    CLocale::SetProgramDefaults("Francese", "LocaleCfg.loc");
    bar->TranslateTabs();
    EXPECT_EQ(bar->TabCtrl()->tabText(0), "Impression continue");
    // The slot's label holds the translated text, which is why the next lookup has to start from
    // the current language.
    EXPECT_EQ(bar->Slot(1).label, "Propriétés");
}
