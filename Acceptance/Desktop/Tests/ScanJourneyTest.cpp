// A stored job as a person runs it at the desktop, "Open Folder" at its end and a jam alert in
// the middle of one. Each journey ends in what the person sees and gets: the windows on the
// screen and the files on the disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include <csignal>

#include "DesktopJourney.h"
#include "KdTestEnv.h"
#include "PageText.h"

using namespace desktop;
using acceptance::SampleSheet;

namespace {

class ScanJourney : public DesktopJourney {
protected:
    void TearDown() override
    {
        for (pid_t pid : standIns) {
            ::kill(pid, SIGKILL);
        }
    }
    // A stand-in for the desktop's file opener first on the PATH: it notes its arguments and
    // its process id, and never returns, as a file manager that stays open.
    QStringList FileManagerThatStays(const QString& notes)
    {
        // The folder goes onto the PATH, so it is emptied first and holds nothing but this script.
        const QString bin = acceptance::FreshFolder("stand-in-bin");
        QFile script(bin + QStringLiteral("/xdg-open"));
        script.open(QIODevice::WriteOnly);
        // `exec` keeps the shell's process id, so the id noted from `$$` is that of the sleep
        // which stays. The id is written before the arguments: once the notes have text, the
        // `.pid` file is complete.
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.pid'\necho \"$@\" > '%1'\nexec sleep 100000\n")
                         .arg(notes)
                         .toLocal8Bit());
        // Closing writes the buffered text out, and Linux refuses to run a file that is still open
        // for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return {QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH")};
    }
    std::vector<pid_t> standIns;
};

TEST_F(ScanJourney, AStoredJobWritesItsFileAndTheFinishedWindowSaysWhere)
{
    const QString output = acceptance::FreshFolder("job-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreSaveJob(output)) << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false)}, &error)) << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(RunStoredJob(pel));
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    const std::vector<std::string> files = acceptance::FilesIn(output);
    // This has to stop the test when it fails, as `files.front()` below needs an entry.
    ASSERT_EQ(files.size(), 1u);
    const auto info = pel.control(7001);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(QStringLiteral("text")).toString().toStdString(), files.front());
}

TEST_F(ScanJourney, OpenFolderWithAFileManagerThatStaysLeavesTheFinishedWindowWorking)
{
    const QString output = acceptance::FreshFolder("open-output");
    const QString notes = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/opener-called");
    // Notes left by an earlier run would end the wait below before the opener was called.
    QFile::remove(notes);
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreSaveJob(output)) << error.toStdString();
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false)}, &error)) << error.toStdString();
    ASSERT_TRUE(pel.start(&error, {}, FileManagerThatStays(notes))) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(RunStoredJob(pel));

    ASSERT_TRUE(pel.clickTag(kTagProcOpenFolder));
    // The shell creates the notes file before `echo` fills it, so the wait is for text and not for
    // the file to exist.
    ASSERT_TRUE(WaitFor([&] { return !acceptance::ReadTextFile(notes.toStdString()).empty(); }, 30.0))
        << "the file manager was not started";
    {
        QFile pidFile(notes + QStringLiteral(".pid"));
        if (pidFile.open(QIODevice::ReadOnly))
            standIns.push_back(pid_t(pidFile.readAll().trimmed().toInt()));
    }
    // The notes hold all the arguments, so this also shows that the folder was the only one.
    // Trimming drops the newline of `echo`.
    EXPECT_EQ(QString::fromStdString(acceptance::ReadTextFile(notes.toStdString())).trimmed(), output);
    EXPECT_EQ(pel.windowFaults(), QStringList{});

    // The window still answers: Back to the main view closes it.
    ASSERT_TRUE(pel.clickTag(kTagProcBackToMain));
    EXPECT_TRUE(pel.waitForMap([](const WidgetMap& map) { return !map.tagged(kTagProcBackToMain); }, 30.0))
        << "the finished window does not answer";
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

TEST_F(ScanJourney, AJamAlertIsCentredOverItsWindowAndReturnAnswersIt)
{
    const QString output = acceptance::FreshFolder("jam-output");
    ForgetPelloraSettings();
    ASSERT_TRUE(StoreSaveJob(output)) << error.toStdString();
    PelloraAtDesk pel(*desk);
    // The person left the main window at the screen's top left, away from its centre.
    StoreMainWindowFrame(QRect(0, 0, 1000, 760));
    // The frame above is stored before the start, so that Pellora finds it when it reads its
    // settings.
    ASSERT_TRUE(pel.plugScanner({SampleSheet(QStringLiteral("letter-memo"), false)}, &error)) << error.toStdString();
    // The jam is set before the job starts, so it meets the job's own feeding.
    ASSERT_EQ(acceptance::RunProgram(acceptance::StagedProgram("virtual-scanner"),
                                     {QStringLiteral("ctl"), QStringLiteral("fault"), QStringLiteral("jam")}, 30)
                  .exitCode,
              0);
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(SelectJob(pel, QStringLiteral("Acceptance")));
    ASSERT_TRUE(pel.clickTag(kTagStart));

    // The alert: the window whose controls are an alert's buttons.
    std::optional<QJsonObject> alert;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            // The search goes through the controls of each window and keeps the first window that
            // has an alert button, with its id.
            for (const QJsonValue& w : map.windows()) {
                for (const QJsonValue& c : w.toObject().value(QStringLiteral("widgets")).toArray()) {
                    if (c.toObject().value(QStringLiteral("class")).toString() == QLatin1String("KdAlertButtonView")) {
                        alert = w.toObject();
                        return true;
                    }
                }
            }
            return false;
        },
        120.0))
        << pel.describe();
    // This id ties the two views together: the widget map knows the controls, the window stack
    // knows the frames and parents.
    const unsigned long alertId = (unsigned long)alert->value(QStringLiteral("id")).toInteger();
    std::optional<TopWindow> shown, parent;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Both are cleared on each try, so an alert from one look at the screen is never
            // paired with a parent from another.
            shown.reset();
            parent.reset();
            const std::vector<TopWindow> all = pel.stacking();
            for (const TopWindow& w : all) {
                if (w.id == alertId && w.viewable)
                    shown = w;
            }
            // A second pass is needed because the parent can come before the alert in the stack,
            // and its id is known only once the alert is found.
            for (const TopWindow& w : all) {
                if (shown && w.id == shown->transientFor)
                    parent = w;
            }
            return shown && parent;
        },
        30.0))
        << "the alert is not shown over a window of Pellora\n" << pel.describe();
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    // The distance is the sum of both offsets: 3 across and 5 down passes with 8, 5 across and 4
    // down fails with 9.
    EXPECT_LE((shown->frame.center() - parent->frame.center()).manhattanLength(), 8)
        << "the alert at " << shown->frame.x() << "," << shown->frame.y() << " is not centred on \""
        << parent->title.toStdString() << "\"";

    // Return presses its default button: the alert goes.
    pel.desk().key(QStringLiteral("Return"));
    // A window that is gone from the stack and one that is merely hidden both count as answered.
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const TopWindow& w : pel.stacking()) {
                if (w.id == alertId && w.viewable)
                    return false;
            }
            return true;
        },
        30.0));
    EXPECT_EQ(pel.windowFaults(), QStringList{});
}

}  // namespace
