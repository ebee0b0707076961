// System version, Info.plist and locale, archived dictionaries, icons, and the
// single-instance rule over process lists.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"
#include "UtilityTestBundle.h"

namespace {

TEST(PelSystem, VersionTakesTheNewestBranchOfEveryTest) {
    EXPECT_GE(PelUtilsMethod::currentOSVersion(), 0x1080u);
    EXPECT_FALSE(PelUtilsMethod::isOS1030());
    EXPECT_EQ(PelUtilsMethod::currentOSVersion(), PelUtilsMethod::currentOSVersion());
}

TEST(PelSystem, InfoDictionaryAndLocale) {
    utiltest::installMainBundle();
    EXPECT_EQ(PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDDeviceName")).toString(), QStringLiteral("T20"));
    EXPECT_FALSE(PelUtilsMethod::objectFromInfoDict(QStringLiteral("NoSuchKey")).isValid());
    EXPECT_EQ(PelUtilsMethod::currentLocaleStr(), QStringLiteral("en"));
    EXPECT_TRUE(PelUtilsMethod::isEqualToLocaleStr(QStringLiteral("en")));
    EXPECT_FALSE(PelUtilsMethod::isEqualToLocaleStr(QStringLiteral("Japanese")));
    EXPECT_FALSE(PelUtilsMethod::isEqualToLocaleStr(QString()));
}

TEST(PelSystem, TargetAppLiesBesideTheApplication) {
    utiltest::installMainBundle();
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + QStringLiteral("/PerchApp");
    EXPECT_EQ(PelUtilsMethod::targetAppPath(), expected);
}

TEST(PelSystem, ArchivedDictionaryRoundTrip) {
    const QVariantMap dict{{QStringLiteral("ScnMdlColorTypeKey"), 3},
                           {QStringLiteral("FncMdlTitleKey"), QStringLiteral("Scan \u00E9")},
                           {QStringLiteral("Nested"), QVariantMap{{QStringLiteral("a"), true}}}};
    const auto data = PelUtilsMethod::encodeDictToData(dict);
    ASSERT_TRUE(data.has_value());
    const auto back = PelUtilsMethod::decodeDataToDict(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value(QStringLiteral("ScnMdlColorTypeKey")).toInt(), 3);
    EXPECT_EQ(back->value(QStringLiteral("FncMdlTitleKey")).toString(), QStringLiteral("Scan \u00E9"));
    EXPECT_TRUE(back->value(QStringLiteral("Nested")).toMap().value(QStringLiteral("a")).toBool());

    EXPECT_FALSE(PelUtilsMethod::encodeDictToData(std::nullopt).has_value());
    EXPECT_FALSE(PelUtilsMethod::decodeDataToDict(std::nullopt).has_value());
    EXPECT_FALSE(PelUtilsMethod::decodeDataToDict(QByteArray("not an archive")).has_value());
}

TEST(PelSystem, Icons) {
    EXPECT_TRUE(PelUtilsMethod::fileIcnImage(QStringLiteral("/no/such/file")).isNull());
    EXPECT_FALSE(PelUtilsMethod::fileIcnImage(QCoreApplication::applicationFilePath()).isNull());
    EXPECT_FALSE(PelUtilsMethod::defaultOSFolderIcnImage().isNull());
}

TEST(PelSingleInstance, OtherCopiesAreThoseWithTheSameIdentifierElsewhere) {
    const QString app = QStringLiteral("com.kestoElectronics.Pellora");
    const QString agent = QStringLiteral("com.kestoElectronics.PerchApp");
    const QString appExe = QStringLiteral("/opt/a/bin/Pellora");
    const QString agentExe = QStringLiteral("/opt/a/bin/PerchApp");
    struct Case {
        const char* name;
        QList<PelProcessInfo> processes;
        bool other;
    };
    const Case cases[] = {
        {"only ourselves", {{1, appExe, app}, {2, agentExe, agent}}, false},
        {"copy elsewhere", {{1, appExe, app}, {3, QStringLiteral("/home/u/bin/Pellora"), app}}, true},
        {"agent elsewhere", {{1, appExe, app}, {4, QStringLiteral("/tmp/x/PerchApp"), agent}}, true},
        {"same name, other identifier", {{5, QStringLiteral("/usr/bin/Pellora"), QStringLiteral("org.other")}}, false},
        {"no identifier", {{6, QStringLiteral("/usr/bin/bash"), QString()}}, false},
        {"empty list", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PelUtilsMethod::isAnotherCopyRunning(c.processes, app, appExe, agent, agentExe), c.other) << c.name;

    // Without the agent's values only the application's own rule applies.
    EXPECT_FALSE(PelUtilsMethod::isAnotherCopyRunning({{4, QStringLiteral("/tmp/x/PerchApp"), agent}}, app, appExe,
                                                      QString(), QString()));
}

TEST(PelSingleInstance, RunningProcessesIncludeThisProgram) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    bool found = false;
    for (const PelProcessInfo& p : PelUtilsMethod::runningProcesses())
        if (p.pid == QCoreApplication::applicationPid()) {
            found = true;
            EXPECT_EQ(p.executablePath, self);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(PelUtilsMethod::isLaunchedApp(self));
    EXPECT_TRUE(PelUtilsMethod::isLaunchedApp(QFileInfo(self).path())) << "a folder holding a running program";
    EXPECT_FALSE(PelUtilsMethod::isLaunchedApp(QStringLiteral("/no/such/program")));
    utiltest::installMainBundle();
    // Other tests may run the real application or agent meanwhile, and those are other copies
    // indeed: the answer is judged only while none of them runs.
    const QString app = PelBundleAccess::mainBundleIdentifier();
    const QString agent = PelBundleAccess::bundleIdentifierForProgram(PelUtilsMethod::targetAppPath());
    auto othersRun = [&] {
        for (const PelProcessInfo& p : PelUtilsMethod::runningProcesses())
            if (p.pid != QCoreApplication::applicationPid() && !p.bundleIdentifier.isEmpty() &&
                (p.bundleIdentifier == app || p.bundleIdentifier == agent))
                return true;
        return false;
    };
    const bool before = othersRun();
    const bool launched = PelUtilsMethod::isAppLaunched();
    if (!before && !othersRun()) EXPECT_FALSE(launched);
}

}  // namespace
