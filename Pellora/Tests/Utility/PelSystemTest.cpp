// System version, Info.plist and locale, archived dictionaries, icons, the process list and
// the single-instance rule over the runtime folder's locks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <unistd.h>

#include "PelBundleAccess.h"
#include "PelUtilsMethod.h"
#include "UtilityTestBundle.h"

namespace {

// Checks what PelUtilsMethod reports about the system and the application, then the rule that
// decides whether another copy is running. The first tests compare against the bundle from
// utiltest::installMainBundle and this program's own path. The lock tests call acquireInstanceLock
// themselves: the descriptor it returns keeps the lock until it is closed, and the holder's path
// is passed in as text, so other installations can be played without starting a program.
// isAnotherCopyRunning and isAppLaunched are then asked while such locks are held and after they
// are closed.
TEST(PelSystem, VersionTakesTheNewestBranchOfEveryTest) {
    EXPECT_GE(PelUtilsMethod::currentOSVersion(), 0x1080u);
    EXPECT_FALSE(PelUtilsMethod::isOS1030());
    EXPECT_EQ(PelUtilsMethod::currentOSVersion(), PelUtilsMethod::currentOSVersion());
}

TEST(PelSystem, InfoDictionaryAndLocale) {
    // The bundle has to be in place first, since the device name looked up below comes from its
    // Info.plist.
    utiltest::installMainBundle();
    EXPECT_EQ(PelUtilsMethod::objectFromInfoDict(QStringLiteral("KDDeviceName")).toString(), QStringLiteral("T20"));
    // An unknown key gives an invalid QVariant, which a caller can tell apart from a key with an
    // empty value.
    EXPECT_FALSE(PelUtilsMethod::objectFromInfoDict(QStringLiteral("NoSuchKey")).isValid());
    EXPECT_EQ(PelUtilsMethod::currentLocaleStr(), QStringLiteral("en"));
    EXPECT_TRUE(PelUtilsMethod::isEqualToLocaleStr(QStringLiteral("en")));
    EXPECT_FALSE(PelUtilsMethod::isEqualToLocaleStr(QStringLiteral("Japanese")));
    EXPECT_FALSE(PelUtilsMethod::isEqualToLocaleStr(QString()));
}

TEST(PelSystem, TargetAppLiesBesideTheApplication) {
    utiltest::installMainBundle();
    // canonicalPath drops the file name and resolves links, so the expected path is right even
    // when the program was started through a link.
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + QStringLiteral("/PerchApp");
    EXPECT_EQ(PelUtilsMethod::targetAppPath(), expected);
}

TEST(PelSystem, ArchivedDictionaryRoundTrip) {
    // A number, a text with a non-ASCII letter and a nested map with a boolean show that values
    // survive at both levels, not only plain strings.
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
    // Bytes that are not an archive give no value, just like missing input, so a caller cannot
    // tell the two apart from the result.
    EXPECT_FALSE(PelUtilsMethod::decodeDataToDict(QByteArray("not an archive")).has_value());
}

TEST(PelSystem, Icons) {
    // A missing file gives a null image, not a general icon, so callers have to check before
    // drawing.
    EXPECT_TRUE(PelUtilsMethod::fileIcnImage(QStringLiteral("/no/such/file")).isNull());
    EXPECT_FALSE(PelUtilsMethod::fileIcnImage(QCoreApplication::applicationFilePath()).isNull());
    EXPECT_FALSE(PelUtilsMethod::defaultOSFolderIcnImage().isNull());
}

// A private folder standing for one session's runtime folder.
QString runtimeFolder(const char* name) {
    const QString path = QDir::tempPath() + QStringLiteral("/") + QString::fromLatin1(name);
    // A lock file from an earlier run would otherwise still be there. Callers sharing a name would
    // empty each other's folder, so each folder needs its own.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    // The mode mkpath gives depends on the umask. A runtime folder has to be open to its owner
    // alone, so the permissions are set explicitly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(PelSingleInstance, OtherCopiesAreTheLockHoldersOfTheSameRuntimeFolderElsewhere) {
    const QString session = runtimeFolder("session-a");
    const QString other = runtimeFolder("session-b");
    const QString appExe = QStringLiteral("/opt/a/bin/Pellora");
    const QString agentExe = QStringLiteral("/opt/a/bin/PerchApp");
    const QString elsewhere = QStringLiteral("/home/u/bin/Pellora");

    // The path is only recorded as the holder's; no program has to exist there. The descriptor
    // stays open through the table below, because closing it would end the lock.
    const int copy = PelUtilsMethod::acquireInstanceLock(session, QStringLiteral("Pellora"), elsewhere);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(PelUtilsMethod::instanceLockHolder(session, QStringLiteral("Pellora")), elsewhere);
    // Even the same process is refused a second lock. The answer -1 means the lock is taken,
    // unlike -2 further down for unusable arguments.
    EXPECT_EQ(PelUtilsMethod::acquireInstanceLock(session, QStringLiteral("Pellora"), appExe), -1)
        << "one holder a runtime folder";
    struct Case {
        const char* name;
        QString folder;
        QString ownExe;
        QString partner;
        bool other;
    };
    // The holder in session-a is /home/u/bin/Pellora for all rows. Row one asks from
    // /opt/a/bin/Pellora, a different path, so true. Row two looks in session-b, where no lock is
    // held yet, so false. Row three asks from the holder's own path, so false. Row four asks as
    // PerchApp, which expects its partner at /opt/a/bin/Pellora, so true.
    const Case cases[] = {
        {"a copy elsewhere in this session", session, appExe, QStringLiteral("PerchApp"), true},
        {"that copy is in another session", other, appExe, QStringLiteral("PerchApp"), false},
        {"the holder is at our own path", session, elsewhere, QStringLiteral("PerchApp"), false},
        {"the agent sees the application elsewhere", session, agentExe, QStringLiteral("Pellora"), true},
    };
    for (const Case& c : cases) {
        // The partner is the program on the other side: when it is Pellora, PerchApp is asking.
        // Names and expected partner path have to be swapped together, or a program would be
        // compared with the wrong path.
        const bool agentSide = c.partner == QLatin1String("Pellora");
        const bool result =
            agentSide ? PelUtilsMethod::isAnotherCopyRunning(c.folder, QStringLiteral("PerchApp"), c.ownExe,
                                                             QStringLiteral("Pellora"), appExe)
                      : PelUtilsMethod::isAnotherCopyRunning(c.folder, QStringLiteral("Pellora"), c.ownExe,
                                                             QStringLiteral("PerchApp"), agentExe);
        EXPECT_EQ(result, c.other) << c.name;
    }
    // The other session has a lock of its own.
    const int second = PelUtilsMethod::acquireInstanceLock(other, QStringLiteral("Pellora"), appExe);
    EXPECT_GE(second, 0);
    ::close(second);

    // A lock file left by a program that ended holds nothing.
    ::close(copy);
    EXPECT_EQ(PelUtilsMethod::instanceLockHolder(session, QStringLiteral("Pellora")), std::nullopt);
    EXPECT_FALSE(PelUtilsMethod::isAnotherCopyRunning(session, QStringLiteral("Pellora"), appExe,
                                                      QStringLiteral("PerchApp"), agentExe));
    // A name with a path in it could place the lock file outside the folder, and a relative folder
    // would depend on the current directory; both are refused with -2.
    EXPECT_EQ(PelUtilsMethod::acquireInstanceLock(session, QStringLiteral("../Pellora"), appExe), -2);
    EXPECT_EQ(PelUtilsMethod::acquireInstanceLock(QStringLiteral("relative"), QStringLiteral("Pellora"), appExe), -2);
}

TEST(PelSingleInstance, TheApplicationsRuleReadsItsOwnRuntimeFolder) {
    utiltest::installMainBundle();
    // isAppLaunched takes no folder, so the test has to put its lock where that method looks. An
    // empty variable would make the rest meaningless, hence the ASSERT.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    // The lock name is derived from the agent's path by the same class, so the lock taken below
    // carries the name that isAppLaunched looks for.
    const QString agentName = PelUtilsMethod::instanceLockName(PelUtilsMethod::targetAppPath());
    ASSERT_FALSE(agentName.isEmpty());
    EXPECT_FALSE(PelUtilsMethod::isAppLaunched());
    // An agent of another installation runs in this session.
    const int agent = PelUtilsMethod::acquireInstanceLock(runtime, agentName, QStringLiteral("/elsewhere/PerchApp"));
    ASSERT_GE(agent, 0);
    EXPECT_TRUE(PelUtilsMethod::isAppLaunched());
    ::close(agent);
    // The answer was false before the lock and is false again after it, so the true in between can
    // only come from the lock.
    EXPECT_FALSE(PelUtilsMethod::isAppLaunched());
}

TEST(PelSingleInstance, RunningProcessesIncludeThisProgram) {
    // Links are resolved first, because the process list is expected to report the real path of
    // the executable.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Without this flag the test would pass on a list that lacks this process, since the
    // comparison in the loop would not run.
    bool found = false;
    for (const PelProcessInfo& p : PelUtilsMethod::runningProcesses())
        if (p.pid == QCoreApplication::applicationPid()) {
            found = true;
            EXPECT_EQ(p.executablePath, self);
        }
    EXPECT_TRUE(found);
}

}  // namespace
