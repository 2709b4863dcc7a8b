#pragma once
// A stand-in for a tool a script calls (cmake, ctest, dpkg-query): a bash script put
// on the PATH the script runs with.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline void writeTool(const QString &path, const QByteArray &body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/usr/bin/env bash\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
}
