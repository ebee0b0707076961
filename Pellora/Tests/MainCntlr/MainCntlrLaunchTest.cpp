// Launch and menus: the one-time offer's jobs, the menu items' states and the Close item.
#include "MainCntlrFakes.h"

namespace {

// Tests launch and menu behaviour through a window fake whose active windows are set by the test
// and whose close requests are recorded. The offer tests vary the number of free slots and count
// the titled jobs afterwards. The menu test changes one condition at a time, so each refusal has a
// single cause.
class MenuUI : public RecordingUI {
public:
    bool isWindowActive(Window window) const override { return active.contains(int(window)); }
    void performCloseWindow(Window window) override { closed.push_back(int(window)); }
    QList<int> active;
    std::vector<int> closed;
};

// Slots 10 and 11 are the last free ones, so both jobs just fit and get numbers 9 and 10.
TEST_F(MainCntlrTest, AcceptingTheOfferWithTenTitledSlotsAddsBothJobs)
{
    makeJobs(8);  // slots 0-9 titled
    cntlr->registerEvernoteSheetDidEnd(1);
    EXPECT_EQ(cntlr->countOfJLMdlForMainJLDisp(), 12);
    EXPECT_EQ(job(10)->jList_Num(), 9);
    EXPECT_EQ(job(11)->jList_Num(), 10);
    EXPECT_EQ(job(10)->jList_FunctionType(), 3);
    EXPECT_TRUE(alerts.texts().isEmpty());
}

TEST_F(MainCntlrTest, DecliningTheOfferAddsNothing)
{
    makeJobs(3);
    cntlr->registerEvernoteSheetDidEnd(0);
    EXPECT_EQ(cntlr->countOfJLMdlForMainJLDisp(), 5);
}

// Slot 11 alone is free: the first job takes it, the second finds no room and raises the one
// alert, and the first is not rolled back.
TEST_F(MainCntlrTest, AcceptingWithOneFreeSlotKeepsTheFirstJobAndAlerts)
{
    makeJobs(9);  // slots 0-10 titled
    cntlr->registerEvernoteSheetDidEnd(1);
    EXPECT_EQ(cntlr->countOfJLMdlForMainJLDisp(), 12);
    EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("Err_JobRegisterFailed")});
}

TEST_F(MainCntlrTest, MenuItemsFollowModalWindowsAndState)
{
    auto menuUI = std::make_shared<MenuUI>();
    ui = menuUI;
    // The controller keeps the window it was built with, so replacing ui takes effect through a
    // rebuild.
    makeController();
    using Action = AppMainCntlr::MenuAction;
    EXPECT_TRUE(cntlr->validateMenuItem(Action::Terminate));
    EXPECT_TRUE(cntlr->validateMenuItem(Action::ShowPrefs));
    EXPECT_FALSE(cntlr->validateMenuItem(Action::PerformClose));
    menuUI->active = {int(AppMainCntlrUI::Window::Main)};
    EXPECT_TRUE(cntlr->validateMenuItem(Action::PerformClose));
    menuUI->modal = true;
    EXPECT_FALSE(cntlr->validateMenuItem(Action::Terminate));
    EXPECT_FALSE(cntlr->validateMenuItem(Action::ShowPrefs));
    EXPECT_FALSE(cntlr->validateMenuItem(Action::PerformClose));
    menuUI->modal = false;
    cntlr->setIsShowedPluginWin(true);
    EXPECT_FALSE(cntlr->validateMenuItem(Action::ShowAbout));
    EXPECT_FALSE(cntlr->validateMenuItem(Action::Terminate));
    // Cleared so that state 101 is the sole reason for the next refusal.
    cntlr->setIsShowedPluginWin(false);
    enterState(101);
    EXPECT_FALSE(cntlr->validateMenuItem(Action::ShowPrefs));

    menuUI->active = {int(AppMainCntlrUI::Window::About), int(AppMainCntlrUI::Window::Prefs)};
    // Both windows are active, yet one call closes just About, which comes before Prefs.
    cntlr->performClosePel();
    EXPECT_EQ(menuUI->closed, std::vector<int>({int(AppMainCntlrUI::Window::About)}));
}

TEST_F(MainCntlrTest, DataSourceWindowsAreRememberedTwoAtMost)
{
    QObject first, second, third;
    cntlr->showZQWindow(&first);
    cntlr->showZQWindow(&first);  // already the main one
    EXPECT_EQ(cntlr->zqMainWin(), &first);
    EXPECT_EQ(cntlr->zqSubWin(), nullptr);
    cntlr->showZQWindow(&second);
    cntlr->showZQWindow(&third);  // both taken: ignored
    EXPECT_EQ(cntlr->zqSubWin(), &second);
    // The window fake reports no modal window, so the remembered windows alone make this true.
    EXPECT_TRUE(cntlr->isModalWindow());
    cntlr->hideZQWindow(&third);  // not remembered: nothing
    EXPECT_EQ(cntlr->zqSubWin(), &second);
    // Hiding both also makes the controller forget these local objects before they go out of
    // scope, ahead of TearDown.
    cntlr->hideZQWindow(&first);
    cntlr->hideZQWindow(&second);
    EXPECT_FALSE(cntlr->isOpenZQWin());
    EXPECT_FALSE(cntlr->isModalWindow());
}

}  // namespace
