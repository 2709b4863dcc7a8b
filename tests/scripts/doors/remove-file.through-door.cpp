// planted: lcr/Planted.cpp
// found: in its source and in its object
#include "platform/core/DurableFile.h"
#include <QDirIterator>
// The door takes one name: names a listing gave are files nobody named.
void clearReports(const QString &folder)
{
    QDirIterator it(folder, {QStringLiteral("*.htm")}, QDir::Files);
    while (it.hasNext())
        platform::RemoveFile(it.next());
}
