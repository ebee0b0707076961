/*
 * Checks that the variables naming user folders point at existing directories under the private
 * test home, and that the runtime folder has mode 0700.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "KdTestEnv.h"

namespace fs = std::filesystem;

TEST(TestEnv, EveryUserFolderLiesInsideThePrivateHome) {
    const std::string home = kdtest::privateHome();
    ASSERT_FALSE(home.empty());
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(var);
        ASSERT_NE(value, nullptr) << var;
        // Searching from position 0 only makes this a prefix test: any other result is npos.
        EXPECT_EQ(std::string(value).rfind(home, 0), 0u) << var << "=" << value;
        EXPECT_TRUE(fs::is_directory(value)) << var;
    }
}

TEST(TestEnv, RuntimeFolderIsPrivateToTheUser) {
    struct stat st {};
    ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
