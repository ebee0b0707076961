/*
 * Drives the static logger KdiLogger and reads the log file back after each step. A suitable file
 * that exists beforehand switches logging on and is emptied; a missing or unsuitable one leaves it
 * off and is not touched. The logger is shared by the whole process, so the fixture releases it
 * around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Log/KdiLogger.h"
#include "LogTestUtil.h"

using Kdi::KdiLogger;
using namespace ipvextest;

namespace {

// Release comes first because createLogger changes nothing while a logger is active, and again at
// the end so that no later test inherits this one's file.
class KdiLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { KdiLogger::releaseLogger(); }
    void TearDown() override { KdiLogger::releaseLogger(); }
};

TEST_F(KdiLoggerTest, MissingFileKeepsLoggingOffAndCreatesNothing) {
    std::string path = tempPath("absent.log");
    KdiLogger::createLogger(path.c_str());
    EXPECT_FALSE(KdiLogger::isLogOn());
    KdiLogger::writeLog("nothing %d", 1);
    struct stat st {};
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST_F(KdiLoggerTest, ExistingFileIsEmptiedThenReceivesLines) {
    std::string path = tempPath("switch.log");
    writeBytes(path, {'o', 'l', 'd', '\n'});
    KdiLogger::createLogger(path.c_str());
    ASSERT_TRUE(KdiLogger::isLogOn());
    EXPECT_EQ(readText(path), "");
    KdiLogger::writeLog("%s=%d", "answer", 42);
    KdiLogger::writeLog("second");
    EXPECT_EQ(readText(path), "answer=42\nsecond\n");  // flushed per line
}

TEST_F(KdiLoggerTest, SecondCreateWhileActiveChangesNothing) {
    std::string first = tempPath("first.log"), second = tempPath("second.log");
    writeBytes(first, {});
    writeBytes(second, {'k', 'e', 'e', 'p'});
    KdiLogger::createLogger(first.c_str());
    // Had this call taken effect, it would have emptied the second file, so the surviving "keep"
    // proves it was ignored.
    KdiLogger::createLogger(second.c_str());
    KdiLogger::writeLog("line");
    EXPECT_EQ(readText(first), "line\n");
    EXPECT_EQ(readText(second), "keep");
    KdiLogger::releaseLogger();
    EXPECT_FALSE(KdiLogger::isLogOn());
}

TEST_F(KdiLoggerTest, LongLineIsCutTo2047Characters) {
    std::string path = tempPath("long.log");
    writeBytes(path, {});
    KdiLogger::createLogger(path.c_str());
    std::string text(3000, 'x');
    // Index 2046 is the last of the 2047 characters kept, so the y there and the newline after it
    // fix the cut to the exact character.
    text[2046] = 'y';
    KdiLogger::writeLog("%s", text.c_str());
    std::string got = readText(path);
    ASSERT_EQ(got.size(), 2048u);
    EXPECT_EQ(got[2046], 'y');
    EXPECT_EQ(got[2047], '\n');
}

TEST_F(KdiLoggerTest, UnsafeFilesAreRefused) {
    std::string target = tempPath("target.log");
    writeBytes(target, {'s', 'a', 'f', 'e'});
    std::string link = tempPath("link.log");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    KdiLogger::createLogger(link.c_str());
    EXPECT_FALSE(KdiLogger::isLogOn());
    EXPECT_EQ(readText(target), "safe");  // not truncated through the link

    std::string shared = tempPath("shared.log");
    writeBytes(shared, {'s'});
    // chmod is not subject to the umask, so the file really is writable by group and others.
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    KdiLogger::createLogger(shared.c_str());
    EXPECT_FALSE(KdiLogger::isLogOn());
    EXPECT_EQ(readText(shared), "s");

    std::string fifo = tempPath("fifo.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits for a reader, and there is none here.
    KdiLogger::createLogger(fifo.c_str());  // must not block
    EXPECT_FALSE(KdiLogger::isLogOn());

    std::string dir = tempPath("dir.log");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    KdiLogger::createLogger(dir.c_str());
    EXPECT_FALSE(KdiLogger::isLogOn());
}

}  // namespace
