#pragma once
// The LCR editor's main window with its two pages over the editor's one record:
// file, colour and print dialogs answered by the test, message boxes by the
// recording responder, posted page messages delivered on demand.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/ListCtrls.h"
#include "lcr/CategoryChart.h"
#include "lcr/LcrDocument.h"
#include "lcr/LcrIniFile.h"
#include "lcr/windows/DialConfig.h"
#include "lcr/windows/Veldmark2LCRDlg.h"
#include "lcr/windows/ViewClass.h"
#include "platform/core/Locale.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace lcr;

namespace lcrwin {


// Delivers the messages the window and its lists have posted.
inline void flush()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The actions' texts of a menu, in order.
inline QStringList menuTexts(const QWidget *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

class LcrWindow : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;
    platform::ScopedHook<&platform::SetColourDialogHandler> keepColourDialogs;
    platform::ScopedHook<&platform::SetPrintDialogHandler> keepPrintDialogs;

    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Veldmark2LCR"));
        doc().Reset();
        LcrIniFile() = CLcrIniFile();
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleLcr.loc"));
        testsupport::clearMessageBoxes();
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest &r) {
            fileRequests.append(r);
            return nextFile.isEmpty() ? QStringList() : QStringList{nextFile};
        });
        platform::SetColourDialogHandler([this](const QColor &, QWidget *) { return nextColour; });
        platform::SetPrintDialogHandler([this](QPrinter &printer, QWidget *) {
            if (pdfPath.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
            return true;
        });
    }
    void TearDown() override { dlg.reset(); }

    static CLcrDocument &doc() { return LcrDocument(); }

    void open()
    {
        dlg = std::make_unique<CVeldmark2LCRDlg>();
        dlg->AddStandardPages();
        dlg->Create();
        flush();
    }
    CViewClass *grid() const { return dynamic_cast<CViewClass *>(dlg->Page(0)->page.get()); }
    CDialConfig *config() const { return dynamic_cast<CDialConfig *>(dlg->Page(1)->page.get()); }
    // Picks the page in the tree, as a click would.
    void showPage(int index)
    {
        dlg->Tree()->setCurrentItem(dlg->Page(index)->item);
        flush();
    }
    void command(int id)
    {
        dlg->SendCommand(id);
        flush();
    }

    // ---- the provider page, by control ----
    template <class T>
    T *item(int id) const
    {
        return config()->Item<T>(id);
    }
    void click(int id)
    {
        item<QPushButton>(id)->click();
        flush();
    }
    void enterProvider(const QString &name, const QString &prefix, const QColor &colour = {})
    {
        item<QLineEdit>(CDialConfig::IDC_NAME)->setText(name);
        item<QLineEdit>(CDialConfig::IDC_PREFIX)->setText(prefix);
        if (colour.isValid()) {
            nextColour = colour;
            click(CDialConfig::IDC_COLOUR);
        }
        click(CDialConfig::IDC_INSERT_PROVIDER);
    }
    // Types the five cost digits into the masked entry.
    void typeCost(const QString &digits)
    {
        auto *cost = item<QLineEdit>(CDialConfig::IDC_COST);
        cost->setFocus();
        cost->clear();
        cost->home(false);
        QTest::keyClicks(cost, digits);
    }
    void enterBand(int h1, int m1, int h2, int m2, const QString &costDigits)
    {
        config()->StartPicker()->setTime(QTime(h1, m1));
        config()->EndPicker()->setTime(QTime(h2, m2));
        typeCost(costDigits);
        click(CDialConfig::IDC_INSERT_BAND);
    }
    // A left click on a line of one of the page's colour lists.
    void pickLine(CColourListBox *list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        flush();
    }
    void pickProvider(int slot)
    {
        CColourListBox *list = config()->ProviderList();
        for (int i = 0; i < list->count(); ++i)
            if (list->GetItemObject(i) == quintptr(slot))
                return pickLine(list, i);
        ADD_FAILURE() << "no line for provider " << slot;
    }
    void pickCategory(int category) { pickLine(config()->CategoryList(), category); }
    void pickDayType(int dayType)
    {
        config()->DayTypeTabs()->setCurrentIndex(dayType);
        flush();
    }
    // The band list's rows as "start-end cost".
    QStringList bandRows() const
    {
        QStringList out;
        CRightClickListCtrl *list = config()->BandList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = list->topLevelItem(i);
            out << QStringLiteral("%1-%2 %3").arg(row->text(0), row->text(1), row->text(2));
        }
        return out;
    }
    QStringList providerLines() const
    {
        QStringList out;
        for (int i = 0; i < config()->ProviderList()->count(); ++i)
            out << config()->ProviderList()->item(i)->text();
        return out;
    }
    // Right click on a line of a colour list; the menu it opened.
    QStringList rightClickLine(CColourListBox *list, int row)
    {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        flush();
        return menuTexts(&config()->ContextMenu());
    }
    // A right click on the band list where it is on screen, delivered to the main
    // window as the window system delivers it; the menu it opened.
    QStringList rightClickBands(QPoint at = QPoint(20, 10))
    {
        QWidget *viewport = config()->BandList()->viewport();
        QWidget *top = viewport->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, viewport->mapTo(top, at));
        flush();
        return menuTexts(&config()->ContextMenu());
    }
    void chooseMenuItem(int id)
    {
        QAction *a = platform::FindAction(&config()->ContextMenu(), id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
        config()->ContextMenu().hide();
        flush();
    }

    QTemporaryDir files;
    QString nextFile;
    QColor nextColour;
    QString pdfPath;
    QList<platform::FileDialogRequest> fileRequests;
    std::unique_ptr<CVeldmark2LCRDlg> dlg;
};

} // namespace lcrwin
