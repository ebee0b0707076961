// What the data source asks of its window while it scans: the scan panel's state, the
// panel for hand feeding, the shield and the progress window, in the order of a page's
// preparation and of the batch's end.
#include "DataSourceTestSupport.h"

#include <cstring>

#include <string>
#include <vector>

#include "Capability/CapValueFunctions.h"
#include "Core/ZQDriverFactory.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"

namespace {

// Pages scan at once and come out white; feeder and panel keys follow the test's script.
class PageDriver : public IZQDriver {
public:
    uint32_t OpenSession() override { return 0; }
    uint32_t CloseSession() override { return 0; }
    uint32_t StartScan(tagScanParam*) override { return 0; }
    uint32_t FinishScan() override { return 0; }
    uint32_t AbortScan() override { return 0; }
    uint32_t GetStatus(const char* key, void* value) override {
        const std::string k = key;
        if (k == kStatusPanelKey) std::memcpy(value, &Script().keys, 4);
        if (k == kStatusDocumentReady) std::memcpy(value, &Script().documents, 4);
        if (k == kStatusMaxScanLength) std::memcpy(value, &Script().maxLength, 4);
        if (k == kStatusMaxScanWidth) std::memcpy(value, &Script().maxWidth, 4);
        if (k == kStatusServiceData) std::memcpy(value, Script().serviceData, 16);
        return 0;
    }
    uint32_t GetState() const override { return 1; }
    uint32_t GetLocationID() override { return 0x1234; }
    void SetScannerError(uint32_t) override {}
    void Refresh() override {}
    void SetOcrPath(const char*) override {}
    uint32_t ClearRollerCounter(uint8_t) override { return 0; }
    uint32_t SetScanCounter(const uint32_t*) override { return 0; }
    uint32_t SetSerialNumber(const char*) override { return 0; }
    uint32_t SetMaxScanLength(uint32_t) override { return 0; }
    uint32_t ScanPage(tagScanParam*) override { return 0; }
    uint32_t ReadLines(uint8_t*, uint32_t, uint32_t* lines) override {
        *lines = 0;
        return 0;
    }
};

std::unique_ptr<IZQDriver> MakePageDriver(const SScannerDesc&) { return std::make_unique<PageDriver>(); }

using Log = std::vector<std::string>;

// The calls of `expected` appear in the log in this order (others may come between).
::testing::AssertionResult InOrder(const Log& log, const Log& expected) {
    size_t at = 0;
    for (const std::string& call : log)
        if (at < expected.size() && call == expected[at]) ++at;
    if (at == expected.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& call : log) all += call + " ";
    return ::testing::AssertionFailure() << "missing \"" << expected[at] << "\" in order; log: " << all;
}

int Count(const Log& log, const std::string& call) { return int(std::count(log.begin(), log.end(), call)); }

class WindowCalls : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        SetZQDriverFactory(&MakePageDriver);
    }
    void TearDown() override {
        ScriptedUI::onIdleScanPanel = nullptr;
        DataSourceTest::TearDown();
    }
    void TransferOnePage() {
        Script().documents = kDocumentsInFeeder;
        TW_IMAGEINFO info{};
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
        std::vector<uint8_t> buffer(size_t(Source()->BytesPerLine()) * size_t(info.ImageLength));
        TW_IMAGEMEMXFER xfer{};
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = uint32_t(buffer.size());
        xfer.Memory.TheMem = buffer.data();
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE) << Status();
        Script().documents = 0;
    }
    // The panel answers `keys` at the second idle of its wait; a stop after 200 idles bounds
    // the wait should the source miss the answer.
    static void PanelAnswers(uint32_t keys, uint32_t documents) {
        ScriptedUI::onIdleScanPanel = [keys, documents](int idles) {
            if (idles == 2) {
                Script().keys = keys;
                Script().documents = documents;
            }
            if (idles > 200) Script().keys = 2;
        };
    }
};

}  // namespace

TEST_F(WindowCalls, HandFedPageWithIndicatorsPreparesThePanelShieldAndProgress) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, 1, TWTY_BOOL), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    EXPECT_TRUE(InOrder(ScriptedUI::log, {"updateScanPanel:0x10003", "showScanPanel", "setShield:1",
                                          "showProgressWindow", "resumeProgressWindow", "resumeProgressWindow"}));
    EXPECT_EQ(Count(ScriptedUI::log, "hideScanPanel"), 0) << "hand feeding keeps the panel up";
}

TEST_F(WindowCalls, WithoutIndicatorsOrHandFeedingNoProgressWindowAndThePanelGoes) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 0, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, 0, TWTY_BOOL), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    EXPECT_TRUE(InOrder(ScriptedUI::log, {"updateScanPanel:0x10003", "hideScanPanel", "setShield:1"}));
    EXPECT_EQ(Count(ScriptedUI::log, "showProgressWindow"), 0);
    EXPECT_EQ(Count(ScriptedUI::log, "resumeProgressWindow"), 0);
    EXPECT_EQ(Count(ScriptedUI::log, "showScanPanel"), 0);
}

TEST_F(WindowCalls, StopAtThePanelClearsItAndTheBatchEndTakesTheWindowsDown) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    ScriptedUI::log.clear();
    PanelAnswers(0x2, 0);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_TRUE(InOrder(ScriptedUI::log, {"updateScanPanel:0x3", "updateScanPanel:0", "setShield:0",
                                          "hideProgressWindow", "hideScanPanel", "updateScanPanel:0"}));
    EXPECT_EQ(Count(ScriptedUI::log, "updateScanPanel:0x10002"), 0) << "nothing was started";
    EXPECT_EQ(ScriptedUI::log.back(), "updateScanPanel:0") << "the panel ends cleared";
}

TEST_F(WindowCalls, SheetFedAtThePanelShowsTheScanningText) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    ScriptedUI::log.clear();
    PanelAnswers(0x1, kDocumentsInFeeder);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0xFFFF);
    EXPECT_TRUE(InOrder(ScriptedUI::log, {"updateScanPanel:0x3", "updateScanPanel:0x10002"}));
    EXPECT_EQ(Count(ScriptedUI::log, "setShield:0"), 0) << "the batch goes on";
}
