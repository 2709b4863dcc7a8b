// The provider page's right-click menus: copy and paste a whole provider, one
// category across the week or one band list, and apply a list to other days.
#include "tests/lcr/windows/Fixture.h"

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QWindow>

using namespace lcr;

using namespace lcrwin;

namespace {
class CopyPaste : public LcrWindow
{
protected:
    void SetUp() override
    {
        LcrWindow::SetUp();
        open();
        showPage(1);
        enterProvider("Alfa", "1055");
        enterProvider("Beta", "1066");
        enterProvider("Gamma", "1077");
        pickProvider(0);
    }
    static QList<int> endHours(const LcrBandList &list)
    {
        QList<int> out;
        for (const LcrBand &b : list)
            out << LcrTime::MinuteOfDay(b.end) / 60;
        return out;
    }
};
} // namespace

TEST_F(CopyPaste, WholeProviderGoesToAnotherKeepingItsNameAndColour)
{
    EXPECT_EQ(rightClickLine(config()->ProviderList(), 0), QStringList{"Copia"});
    EXPECT_EQ(config()->ContextMenu().defaultAction(), platform::FindAction(&config()->ContextMenu(), CDialConfig::ID_COPY));
    config()->ContextMenu().hide();

    pickProvider(2);
    enterBand(8, 0, 9, 0, "00100");
    pickCategory(CategoryMobile);
    pickDayType(DaySunday);
    enterBand(9, 0, 10, 0, "00200");
    rightClickLine(config()->ProviderList(), 2);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_COPY));
    EXPECT_TRUE(doc().providerCopied);

    const LcrColour betaColour = doc().colours[1];
    EXPECT_EQ(rightClickLine(config()->ProviderList(), 1), (QStringList{"Copia", "Incolla"}));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_PASTE));
    EXPECT_EQ(doc().providers[1].name, "Beta");
    EXPECT_EQ(doc().providers[1].prefix, "1066");
    EXPECT_EQ(doc().colours[1], betaColour);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(doc().providers[1].List(n), doc().providers[2].List(n)) << n;
    EXPECT_EQ(endHours(doc().providers[1].bands[DaySunday][CategoryMobile]), QList<int>{10});

    // "New" empties the buffer: only "Copia" again.
    testsupport::answerMessageBoxes({platform::IDNO});
    command(CVeldmark2LCRDlg::ID_FILE_NEW);
    enterProvider("Alfa", "1055");
    EXPECT_EQ(rightClickLine(config()->ProviderList(), 0), QStringList{"Copia"});
}

TEST_F(CopyPaste, CategoryAcrossTheWeekReplacesOnlyThatCategory)
{
    pickCategory(CategoryNational);
    enterBand(8, 0, 9, 0, "00100");
    pickDayType(DaySaturday);
    enterBand(9, 0, 10, 0, "00100");
    EXPECT_EQ(rightClickLine(config()->CategoryList(), CategoryNational), QStringList{"Copia"});
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_COPY));

    pickProvider(1);
    pickDayType(DayWeekday);
    enterBand(18, 0, 20, 0, "00300"); // national weekday of Beta: replaced
    pickCategory(CategoryLocal);
    enterBand(12, 0, 13, 0, "00300"); // local of Beta: stays
    pickCategory(CategoryNational);
    EXPECT_EQ(rightClickLine(config()->CategoryList(), CategoryNational), (QStringList{"Copia", "Incolla"}));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_PASTE));

    const LcrProvider &beta = doc().providers[1];
    EXPECT_EQ(endHours(beta.bands[DayWeekday][CategoryNational]), QList<int>{9});
    EXPECT_EQ(endHours(beta.bands[DaySaturday][CategoryNational]), QList<int>{10});
    EXPECT_TRUE(beta.bands[DaySunday][CategoryNational].isEmpty());
    EXPECT_EQ(endHours(beta.bands[DayWeekday][CategoryLocal]), QList<int>{13});
    EXPECT_EQ(bandRows(), QStringList{"08:00-09:00 0.01"});
}

TEST_F(CopyPaste, BandListMenuAppliesToTheOtherDaysOnly)
{
    pickDayType(DaySaturday);
    enterBand(8, 0, 9, 0, "00100");
    EXPECT_EQ(rightClickBands(),
              (QStringList{"Copia", "Applica feriali", "Applica su domenica", "Applica a tutta la settimana"}));
    pickDayType(DayWeekday);
    enterBand(20, 0, 22, 0, "00100"); // overwritten by the whole week
    pickDayType(DaySaturday);
    rightClickBands();
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_APPLY_WEEK));
    const LcrProvider &alfa = doc().providers[0];
    for (int d : {DayWeekday, DaySaturday, DaySunday})
        EXPECT_EQ(endHours(alfa.bands[d][CategoryLocal]), QList<int>{9}) << d;
    EXPECT_TRUE(alfa.bands[DayWeekday][CategoryNational].isEmpty());

    // One list copied and pasted onto another provider's list of the same day and category.
    rightClickBands();
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_COPY));
    pickProvider(2);
    EXPECT_EQ(rightClickBands(), (QStringList{"Copia", "Incolla", "Applica feriali", "Applica su domenica",
                                              "Applica a tutta la settimana"}));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_PASTE));
    EXPECT_EQ(bandRows(), QStringList{"08:00-09:00 0.01"});
    EXPECT_TRUE(doc().providers[2].bands[DayWeekday][CategoryLocal].isEmpty());

    // On the weekday tab "Applica feriali" is not offered; "Applica su sabato" copies there alone.
    pickDayType(DayWeekday);
    EXPECT_EQ(rightClickBands(), (QStringList{"Copia", "Incolla", "Applica su sabato", "Applica su domenica",
                                              "Applica a tutta la settimana"}));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_APPLY_SATURDAY));
    EXPECT_TRUE(doc().providers[2].bands[DaySaturday][CategoryLocal].isEmpty()); // the empty weekday list
    EXPECT_EQ(endHours(doc().providers[0].bands[DaySaturday][CategoryLocal]), QList<int>{9});
}

// The band list's menu comes from the context-menu event, as the other lists' do:
// here it opens as the right button goes down, wherever on the list, and the
// release that follows leaves it open; the keyboard's menu key opens it too.
TEST_F(CopyPaste, BandListMenuComesFromTheContextMenuEvent)
{
    enterBand(8, 0, 9, 0, "00100");
    QMenu &menu = config()->ContextMenu();
    QSignalSpy shown(&menu, &QMenu::aboutToShow);
    QWidget *viewport = config()->BandList()->viewport();
    QWindow *window = dlg->windowHandle();
    for (const QPoint at : {QPoint(20, 10), QPoint(60, 80), QPoint(5, 120)}) {
        SCOPED_TRACE(at.y());
        const QPoint onWindow = viewport->mapTo(dlg.get(), at);
        QTest::mousePress(window, Qt::RightButton, {}, onWindow);
        flush();
        ASSERT_TRUE(menu.isVisible());
        EXPECT_EQ(menuTexts(&menu).value(0), QStringLiteral("Copia"));
        QTest::mouseRelease(window, Qt::RightButton, {}, onWindow);
        flush();
        EXPECT_TRUE(menu.isVisible());
        menu.hide();
        flush();
    }
    EXPECT_EQ(shown.count(), 3);
    EXPECT_EQ(rightClickBands().value(0), QStringLiteral("Copia"));
    menu.hide();
    EXPECT_FALSE(doc().bandListCopied); // no release chose anything

    // The platform hands the menu key to the focused list as a keyboard context-menu event.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10),
                          config()->BandList()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(config()->BandList(), &key);
    flush();
    EXPECT_EQ(shown.count(), 5);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(CopyPaste, WithoutASelectedProviderNothingHappens)
{
    enterBand(8, 0, 9, 0, "00100");
    rightClickBands();
    config()->ProviderList()->clearSelection();
    config()->ProviderList()->setCurrentRow(-1);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(CDialConfig::ID_COPY));
    EXPECT_FALSE(doc().bandListCopied);
    // And the provider list opens no menu without a selected line.
    config()->OnListRightClick(CDialConfig::ModeProviders);
    EXPECT_TRUE(config()->ContextMenu().actions().isEmpty());
}
