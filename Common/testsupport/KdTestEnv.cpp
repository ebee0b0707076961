/*
 * Builds a throwaway home and points the environment at it; gHome carries its path from setup to
 * teardown.
 */
#include "KdTestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace kdtest {
namespace {
std::string gHome;

std::string makeDir(const std::string& parent, const char* name) {
    std::string path = parent + "/" + name;
    if (::mkdir(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot create " + path);
    return path;
}
}  // namespace

void setUpPrivateHome() {
    // Read before TMPDIR is redirected below, so the folder lands in the caller's temporary
    // directory, or in /tmp when that is unset or empty.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kdtest.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    gHome = pattern;
    ::setenv("HOME", gHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", makeDir(gHome, "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", makeDir(gHome, "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", makeDir(gHome, "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", makeDir(gHome, "runtime").c_str(), 1);
    ::setenv("TMPDIR", makeDir(gHome, "tmp").c_str(), 1);
}

const std::string& privateHome() { return gHome; }

void tearDownPrivateHome() {
    if (gHome.empty()) return;
    std::error_code ec;
    // With ec a failed removal does not throw, so the test result still gets returned.
    std::filesystem::remove_all(gHome, ec);
    gHome.clear();
}

}  // namespace kdtest
