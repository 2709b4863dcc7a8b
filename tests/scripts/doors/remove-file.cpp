// planted: client/shell/Planted.cpp
// found: in its source and in its object
#include <QFile>
bool forget(const QString &path)
{
    return QFile::remove(path);
}
