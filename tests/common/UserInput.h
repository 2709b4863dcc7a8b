#pragma once
// A user's input through a control's window, as a real display delivers it: a click
// at the control's place (so that whatever lies over it is met), keys to whatever
// holds the focus, a paste by Ctrl+V or by the context menu.
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace userinput {

inline void clickInWindow(QWidget *control)
{
    QWidget *top = control->window();
    QCoreApplication::processEvents();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
}

inline void key(QWidget *control, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(control->window()->windowHandle(), k, modifiers);
}

// Puts the text on the clipboard and presses Ctrl+V; with replace, Ctrl+A first.
inline void paste(QWidget *control, const QString &text, bool replace = true)
{
    QApplication::clipboard()->setText(text);
    if (replace)
        key(control, Qt::Key_A, Qt::ControlModifier);
    key(control, Qt::Key_V, Qt::ControlModifier);
}

// A character beyond ASCII arrives as a keyboard layout gives it: a key event with its text.
inline void type(QWidget *control, const QString &text)
{
    QWindow *window = control->window()->windowHandle();
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(window, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Puts the text on the clipboard, right-clicks the control through its window and
// clicks the paste item of the context menu that opens.
inline void contextPaste(QWidget *control, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QWidget *top = control->window();
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no context menu";
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QAction *pasteItem = nullptr;
    for (QAction *a : menu->actions())
        if (a->text().endsWith(u'\t' + shortcut))
            pasteItem = a;
    ASSERT_NE(pasteItem, nullptr) << "no paste item";
    ASSERT_TRUE(pasteItem->isEnabled());
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(pasteItem).center());
    QCoreApplication::processEvents();
}

// A field of text written in Windows-1252, holding the focus: a paste (Ctrl+V, and the
// context menu unless the field closes when it loses the focus) holding a character
// that code has no place for, or a control character, leaves it as it was; such
// characters typed are dropped one by one. The field is left holding "ó€d".
inline void expectWindows1252Rule(QLineEdit *field, bool contextMenu = true)
{
    paste(field, QStringLiteral("Nord"));
    ASSERT_EQ(field->text(), "Nord");
    for (const QString &refused :
         {QStringLiteral("Łódź Ωmega €"), QStringLiteral("a\u0085b"), QStringLiteral("x\ty")}) {
        paste(field, refused);
        if (contextMenu) {
            ASSERT_NO_FATAL_FAILURE(contextPaste(field, refused));
        }
        EXPECT_EQ(field->text(), "Nord") << refused.toStdString();
    }
    key(field, Qt::Key_A, Qt::ControlModifier);
    type(field, QStringLiteral("Łó\u0090€Ωdź"));
    EXPECT_EQ(field->text(), QStringLiteral("ó€d"));
}

} // namespace userinput
