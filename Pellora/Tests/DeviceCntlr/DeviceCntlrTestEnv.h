// The fixture of the device controller's tests: a main bundle that names the scanner's
// data source, a recording alert presenter, the fake manager behind the controller, and a
// recording workflow as the application's delegate.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "FakeTwainSource.h"
#include "KdAlertPresenter.h"
#include "PelDeviceCntlr.h"
#include "RecordingWorkflow.h"

class RecordingPresenter : public KdAlertPresenter {
public:
    QStringList messages;  // informative texts (the message keys: the test bundle has no texts for them)
    std::optional<int> runModal(const KdAlertRequest& request) override {
        messages.append(request.informativeText);
        return 1;
    }
};

class DeviceCntlrFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the event loop until the scan has ended and no transfer thread runs (at most
    // `seconds`); false on time-out.
    bool waitForScanEnd(double seconds = 10.0);
    // Lets queued main-thread calls (alerts, hand-overs) run.
    static void drain(double seconds = 0.05);
    // A model with simple-mode settings (not full auto, not the driver's settings).
    static std::shared_ptr<PelScanSettingMdl> simpleModel();

    FakeTwainSource& ds = FakeTwainSource::instance();
    RecordingWorkflow workflow;
    RecordingPresenter alerts;
    PelDeviceCntlr* controller = nullptr;
};
