// A test host for the data source in this process: DS_Entry called directly, callbacks
// caught by a route, a scripted driver behind a virtual scanner on the USB list, a
// scripted settings window and a scripted alert.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/CDataSource.h"
#include "Core/CKestZQDS.h"
#include "Core/DSEntry.h"
#include "Core/IZQDriver.h"
#include "Host/CAlertPresenter.h"
#include "Host/IZQUIController.h"
#include "VirtualDevice.h"

// What the scripted driver answers and what it was asked.
struct FakeDriverScript {
    uint32_t keys = 0;
    uint32_t documents = 0;
    uint32_t maxLength = 16800;
    uint32_t maxWidth = 10208;
    uint32_t serviceData[4] = {10, 20, 30, 40};
    uint32_t statusError = 0;    // answered by every GetStatus
    uint32_t openError = 0;
    uint32_t maintenanceError = 0;
    // Calls.
    int aborts = 0;
    int opens = 0;
    int closes = 0;
    std::vector<std::string> calls;  // maintenance calls with their arguments
};
FakeDriverScript& Script();

class ScriptedUI : public IZQUIController {
public:
    static int instances;
    static int shown;
    static int rollerAlerts;
    static int padAlerts;
    static bool setupFails;
    static int continueAnswer;
    static int panelStatus;
    static int sessions;
    static std::function<void(int)> onIdleScanPanel;  // gets the count of idles so far
    static bool lastSetupScanning;
    // The progress window, scan panel and shield calls of every scripted window, in order.
    static std::vector<std::string> log;
    ScriptedUI() { ++instances; }
    ~ScriptedUI() override { --instances; }
    bool setupMainUIWithParam(QVariantMap* parameters, bool scanning) override {
        lastParameters = *parameters;
        lastSetupScanning = scanning;
        return !setupFails;
    }
    void showMainWindow() override { ++shown; visible = true; }
    void hideMainWindow() override { visible = false; }
    bool isMainWindowVisible() const override { return visible; }
    void setShield(bool on) override { log.push_back(on ? "setShield:1" : "setShield:0"); }
    void showProgressWindow() override { log.push_back("showProgressWindow"); }
    void resumeProgressWindow() override { log.push_back("resumeProgressWindow"); }
    void hideProgressWindow() override { log.push_back("hideProgressWindow"); }
    void suspendProgressWindow() override {}
    void showScanPanel() override { log.push_back("showScanPanel"); }
    void hideScanPanel() override { log.push_back("hideScanPanel"); }
    void updateScanPanel(uint32_t flags) override {
        char text[32];
        std::snprintf(text, sizeof text, "updateScanPanel:%#x", flags);
        log.push_back(text);
    }
    void setScanPanelWorksWhenModal(bool) override {}
    bool isScanPanelVisible() const override { return false; }
    void idleScanPanel() override {
        ++idles;
        if (onIdleScanPanel) onIdleScanPanel(idles);
    }
    int scanPanelStatus() const override { return panelStatus; }
    int beginScanPanelModalSession() override { return ++sessions; }
    void endScanPanelModalSession(int token) override {
        EXPECT_EQ(token, sessions);
        --sessions;
    }
    int idles = 0;
    bool idleProgress() override { return false; }
    void closeRequest(bool) override {}
    int runModalContinueModeAlert(bool, const QString&) override { return continueAnswer; }
    int runModalRollerExchangeAlert(const QString&, bool pad, bool) override {
        ++(pad ? padAlerts : rollerAlerts);
        return 1;
    }
    void cancelPreviousPerformRequests() override {}
    QVariantMap lastParameters;
    bool visible = false;
};

class ScriptedAlert : public CAlertPresenter {
public:
    std::optional<int> RunModal(const SDSAlert& alert) override {
        shown.push_back(alert);
        return answer;
    }
    std::vector<SDSAlert> shown;
    std::optional<int> answer = 1;
};

// Identities of hosts.
TW_IDENTITY HostIdentity(const char* manufacturer, const char* product, bool cString = false);
TW_IDENTITY MakerHost();
TW_IDENTITY OtherHost();

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DS_Entry(&host, dg, dat, msg, data);
    }
    TW_UINT16 Status();
    TW_UINT16 Open();
    TW_UINT16 Enable(bool showUI);
    TW_UINT16 Disable();
    TW_UINT16 Close();
    TW_UINT16 PassThru(uint32_t code, void* data, uint32_t dataBytes, uint32_t commandBytes = 4);
    // MSG_SET of a one-value container holding `value` as an item of `type`.
    TW_UINT16 SetOneValue(TW_UINT16 capId, TW_INT32 value, TW_UINT16 type = TWTY_INT32);
    CKestZQDS* Source() { return static_cast<CKestZQDS*>(CDataSource::ExistingDataSource()); }

    TW_IDENTITY host{};
    TW_IDENTITY sourceIdentity{};
    std::shared_ptr<VirtualScanner::VirtualDevice> device;
    ScriptedAlert alerts;
    // Messages the host heard, and what it answers; onCallback runs inside the callback.
    std::vector<TW_INT16> heard;
    TW_UINT16 callbackAnswer = TWRC_SUCCESS;
    std::function<void(TW_INT16)> onCallback;
};
