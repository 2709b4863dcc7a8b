#pragma once
// Pictures of windows for a person to look at: written to VELDMARK_SNAPSHOT_DIR
// when it is set, else to the test's temporary folder.
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

// The folder (made if missing), or its subfolder sub: never one that another test
// process running at the same time writes into, unless the person asked for it.
inline QString snapshotDir(const QString &sub = QString())
{
    QString dir = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR", testsupport::tempRoot());
    if (!sub.isEmpty())
        dir += '/' + sub;
    QDir().mkpath(dir);
    return dir;
}

inline void snapshot(QWidget &w, const QString &name)
{
    EXPECT_TRUE(w.grab().save(snapshotDir() + '/' + name + ".png"));
}
