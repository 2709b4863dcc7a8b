#pragma once
// The configuration editors over the real model, offscreen: manual timers, message
// boxes answered, help pages recorded, sheets driven through the modal responder,
// any launcher run while a function works on the dialog it opens.
#include "platform/core/ProcessWide.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/EditorPage.h"
#include "client/shell/MainFrame.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

using namespace net;

class Editors : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&CEditorPage::SetHelpShower> keepHelp;

    void SetUp() override
    {
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        CConfigModel &model = theConfigModel();
        model.RestoreSavedValues(section::All);
        hardware("1110111111111111100"); // every board, no answering machine
        model.SetAccessLevel(2);
        model.SetAllModified(false);
        g_configModified = 0;
        // Pictures by id, as the program loads them.
        platform::SetIconResourcePrefix(QStringLiteral(":/Veldmark2Net/icons/"));
        CEditorPage::SetHelpShower([this](const QString &page) { helpPages << page; });
        editors = std::make_unique<CConfigEditors>(&mainWindow);
    }

    // The hardware string and the device flags it gives, as the main window applies them.
    static void hardware(const char *value)
    {
        CConfigModel &model = theConfigModel();
        model.SetParam(125, QString::fromLatin1(value));
        for (int i = 0; i < model.GetExtensionCount(); ++i) {
            CInternoData e = model.GetInterno(i);
            e.SetPresent(g_extensionPresent[i]);
            model.SetInterno(e, i);
        }
        for (int j = 0; j < 3; ++j)
            model.SetLinePresent(j, g_lineBoardPresent[j] != 0);
    }
    // Runs the general sheet; fn works on it while it is open (and presses its buttons).
    int runGeneralSheet(const std::function<void(CCustomPropertysheet &)> &fn)
    {
        platform::Dialog::SetModalResponder([fn](platform::Dialog &d) {
            if (auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d))
                fn(*sheet);
        });
        return editors->OnGeneralSheet();
    }
    // Shows tab index and returns its page.
    template <class Page>
    static Page *show(CCustomPropertysheet &sheet, int index)
    {
        EXPECT_TRUE(sheet.SetActivePage(index));
        return dynamic_cast<Page *>(sheet.GetPage(index));
    }
    // A picture of the window once its layout has settled.
    static void picture(QWidget &w, const QString &name)
    {
        QCoreApplication::processEvents();
        snapshot(w, name);
    }
    static void confirm(CCustomPropertysheet &sheet) { sheet.SendCommand(platform::IDOK); }
    static void cancel(CCustomPropertysheet &sheet) { sheet.SendCommand(platform::IDCANCEL); }

    static QString param(int n) { return theConfigModel().GetParam(n).GetValue(); }
    // General parameters marked modified, in number order.
    static QList<int> modifiedParams()
    {
        QList<int> out;
        for (int n = 0; n < CConfigModel::kGeneralParams; ++n)
            if (theConfigModel().GetParam(n).IsModified())
                out << n;
        return out;
    }
    // Which of the controls are enabled, as "1"/"0" in order.
    static QString enabled(const platform::Dialog &page, std::initializer_list<int> ids)
    {
        QString out;
        for (int id : ids) {
            QWidget *w = page.GetDlgItem(id);
            out += !w ? QStringLiteral("?") : w->isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
        }
        return out;
    }
    // The fixed texts of a window as its layout and its opening give them, in
    // Italian: not those set by code (numbers, composed texts).
    static QStringList fixedTexts(QWidget &window)
    {
        QStringList out;
        const auto fixed = [](const QString &text) {
            return !text.isEmpty() && !text.front().isDigit() && !text.startsWith(u'[') && !text.startsWith(u'<')
                && !text.startsWith(u'>');
        };
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (w->property(platform::kTransparentProperty).toBool())
                continue;
            if (auto *l = qobject_cast<QLabel *>(w))
                out << l->text();
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                out << g->title();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                out << b->text();
            else if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable())
                for (int i = 0; i < c->count(); ++i)
                    out << c->itemText(i);
        }
        out.removeIf([&](const QString &text) { return !fixed(text); });
        return out;
    }
    static void type(QWidget *edit, const QString &text)
    {
        auto *e = qobject_cast<QLineEdit *>(edit);
        ASSERT_NE(e, nullptr);
        e->setText(text);
    }
    static void choose(QWidget *list, int index)
    {
        auto *c = qobject_cast<QComboBox *>(list);
        ASSERT_NE(c, nullptr);
        c->setCurrentIndex(index);
    }

    // Runs launch(); fn works on the dialog it opens (and presses its buttons).
    template <class DialogT = CCustomPropertysheet>
    int run(const std::function<int()> &launch, const std::type_identity_t<std::function<void(DialogT &)>> &fn)
    {
        bool opened = false;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto *dialog = dynamic_cast<DialogT *>(&d);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            fn(*dialog);
        });
        const int result = launch();
        EXPECT_TRUE(opened);
        return result;
    }
    // The tab titles of a sheet.
    static QString tabs(CCustomPropertysheet &sheet)
    {
        QStringList out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            out << sheet.GetPage(i)->Title();
        return out.join('|');
    }
    static bool checked(const platform::Dialog &page, int id)
    {
        auto *b = qobject_cast<QAbstractButton *>(page.GetDlgItem(id));
        EXPECT_NE(b, nullptr) << id;
        return b && b->isChecked();
    }
    static void click(const platform::Dialog &page, int id)
    {
        auto *b = qobject_cast<QAbstractButton *>(page.GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
    static QStringList listItems(QWidget *list)
    {
        QStringList out;
        auto *c = qobject_cast<QComboBox *>(list);
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // General parameters set as the configuration's own: nothing marked modified.
    static void setParams(std::initializer_list<std::pair<int, const char *>> values)
    {
        for (const auto &[n, v] : values)
            theConfigModel().SetParam(n, QString::fromUtf8(v));
        theConfigModel().SetAllModified(false);
        g_configModified = 0;
    }
    // Every general parameter's value now.
    static QStringList allParams()
    {
        QStringList out;
        for (int n = 0; n < CConfigModel::kGeneralParams; ++n)
            out << param(n);
        return out;
    }

    QWidget mainWindow;
    std::unique_ptr<CConfigEditors> editors;
    QStringList helpPages;
};

// The editors with what the main window sets up for the phone-book file when it is
// created, a temporary folder, and a helper that runs any dialog of the editors
// through the modal responder.
class EditorsWithFiles : public Editors
{
protected:
    void SetUp() override
    {
        Editors::SetUp();
        // As the main window does when it is created.
        g_fileFormatVersion = 1;
        g_phoneBookFileHeader = QStringLiteral("Velto lirna 358 Rubrica di sistema");
        ASSERT_TRUE(dir.isValid());
    }

    // Runs launch() with fn working on the dialog of class D while it is open.
    template <class D>
    static int run(const std::function<int()> &launch, const std::function<void(D &)> &fn)
    {
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([fn](platform::Dialog &d) {
            if (auto *dlg = dynamic_cast<D *>(&d))
                fn(*dlg);
        });
        const int result = launch();
        return result;
    }

    QTemporaryDir dir;
};
