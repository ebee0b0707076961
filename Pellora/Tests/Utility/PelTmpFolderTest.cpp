// The private temporary page folder: where it lies, its mode, its subfolders, exclusive
// page files, and removal that leaves planted symbolic links' targets alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "KD_Func.h"
#include "KdTestEnv.h"
#include "PelUtilsMethod.h"
#include "UtilityTestBundle.h"

namespace {

// Follows the temporary page folder through creation, use and removal, and looks at the file
// system after the calls. The folder has to be created before page files or the Multi and Mail
// subfolders; until then those calls fail, and creating it again empties it. The fixture removes
// any folder left over and builds an outside folder with a precious file, which the planted links
// lead to and which must survive. modeOf and isLink use lstat, so they describe a link itself and
// not its target.
unsigned modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The answer is also false for a missing path, so the test of a replaced folder asks for a real
// directory as well.
bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

class PelTmpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder's name contains the device name, which comes from the bundle, so the bundle
        // has to be installed before removeTmpFolder can find the right folder.
        utiltest::installMainBundle();
        PelUtilsMethod::removeTmpFolder();
        outside = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/outside");
        QDir(outside).removeRecursively();
        utiltest::makeFolder(outside);
        precious = utiltest::writeFile(outside + QStringLiteral("/precious.txt"), "keep me");
    }
    QString outside, precious;
};

TEST_F(PelTmpFolder, PathIsPrivateAndNamedAfterTheDevice) {
    const QString folder = PelUtilsMethod::tmpImageFolderPath();
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Pellora/Pel_T20_Tmp"));
    // The %d stays in the path as plain text, a place for the page number; tmpImageFilePath(7)
    // returns the same path with 7 filled in.
    EXPECT_EQ(PelUtilsMethod::tmpBaseImageFilePath(), folder + QStringLiteral("/tmpImg_%d"));
    EXPECT_EQ(PelUtilsMethod::tmpImageFilePath(7), folder + QStringLiteral("/tmpImg_7"));
    // The system's temporary folder is usually writable by other users, so pages must not lie
    // below it.
    EXPECT_FALSE(folder.startsWith(QDir::tempPath()));

    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    EXPECT_TRUE(KD_Func::isDirectory(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(PelUtilsMethod::userTemporaryDirectory()), 0700u);
}

TEST_F(PelTmpFolder, CreateEmptiesTheFolder) {
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    // A page left here would also block the next scan, because createTmpImageFile refuses a number
    // whose file exists.
    utiltest::writeFile(PelUtilsMethod::tmpImageFilePath(0), "old page");
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    EXPECT_FALSE(QFile::exists(PelUtilsMethod::tmpImageFilePath(0)));
}

TEST_F(PelTmpFolder, PlantedLinkInsideIsRemovedButItsTargetStays) {
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    // The link takes the name of a page file but leads to a folder. A recursive removal that
    // followed it would empty the outside folder.
    const QString link = PelUtilsMethod::tmpImageFolderPath() + QStringLiteral("/tmpImg_3");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);

    PelUtilsMethod::removeTmpFolder();
    EXPECT_FALSE(QFile::exists(PelUtilsMethod::tmpImageFolderPath()));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(precious), QByteArray("keep me"));

    // Planted a second time because createTmpFolder does its own emptying, which has to treat
    // links in the same way as removeTmpFolder.
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    // QFile::exists follows links and would describe the outside folder, so the link itself is
    // looked for.
    EXPECT_FALSE(isLink(link));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(precious), QByteArray("keep me"));
}

TEST_F(PelTmpFolder, LinkPlantedAsTheFolderItselfIsReplacedNotFollowed) {
    // Creating and then removing leaves the parent folders in place and the folder's own name
    // free, which symlink needs.
    PelUtilsMethod::createTmpFolder(false);
    PelUtilsMethod::removeTmpFolder();
    const QString folder = PelUtilsMethod::tmpImageFolderPath();
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder).constData()), 0);

    PelUtilsMethod::removeTmpFolder();  // not a real folder: left as it is
    EXPECT_EQ(PelUtilsMethod::dataFromPath(precious), QByteArray("keep me"));
    // At this point the folder's path still leads to the outside folder, so a page file made
    // through it would appear there as tmpImg_0; the next check looks for exactly that.
    EXPECT_EQ(PelUtilsMethod::createTmpImageFile(0), -1) << "page files never go through the link";
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/tmpImg_0")));

    // Creation, unlike removal, has to deal with the link: it takes the link away and puts a real
    // folder in its place.
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    EXPECT_FALSE(isLink(folder));
    EXPECT_TRUE(KD_Func::isDirectory(folder));
    EXPECT_EQ(PelUtilsMethod::dataFromPath(precious), QByteArray("keep me"));
}

TEST_F(PelTmpFolder, PageFilesAreCreatedExclusively) {
    EXPECT_EQ(PelUtilsMethod::createTmpImageFile(0), -1) << "no folder yet";
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    const int fd = PelUtilsMethod::createTmpImageFile(0);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(PelUtilsMethod::tmpImageFilePath(0)), 0600u);
    // Cleared so that EEXIST can only come from the next call. The check of errno has to follow
    // directly, before another call changes it.
    errno = 0;
    EXPECT_EQ(PelUtilsMethod::createTmpImageFile(0), -1);
    EXPECT_EQ(errno, EEXIST);

    const QString link = PelUtilsMethod::tmpImageFilePath(1);
    // The target exists and is writable, so an ordinary open would succeed and reach the precious
    // file. Exclusive creation fails on a link, whatever it leads to.
    ASSERT_EQ(::symlink(QFile::encodeName(precious).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(PelUtilsMethod::createTmpImageFile(1), -1);
    EXPECT_EQ(PelUtilsMethod::dataFromPath(precious), QByteArray("keep me"));
}

TEST_F(PelTmpFolder, MultiAndMailSubfolders) {
    // An empty path is the sign of failure. Callers have to test for it, or a file name added to
    // it would point to the root folder.
    EXPECT_TRUE(PelUtilsMethod::createAndMultiFolderPath().isEmpty()) << "no temporary page folder yet";
    EXPECT_TRUE(PelUtilsMethod::createAndMailFolderPath().isEmpty());

    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(false));
    const QString multi = PelUtilsMethod::createAndMultiFolderPath();
    EXPECT_EQ(multi, PelUtilsMethod::tmpImageFolderPath() + QStringLiteral("/Multi"));
    EXPECT_TRUE(KD_Func::isDirectory(multi));
    EXPECT_EQ(PelUtilsMethod::createAndMultiFolderPath(), multi) << "made once, then reused";
    const QString mail = PelUtilsMethod::createAndMailFolderPath();
    EXPECT_EQ(mail, PelUtilsMethod::tmpImageFolderPath() + QStringLiteral("/Mail"));
    EXPECT_TRUE(KD_Func::isDirectory(mail));

    // Both subfolders lie in the same folder, so removing Multi must leave Mail alone.
    PelUtilsMethod::removeMultiFolder();
    EXPECT_FALSE(QFile::exists(multi));
    EXPECT_TRUE(KD_Func::isDirectory(mail));
}

TEST_F(PelTmpFolder, SendPluginFolderIsRememberedUntilReplaced) {
    // Passing true makes a folder, and passing false returns the remembered one. Unlike Multi and
    // Mail this works without the page folder, which SetUp has just removed.
    const QString first = PelUtilsMethod::createAndSendPluginFolderPath(true);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(KD_Func::isDirectory(first));
    EXPECT_EQ(modeOf(first), 0700u);
    EXPECT_EQ(PelUtilsMethod::createAndSendPluginFolderPath(false), first);

    // With true, createTmpFolder also replaces the remembered send folder, so the next call with
    // false returns a new path. In the other tests the argument is false.
    ASSERT_TRUE(PelUtilsMethod::createTmpFolder(true));
    const QString second = PelUtilsMethod::createAndSendPluginFolderPath(false);
    EXPECT_NE(second, first);
    EXPECT_TRUE(KD_Func::isDirectory(second));
    EXPECT_TRUE(KD_Func::isDirectory(first)) << "an older folder is not deleted here";
}

}  // namespace
