#pragma once
// The tariff page opened offscreen over the real model, driven by control id: lines
// clicked in its lists, keys pressed, popup menus answered by command id, file
// dialogs answered with paths of the test's own folder.
#include "platform/core/ProcessWide.h"
#include "TariffTestSupport.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/XListCtrl.h"
#include "client/tariffs/PageFasceProvider.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/TestSupport.h"
#include "tests/common/Snapshot.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

namespace tarifftest {

inline void drain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// "text" for a plain line, "-text" for a red one, "(text)" for a greyed one.
inline QStringList lines(CColourListBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        const ColourListItem *r = list->Record(i);
        QString t = r->text;
        if (r->textColour == controls::RGB(255, 0, 0))
            t = "-" + t;
        if (r->disabled)
            t = "(" + t + ")";
        out << t;
    }
    return out;
}

inline QStringList rows(CXListCtrl *list)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << list->GetItemText(r, c);
        out << cells.join(' ');
    }
    return out;
}

// The menu as "text" lines ("> text" inside a submenu), for the structure checks.
inline QStringList menuTexts(QMenu *menu, const QString &indent = {})
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        out << indent + a->text();
        if (a->menu())
            out << menuTexts(a->menu(), indent + "> ");
    }
    return out;
}

inline QAction *findCommand(QMenu *menu, int id)
{
    for (QAction *a : menu->actions()) {
        if (platform::ControlId(a) == id)
            return a;
        if (a->menu())
            if (QAction *inner = findCommand(a->menu(), id))
                return inner;
    }
    return nullptr;
}

class PageTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&CPageFasceProvider::SetMenuRunner> keepMenuRunner;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::clearMessageBoxes();
        CPageFasceProvider::SetMenuRunner([this](QMenu *menu, const QPoint &) -> QAction * {
            lastMenu = menuTexts(menu);
            QAction *a = findCommand(menu, nextCommand);
            nextCommand = 0;
            return a;
        });
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            lastFileRequest = r;
            return nextFiles.isEmpty() ? QStringList() : QStringList{nextFiles.takeFirst()};
        });
    }
    void TearDown() override { page.reset(); }

    // Opens the page with a district prefix and these providers (owned by the page).
    void open(const QString &district = "0522", const QList<ProviderRecord *> &providers = {})
    {
        page = std::make_unique<CPageFasceProvider>();
        page->SetLocalPrefix(district);
        page->Providers() = providers;
        page->nextProvider = int(providers.size()) + 1;
        page->Create();
        page->resize(1120, 640);
        drain();
    }

    template <class T>
    T *item(int id) { return page->Item<T>(id); }
    CColourListBox *list(int id) { return item<CColourListBox>(id); }
    CXListCtrl *bands() { return item<CXListCtrl>(CPageFasceProvider::IDC_BANDS); }
    bool enabled(int id) { return page->GetDlgItem(id)->isEnabled(); }

    void type(int id, const QString &text) { item<QLineEdit>(id)->setText(text); }
    void click(int id)
    {
        item<QAbstractButton>(id)->click();
        drain();
    }
    void clickLine(int listId, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        CColourListBox *l = list(listId);
        const QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), button, {}, r.center());
        drain();
    }
    void clickOutside(int listId)
    {
        CColourListBox *l = list(listId);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(5, l->viewport()->height() - 3));
        drain();
    }
    void ctrlClickLine(int listId, int row)
    {
        CColourListBox *l = list(listId);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, l->visualItemRect(l->item(row)).center());
        drain();
    }
    void pressDelete(QWidget *w)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Delete);
        drain();
    }
    // A popup of a colour list, answered with a command (0: none).
    void popup(int listId, int row, int command)
    {
        nextCommand = command;
        CColourListBox *l = list(listId);
        const QPoint at = row >= 0 ? l->visualItemRect(l->item(row)).center() : QPoint(5, l->viewport()->height() - 3);
        QTest::mousePress(l->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(l->viewport(), Qt::RightButton, {}, at);
        drain();
    }
    void bandPopup(int command)
    {
        nextCommand = command;
        emit bands()->customContextMenuRequested(QPoint(10, 10));
        drain();
    }
    void setBand(QTime start, QTime end, const QString &answerDigits, const QString &minuteDigits)
    {
        item<QTimeEdit>(CPageFasceProvider::IDC_START)->setTime(start);
        item<QTimeEdit>(CPageFasceProvider::IDC_END)->setTime(end);
        QLineEdit *answer = item<QLineEdit>(CPageFasceProvider::IDC_AT_ANSWER);
        QLineEdit *minute = item<QLineEdit>(CPageFasceProvider::IDC_PER_MINUTE);
        answer->clear();
        minute->clear();
        answer->setCursorPosition(0);
        minute->setCursorPosition(0);
        QTest::keyClicks(answer, answerDigits);
        QTest::keyClicks(minute, minuteDigits);
    }
    // Adds provider name with its two standard tables, selected.
    void addProvider(const QString &name, const QString &prefix = {})
    {
        type(CPageFasceProvider::IDC_PROVIDER_NAME, name);
        type(CPageFasceProvider::IDC_PROVIDER_PREFIX, prefix);
        click(CPageFasceProvider::IDC_ADD_PROVIDER);
    }
    void addTable(const QString &name)
    {
        type(CPageFasceProvider::IDC_TABLE_NAME, name);
        click(CPageFasceProvider::IDC_ADD_TABLE);
    }

    QTemporaryDir dir;
    std::unique_ptr<CPageFasceProvider> page;
    int nextCommand = 0;
    QStringList lastMenu;
    QStringList nextFiles;
    platform::FileDialogRequest lastFileRequest;
};

} // namespace tarifftest
