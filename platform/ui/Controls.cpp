#include "platform/ui/Controls.h"

#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>

namespace platform {

int ControlId(const QObject *object)
{
    if (!object)
        return 0;
    bool ok = false;
    const int id = object->property(kCtrlIdProperty).toInt(&ok);
    return ok ? id : 0;
}

void SetControlId(QObject *object, int id)
{
    if (object)
        object->setProperty(kCtrlIdProperty, id);
}

namespace {
// A nested dialog or page owns its controls, and a separate window is not part
// of this one.
bool isOwnWidget(const QWidget *w)
{
    return !w->isWindow() && !dynamic_cast<const Dialog *>(w);
}

void collect(const QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || !isOwnWidget(w))
            continue;
        out.append(w);
        collect(w, out);
    }
}
} // namespace

QList<QWidget *> OwnWidgets(const QWidget *root)
{
    QList<QWidget *> out;
    if (root)
        collect(root, out);
    return out;
}

QWidget *FindControl(const QWidget *root, int id)
{
    for (QWidget *w : OwnWidgets(root))
        if (ControlId(w) == id)
            return w;
    return nullptr;
}

QAction *FindAction(const QWidget *menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (ControlId(action) == id)
            return action;
        if (QAction *found = FindAction(action->menu(), id))
            return found;
    }
    return nullptr;
}

QString WindowText(const QWidget *widget)
{
    if (!widget)
        return {};
    if (widget->isWindow() || dynamic_cast<const Dialog *>(widget))
        return widget->windowTitle();
    if (auto *l = qobject_cast<const QLabel *>(widget))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(widget))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(widget))
        return g->title();
    if (auto *e = qobject_cast<const QLineEdit *>(widget))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(widget))
        return c->currentText();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(widget))
        return s->text();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(widget))
        return t->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(widget))
        return t->toPlainText();
    return widget->windowTitle();
}

void SetWindowText(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    if (widget->isWindow() || dynamic_cast<Dialog *>(widget))
        widget->setWindowTitle(text);
    else if (auto *l = qobject_cast<QLabel *>(widget))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(widget))
        b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(widget))
        g->setTitle(text);
    else if (auto *e = qobject_cast<QLineEdit *>(widget))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(widget)) {
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    } else if (auto *s = qobject_cast<QSpinBox *>(widget))
        s->setValue(text.trimmed().toInt());
    else if (auto *t = qobject_cast<QPlainTextEdit *>(widget))
        t->setPlainText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(widget))
        t->setPlainText(text);
    else
        widget->setWindowTitle(text);
}

QVariant InputValue(const QWidget *control)
{
    if (!control)
        return {};
    // A masked edit's text leaves out what reads as its blanks: "0.0200" and "0.0020"
    // would read alike where the blank is '0'. What it shows tells them apart.
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->isReadOnly() ? QVariant()
                                  : QVariant(edit->inputMask().isEmpty() ? edit->text() : edit->displayText());
    if (const auto *text = qobject_cast<const QTextEdit *>(control))
        return text->isReadOnly() ? QVariant() : QVariant(text->toPlainText());
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->isReadOnly() ? QVariant() : QVariant(plain->toPlainText());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->isReadOnly() ? QVariant() : QVariant(spin->text());
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable() ? QVariant(combo->currentText()) : QVariant(combo->currentIndex());
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        return int(box->checkState());
    if (const auto *radio = qobject_cast<const QRadioButton *>(control))
        return radio->isChecked();
    if (const auto *slider = qobject_cast<const QSlider *>(control))
        return slider->value();
    // Qt's other classes with a user property are no input (a push button's state);
    // the suite's own controls declare theirs as what the user sets.
    const QMetaProperty user = control->metaObject()->userProperty();
    if (!user.isValid() || QByteArray(user.enclosingMetaObject()->className()).startsWith('Q'))
        return {};
    return user.read(control);
}

} // namespace platform
