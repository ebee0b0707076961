/*
 * Tests how files are handed to another application: an Exec line is split into a program and its
 * arguments, and desktop entries, program files or the mail helper are then started with them. The
 * Delivery fixture makes real files on disk, while Recorder takes the place of the process start,
 * so nothing is run. A test may set rec.failAt before the call, then checks the returned text,
 * which is empty on success and an error key otherwise, and the launches on record.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "PelDelivery.h"

using namespace PelDelivery;

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

// The launcher captures this, so the Recorder must outlive the launchers it hands out. Launches
// add up over a whole test and are not reset between calls.
class Recorder {
public:
    Launcher launcher() {
        return [this](const QString& program, const QStringList& arguments) {
            launches.push_back({program, arguments});
            // The launch is stored before the comparison, so the count is already its own number:
            // with failAt 2 the second launch returns false, the first and third true. The default
            // -1 matches no count.
            return int(launches.size()) != failAt;
        };
    }
    std::vector<Launch> launches;
    int failAt = -1;  // the launch number (1-based) that fails
};

QString writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        dir = QDir::tempPath() + QStringLiteral("/delivery-%1").arg(++sRun);
        QDir().mkpath(dir);
        // The space in these names exposes a step that would split a path into words.
        for (int i = 0; i < 3; ++i) files << writeFile(dir + QStringLiteral("/scan %1.pdf").arg(i), "%PDF");
    }
    // Rewrites the same app.desktop on each call, so a test has one such entry at a time.
    QString entry(const QString& exec) {
        return writeFile(dir + QStringLiteral("/app.desktop"),
                         ("[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec + "\n").toUtf8());
    }
    static inline int sRun = 0;
    QString dir;
    QStringList files;
    Recorder rec;
};

}  // namespace

TEST(DeliveryExec, FieldCodesBecomeSeparateArguments) {
    const QStringList two{QStringLiteral("/a b.pdf"), QStringLiteral("/c.pdf")};
    struct Case {
        const char* name;
        QString exec;
        QStringList expected;
        bool all;
    };
    // The first path holds a space and must stay one argument. %i and %c vanish without leaving an
    // empty argument, and %% becomes one percent sign, so 100%% arrives as 100%.
    const Case cases[] = {
        {"all files", QStringLiteral("viewer --open %F"),
         {QStringLiteral("viewer"), QStringLiteral("--open"), two[0], two[1]}, true},
        {"one file", QStringLiteral("viewer %f"), {QStringLiteral("viewer"), two[0]}, false},
        {"urls", QStringLiteral("viewer %U"),
         {QStringLiteral("viewer"), QStringLiteral("file:///a%20b.pdf"), QStringLiteral("file:///c.pdf")}, true},
        {"quoted program and dropped codes", QStringLiteral("\"/opt/my app/run\" --icon %i %c %F"),
         {QStringLiteral("/opt/my app/run"), QStringLiteral("--icon"), two[0], two[1]}, true},
        {"escapes in quotes and percent", QStringLiteral("run \"say \\\"hi\\\"\" 100%% %f"),
         {QStringLiteral("run"), QStringLiteral("say \"hi\""), QStringLiteral("100%"), two[0]}, false},
        {"no field code appends the files", QStringLiteral("viewer"), {QStringLiteral("viewer"), two[0], two[1]}, true},
        {"a file can never become an option or a shell word", QStringLiteral("sh -c %f"),
         {QStringLiteral("sh"), QStringLiteral("-c"), two[0]}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails
        // the check below.
        bool all = !c.all;
        EXPECT_EQ(execCommand(c.exec, two, &all), c.expected) << c.name;
        EXPECT_EQ(all, c.all) << c.name;
    }
    // An unclosed quote or an empty line gives no command at all, not a command without arguments.
    EXPECT_FALSE(execCommand(QStringLiteral("viewer \"unclosed"), two));
    EXPECT_FALSE(execCommand(QString(), two));
}

TEST_F(Delivery, ApplicationTakingAllFilesGetsOneRequest) {
    EXPECT_EQ(openFilesWithApplication(entry(QStringLiteral("viewer %F")), files, rec.launcher()), QString());
    ASSERT_EQ(rec.launches.size(), 1u);
    EXPECT_EQ(rec.launches[0].program, QStringLiteral("viewer"));
    EXPECT_EQ(rec.launches[0].arguments, files);
}

TEST_F(Delivery, ApplicationTakingOneFileGetsOneRequestEach) {
    EXPECT_EQ(openFilesWithApplication(entry(QStringLiteral("viewer %f")), files, rec.launcher()), QString());
    ASSERT_EQ(rec.launches.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rec.launches[size_t(i)].arguments, QStringList{files[i]});
}

TEST_F(Delivery, FailedOpenStopsAndReportsTheFiles) {
    // The first file opens and the second fails, so the third is not tried and two launches stay
    // on record.
    rec.failAt = 2;
    EXPECT_EQ(openFilesWithApplication(entry(QStringLiteral("viewer %f")), files, rec.launcher()),
              QStringLiteral("Err_NotFoundFile"));
    EXPECT_EQ(rec.launches.size(), 2u);
}

TEST_F(Delivery, FailedWholeRequestFallsBackToOneByOne) {
    // Launch 1 carries the whole request and fails, then the three files go one by one and
    // succeed: 1 + 3 = 4 launches and an empty result.
    rec.failAt = 1;
    EXPECT_EQ(openFilesWithApplication(entry(QStringLiteral("viewer %F")), files, rec.launcher()), QString());
    EXPECT_EQ(rec.launches.size(), 4u);
}

TEST_F(Delivery, MissingApplicationOrFiles) {
    EXPECT_EQ(openFilesWithApplication(dir + QStringLiteral("/gone.desktop"), files, rec.launcher()),
              QStringLiteral("Err_NonAppPath"));
    EXPECT_EQ(openFilesWithApplication(QString(), files, rec.launcher()), QStringLiteral("Err_NonAppPath"));
    const QString noExec = writeFile(dir + QStringLiteral("/noexec.desktop"), "[Desktop Entry]\nName=X\n");
    EXPECT_EQ(openFilesWithApplication(noExec, files, rec.launcher()), QStringLiteral("Err_NonAppPath"));
    EXPECT_EQ(openFilesWithApplication(entry(QStringLiteral("viewer %F")), {}, rec.launcher()),
              QStringLiteral("Err_NotFoundFile"));
    EXPECT_TRUE(rec.launches.empty());
}

TEST_F(Delivery, ProgramFileGetsTheFilesAsArguments) {
    const QString program = writeFile(dir + QStringLiteral("/viewer"), "#!/bin/sh\n");
    // Without the execute permission this would be a plain file like notes.txt below, which is
    // refused.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(openFilesWithApplication(program, files, rec.launcher()), QString());
    ASSERT_EQ(rec.launches.size(), 1u);
    EXPECT_EQ(rec.launches[0].program, program);
    EXPECT_EQ(rec.launches[0].arguments, files);
    const QString plain = writeFile(dir + QStringLiteral("/notes.txt"), "x");
    EXPECT_EQ(openFilesWithApplication(plain, files, rec.launcher()), QStringLiteral("Err_NonAppPath"));
}

TEST_F(Delivery, MailAttachesEveryFileInOneRequest) {
    const QString mail = entry(QStringLiteral("mailer %u"));
    EXPECT_EQ(openFilesInMail(mail, files, rec.launcher()), QString());
    ASSERT_EQ(rec.launches.size(), 1u);
    // The entry's Exec names mailer, yet xdg-email is what gets started, with one --attach before
    // each path.
    EXPECT_EQ(rec.launches[0].program, QStringLiteral("xdg-email"));
    EXPECT_EQ(rec.launches[0].arguments,
              (QStringList{QStringLiteral("--attach"), files[0], QStringLiteral("--attach"), files[1],
                           QStringLiteral("--attach"), files[2]}));
    EXPECT_EQ(openFilesInMail(QString(), files, rec.launcher()), QStringLiteral("Err_NotFoundMailApp"));
    EXPECT_EQ(openFilesInMail(mail, {}, rec.launcher()), QStringLiteral("Err_NotFoundFile"));
    // The first mail call was launch 1 and the two refused calls launched nothing, so the next
    // request is number 2 and fails.
    rec.failAt = 2;
    EXPECT_EQ(openFilesInMail(mail, files, rec.launcher()), QStringLiteral("Err_NotFoundFile"));
}

TEST_F(Delivery, OnlyExistingAbsoluteFilesAreHandedOn) {
    QFile::remove(files[1]);
    // The removed file, the relative path and the folder drop out, and the remaining paths keep
    // their order.
    EXPECT_EQ(existingFiles(files + QStringList{QStringLiteral("relative.pdf"), dir}), (QStringList{files[0], files[2]}));
}
