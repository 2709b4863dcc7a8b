// planted: client/calllog/Planted.cpp
#include <QByteArray>
#include <QFile>
// ReadWrite keeps the old content at opening, so resize(0) drops it first.
bool save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(0) && f.write(bytes) == bytes.size();
}
