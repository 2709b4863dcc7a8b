// planted: lcr/Planted.cpp
#include <QByteArray>
#include <QFile>
// Truncate empties the file at opening; a short write gives false.
bool save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::Truncate | QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
