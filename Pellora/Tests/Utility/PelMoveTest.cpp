// Moving files: on one file system, across file systems (the rename answers EXDEV), and
// never over an existing destination.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <utime.h>

#include "KD_Func.h"
#include "KdTestEnv.h"
#include "PelUtilsMethod.h"
#include "PelUtilsTesting.h"
#include "UtilityTestBundle.h"

namespace {

int renameAcrossDevices(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

struct stat statOf(const QString& path) {
    // Zeroed first because the result of stat is ignored: for a missing path the mode and time
    // read as 0, and the comparisons with 0640 and 1000000000 then fail.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

class PelMove : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/move-") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files of an earlier run have to go first, or a page.pdf already moved to out would make
        // the next move refuse.
        QDir(root).removeRecursively();
        utiltest::makeFolder(root);
        source = utiltest::writeFile(root + QStringLiteral("/page.pdf"), "page contents");
        destination = root + QStringLiteral("/out/page.pdf");
        utiltest::makeFolder(root + QStringLiteral("/out"));
    }
    void TearDown() override { PelUtilsTesting::setRenameFunction(nullptr); }
    QString root, source, destination;
};

TEST_F(PelMove, SameFileSystem) {
    EXPECT_TRUE(PelUtilsMethod::enhancedMovePath(source, destination));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(destination), QByteArray("page contents"));
}

TEST_F(PelMove, AcrossFileSystemsCopiesContentsAndAttributesThenRemovesSource) {
    ::chmod(QFile::encodeName(source).constData(), 0640);
    // Access and modification time both lie far in the past, so a copy that merely received the
    // current time fails the check on st_mtim.
    const struct utimbuf times {1000000000, 1000000000};
    ::utime(QFile::encodeName(source).constData(), &times);
    PelUtilsTesting::setRenameFunction(&renameAcrossDevices);

    EXPECT_TRUE(PelUtilsMethod::enhancedMovePath(source, destination));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(destination), QByteArray("page contents"));
    const struct stat st = statOf(destination);
    // The mask drops the file type bits and keeps the permission bits: a regular file's 0100640
    // becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(PelMove, NeverReplacesAnExistingDestination) {
    utiltest::writeFile(destination, "older file");
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(source, destination));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(destination), QByteArray("older file"));
    EXPECT_TRUE(QFile::exists(source));

    // The failed first attempt left the source in place, so it serves again. This time the rename
    // only answers EXDEV, so the copying route itself has to respect the older file.
    PelUtilsTesting::setRenameFunction(&renameAcrossDevices);
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(source, destination));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(destination), QByteArray("older file"));
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(PelMove, DoesNotWriteThroughALinkAtTheDestination) {
    // The link leads to an existing file, so a copy that simply opened the destination for writing
    // would follow it and overwrite "keep".
    const QString victim = utiltest::writeFile(root + QStringLiteral("/victim"), "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(destination).constData()), 0);
    PelUtilsTesting::setRenameFunction(&renameAcrossDevices);
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(source, destination));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(victim), QByteArray("keep"));
}

TEST_F(PelMove, RefusesMissingOrEmptyPaths) {
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(root + QStringLiteral("/missing"), destination));
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(QString(), destination));
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(source, QString()));
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(PelMove, FailedCopyLeavesSourceAndNoPartialDestination) {
    // The destination folder is missing, so the copy cannot be created.
    PelUtilsTesting::setRenameFunction(&renameAcrossDevices);
    const QString nowhere = root + QStringLiteral("/no-such-folder/page.pdf");
    EXPECT_FALSE(PelUtilsMethod::enhancedMovePath(source, nowhere));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(PelMove, EmptyFileMovesAcrossFileSystems) {
    // With no bytes to read, the copy meets the end of the file at once; that has to count as a
    // finished copy and not as a read error.
    const QString empty = utiltest::writeFile(root + QStringLiteral("/empty"), QByteArray());
    PelUtilsTesting::setRenameFunction(&renameAcrossDevices);
    EXPECT_TRUE(PelUtilsMethod::enhancedMovePath(empty, destination));
    EXPECT_TRUE(QFile::exists(destination));
    EXPECT_FALSE(QFile::exists(empty));
}

}  // namespace
