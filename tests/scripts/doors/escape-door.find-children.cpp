// planted: monitor/windows/Planted.cpp
#include <QDialog>
// Rejects every dialog below the window, at any depth, modal or not.
void endDialogsOf(QWidget *window)
{
    for (QDialog *dialog : window->findChildren<QDialog *>())
        dialog->reject();
}
