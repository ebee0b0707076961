// The privileged plug-in remover, run as a program from an installation laid out in a
// temporary folder: what it removes, what it refuses, and what it reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

#include "KdTestEnv.h"

namespace {

// Every test gets an installation of its own, named after the test: the remover in lib/Pellora and
// one plug-in, Share.plugin, in share/Pellora/PlugIns beside it. The program is copied in rather
// than run from the build folder because its answer depends on where it lies.
class PluginRemover : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/install-") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run must go first, since QFile::copy does not overwrite and the
        // ASSERT below would fail.
        QDir(prefix).removeRecursively();
        QDir().mkpath(prefix + QStringLiteral("/lib/Pellora"));
        plugIns = prefix + QStringLiteral("/share/Pellora/PlugIns");
        QDir().mkpath(plugIns + QStringLiteral("/Share.plugin/Contents/Resources"));
        touch(plugIns + QStringLiteral("/Share.plugin/Contents/Info.plist"));
        helper = prefix + QStringLiteral("/lib/Pellora/PelPluginRemover");
        ASSERT_TRUE(QFile::copy(QStringLiteral(PEL_REMOVER_PROGRAM), helper));
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        outside = prefix + QStringLiteral("/outside");
        QDir().mkpath(outside);
        // A file beside the installation's own folders; its survival shows that a run did not
        // reach past PlugIns.
        precious = outside + QStringLiteral("/precious");
        touch(precious);
    }
    static void touch(const QString& path) {
        QFile f(path);
        // A failed ASSERT leaves only this helper, so the calling test is marked failed but goes
        // on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static void link(const QString& target, const QString& at) {
        // The target is stored as given and need not exist.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    int run(const QStringList& arguments) {
        QProcess process;
        process.start(helper, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        // A crash becomes -1, which matches none of the statuses the tests expect (0, 2 and 64).
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString prefix, plugIns, helper, outside, precious;
};

TEST_F(PluginRemover, RemovesAPluginFolderWithoutFollowingLinksInside) {
    // Deleting through this link would take the precious file with it; only the link itself may
    // go.
    link(outside, plugIns + QStringLiteral("/Share.plugin/Contents/escape"));
    EXPECT_EQ(run({plugIns + QStringLiteral("/Share.plugin")}), 0);
    EXPECT_FALSE(QFile::exists(plugIns + QStringLiteral("/Share.plugin")));
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(PluginRemover, MissingPluginIsReportedAsGone) {
    // A plug-in that is already absent counts as success, so removing the same one twice is no
    // error.
    EXPECT_EQ(run({plugIns + QStringLiteral("/Gone.plugin")}), 0);
}

TEST_F(PluginRemover, RefusesEverythingElse) {
    QDir().mkpath(outside + QStringLiteral("/Other.plugin"));
    QDir().mkpath(plugIns + QStringLiteral("/Share.plugin/Inner.plugin"));
    QDir().mkpath(plugIns + QStringLiteral("/NotAPlugin"));
    // This link and the plain file below have the right place and extension, so only a look at
    // what they are can tell them from a plug-in folder.
    link(outside, plugIns + QStringLiteral("/Evil.plugin"));
    touch(plugIns + QStringLiteral("/File.plugin"));
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    };
    // Status 64 is for a wrong argument count or a path that is not absolute, and 2 for an
    // absolute path that is not a plug-in folder directly inside PlugIns. The climbing path comes
    // out at share/Pellora.plugin, which does not exist, yet it gets 2 and not the 0 of a missing
    // plug-in: the place is judged before the absence.
    const Case cases[] = {
        {"outside the plug-ins folder", {outside + QStringLiteral("/Other.plugin")}, 2},
        {"nested plug-in", {plugIns + QStringLiteral("/Share.plugin/Inner.plugin")}, 2},
        {"wrong extension", {plugIns + QStringLiteral("/NotAPlugin")}, 2},
        {"link named like a plug-in", {plugIns + QStringLiteral("/Evil.plugin")}, 2},
        {"file named like a plug-in", {plugIns + QStringLiteral("/File.plugin")}, 2},
        {"climbing out", {plugIns + QStringLiteral("/../../Pellora.plugin")}, 2},
        {"the folder itself", {plugIns}, 2},
        {"relative path", {QStringLiteral("PlugIns/Share.plugin")}, 64},
        {"no argument", {}, 64},
        {"two arguments", {plugIns + QStringLiteral("/Share.plugin"), plugIns}, 64},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.arguments), c.status) << c.name;
    // The status alone would not show a removal that happened before the refusal, so the disk is
    // checked too.
    EXPECT_TRUE(QFile::exists(precious));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/Other.plugin")));
    EXPECT_TRUE(QFile::exists(plugIns + QStringLiteral("/Share.plugin/Inner.plugin")));
    EXPECT_TRUE(QFile::exists(plugIns + QStringLiteral("/File.plugin")));
}

TEST_F(PluginRemover, RefusesWithoutAnInstallationAroundIt) {
    const QString stray = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/stray-remover");
    QFile::remove(stray);
    ASSERT_TRUE(QFile::copy(helper, stray));
    QFile::setPermissions(stray, QFile::ReadOwner | QFile::ExeOwner);
    QProcess process;
    // The argument is one the installed copy would accept. Only the program's place differs,
    // directly in the test home with no lib/Pellora around it.
    process.start(stray, {plugIns + QStringLiteral("/Share.plugin")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(QFile::exists(plugIns + QStringLiteral("/Share.plugin")));
}

}  // namespace
