// The agent's utilities: paths of the application, its settings file and the data source,
// the binding to the key query, the settings record, and the per-user lock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/PropertyList.h"
#include "PerchApp_Utility.h"

namespace {

// Removes what an earlier run left under the name, so a test starts from an empty folder. Tests
// must use different names, since one call would wipe another's files.
QString tempFolder(const char* name) {
    const QString folder = QDir::tempPath() + QLatin1Char('/') + QLatin1String(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// WriteOnly creates the file empty. A failed assertion here ends only this helper, and the calling
// test goes on with the failure recorded.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(PerchUtility, SettingsFileIsTheExtensionlessOneOnlyWhenBothExistOnNewerSystems) {
    const QString folder = tempFolder("perch-prefs");
    const QString id = QStringLiteral("com.example.pellora");
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, id, 0x1080), folder + "/" + id + ".plist");
    touch(folder + "/" + id + ".plist");
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, id, 0x1080), folder + "/" + id + ".plist");
    // With both files present, version 0x1080 selects the one without extension, while 0x1075 and
    // 0 keep ".plist". An empty identifier gives an empty path.
    touch(folder + "/" + id);
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, id, 0x1080), folder + "/" + id);
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, id, 0x1075), folder + "/" + id + ".plist");
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, id, 0), folder + "/" + id + ".plist");
    EXPECT_EQ(PerchApp_Utility::plistPathFor(folder, QString(), 0x1080), QString());
}

TEST(PerchUtility, ApplicationAndDataSourceLieBesideTheAgentInTheInstalledTree) {
    EXPECT_EQ(PerchApp_Utility::mainAppPathFor("/opt/kd/bin/PerchApp", "Pellora"), "/opt/kd/bin/Pellora");
    EXPECT_EQ(PerchApp_Utility::mainAppPathFor("/opt/kd/bin/PerchApp", QString()), QString());
    // A name is joined to the agent's folder only when it cannot lead elsewhere: "../sbin/x" gives
    // an empty path instead of /opt/kd/sbin/x.
    EXPECT_EQ(PerchApp_Utility::mainAppPathFor("/opt/kd/bin/PerchApp", "../sbin/x"), QString());
    EXPECT_EQ(PerchApp_Utility::mainAppPathFor(QString(), "Pellora"), QString());
    EXPECT_EQ(PerchApp_Utility::dataSourceBundlePathFor("/opt/kd/bin/PerchApp", "T20.ds"), "/opt/kd/lib/twain/T20.ds");
    EXPECT_EQ(PerchApp_Utility::dataSourceBundlePathFor("/opt/kd/bin/PerchApp", ".."), QString());
    EXPECT_EQ(PerchApp_Utility::dataSourceBundlePathFor("/opt/kd/bin/PerchApp", "a/b.ds"), QString());
    EXPECT_EQ(PerchApp_Utility::stripPathExtension("T20.ds"), "T20");
    EXPECT_EQ(PerchApp_Utility::stripPathExtension("Pellora"), "Pellora");
    EXPECT_EQ(PerchApp_Utility::stripPathExtension(".hidden"), ".hidden");
}

TEST(PerchUtility, DataSourceInstalledLaterIsBoundByTheNextPoll) {
    const QString bundle = tempFolder("perch-ds") + QStringLiteral("/T20.ds");
    PerchDataSourceBinding binding(bundle);
    // Both start at 99 so that the zeros below prove that a failed check writes its outputs and
    // does not leave them untouched.
    int key = 99;
    int location = 99;
    EXPECT_EQ(binding.check(&key, &location), PerchApp_Utility::kStatusNoScanner);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(binding.function(), nullptr);

    QDir().mkpath(bundle);
    ASSERT_TRUE(kd::PropertyList::writeDictionary(bundle + "/Info.plist",
                                                  {{QStringLiteral("CFBundleExecutable"), QStringLiteral("T20.so")}}));
    // One binding object serves all the checks: a failure must not be remembered, or the binary
    // copied in next would stay unnoticed.
    EXPECT_EQ(binding.check(&key, &location), PerchApp_Utility::kStatusNoScanner);  // no binary yet
    ASSERT_TRUE(QFile::copy(QStringLiteral(PERCH_FAKE_DS), bundle + "/T20.so"));
    EXPECT_EQ(binding.check(&key, &location), PerchApp_Utility::kStatusOK);
    EXPECT_EQ(key, 0x10002);
    EXPECT_EQ(location, 7);
    // A null output pointer is answered with the no-scanner status even though the function is
    // bound by now.
    EXPECT_EQ(binding.check(&key, nullptr), PerchApp_Utility::kStatusNoScanner);
}

TEST(PerchUtility, BinaryNamesThatLeaveTheBundleAreRefused) {
    const QString folder = tempFolder("perch-ds-escape");
    const QString bundle = folder + QStringLiteral("/T20.ds");
    QDir().mkpath(bundle);
    // The outside library is a real, loadable copy, so the null function below comes from refusing
    // the name and not from a missing file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PERCH_FAKE_DS), folder + "/outside.so"));
    ASSERT_TRUE(kd::PropertyList::writeDictionary(
        bundle + "/Info.plist", {{QStringLiteral("CFBundleExecutable"), QStringLiteral("../outside.so")}}));
    PerchDataSourceBinding binding(bundle);
    EXPECT_EQ(binding.function(), nullptr);
}

TEST(PerchUtility, SettingsRecordReadsOnlyFromArchivedDictionaryData) {
    const QString folder = tempFolder("perch-record");
    const QString path = folder + "/app.plist";
    EXPECT_FALSE(PerchApp_Utility::readAppSetting(path));
    const QVariantMap record{{QStringLiteral("ZQ_AppState"), qint64(306)}};
    // The record is archived to bytes first and stored as one data value under its key; reading
    // undoes both layers, so 306 must survive the round trip.
    ASSERT_TRUE(kd::PropertyList::writeDictionary(path, {{QStringLiteral("ZQ_AppSetting"), kd::PropertyList::archive(record)}}));
    const auto read = PerchApp_Utility::readAppSetting(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(QStringLiteral("ZQ_AppState")).toLongLong(), 306);
    // Three failures at different layers follow: bytes that are no archive, a string where data
    // belongs, and a file that is no property list. Each gives an empty result.
    ASSERT_TRUE(kd::PropertyList::writeDictionary(path, {{QStringLiteral("ZQ_AppSetting"), QByteArray("garbage")}}));
    EXPECT_FALSE(PerchApp_Utility::readAppSetting(path));
    ASSERT_TRUE(kd::PropertyList::writeDictionary(path, {{QStringLiteral("ZQ_AppSetting"), QStringLiteral("text")}}));
    EXPECT_FALSE(PerchApp_Utility::readAppSetting(path));
    ASSERT_TRUE(kd::PropertyList::writeFileAtomically(path, "not a property list"));
    EXPECT_FALSE(PerchApp_Utility::readAppSetting(path));
}

TEST(PerchUtility, InstanceLockAdmitsOneAgentAndIsPrivate) {
    const QString folder = tempFolder("perch-lock");
    const int first = PerchApp_Utility::acquireInstanceLock(folder, QStringLiteral("PerchApp"));
    ASSERT_GE(first, 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/PerchApp.lock").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A lock that is already held gives -1, apart from the -2 for a folder or lock file that
    // cannot be used. The first descriptor is still open here, and asking again from the same
    // process makes no difference.
    EXPECT_EQ(PerchApp_Utility::acquireInstanceLock(folder, QStringLiteral("PerchApp")), -1);
    ::close(first);
    // The lock lasts as long as its descriptor: once that is closed, the same name can be locked
    // again.
    const int again = PerchApp_Utility::acquireInstanceLock(folder, QStringLiteral("PerchApp"));
    EXPECT_GE(again, 0);
    ::close(again);

    // The link points to a file that opens without trouble, so -2 shows that the link itself is
    // refused and not followed.
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(folder + "/Linked.lock").constData()), 0);
    EXPECT_EQ(PerchApp_Utility::acquireInstanceLock(folder, QStringLiteral("Linked")), -2);
    EXPECT_EQ(PerchApp_Utility::acquireInstanceLock(QStringLiteral("relative"), QStringLiteral("PerchApp")), -2);
    EXPECT_EQ(PerchApp_Utility::acquireInstanceLock(QString(), QStringLiteral("PerchApp")), -2);
}
