// planted: client/tariffs/Planted.cpp
// found: in its source and in its object
#include <QDir>
#include <QFile>
// Every tariff file of the folder, whoever's it is.
void clearTariffs(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.trf")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}
