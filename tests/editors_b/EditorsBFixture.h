#pragma once
// The fixture of the editors over the real model, with a way to run any launcher
// while a function works on the dialog it opens.
#include "tests/editors/EditorsFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <type_traits>

class EditorsB : public Editors
{
protected:
    // Runs launch(); fn works on the dialog it opens (and presses its buttons).
    template <class DialogT = CCustomPropertysheet>
    int run(const std::function<int()> &launch, const std::type_identity_t<std::function<void(DialogT &)>> &fn)
    {
        bool opened = false;
        platform::Dialog::SetModalResponder([&](platform::Dialog &d) {
            auto *dialog = dynamic_cast<DialogT *>(&d);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            fn(*dialog);
        });
        const int result = launch();
        platform::Dialog::SetModalResponder({});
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
};
