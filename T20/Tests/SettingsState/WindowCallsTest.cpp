// What the data source asks of its window while it scans: the scan panel's state, the
// panel for hand feeding, the shield and the progress window, in the order of a page's
// preparation and of the batch's end.
#include "PageTransferTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Capability/CapValueFunctions.h"
#include "kd/TwainCustom.h"

namespace {

using Log = std::vector<std::string>;

// The calls of `expected` appear in the log in this order (others may come between).
::testing::AssertionResult InOrder(const Log& log, const Log& expected) {
    // Index of the next expected call, moved on by one per match. A call listed twice therefore
    // needs two entries in the log: expected {a, a} passes on {a, b, a} but stops at index 1 on
    // {a, b}.
    size_t at = 0;
    for (const std::string& call : log)
        if (at < expected.size() && call == expected[at]) ++at;
    if (at == expected.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& call : log) all += call + " ";
    // Reached only with at below expected.size(), so the index is valid and names the first call
    // not found.
    return ::testing::AssertionFailure() << "missing \"" << expected[at] << "\" in order; log: " << all;
}

// Compares whole strings: "updateScanPanel:0" does not count "updateScanPanel:0x3".
int Count(const Log& log, const std::string& call) { return int(std::count(log.begin(), log.end(), call)); }

class WindowCalls : public PageTransferTest {};

}  // namespace

TEST_F(WindowCalls, HandFedPageWithIndicatorsPreparesThePanelShieldAndProgress) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, 1, TWTY_BOOL), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    // The repeated resumeProgressWindow is deliberate: the page must cause two separate calls
    // after the window is shown.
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
    // InOrder lets other calls come between, so it cannot prove that a call is absent; the zero
    // counts do that.
    EXPECT_EQ(Count(ScriptedUI::log, "showProgressWindow"), 0);
    EXPECT_EQ(Count(ScriptedUI::log, "resumeProgressWindow"), 0);
    EXPECT_EQ(Count(ScriptedUI::log, "showScanPanel"), 0);
}

TEST_F(WindowCalls, StopAtThePanelClearsItAndTheBatchEndTakesTheWindowsDown) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CCAP_KDI_MANUALFEED, 1, TWTY_INT32), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    TransferOnePage();
    // Drops the calls of the first page, so the checks below see only what ending the transfer
    // causes.
    ScriptedUI::log.clear();
    PanelAnswers(0x2, 0);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    // The panel is cleared twice: once on the stop, before the shield goes down, and once more
    // after the panel is hidden. The check of the last entry makes sure nothing follows the second
    // clearing.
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
    // In TWAIN this count, -1 in 16 bits, means that more pages may follow but their number is
    // unknown; the stopped batch above reports 0 instead.
    EXPECT_EQ(pending.Count, 0xFFFF);
    // The second update is the one the stop test requires to be missing, so the two tests together
    // tie it to a sheet being fed.
    EXPECT_TRUE(InOrder(ScriptedUI::log, {"updateScanPanel:0x3", "updateScanPanel:0x10002"}));
    EXPECT_EQ(Count(ScriptedUI::log, "setShield:0"), 0) << "the batch goes on";
}
