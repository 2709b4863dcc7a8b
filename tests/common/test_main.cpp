// Each test process gets its own XDG folders, so tests run in parallel and never
// touch the user's files, and a QApplication on the offscreen platform.
#include "tests/common/PrivateXdg.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {
int respond(const platform::MessageBoxRequest &r);
}

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + "/veldmark-test-XXXXXX");
    if (!root.isValid())
        return 2;
    testsupport::UsePrivateXdgFolders(root.path());
    qputenv("VELDMARK_TEST_ROOT", QFile::encodeName(root.path()));
    if (qEnvironmentVariableIsEmpty("VELDMARK_PROGRAM_DIR"))
        qputenv("VELDMARK_PROGRAM_DIR", VELDMARK_TEST_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetMessageBoxHandler(testsupport::respond);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
