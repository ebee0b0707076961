// Faults of the scanner as a host hears them from the data source: a fault the scanner shows
// when the source opens it (a busy scanner and another device included), and a broken
// exchange during a scan, are each named (the maker's host gets the alert text, any host the
// condition code), and the scanner works again at the next open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanFlowHost.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

using namespace scanflow;

namespace {

struct OpenFault {
    const char* kind;
    const char* alert;       // what the maker's host is shown
    TW_UINT16 conditionCode; // what any host hears about the failed open
};

const OpenFault kOpenFaults[] = {
    {"cover", "The scanner cover is open.", KDCC_COVEROPEN},
    {"timeout", "The scanner did not answer in time.", KDCC_NORESPONSE},
    {"stall", "Communication with the scanner failed.", KDCC_COMMUNICATION},
    {"unplug", "The scanner cannot be found.", TWCC_CHECKDEVICEONLINE},
    // Another program holds the scanner; a device of another maker answers.
    {"busy", "The scanner is busy.", KDCC_BUSY},
    {"vendor", "The connected device is not a supported scanner.", KDCC_NOTSUPPORTED},
};

}  // namespace

class ScannerFaults : public ScanFlow {
protected:
    // The manager's answer for the source whose open failed.
    TW_UINT16 ManagerStatus() {
        TW_STATUS status{};
        EXPECT_EQ(Dsm(DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }
    TW_UINT16 TryOpen() {
        source = TW_IDENTITY{};
        kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
        return Dsm(DAT_IDENTITY, MSG_OPENDS, &source);
    }
    void Close() {
        EXPECT_EQ(Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        open = false;
    }
};

// The fault is there before the source opens the scanner: the open fails at once, naming it
// (never "no data source"), and the next open finds the scanner working.
TEST_F(ScannerFaults, AFaultAtOpenIsNamedAndTheNextOpenWorks) {
    const struct {
        const char* manufacturer;
        bool makersHost;
    } hosts[] = {{"Kesto Electronics", true}, {"Another Maker", false}};
    for (const auto& host : hosts) {
        for (const OpenFault& fault : kOpenFaults) {
            SCOPED_TRACE(std::string(host.manufacturer) + ": " + fault.kind);
            Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
            Replug();
            StartHost(host.manufacturer, "Test Host");
            Ctl({"fault", fault.kind});
            ASSERT_EQ(TryOpen(), TWRC_FAILURE);
            EXPECT_EQ(ManagerStatus(), fault.conditionCode);
            if (host.makersHost) {
                ASSERT_EQ(sAlerts.size(), 1u);
                EXPECT_EQ(sAlerts.front(), fault.alert);
            } else {
                EXPECT_TRUE(sAlerts.empty());
            }
            EXPECT_NE(ScannerStatus().find("faults: none"), std::string::npos) << ScannerStatus();

            // Cover closed, scanner answering or plugged in again: the next open works.
            if (std::string(fault.kind) == "unplug") Replug();
            sAlerts.clear();
            ASSERT_EQ(TryOpen(), TWRC_SUCCESS) << ManagerStatus();
            open = true;
            EXPECT_TRUE(sAlerts.empty());
            Close();
        }
    }
}

// The exchange breaks off during a scan (a halted pipe, an empty answer to the light-curve
// read of the calibration): the maker's host is told that communication failed, not that an
// unknown error occurred, and the scan stops.
TEST_F(ScannerFaults, ABrokenExchangeDuringAScanIsNamed) {
    const std::vector<std::string> faults[] = {{"stall", "READ_IMAGE"}, {"emptypiece"}};
    int sheet = 60;
    for (const auto& words : faults) {
        SCOPED_TRACE(words.front());
        Ctl({"load", "gen:text:" + std::to_string(sheet++), "gen:text:" + std::to_string(sheet++)});
        OpenSource();
        ConfigureGreyBatch(false);
        sAlerts.clear();
        std::vector<std::string> arm{"fault"};
        arm.insert(arm.end(), words.begin(), words.end());
        Ctl(arm);
        const TW_UINT16 enabled = Enable();
        Page page;
        const TW_UINT16 rc = enabled == TWRC_SUCCESS ? TransferByMemory(page, 128) : enabled;
        EXPECT_NE(rc, TWRC_XFERDONE);
        ASSERT_EQ(sAlerts.size(), 1u);
        EXPECT_EQ(sAlerts.front(), "Communication with the scanner failed.");
        EXPECT_NE(ScannerStatus().find("faults: none"), std::string::npos) << ScannerStatus();
        Disable();
        Close();
        Ctl({"fault", "clear"});
    }
}
