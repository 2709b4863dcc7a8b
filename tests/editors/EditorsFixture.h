#pragma once
// The configuration editors over the real model, offscreen: manual timers, message
// boxes answered, help pages recorded, sheets driven through the modal responder.
#include "client/editors/ConfigEditors.h"
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/EditorPage.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"
#include "tests/ui/Snapshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class Editors : public ::testing::Test
{
protected:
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
        oldHelp = CEditorPage::SetHelpShower([this](const QString &page) { helpPages << page; });
        editors = std::make_unique<CConfigEditors>(&mainWindow);
    }
    void TearDown() override
    {
        platform::Dialog::SetModalResponder({});
        CEditorPage::SetHelpShower(oldHelp);
        platform::WindowTimers::SetManual(false);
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
    static QStringList boxes()
    {
        QStringList out;
        for (const auto &b : testsupport::messageBoxes())
            out << b.text;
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
    // "language: text" for each text without its English, Spanish or French translation.
    static QStringList untranslated(const QStringList &texts)
    {
        QStringList out;
        for (const char *language : {"Inglese", "Spagnolo", "Francese"}) {
            CLocale locale(QString::fromLatin1(language), QStringLiteral("LocaleCfg.loc"));
            QString translation;
            for (const QString &text : texts)
                if (!locale.FindTranslation(text, &translation))
                    out << QStringLiteral("%1: %2").arg(QString::fromLatin1(language), text);
        }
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

    QWidget mainWindow;
    std::unique_ptr<CConfigEditors> editors;
    QStringList helpPages;
    CEditorPage::HelpShower oldHelp;
};
