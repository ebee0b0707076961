// The settings store built alone over a fake job-list holder and the window-less stand-in:
// no controller.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppMainCntlrUI.h"
#include "Foundation/UserDefaults.h"
#include "PelAppSettingMdl.h"
#include "PelConcernPorts.h"
#include "PelJobListSettingMdl.h"
#include "PelModelEnv.h"
#include "PelSettingsStore.h"

namespace {

// Checks that settings survive a round trip through the store, once by way of the user defaults
// and once as backup blobs. Each test fills one in-memory holder, writes it out through one store
// and reads it into a second, empty holder, so matching values can only have come from the written
// data. The fixture installs an environment with memory-backed defaults before it creates any
// model, and no test touches real user settings.
class FakeJobList : public PelJobListHolder {
public:
    // Returns a copy of the vector, but its pointers are shared, so changing a job through it also
    // changes the holder's job.
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobListMdlArray() const override { return jobs; }
    void setJobListMdlArray(std::vector<std::shared_ptr<PelJobListSettingMdl>> list) override { jobs = std::move(list); }
    std::shared_ptr<PelAppSettingMdl> appSettingObj() const override { return settings; }
    void setAppSettingObj(std::shared_ptr<PelAppSettingMdl> obj) override { settings = std::move(obj); }
    std::vector<std::shared_ptr<PelJobListSettingMdl>> jobs;
    std::shared_ptr<PelAppSettingMdl> settings;
};

class SettingsStoreAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_shared<PelMemoryUserDefaults>();
        PelModelEnv env;
        // The fixture keeps its own pointer to these defaults so that a test can read what the
        // store wrote.
        env.userDefaults = defaults;
        env.localizedString = [](const QString& key) { return key; };
        envScope = std::make_unique<PelModelEnvScope>(env);
        // Fills every slot, so the tests can index a job directly. Each shared_ptr takes ownership
        // of the raw pointer it is given.
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot)
            saved.jobs.push_back(std::shared_ptr<PelJobListSettingMdl>(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot)));
    }
    void TearDown() override { envScope.reset(); }

    std::shared_ptr<PelMemoryUserDefaults> defaults;
    std::unique_ptr<PelModelEnvScope> envScope;
    FakeJobList saved;
};

TEST_F(SettingsStoreAlone, KeepsTheJobListAndTheWindowsGeometryInTheUserDefaults)
{
    saved.jobs[3]->setJList_Title(QStringLiteral("Invoices"));
    std::shared_ptr<AppMainCntlrUI> window = std::make_shared<AppMainCntlrHeadlessUI>();
    window->setMainWindowFrame(QRect(40, 60, 1000, 700));
    // A temporary store does the saving and another one loads below, so nothing can be carried
    // over inside a store object.
    PelSettingsStore(saved, window).saveJobListMdlToFile();
    // The frame is stored as text with origin before size: QRect(40, 60, 1000, 700) gives {{40,
    // 60}, {1000, 700}}.
    EXPECT_EQ(defaults->objectForKey("MainWindowFrameKey").toString(), QStringLiteral("{{40, 60}, {1000, 700}}"));
    EXPECT_EQ(defaults->objectForKey("FileVerKey").toUInt(), PelSettingsStore::currentFileVersion());

    FakeJobList loaded;
    PelSettingsStore(loaded, window).loadJobListMdlFromFile();
    // Stops the test if the list is short, since slot 3 is indexed next.
    ASSERT_EQ(loaded.jobs.size(), 12u);
    EXPECT_EQ(*loaded.jobs[3]->jList_Title(), QStringLiteral("Invoices"));
}

TEST_F(SettingsStoreAlone, BackupBlobsRestoreIntoTheHolderAndJunkChangesNothing)
{
    saved.jobs[2]->setJList_Title(QStringLiteral("Receipts"));
    saved.settings = std::make_shared<PelAppSettingMdl>();
    saved.settings->setSelJobIndex(2);
    std::shared_ptr<AppMainCntlrUI> window = std::make_shared<AppMainCntlrHeadlessUI>();
    PelSettingsStore from(saved, window);

    FakeJobList restored;
    PelSettingsStore into(restored, window);
    // Junk goes in while the holder is still empty, so an empty list and a null settings pointer
    // prove that nothing was stored.
    EXPECT_FALSE(into.loadJobJLMdlFromData(QByteArray("junk")));
    EXPECT_FALSE(into.loadAppStngMdlFromData(QByteArray("junk")));
    EXPECT_TRUE(restored.jobs.empty());
    EXPECT_FALSE(restored.settings);

    ASSERT_TRUE(into.loadJobJLMdlFromData(from.jobJLMdlDictData()));
    ASSERT_TRUE(into.loadAppStngMdlFromData(from.appStngMdlDictData()));
    ASSERT_EQ(restored.jobs.size(), 12u);
    EXPECT_EQ(*restored.jobs[2]->jList_Title(), QStringLiteral("Receipts"));
    // Must hold before the pointer is dereferenced below.
    ASSERT_TRUE(restored.settings);
    EXPECT_EQ(restored.settings->selJobIndex(), 2);
}

}  // namespace
