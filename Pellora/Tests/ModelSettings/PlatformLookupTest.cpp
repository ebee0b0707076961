// How the models find things on this platform: the photo application through its desktop
// entry, and the localization name the locale tables use.
#include <gtest/gtest.h>

#include "PelFuncSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPlatformBridge.h"

#include "Foundation/Clock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs the models against the platform's own lookups rather than the controlled environment of the
// other tests. The fixture points the XDG data variables at two temporary folders, so a desktop
// entry written there is what the photo job finds. Two further tests need no fixture: one maps
// language tags to locale table names, the other drives file naming through a replaced process
// clock.
class DesktopAppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(system.isValid());
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        // Both variables are redirected so that applications installed on the machine running the
        // test cannot change the result. The old values have to be read first for TearDown() to
        // put back.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("applications"));
        QDir(system.path()).mkpath(QStringLiteral("applications"));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
    }
    // Writes an entry below the root's applications folder and returns its full path. The file is
    // closed when the function returns, so its text is on disk before a lookup reads it.
    QString write(const QTemporaryDir& root, const QString& relative, const QByteArray& text)
    {
        const QString path = QDir(root.path()).filePath(QStringLiteral("applications/") + relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir home;
    QTemporaryDir system;
    QByteArray savedHome;
    QByteArray savedDirs;
};

TEST_F(DesktopAppsTest, FactoryPhotoJobUsesTheInstalledEntry)
{
    PelModelEnvScope scope(PelModelEnv{});  // the platform's own lookups
    // The job is made once before the entry exists and once after, within one scope. The second
    // must see the new file, so a cached miss from the first lookup would fail the test.
    auto without = PelJobListSettingMdl::initWithJobIndex(4);
    EXPECT_EQ(without->jList_FunctionType(), 0);
    const QString photos = write(home, QStringLiteral("photos.desktop"),
                                 "[Desktop Entry]\nType=Application\nName=iPhoto\n");
    auto with = PelJobListSettingMdl::initWithJobIndex(4);
    EXPECT_EQ(with->jList_FunctionType(), 3);
    EXPECT_EQ(with->jList_FuncSettingMdl()->applicationName(), photos);
}

TEST(LocaleStrTest, LanguageTagsAndOlderNamesMapToTheTableNames)
{
    // Table names mix forms: "Japanese" and "German" are words, "pt" and "ru" are codes. Region
    // and encoding are dropped for "en_GB.UTF-8", whereas Chinese keeps two names, with zh-Hans
    // going to zh_CN and zh-Hant to zh_TW. An empty tag stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "Japanese"},   {"ja_JP", "Japanese"},    {"Japanese", "Japanese"}, {"en", "English"},
        {"en_GB.UTF-8", "English"}, {"English", "English"}, {"ko", "Korean"},     {"zh_CN", "zh_CN"},
        {"zh-Hans", "zh_CN"}, {"zh_TW", "zh_TW"},       {"zh-Hant", "zh_TW"},     {"pt_BR", "pt"},
        {"Portuguese", "pt"}, {"ru", "ru"},             {"tr_TR", "tr"},          {"de", "German"},
        {"nl", "Dutch"},      {"sv", "sv"},             {"", ""},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(pelLocaleStrFromLanguage(QLatin1String(tag)), QLatin1String(expected)) << tag;
}

TEST(SystemClockTest, FileNamesUseTheProcessClock)
{
    PelModelEnvScope scope(PelModelEnv{});
    kd::ManualClock clock(QDateTime(QDate(2013, 4, 5), QTime(9, 8, 7)));
    kd::Clock::setCurrent(&clock);
    PelFuncSettingMdl model;
    model.setDateTimeType(PelFuncSettingMdl::DateYMD, 0);
    const QString name = model.imgFileName(0, true);
    // The clock is a local object, so it is unregistered before it goes out of scope, and ahead of
    // the check.
    kd::Clock::setCurrent(nullptr);
    EXPECT_EQ(name, QStringLiteral("20130405090807.pdf"));
}

}  // namespace
