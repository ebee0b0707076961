// The driver's settings dialog closed with OK, as the main controller hears it: the data
// source raises MSG_CLOSEDSOK, the device controller reads the settings back and posts its
// notification, and the controller checks them against the job's output. A JPEG job whose
// dialog chose black and white gets the alert and loses every change made in the dialog.
#include <QVariantMap>

#include "AppMainCntlr.h"
#include "DeviceCntlrTestEnv.h"
#include "KD_Message.h"
#include "kd/TwainUtil.h"
#include "PelModelEnv.h"

namespace {

class DriverDialog : public DeviceCntlrFixture {
protected:
    void SetUp() override {
        DeviceCntlrFixture::SetUp();
        ds.xferReadyOnEnable = false;
        PelModelEnv env;
        env.userDefaults = std::make_shared<PelMemoryUserDefaults>();
        env.localizedString = [](const QString& key) { return key; };
        envScope = std::make_unique<PelModelEnvScope>(env);
        KD_Message::setThemedPresenter(&alerts);
        // The controller over the real device controller (and so the fake source).
        cntlr = std::make_unique<AppMainCntlr>(nullptr, nullptr, std::make_shared<AppMainCntlrPeers>());
    }
    void TearDown() override {
        cntlr.reset();
        KD_Message::setThemedPresenter(nullptr);
        envScope.reset();
        DeviceCntlrFixture::TearDown();
    }
    // Job 2 writes `format` and scans in colour with the driver's own settings.
    std::shared_ptr<PelJobListSettingMdl> driverJob(int format) {
        std::vector<std::shared_ptr<PelJobListSettingMdl>> list;
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
            if (slot == 0 || slot == 2) job->setJList_Title(QStringLiteral("Job %1").arg(slot));
            list.push_back(job);
        }
        const auto job = list[2];
        job->setJList_FunctionType(PelFuncSettingMdl::FuncSave);
        job->jList_FuncSettingMdl()->setFileFormatType(format, 0);
        auto scan = job->jList_ScanSettingMdl();
        scan->setIsFullAutoMode(false);
        scan->setIsUseDriverSetting(true);
        scan->setICAP_PIXELTYPE(2);
        cntlr->setJobListMdlArray(list);
        cntlr->selectJobRow(2);
        return job;
    }
    // What the driver button does: a copy kept, the source opened with its dialog.
    void openDialog(const std::shared_ptr<PelJobListSettingMdl>& job) {
        auto scan = job->jList_ScanSettingMdl();
        cntlr->setTmpScanSettingMdl(std::shared_ptr<PelScanSettingMdl>(scan->copy()));
        ASSERT_TRUE(cntlr->deviceCntlr()->openDS(scan, true));
    }

    std::unique_ptr<PelModelEnvScope> envScope;
    std::unique_ptr<AppMainCntlr> cntlr;
};

}  // namespace

TEST_F(DriverDialog, OKWithBlackAndWhiteForAJpegJobRollsTheDialogBack) {
    struct Case {
        const char* name;
        int format;
        bool rolledBack;
    };
    for (const Case& c : {Case{"JPEG", 2, true}, Case{"PDF keeps the dialog's choice", 0, false}}) {
        SCOPED_TRACE(c.name);
        alerts.messages.clear();
        const auto job = driverJob(c.format);
        const auto before = job->jList_ScanSettingMdl();
        openDialog(job);
        // The user picks black and white and a brighter page in the dialog, then OK.
        ds.setCapWord(ICAP_PIXELTYPE, TWTY_UINT16, 0);
        const TW_FIX32 bright = kd::twain::floatToFix32(30.0f);
        ds.setCap(ICAP_BRIGHTNESS, TWTY_FIX32, &bright, sizeof(bright));
        ds.raise(MSG_CLOSEDSOK);
        drain();

        const auto after = job->jList_ScanSettingMdl();
        if (c.rolledBack) {
            EXPECT_EQ(alerts.messages, QStringList{"Err_NotCreateJpegFromAutoBW"});
            EXPECT_NE(after, before) << "the copy taken before the dialog is back";
            EXPECT_EQ(after->icap_PIXELTYPE(), 2);
            EXPECT_FLOAT_EQ(after->icap_BRIGHTNESS(), 0.0f) << "every change of the dialog is dropped";
        } else {
            EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(", ").toStdString();
            EXPECT_EQ(after, before);
            EXPECT_EQ(after->icap_PIXELTYPE(), 0);
            EXPECT_FLOAT_EQ(after->icap_BRIGHTNESS(), 30.0f);
        }
    }
}
