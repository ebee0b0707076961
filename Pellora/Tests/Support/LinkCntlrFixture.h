// A main controller over a window-less UI, a scripted device and in-memory user defaults,
// with every alert answered and recorded; for the tests of printing, delivery, plug-ins and
// the agent link.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

#include "AppMainCntlr.h"
#include "AppMainCntlrDevice.h"
#include "AppMainCntlrLinkHooks.h"
#include "AppMainCntlrUI.h"
#include "Foundation/MainThread.h"
#include "KD_Message.h"
#include "KdAlertPresenter.h"
#include "PelAppSettingMdl.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelPrefsSettingMdl.h"

// Replaces the parts around AppMainCntlr that would need a user or a scanner, so a test can call
// the controller and then look at what it asked for. Alerts are stored and answered with 1, window
// requests are counted, and a scan request is refused after its settings are kept. LinkCntlrTest
// puts these together in SetUp(): environment and alert presenters first, then the models, and the
// controller once its UI and device exist. TearDown() takes the controller down while the
// presenters and the environment are still in place.
class LinkAlerts : public KdAlertPresenter {
public:
    std::optional<int> runModal(const KdAlertRequest& request) override {
        std::lock_guard lock(mutex);
        // Stored as "message|informative", so one string comparison checks both texts of an alert.
        texts << request.messageText + QLatin1Char('|') + request.informativeText;
        return 1;
    }
    // Returns a copy made under the lock, so a test can read it while another thread raises an
    // alert.
    QStringList all() const {
        std::lock_guard lock(mutex);
        return texts;
    }
    // Mutable because all() is const and still has to lock it.
    mutable std::mutex mutex;
    QStringList texts;
};

class LinkUI : public AppMainCntlrHeadlessUI {
public:
    explicit LinkUI(std::shared_ptr<PelPrefsSettingMdl> prefs) : AppMainCntlrHeadlessUI(std::move(prefs)) {}
    void checkConnect() override { ++connectChecks; }
    void orderFrontMainWindow() override { ++frontRequests; }
    void showAboutWindow() override { ++aboutRequests; }
    bool hasModalWindow() const override { return modal; }
    void requestTerminate() override { ++terminateRequests; }
    int terminateRequests = 0;
    // The title field (3003) shows the selected job's title, as the window keeps it.
    QVariant controlValue(int tag) const override {
        // Without a titleOfRow the base class answers for this tag too; calling an empty
        // std::function would throw.
        if (tag == 3003 && titleOfRow) return titleOfRow(selectedRowOfJobTable());
        return AppMainCntlrHeadlessUI::controlValue(tag);
    }
    std::function<QVariant(int row)> titleOfRow;
    int connectChecks = 0;
    int frontRequests = 0;
    int aboutRequests = 0;
    // Set by a test to make the controller believe a modal window is open.
    bool modal = false;
};

class LinkDevice : public AppMainCntlrDevice {
public:
    uint32_t curDSState() const override { return 30; }
    bool isOpenScnPanel() const override { return false; }
    bool openDS(std::shared_ptr<PelScanSettingMdl> model, bool) override {
        // Kept before the refusal, and as a shared pointer, so a test can examine the settings
        // after the call has returned.
        opened.push_back(model);
        return false;  // the scan does not go on; the test only needs to see it asked for
    }
    void setIsScanCancel(bool) override {}
    bool isScanCancel() const override { return false; }
    bool isRunningMemXfer() const override { return false; }
    bool isFinishMSGReset() const override { return false; }
    bool wasSentCancelToDS() const override { return false; }
    void resetTmpFileIndex() override {}
    std::vector<std::shared_ptr<PelScanSettingMdl>> opened;
};

class LinkCntlrTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        env.userDefaults = defaults;
        // Each text is its own key, so tests can compare alerts with key names, whatever the
        // wording of the real strings.
        env.localizedString = [](const QString& key) { return key; };
        // Must come before the models and the controller are made, so that they find the in-memory
        // defaults and not the user's own.
        envScope = std::make_unique<PelModelEnvScope>(env);
        KD_Message::setPresenter(&alerts);
        KD_Message::setThemedPresenter(&alerts);
        prefs = std::make_shared<PelPrefsSettingMdl>();
        ui = std::make_shared<LinkUI>(prefs);
        device = std::make_shared<LinkDevice>();
        cntlr = std::make_unique<AppMainCntlr>(ui, device);
        cntlr->setAppSettingObj(std::make_shared<PelAppSettingMdl>());
        ui->titleOfRow = [this](int row) -> QVariant {
            // A negative row means no selection and is caught before the list is asked. A job
            // without a title gives an invalid QVariant, as its title must not be dereferenced.
            const auto j = row >= 0 ? cntlr->jobListMdlAtIndex(row) : nullptr;
            return j && j->jList_Title() ? QVariant(*j->jList_Title()) : QVariant();
        };
    }
    void TearDown() override {
        // Lets work already queued for the main thread run while the controller it may refer to
        // still exists.
        kd::MainThread::runEventLoopFor(0.05);
        cntlr.reset();
        // The presenter is a member of this fixture, so leaving it registered would leave a
        // dangling pointer for the next test.
        KD_Message::setPresenter(nullptr);
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
    }
    // Slot 0 and slots 2 .. 1 + count get titled jobs; the others stay blank.
    void makeJobs(int count, int function = 0) {
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            // With count 2, slots 0, 2 and 3 get titles; with count 0, slot 0 alone does.
            if (slot != 1 && (slot == 0 || slot < 2 + count)) {
                job->setJList_Title(QStringLiteral("Job %1").arg(slot));
                job->setJList_FunctionType(function);
            }
            list.push_back(job);
        }
        cntlr->setJobListMdlArray(list);
    }
    std::shared_ptr<PelJobListSettingMdl> job(int slot) { return cntlr->jobListMdlAtIndex(slot); }
    static bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
        // Runs the event loop while waiting, since a plain sleep would hold up the main-thread
        // work that done() depends on.
        return kd::MainThread::runEventLoopUntil(done, seconds, 0.005);
    }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    LinkAlerts alerts;
    std::shared_ptr<PelPrefsSettingMdl> prefs;
    std::shared_ptr<LinkUI> ui;
    std::shared_ptr<LinkDevice> device;
    // Declared last and so destroyed first, before the alerts, UI and device it uses.
    std::unique_ptr<AppMainCntlr> cntlr;
};
