// Delivery as the main controller runs it in state 305, with applications found through
// desktop entries of a private data folder and a recording launcher.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LinkCntlrFixture.h"
#include "PelFuncSettingMdl.h"

namespace {

// Surrounds the controller with a private set of XDG folders and a launcher that only records. A
// test writes desktop entries and output files, sets the type of job 2, calls openFileOnApp and
// then looks at the launches, alerts and state.
class OpenAppCntlr : public LinkCntlrTest {
protected:
    void SetUp() override {
        // Must come first, because the controller used further down is set up by the base fixture.
        LinkCntlrTest::SetUp();
        // The counter gives each test in this process its own folder, so desktop entries written
        // by one test are not found by the next.
        base = QDir::tempPath() + QStringLiteral("/open-app-%1").arg(++sRun);
        QDir().mkpath(base + QStringLiteral("/data/applications"));
        QDir().mkpath(base + QStringLiteral("/config"));
        QDir().mkpath(base + QStringLiteral("/system"));
        // The old values are kept in the order data home, data dirs, config home, config dirs.
        // TearDown restores them by index, so both places must keep the same order.
        saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_CONFIG_DIRS")};
        // From here on applications are looked up below base only, so the programs installed on
        // the machine do not influence the results.
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(base + QStringLiteral("/system")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/system")));
        // Records the program followed by its arguments as one list and reports success, so no
        // process is started.
        cntlr->linkHooks().launcher = [this](const QString& program, const QStringList& args) {
            launches << (QStringList{program} + args);
            return true;
        };
        makeJobs(3);
        // Selects the row of the job that the tests configure as job(2).
        ui->selectRowOfJobTable(2);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved[0]);
        qputenv("XDG_DATA_DIRS", saved[1]);
        qputenv("XDG_CONFIG_HOME", saved[2]);
        qputenv("XDG_CONFIG_DIRS", saved[3]);
        LinkCntlrTest::TearDown();
    }
    // Writes a minimal desktop entry and returns its path, which a job can store as its chosen
    // application. Without the last argument the MimeType line stays empty.
    QString desktopEntry(const QString& id, const QString& name, const QString& exec, const QString& mime = {}) {
        const QString path = base + QStringLiteral("/data/applications/") + id;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The three texts go into one call of arg, which replaces all places in a single pass, so
        // a percent sign inside the Exec text is not taken for a place marker.
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n")
                    .arg(name, exec, mime)
                    .toUtf8());
        return path;
    }
    // Creates real files and registers their paths with the controller's writers, returning them
    // in the same order so that tests can compare them with the launch arguments.
    QStringList writeFiles(int count) {
        cntlr->initWriteFilePathArray();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = base + QStringLiteral("/page_%1.pdf").arg(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF");
            cntlr->outputWriters().addWriteFilePath(path);
            paths << path;
        }
        return paths;
    }

    // Static because GoogleTest creates a new fixture object for each test, and a plain member
    // would start again from zero.
    static inline int sRun = 0;
    QString base;
    QList<QByteArray> saved;
    QList<QStringList> launches;
};

}  // namespace

TEST_F(OpenAppCntlr, MailJobAttachesAllFilesInOneRequest) {
    // The entry is found as a mail program through its mailto scheme handler type.
    desktopEntry(QStringLiteral("mailer.desktop"), QStringLiteral("Mailer"), QStringLiteral("mailer %u"),
                 QStringLiteral("x-scheme-handler/mailto;"));
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncMail);
    const QStringList files = writeFiles(3);
    cntlr->openFileOnApp(true);
    ASSERT_EQ(launches.size(), 1);
    // The request goes through xdg-email and not through the entry's own Exec line, with one
    // --attach before each file, so three files still make a single launch.
    EXPECT_EQ(launches[0], (QStringList{QStringLiteral("xdg-email"), QStringLiteral("--attach"), files[0],
                                        QStringLiteral("--attach"), files[1], QStringLiteral("--attach"), files[2]}));
    EXPECT_EQ(cntlr->appState(), 306);
    EXPECT_TRUE(alerts.all().isEmpty());
}

// No desktop entry is written here, so the lookup for a mail program finds nothing. The job then
// ends with the error flag set and exactly one alert.
TEST_F(OpenAppCntlr, MailJobWithoutAMailProgram) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncMail);
    writeFiles(1);
    cntlr->openFileOnApp(true);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    ASSERT_EQ(alerts.all().size(), 1);
    EXPECT_TRUE(alerts.all()[0].contains(QStringLiteral("Err_NotFoundMailApp")));
}

TEST_F(OpenAppCntlr, ApplicationJobOpensWithTheChosenApplication) {
    const QString viewer = desktopEntry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"),
                                        QStringLiteral("viewer --new %F"));
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
    // Type 1 opens the application whose desktop entry path is stored in the job; type 0, used
    // further down, stands for Evernote.
    job(2)->jList_FuncSettingMdl()->setSendAppType(1);
    job(2)->jList_FuncSettingMdl()->setApplicationName(viewer);
    const QStringList files = writeFiles(2);
    cntlr->openFileOnApp(true);
    ASSERT_EQ(launches.size(), 1);
    // %F is replaced by all file paths as separate arguments, and the fixed option before it is
    // kept.
    EXPECT_EQ(launches[0], (QStringList{QStringLiteral("viewer"), QStringLiteral("--new")} + files));
    EXPECT_EQ(cntlr->appState(), 306);
}

TEST_F(OpenAppCntlr, RemovedApplicationFailsWithItsMessage) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
    job(2)->jList_FuncSettingMdl()->setSendAppType(1);
    // The path lies in the searched folder, but no entry was written there.
    job(2)->jList_FuncSettingMdl()->setApplicationName(base + QStringLiteral("/data/applications/gone.desktop"));
    writeFiles(1);
    cntlr->openFileOnApp(true);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(cntlr->isErrInFinalOutput());
    ASSERT_EQ(alerts.all().size(), 1);
    EXPECT_TRUE(alerts.all()[0].contains(QStringLiteral("Err_NonAppPath")));
}

TEST_F(OpenAppCntlr, EvernoteJobUsesTheEvernoteEntry) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
    job(2)->jList_FuncSettingMdl()->setSendAppType(0);
    writeFiles(1);
    cntlr->openFileOnApp(true);  // not installed
    EXPECT_TRUE(alerts.all().value(0).contains(QStringLiteral("Err_NonAppPath")));
    EXPECT_TRUE(launches.isEmpty());

    desktopEntry(QStringLiteral("evernote.desktop"), QStringLiteral("Evernote"), QStringLiteral("evernote %U"));
    // The first run failed, so the error flag is cleared by hand before the same job is delivered
    // again.
    cntlr->setIsErrInFinalOutput(false);
    cntlr->openFileOnApp(true);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].value(0), QStringLiteral("evernote"));
    EXPECT_TRUE(launches[0].value(1).startsWith(QStringLiteral("file://")));
}

TEST_F(OpenAppCntlr, NoWrittenFileLeft) {
    const QString viewer = desktopEntry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"),
                                        QStringLiteral("viewer %F"));
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncApplication);
    job(2)->jList_FuncSettingMdl()->setSendAppType(1);
    job(2)->jList_FuncSettingMdl()->setApplicationName(viewer);
    const QStringList files = writeFiles(1);
    // The path stays registered with the writers while the file itself is gone, so the check has
    // to look at the disk.
    QFile::remove(files[0]);
    cntlr->openFileOnApp(true);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(alerts.all().value(0).contains(QStringLiteral("Err_NotFoundFile")));
}

TEST_F(OpenAppCntlr, OnlyMailAndApplicationJobsAreDelivered) {
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncSave);
    writeFiles(1);
    cntlr->openFileOnApp(true);
    EXPECT_TRUE(alerts.all().value(0).contains(QStringLiteral("Err_UnknownError")));
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncMail);
    // Passing false for a mail job adds a second alert and still launches nothing.
    cntlr->openFileOnApp(false);
    EXPECT_EQ(alerts.all().size(), 2);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(OpenAppCntlr, RunsOnAWorkerThread) {
    desktopEntry(QStringLiteral("mailer.desktop"), QStringLiteral("Mailer"), QStringLiteral("mailer %u"),
                 QStringLiteral("x-scheme-handler/mailto;"));
    job(2)->setJList_FunctionType(PelFuncSettingMdl::FuncMail);
    writeFiles(2);
    cntlr->performOnNewThread([this] { cntlr->openFileOnApp(true); });
    // Delivery may still be running when performOnNewThread returns, so the launches are counted
    // only after state 306 has been seen.
    ASSERT_TRUE(waitFor([this] { return cntlr->appState() == 306; }));
    EXPECT_EQ(launches.size(), 1);
}
