/*
 * Runs the GoogleTest suite between creating and removing the private home.
 */
#include <gtest/gtest.h>

#include "KdTestEnv.h"

int main(int argc, char** argv) {
    kdtest::setUpPrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    kdtest::tearDownPrivateHome();
    return rc;
}
