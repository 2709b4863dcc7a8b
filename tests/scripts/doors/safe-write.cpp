// planted: server/DataItems.cpp
#include <QByteArray>
#include <QSaveFile>
// QSaveFile writes to a temporary file, and commit puts it in place.
bool save(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
