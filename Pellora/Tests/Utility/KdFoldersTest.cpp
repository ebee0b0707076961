// File and folder tests: existence, removal without following links, save-location rules,
// folder creation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

#include "KD_Func.h"
#include "KdTestEnv.h"
#include "PelUtilsMethod.h"
#include "UtilityTestBundle.h"

namespace {

// Converts the test environment's home path for use with Qt; the fixture's root and the Library
// and Pictures folders of the rules table lie below it.
QString home() { return QString::fromStdString(kdtest::privateHome()); }

// Gives each test its own folder, so files left by one test cannot change what another lists or
// finds.
class KdFolders : public ::testing::Test {
protected:
    // Builds the folder name from the running test, so ExistsAndDirectory works in
    // folders-ExistsAndDirectory.
    void SetUp() override {
        root = home() + QStringLiteral("/folders-") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // No TearDown cleans up, so whatever an earlier run left under the same name must go
        // before the folder is made; a stale file would appear in the directory listing.
        QDir(root).removeRecursively();
        utiltest::makeFolder(root);
    }
    QString root;
};

TEST_F(KdFolders, ExistsAndDirectory) {
    const QString file = utiltest::writeFile(root + QStringLiteral("/a.txt"), "abc");
    EXPECT_TRUE(KD_Func::isExistsFile(file));
    // Existence covers folders as well as files; only isDirectory tells the two apart.
    EXPECT_TRUE(KD_Func::isExistsFile(root));
    EXPECT_FALSE(KD_Func::isExistsFile(root + QStringLiteral("/missing")));
    EXPECT_FALSE(KD_Func::isExistsFile(QString()));
    EXPECT_TRUE(KD_Func::isDirectory(root));
    EXPECT_FALSE(KD_Func::isDirectory(file));
    EXPECT_FALSE(KD_Func::isDirectory(QString()));
    EXPECT_EQ(PelUtilsMethod::fileBytesByPath(file), 3);
    // A missing file has size 0, just like an empty one. Callers that must tell them apart can use
    // dataFromPath, which returns no value for a missing path.
    EXPECT_EQ(PelUtilsMethod::fileBytesByPath(root + QStringLiteral("/missing")), 0);
    EXPECT_EQ(PelUtilsMethod::dataFromPath(file), QByteArray("abc"));
    EXPECT_FALSE(PelUtilsMethod::dataFromPath(root + QStringLiteral("/missing")).has_value());
}

TEST_F(KdFolders, DirectoryFilesListsOnlyNonFolders) {
    utiltest::writeFile(root + QStringLiteral("/b.pdf"), "x");
    // A dot file must be listed too; only the folder "sub" is left out.
    utiltest::writeFile(root + QStringLiteral("/.a"), "x");
    utiltest::makeFolder(root + QStringLiteral("/sub"));
    const auto names = KD_Func::directoryFilesAtPath(root);
    ASSERT_TRUE(names.has_value());
    // The comparison includes order: ".a" comes before "b.pdf" although it was written second.
    EXPECT_EQ(*names, (QStringList{QStringLiteral(".a"), QStringLiteral("b.pdf")}));

    // An empty folder gives an empty list, while a path that is not a folder gives no value at
    // all, so the two outcomes stay distinct.
    const auto empty = KD_Func::directoryFilesAtPath(root + QStringLiteral("/sub"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(KD_Func::directoryFilesAtPath(root + QStringLiteral("/b.pdf")).has_value());
}

// The tree holds a file and a link to a folder beside the tree. Removal has to delete the link
// itself and must not descend through it.
TEST_F(KdFolders, RemoveFileRemovesTreeButNotLinkTargets) {
    const QString outside = utiltest::makeFolder(root + QStringLiteral("/outside"));
    const QString keep = utiltest::writeFile(outside + QStringLiteral("/keep.txt"), "precious");
    const QString tree = utiltest::makeFolder(root + QStringLiteral("/tree/deep"));
    utiltest::writeFile(tree + QStringLiteral("/f"), "x");
    // The link sits one level inside the tree, so this exercises the recursive part of the removal
    // and not just the path passed in.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(tree + QStringLiteral("/link")).constData()), 0);

    EXPECT_TRUE(KD_Func::isRemoveFile(root + QStringLiteral("/tree")));
    EXPECT_FALSE(KD_Func::isExistsFile(root + QStringLiteral("/tree")));
    EXPECT_TRUE(QFile::exists(keep)) << "the link's target must be left alone";

    // The first call already removed the tree, so the same call now reports that there was nothing
    // to remove.
    EXPECT_FALSE(KD_Func::isRemoveFile(root + QStringLiteral("/tree"))) << "missing path";
}

TEST_F(KdFolders, ReadableWritableDirectoryNeedsOwnerBits) {
    const QString folder = utiltest::makeFolder(root + QStringLiteral("/rw"));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Mode 0700 gives the owner read, write and search permission, which is the accepted case.
    EXPECT_TRUE(KD_Func::isReadableWritableDirectory(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0500);
    // Mode 0500 takes away only the owner's write bit, and that alone is enough for a refusal.
    EXPECT_FALSE(KD_Func::isReadableWritableDirectory(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_FALSE(KD_Func::isReadableWritableDirectory(root + QStringLiteral("/missing")));
}

// Checks which folders are offered as save locations. Each refused row breaks one rule, and the
// last two rows show that ordinary existing folders pass.
TEST_F(KdFolders, DisplaysDirectoryRules) {
    // Made for real, so the "inside Library" row is refused for its place and not because it is
    // missing.
    const QString library = utiltest::makeFolder(home() + QStringLiteral("/Library/Caches"));
    const QString pictures = utiltest::makeFolder(home() + QStringLiteral("/Pictures"));
    // The folder "inner" has no leading dot itself; it is refused because its parent ".secret" has
    // one.
    const QString hiddenChild = utiltest::makeFolder(root + QStringLiteral("/.secret/inner"));
    const QString file = utiltest::writeFile(root + QStringLiteral("/plain.txt"), "x");

    // One row of the table; the name is printed on failure to show which rule broke.
    struct Case {
        const char* name;
        QString path;
        bool shown;
    };
    const Case cases[] = {
        {"user Library", home() + QStringLiteral("/Library"), false},
        {"inside Library", library, false},
        {"System", QStringLiteral("/System"), false},
        {"temporary folder", QDir::tempPath(), false},
        {"temporary folder with slash", QDir::tempPath() + QLatin1Char('/'), false},
        {"inside a dot folder", hiddenChild, false},
        {"a file", file, false},
        {"empty", QString(), false},
        {"missing", root + QStringLiteral("/none"), false},
        {"Pictures", pictures, true},
        {"plain folder", root, true},
    };
    for (const Case& c : cases) EXPECT_EQ(KD_Func::isDisplaysDirectory(c.path), c.shown) << c.name;
}

// Every level of the path counts, so "/System/Library/Fonts" matches through its parent
// "/System/Library". Whole names are compared, which is why "/LibraryX" does not match.
TEST(KdLibrary, AncestorsBelowRootAreCompared) {
    EXPECT_TRUE(KD_Func::isLibraryDirectory(QStringLiteral("/Library")));
    EXPECT_TRUE(KD_Func::isLibraryDirectory(QStringLiteral("/System/Library/Fonts")));
    // Covers the Library folder in the user's home, with a trailing slash that must not disturb
    // the comparison.
    EXPECT_TRUE(KD_Func::isLibraryDirectory(QDir::homePath() + QStringLiteral("/Library/Preferences/")));
    EXPECT_FALSE(KD_Func::isLibraryDirectory(QStringLiteral("/")));
    EXPECT_FALSE(KD_Func::isLibraryDirectory(QStringLiteral("/LibraryX")));
    EXPECT_FALSE(KD_Func::isLibraryDirectory(QString()));
}

TEST_F(KdFolders, MakeTargetDirectoryCreatesAllMissingLevels) {
    const QString target = root + QStringLiteral("/one/two/three");
    EXPECT_TRUE(KD_Func::checkAndMakeTargetDirectory(target));
    EXPECT_TRUE(KD_Func::isDirectory(target));
    // Success means that the folder is there afterwards, not that this call created it.
    EXPECT_TRUE(KD_Func::checkAndMakeTargetDirectory(target)) << "an existing folder";
}

TEST_F(KdFolders, MakeTargetDirectoryStopsAtALevelThatCannotBeMade) {
    // The second level is a file, so nothing can be created below it.
    utiltest::writeFile(root + QStringLiteral("/blocker"), "x");
    // Creation fails at "below", the first level under the file, so "more" is never reached and
    // the whole call returns false.
    EXPECT_FALSE(KD_Func::checkAndMakeTargetDirectory(root + QStringLiteral("/blocker/below/more")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/blocker/below")));
}

TEST(KdMakeTarget, RelativePathIsRefused) {
    // A relative path would resolve against the current folder, so that is where a wrongly created
    // "relative" would show up.
    const QString before = QDir::currentPath();
    EXPECT_FALSE(KD_Func::checkAndMakeTargetDirectory(QStringLiteral("relative/folder")));
    EXPECT_FALSE(QFile::exists(before + QStringLiteral("/relative")));
    EXPECT_FALSE(KD_Func::checkAndMakeTargetDirectory(QString()));
}

TEST(KdStandardFolders, PictureFolderPrefersHomePictures) {
    // The folder has to exist before the comparison, because canonicalPath returns an empty string
    // for a missing path.
    utiltest::makeFolder(QDir::homePath() + QStringLiteral("/Pictures"));
    EXPECT_EQ(KD_Func::defaultPictureFolder(), QDir(QDir::homePath() + QStringLiteral("/Pictures")).canonicalPath());
}

// Lookups return the path of the .desktop file, not the command in its Exec line. The entries go
// below XDG_DATA_HOME, so that variable has to be set for the test.
TEST(KdStandardFolders, ApplicationsAreFoundThroughDesktopEntries) {
    const QString apps = utiltest::makeFolder(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
    utiltest::writeFile(apps + QStringLiteral("/notes.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Evernote\nExec=notes %F\n");
    // Only this entry declares the mailto scheme in its MimeType, so it is the mail application
    // while no default is set.
    utiltest::writeFile(apps + QStringLiteral("/mailer.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Mailer\nMimeType=text/plain;x-scheme-handler/mailto;\n");
    // The file is called notes.desktop, so the match comes from the Name line and not from the
    // file name.
    EXPECT_EQ(KD_Func::defaultEvernotePath(), apps + QStringLiteral("/notes.desktop"));
    EXPECT_EQ(KD_Func::defaultMailAppPath(), apps + QStringLiteral("/mailer.desktop"));

    // A default set in mimeapps.list wins over any other entry that can handle the scheme.
    utiltest::writeFile(apps + QStringLiteral("/other.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Other\nMimeType=x-scheme-handler/mailto;\n");
    // The first default has no desktop file and must be skipped, which leaves other.desktop as the
    // first usable one.
    utiltest::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                        "[Default Applications]\nx-scheme-handler/mailto=missing.desktop;other.desktop;\n");
    EXPECT_EQ(KD_Func::defaultMailAppPath(), apps + QStringLiteral("/other.desktop"));
    EXPECT_TRUE(KD_Func::applicationPathNamed(QStringLiteral("Nothing")).isEmpty());
}

}  // namespace
