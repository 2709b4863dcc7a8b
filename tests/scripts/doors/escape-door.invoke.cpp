// planted: client/shell/Planted.cpp
#include <QApplication>
#include <QMetaObject>
void endOpenDialog()
{
    if (QWidget *w = QApplication::activeModalWidget())
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
}
