// Removal of an output plug-in: only "<name>.plugin" folders directly in the plug-ins
// folder, never through links, and success only when the folder is really gone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "KD_Func.h"
#include "KdTestEnv.h"
#include "PelUtilsMethod.h"
#include "PelUtilsTesting.h"
#include "UtilityTestBundle.h"

namespace {

QString gRunnerHelper;
QStringList gRunnerArguments;
int gRunnerCalls = 0;

// Deletes nothing and returns a non-zero code, which the caller has to report as a failure.
int runnerThatCancels(const QString& helper, const QStringList& arguments) {
    gRunnerHelper = helper;
    gRunnerArguments = arguments;
    ++gRunnerCalls;
    return 126;  // the administrator prompt was dismissed
}

// Really deletes the folder named by the first argument, with the rights of the test process, and
// turns the outcome into an exit code: 0 when it is gone, 1 when the removal failed.
int runnerThatRemoves(const QString& helper, const QStringList& arguments) {
    gRunnerHelper = helper;
    gRunnerArguments = arguments;
    ++gRunnerCalls;
    return QDir(arguments.value(0)).removeRecursively() ? 0 : 1;
}

int runnerThatClaimsSuccess(const QString&, const QStringList&) {
    ++gRunnerCalls;
    return 0;  // says done, removes nothing
}

class PelPrivileges : public ::testing::Test {
protected:
    void SetUp() override {
        plugIns = utiltest::installMainBundle() + QStringLiteral("/PlugIns");
        // Tests leave entries such as Evil.plugin and File.plugin behind, so each one starts from
        // an emptied folder.
        QDir(plugIns).removeRecursively();
        utiltest::makeFolder(plugIns);
        plugin = utiltest::makeFolder(plugIns + QStringLiteral("/Share.plugin/Contents"));
        // The call above also made the Contents folder inside. The path to remove is the .plugin
        // folder one level up.
        plugin = plugIns + QStringLiteral("/Share.plugin");
        outside = utiltest::makeFolder(QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/keep"));
        precious = utiltest::writeFile(outside + QStringLiteral("/data"), "keep");
        // Removal is refused without an authorization, so each test starts with one, and the test
        // of that refusal releases it itself.
        PelUtilsMethod::createSetupAuthorization();
        gRunnerCalls = 0;
    }
    // Runs after a failed ASSERT in the test body too, so a changed owner, a replaced runner or a
    // released authorization is put right in that case as well.
    void TearDown() override {
        ::chown(QFile::encodeName(plugIns).constData(), ::geteuid(), ::getegid());
        PelUtilsTesting::setPrivilegedRunner(nullptr);
        PelUtilsMethod::createSetupAuthorization();
    }
    // Makes the plug-ins folder look like a system-wide installation: owned by someone else.
    void makeSystemWide() {
        // Giving a folder to another user needs root rights on Linux. When the ASSERT fails it
        // leaves only this method; the calling test goes on, already marked as failed.
        ASSERT_EQ(::chown(QFile::encodeName(plugIns).constData(), 65534, 65534), 0);
    }
    QString plugIns, plugin, outside, precious;
};

TEST_F(PelPrivileges, BuiltInPlugInsFolderLiesInTheBundle) {
    EXPECT_EQ(PelUtilsMethod::builtInPlugInsPath(), plugIns);
}

TEST_F(PelPrivileges, OwnPluginIsRemovedDirectly) {
    // The plug-in contains a link to the outside folder. Removal has to delete the link itself;
    // following it would take the precious file along.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(plugin + QStringLiteral("/Contents/link")).constData()), 0);
    EXPECT_EQ(PelUtilsMethod::removeFileWithPrivileges(plugin), 0);
    EXPECT_FALSE(QFile::exists(plugin));
    EXPECT_TRUE(QFile::exists(precious));
    EXPECT_EQ(gRunnerCalls, 0);
}

TEST_F(PelPrivileges, MissingPluginCountsAsRemoved) {
    // The wanted state is already reached, so the result is 0, the same as after a real removal.
    EXPECT_EQ(PelUtilsMethod::removeFileWithPrivileges(plugIns + QStringLiteral("/Gone.plugin")), 0);
}

TEST_F(PelPrivileges, PathsOutsideThePlugInsFolderAreRefused) {
    // Each path breaks a rule: one lies outside the folder, one is a level too deep, and one has
    // the wrong extension.
    const QString elsewhere = utiltest::makeFolder(outside + QStringLiteral("/Other.plugin"));
    const QString nested = utiltest::makeFolder(plugin + QStringLiteral("/Inner.plugin"));
    const QString wrongExtension = utiltest::makeFolder(plugIns + QStringLiteral("/Share.bundle"));
    // This starts with the plug-ins path and ends in .plugin, yet resolves to Resources.plugin
    // beside PlugIns. Comparing the unresolved text alone would let it through.
    const QString dotted = plugIns + QStringLiteral("/../PlugIns/../Resources.plugin");
    for (const QString& path : {elsewhere, nested, wrongExtension, dotted, QString(), outside}) {
        EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(path), 0) << qPrintable(path);
    }
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFile::exists(nested));
    EXPECT_TRUE(QFile::exists(wrongExtension));
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(PelPrivileges, LinkOrFileNamedLikeAPluginIsRefused) {
    // Name and position fit the rule, so only a look at the type of the entry can refuse it.
    const QString link = plugIns + QStringLiteral("/Evil.plugin");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(link), 0);
    EXPECT_TRUE(QFile::exists(precious));
    const QString file = utiltest::writeFile(plugIns + QStringLiteral("/File.plugin"), "x");
    EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(file), 0);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(PelPrivileges, WithoutAuthorizationNothingIsRemoved) {
    // The folder still belongs to the process, so the missing authorization is what causes the
    // refusal here.
    PelUtilsMethod::releaseAuthorization();
    EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(plugin), 0);
    EXPECT_TRUE(QFile::exists(plugin));
}

TEST_F(PelPrivileges, SystemWidePluginGoesThroughTheHelper) {
    makeSystemWide();
    PelUtilsTesting::setPrivilegedRunner(&runnerThatRemoves);
    EXPECT_EQ(PelUtilsMethod::removeFileWithPrivileges(plugin), 0);
    EXPECT_EQ(gRunnerCalls, 1);
    EXPECT_TRUE(gRunnerHelper.endsWith(QStringLiteral("/lib/Pellora/PelPluginRemover")));
    // The helper receives exactly one argument, and it is built on the canonical folder path, with
    // links already resolved.
    EXPECT_EQ(gRunnerArguments, QStringList{QDir(plugIns).canonicalPath() + QStringLiteral("/Share.plugin")});
    EXPECT_FALSE(QFile::exists(plugin));
}

TEST_F(PelPrivileges, CancelledPromptKeepsThePlugin) {
    makeSystemWide();
    PelUtilsTesting::setPrivilegedRunner(&runnerThatCancels);
    EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(plugin), 0);
    EXPECT_TRUE(QFile::exists(plugin));
}

TEST_F(PelPrivileges, SuccessIsOnlyReportedWhenTheFolderIsGone) {
    makeSystemWide();
    PelUtilsTesting::setPrivilegedRunner(&runnerThatClaimsSuccess);
    // The runner's 0 is not taken as proof. It was asked once, but the folder is still there, so
    // the result has to be a failure.
    EXPECT_NE(PelUtilsMethod::removeFileWithPrivileges(plugin), 0);
    EXPECT_EQ(gRunnerCalls, 1);
    EXPECT_TRUE(QFile::exists(plugin));
}

}  // namespace
