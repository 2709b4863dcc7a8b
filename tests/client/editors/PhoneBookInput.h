#pragma once
// "Rubriche…" > "Rubrica di sistema" in Veldmark2Net's main window, as a user edits
// an entry: the navigator's item clicked, the entry's row clicked, its number and note
// typed, "Aggiorna", "Conferma".
#include "platform/core/ProcessWide.h"
#include "client/editors/SysRubDlg.h"
#include "model/ConfigModel.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OutlookBar.h"
#include "tests/common/UserInput.h"
#include "tests/common/WindowInput.h"

#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace phonebookinput {

// Entry n of the model's phone book as "number|note".
inline QString entry(int n)
{
    RubricaEntry e;
    theConfigModel().GetRubrica().GetEntry(n, e);
    return e.number.GetValueText() + u'|' + e.note.GetValueText();
}

// A click on a line of the book's list, through its window; the fields follow it.
inline void clickLine(net::CSysRubDlg &dlg, QTreeWidgetItem *row)
{
    QTreeWidget *list = dlg.List();
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    testsupport::clickThroughWindow(list->viewport(), list->visualItemRect(row).center());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

inline void editEntry(platform::OutlookBar *bar, int n, const QString &number, const QString &note)
{
    using D = net::CSysRubDlg;
    bool opened = false;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<D *>(&d);
        ASSERT_NE(dlg, nullptr);
        opened = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        if (!dlg->Item<QCheckBox>(D::IDC_SHOW_ALL)->isChecked())
            testsupport::clickThroughWindow(dlg->GetDlgItem(D::IDC_SHOW_ALL));
        QTreeWidget *list = dlg->List();
        ASSERT_GT(list->topLevelItemCount(), n);
        QTreeWidgetItem *row = list->topLevelItem(n);
        ASSERT_EQ(row->text(0), QString::asprintf("%03d", n));
        ASSERT_NO_FATAL_FAILURE(clickLine(*dlg, row));
        for (const auto &[id, text] : {std::pair{int(D::IDC_NUMBER), number}, std::pair{int(D::IDC_NOTE), note}}) {
            QWidget *field = dlg->GetDlgItem(id);
            ASSERT_TRUE(field->isEnabled());
            userinput::clickInWindow(field);
            userinput::key(field, Qt::Key_A, Qt::ControlModifier);
            userinput::type(field, text);
        }
        testsupport::clickThroughWindow(dlg->GetDlgItem(D::IDC_UPDATE));
        testsupport::clickThroughWindow(dlg->GetDlgItem(platform::IDOK));
    });
    bar->ClickItem(1010);
    ASSERT_TRUE(opened);
    ASSERT_EQ(entry(n), number + u'|' + note);
}

} // namespace phonebookinput
