#include "platform/core/ProcessWide.h"
#include "platform/widgets/IconButton.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace controls;
using controlstest::RecordingWindow;

TEST(IconButton, OffsetColorKeepsTheHueAndChecksItsArguments)
{
    CIconButton b;
    struct Case {
        COLORREF start;
        int offset;
        COLORREF expected;
    } cases[] = {
        {RGB(240, 200, 100), 30, RGB(255, 215, 115)}, // largest channel 240: +15
        {RGB(10, 50, 100), -30, RGB(0, 40, 90)},       // smallest channel 10: -10
        {RGB(100, 100, 100), 30, RGB(130, 130, 130)},
        {RGB(255, 0, 0), 30, RGB(255, 0, 0)},
    };
    for (const Case &c : cases) {
        b.SetColor(0, c.start, false);
        EXPECT_EQ(b.OffsetColor(0, c.offset, false), CIconButton::BTNST_OK);
        EXPECT_EQ(b.GetColor(0), c.expected) << std::hex << c.start;
    }
    b.SetColor(2, RGB(1, 2, 3), false);
    EXPECT_EQ(b.OffsetColor(6, 10), CIconButton::BTNST_INVALIDINDEX);
    EXPECT_EQ(b.OffsetColor(-1, 10), CIconButton::BTNST_INVALIDINDEX);
    EXPECT_EQ(b.OffsetColor(2, 256), CIconButton::BTNST_BADPARAM);
    EXPECT_EQ(b.OffsetColor(2, -256), CIconButton::BTNST_BADPARAM);
    EXPECT_EQ(b.GetColor(2), RGB(1, 2, 3));
}

TEST(IconButton, GreyAndDarkerCopiesUseTheirFormulasAndKeepBlack)
{
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgb(200, 100, 50));
    img.setPixel(1, 0, qRgb(0, 0, 0));
    const QImage grey = CIconButton::GreyCopy(img);
    // truncate(0.299 x 200 + 0.587 x 100 + 0.114 x 50) = truncate(124.2)
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(124, 124, 124));
    EXPECT_EQ(grey.pixelColor(1, 0), QColor(0, 0, 0));
    const QImage dark = CIconButton::DarkerCopy(img);
    EXPECT_EQ(dark.pixelColor(0, 0), QColor(150, 75, 37)); // c - 0.25c, truncated
    EXPECT_EQ(dark.pixelColor(1, 0), QColor(0, 0, 0));

    CIconButton b;
    QPixmap icon = QPixmap::fromImage(img);
    EXPECT_EQ(b.SetIcon(icon, CIconButton::OUT_GREY), CIconButton::BTNST_OK);
    EXPECT_EQ(b.IconOut().toImage().pixelColor(0, 0), QColor(124, 124, 124));
    EXPECT_EQ(b.SetIcon(QPixmap(), CIconButton::OUT_DARKER), CIconButton::BTNST_INVALIDRESOURCE);
    EXPECT_TRUE(b.IconIn().isNull());
    EXPECT_EQ(b.SetIcon(QStringLiteral(":/no/such/icon.png"), CIconButton::OUT_NONE), CIconButton::BTNST_INVALIDRESOURCE);
}

namespace {
QPixmap solid(QColor c, int size = 16)
{
    QPixmap p(size, size);
    p.fill(c);
    return p;
}
} // namespace

TEST(IconButton, IconSitsLeftWithACaptionAndCentredWithout)
{
    CIconButton b;
    b.resize(100, 30);
    b.SetIcon(solid(Qt::red));
    b.grab();
    EXPECT_EQ(b.LastIconRect(), QRect(42, 7, 16, 16));
    b.setText("Aggiungi file");
    b.grab();
    EXPECT_EQ(b.LastIconRect(), QRect(3, 7, 16, 16));
}

TEST(IconButton, CheckModeToggledBeforeTheParentSeesTheClickAndPaintsPressed)
{
    CIconButton b("Relè");
    b.SetCheckMode(true);
    b.SetIcon(solid(Qt::red), solid(Qt::blue));
    b.resize(100, 30);
    b.show();
    bool seen = false;
    QObject::connect(&b, &QAbstractButton::clicked, [&] { seen = b.GetCheck(); });
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(b.GetCheck());
    QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 14), QColor(Qt::red)) << "checked: in icon, no shift";
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.GetCheck());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 14), QColor(Qt::blue)) << "not active: out icon";
    b.SetCheck(2);
    EXPECT_TRUE(b.GetCheck());

    CIconButton plain;
    plain.SetChecked(true);
    EXPECT_FALSE(plain.GetCheck()) << "only check-mode buttons keep a check";
}

TEST(IconButton, DoubleClickGivesTwoClicks)
{
    CIconButton b("x");
    b.resize(50, 20);
    b.show();
    QSignalSpy clicks(&b, &QAbstractButton::clicked);
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::mouseDClick(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(IconButton, ColourChangeOfTheSystemUndoesOffsets)
{
    CIconButton b;
    const COLORREF face = b.GetColor(0);
    b.SetColor(0, RGB(100, 100, 100));
    b.OffsetColor(0, 30);
    ASSERT_NE(b.GetColor(0), face);
    QPalette p = QApplication::palette();
    b.setPalette(p); // what a system colour change delivers
    QEvent change(QEvent::PaletteChange);
    QApplication::sendEvent(&b, &change);
    EXPECT_EQ(b.GetColor(0), GetSysColor(COLOR_BTNFACE));
}

TEST(IconButton, HoverStartsOnEnterEndsOnLeaveAndNotWhileDragging)
{
    QWidget window;
    window.resize(200, 60);
    auto *b = new CIconButton("x", &window);
    b->setGeometry(100, 10, 50, 20);
    window.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->IsMouseOver());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->IsMouseOver());

    // A drag that began elsewhere comes over the button: no hover look.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QApplication::mouseButtons() & Qt::LeftButton);
    QApplication::sendEvent(b, &enter);
    EXPECT_FALSE(b->IsMouseOver());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->IsMouseOver());
}

TEST(IconButton, DisablingMovesTheFocusOnlyWhenTheButtonHadIt)
{
    QWidget dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *before = new QLineEdit(&dialog);
    auto *button = new CIconButton("x", &dialog);
    button->setFocusPolicy(Qt::StrongFocus);
    auto *after = new QLineEdit(&dialog);
    layout->addWidget(before);
    layout->addWidget(button);
    layout->addWidget(after);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    button->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return button->hasFocus(); }, testsupport::kUntilTheBound));
    button->setEnabled(false);
    EXPECT_TRUE(after->hasFocus()) << "the next control in the tab order";

    button->setEnabled(true);
    before->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return before->hasFocus(); }, testsupport::kUntilTheBound));
    button->setEnabled(false);
    EXPECT_TRUE(before->hasFocus()) << "a button without the focus leaves it where it is";
}

TEST(IconButton, MenuOpensWithCallbackAndPostsTheChosenCommand)
{
    RecordingWindow owner;
    CIconButton b("Aggiungi file", &owner);
    auto *menu = new QMenu;
    auto *popup = menu->addMenu("Popup");
    popup->addAction("Firmware")->setData(32801);
    QAction *phrases = popup->addAction("Frasi");
    phrases->setData(32802);
    QPixmap strip(48, 16);
    strip.fill(Qt::green);
    EXPECT_EQ(b.SetMenu(menu, &owner, 1, strip, 16, 16), CIconButton::BTNST_OK);
    EXPECT_FALSE(phrases->icon().isNull()) << "toolbar images become item icons";
    b.SetMenuCallback(&owner, 0x8000 + 30, 77);
    bool openWhilePopup = false;
    QMenu *shown = nullptr;
    platform::ScopedHook<&CIconButton::SetPopupRunner> popups([&](QMenu *m, const QPoint &) {
        openWhilePopup = b.IsMenuOpen();
        shown = m;
        return phrases;
    });
    QSignalSpy commands(&b, &CIconButton::MenuCommand);
    b.resize(120, 24);
    owner.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(openWhilePopup);
    EXPECT_FALSE(b.IsMenuOpen());
    EXPECT_EQ(shown, popup) << "the first sub-menu opens";
    ASSERT_EQ(owner.messages.size(), 1);
    EXPECT_EQ(owner.messages[0].message, 0x8000 + 30);
    EXPECT_EQ(owner.messages[0].wparam, qintptr(popup));
    EXPECT_EQ(owner.messages[0].lparam, 77);
    EXPECT_EQ(commands.count(), 0) << "posted, not sent";
    controlstest::drain();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 32802);

    EXPECT_EQ(b.SetMenu(new QMenu, &owner, 1, QPixmap(8, 16), 16, 16), CIconButton::BTNST_INVALIDRESOURCE);
    EXPECT_EQ(b.GetMenu(), nullptr);
}

TEST(IconButton, TooltipTextAndActivation)
{
    CIconButton b;
    b.EnableBalloonTooltip();
    EXPECT_EQ(b.TooltipStyle(), CIconButton::kBalloonStyle);
    b.SetTooltipText(QString(), true);
    EXPECT_TRUE(b.toolTip().isEmpty());
    b.SetTooltipText("Nuovo gestore", true);
    EXPECT_EQ(b.toolTip(), "Nuovo gestore");
    b.SetTooltipText("Nuovo gestore", false);
    EXPECT_TRUE(b.toolTip().isEmpty());
    EXPECT_EQ(b.TooltipText(), "Nuovo gestore");
}
