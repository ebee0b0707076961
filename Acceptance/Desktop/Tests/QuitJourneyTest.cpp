// Quitting Pellora as a person does: the Quit command of the menu, Ctrl+Q and the main
// window's close box, in the main view and after a job. The process ends within seconds, its
// settings are written as it ends (a quit that asks itself again never ends), and the
// windows were as a person needs them.
#include <gtest/gtest.h>

#include "DesktopJourney.h"
#include "Foundation/PropertyList.h"

using namespace desktop;

namespace {

enum class Route { Menu, CtrlQ, CloseBox };

// Where the person is when quitting: the main view before any job, the main view after a job
// (back from the finished window), or the finished window itself, which covers the main
// window and its menu.
enum class Place { MainView, MainViewAfterAJob, FinishedWindow };

struct QuitCase {
    const char* name;
    Route route;
    Place place;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

void quitBy(PelloraAtDesk& pel, Route route)
{
    const std::optional<TopWindow> main = pel.window(QString());
    ASSERT_TRUE(main);
    switch (route) {
    case Route::Menu:
        ASSERT_TRUE(pel.chooseMenu(QStringLiteral("Pellora"), QStringLiteral("Quit Pellora")));
        break;
    case Route::CtrlQ:
    {
        // The person first clicks the window in front: by its title bar, or on the text of
        // the process window, which has none (its rounded body is all there is to click).
        TopWindow front = *main;
        for (const TopWindow& w : pel.stacking()) {
            if (w.pid == pel.pid() && w.viewable)
                front = w;
        }
        const int titleHeight = front.rect.top() - front.frame.top();
        if (titleHeight > 0)
            pel.desk().click(QPoint(front.frame.center().x(), front.frame.top() + titleHeight / 2));
        else
            ASSERT_TRUE(pel.clickTag(kTagProcStateLine));
        pel.desk().key(QStringLiteral("ctrl+q"));
    }
        break;
    case Route::CloseBox: pel.desk().clickCloseBox(*main); break;
    }
}

class QuitJourney : public DesktopJourney, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitJourney, TheProcessEndsWithinSecondsHavingWrittenItsSettings)
{
    const QuitCase& c = GetParam();
    const QString output = acceptance::FreshFolder("quit-output");
    ForgetPelloraSettings();
    const bool afterJob = c.place != Place::MainView;
    if (afterJob) {
        ASSERT_TRUE(StoreSaveJob(output)) << error.toStdString();
    }
    PelloraAtDesk pel(*desk);
    ASSERT_TRUE(pel.plugScanner(afterJob ? QStringList{acceptance::SampleSheet(QStringLiteral("letter-memo"), false)}
                                         : QStringList{},
                                &error))
        << error.toStdString();
    ASSERT_TRUE(pel.start(&error)) << error.toStdString();
    if (afterJob) {
        ASSERT_NO_FATAL_FAILURE(RunStoredJob(pel));
        EXPECT_EQ(acceptance::FilesIn(output).size(), 1u) << pel.describe();
    }
    EXPECT_EQ(pel.windowFaults(), QStringList{});
    if (c.place == Place::MainViewAfterAJob) {
        ASSERT_TRUE(pel.clickTag(kTagProcBackToMain));
        ASSERT_TRUE(pel.waitForMap([](const WidgetMap& map) { return !map.tagged(kTagProcBackToMain); }, 30.0));
        EXPECT_EQ(pel.windowFaults(), QStringList{});
    }

    FileWrites writes(PelloraSettingsFile());
    ASSERT_NO_FATAL_FAILURE(quitBy(pel, c.route));
    const std::optional<int> status = pel.waitForExit(30.0);
    ASSERT_TRUE(status) << "Pellora did not end:\n" << pel.describe();
    EXPECT_EQ(*status, 0) << pel.describe();
    // The quit wrote the settings: the window's place and the job list are there.
    EXPECT_GE(writes.count(), 1);
    const std::optional<QVariantMap> settings = kd::PropertyList::readDictionary(PelloraSettingsFile());
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->value(QStringLiteral("MainWindowFrameKey")).toString().isEmpty());
    EXPECT_TRUE(settings->contains(QStringLiteral("MainJobJLMdlKey")));
}

INSTANTIATE_TEST_SUITE_P(Routes, QuitJourney,
                         ::testing::Values(QuitCase{"MenuInTheMainView", Route::Menu, Place::MainView},
                                           QuitCase{"CtrlQInTheMainView", Route::CtrlQ, Place::MainView},
                                           QuitCase{"CloseBoxInTheMainView", Route::CloseBox, Place::MainView},
                                           QuitCase{"MenuAfterAJob", Route::Menu, Place::MainViewAfterAJob},
                                           QuitCase{"CtrlQAfterAJob", Route::CtrlQ, Place::MainViewAfterAJob},
                                           QuitCase{"CloseBoxAfterAJob", Route::CloseBox, Place::MainViewAfterAJob},
                                           QuitCase{"CtrlQInTheFinishedWindow", Route::CtrlQ, Place::FinishedWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
