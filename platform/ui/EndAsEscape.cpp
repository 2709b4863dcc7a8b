#include "platform/ui/EndAsEscape.h"

#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

constexpr const char *kEndsByItself = "platformEndsByItself";

// A window that ends by itself after its Escape no longer asks: it is waited for.
bool isEnding(const QWidget *w)
{
    return w && w->property(kEndsByItself).toBool();
}

bool isOver(const QWidget *w, const QWidget *keep)
{
    return w && w != keep && w->isVisible() && !isEnding(w);
}

} // namespace

bool EndAsEscape(QWidget *window)
{
    QPointer<QWidget> w(window);
    if (!w || !w->isVisible())
        return true;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        // The box's own Escape clicks the button it took for Escape; a box that has
        // none ignores it, and is then rejected.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        if (w && w->isVisible())
            box->reject();
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
        dialog->reject();
    } else {
        w->close();
    }
    return !w || !w->isVisible() || isEnding(w);
}

void SetEndingByItself(QWidget *window, bool ending)
{
    if (window)
        window->setProperty(kEndsByItself, ending);
}

QWidget *WindowAskingOver(const QWidget *keep)
{
    if (QWidget *popup = QApplication::activePopupWidget(); isOver(popup, keep))
        return popup;
    if (QWidget *modal = QApplication::activeModalWidget(); isOver(modal, keep))
        return modal;
    // The project's dialogs as tests run them (shown, not modal, DoModal waiting).
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<Dialog *>(w); dialog && dialog->IsRunningModal() && isOver(w, keep))
            return w;
    return nullptr;
}

bool NothingToLoseOver(const QWidget *keep)
{
    bool asking = false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!isOver(w, keep))
            continue;
        auto *dialog = dynamic_cast<Dialog *>(w);
        if (w->windowType() == Qt::Popup) {
            asking = true;
            continue;
        }
        if (!w->isModal() && !(dialog && dialog->IsRunningModal()))
            continue;
        if (!dialog || !dialog->HoldsNothingToLose())
            return false;
        asking = true;
    }
    return asking;
}

bool EndWindowsAskingOver(const QWidget *keep)
{
    while (QWidget *w = WindowAskingOver(keep))
        if (!EndAsEscape(w))
            return false;
    return true;
}

} // namespace platform
