/*
 * Runs GoogleTest inside a QApplication whose block ends before teardown, so Qt shuts down while
 * the private home still exists.
 */
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "KdTestEnv.h"

int main(int argc, char** argv) {
    kdtest::setUpPrivateHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    kdtest::tearDownPrivateHome();
    return rc;
}
