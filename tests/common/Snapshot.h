#pragma once
// Pictures of windows for a person to look at: written to VELDMARK_SNAPSHOT_DIR
// when it is set, else to the test's temporary folder.
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

inline void snapshot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR", testsupport::tempRoot());
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + '/' + name + ".png"));
}
