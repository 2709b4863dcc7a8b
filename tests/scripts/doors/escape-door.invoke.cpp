// planted: client/shell/Planted.cpp
#include <QApplication>
#include <QMetaObject>
#include <QWidget>
// Queues reject by name on the active modal widget, to run from its event loop.
void endOpenDialog()
{
    if (QWidget *w = QApplication::activeModalWidget())
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
}
