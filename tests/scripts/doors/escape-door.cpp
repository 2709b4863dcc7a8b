// planted: lcr/windows/Planted.cpp
#include <QApplication>
#include <QDialog>
// Rejects each modal dialog among the top-level widgets, passing over other windows.
void endDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isModal())
            dialog->reject();
}
