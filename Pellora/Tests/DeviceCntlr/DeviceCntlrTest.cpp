// The device controller against a fake data source: finding and opening the source, the
// triplet sequence of a scan, enabling failures, device events, close requests and the
// abort that goes out once per scan.
#include "DeviceCntlrTestEnv.h"

#include <QFile>

#include "Foundation/MainThread.h"
#include "PelUtilsMethod.h"
#include "kd/TwainCustom.h"

// The fixture has already created the controller, so its first two calls are in the log. The
// manager has to be open before a callback can be registered with it.
TEST_F(DeviceCntlrFixture, CreationOpensTheManagerAndRegistersTheCallback) {
    ASSERT_GE(ds.calls.size(), 2);
    EXPECT_EQ(ds.sequence(0).mid(0, 2), (QStringList{"OPENDSM", "CALLBACK"}));
    EXPECT_NE(ds.callback, nullptr);
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateManagerOpen);
    EXPECT_FALSE(controller->isRunningMemXfer());
    EXPECT_FALSE(controller->isScanCancel());
    // The application's identity as the data source recognises it.
    const TW_IDENTITY& app = controller->twHandler()->appIdentity();
    // These strings carry their length in the first byte, so the text begins at +1 and is cut to
    // that length.
    EXPECT_EQ(QByteArray(app.Manufacturer + 1, app.Manufacturer[0]), "Kesto Electronics");
    EXPECT_EQ(QByteArray(app.ProductFamily + 1, app.ProductFamily[0]), "Kesto");
    EXPECT_EQ(QByteArray(app.ProductName + 1, app.ProductName[0]), "Pellora");
    EXPECT_EQ(QByteArray(app.Version.Info + 1, app.Version.Info[0]), "1.00");
}

TEST_F(DeviceCntlrFixture, ThreePageScanTripletSequence) {
    for (unsigned i = 0; i < 3; ++i) ds.pages.push_back(FakePage::pattern(120, 90, 1, 8, i + 1));
    // At 120 bytes a row a buffer takes 40 rows, so 90 rows arrive as strips of 40, 40 and 10.
    ds.maxBufSize = 120 * 40;  // three strips per page
    // Skips the calls made while the controller was created.
    const int from = ds.calls.size();
    ASSERT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    ASSERT_TRUE(waitForScanEnd());

    // MEMXFER stands once per page although three strips are fetched: the sequence folds repeats,
    // and the strips are counted separately below.
    const QStringList page{"IMAGEINFO", "PENDING", "SETUPMEMXFER", "MEMXFER", "ENDXFER"};
    QStringList expected{"GETFIRST", "OPENDS", "ENABLEDS"};
    for (int i = 0; i < 3; ++i) expected += page;
    expected += QStringList{"DISABLEDS", "CLOSEDS"};
    EXPECT_EQ(ds.sequence(from), expected);
    // Three pages of three strips.
    EXPECT_EQ(ds.count(DAT_IMAGEMEMXFER, MSG_GET), 9);
    EXPECT_EQ(ds.count(DAT_PENDINGXFERS, MSG_RESET), 0) << "the reset is only for a failed or cancelled page";
    // The triplets must stay on the main thread throughout, including those of the transfer, so
    // each call in the log is checked.
    for (const FakeTriplet& call : ds.calls) EXPECT_TRUE(call.onMainThread) << "dat " << call.dat;
    EXPECT_FALSE(workflow.callsOffMainThread);

    EXPECT_EQ(workflow.states, (QList<int>{101, 104}));
    EXPECT_EQ(workflow.pages.size(), 3);
    EXPECT_TRUE(controller->isFinishMSGReset());
    EXPECT_FALSE(controller->isRunningMemXfer());
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST), 0);
    EXPECT_TRUE(alerts.messages.isEmpty());
}

TEST_F(DeviceCntlrFixture, IdentitySearch) {
    struct Case {
        const char* name;
        std::vector<QByteArray> listed;
        TW_UINT16 openCode;
        TW_UINT16 conditionCode;
        bool result;
        // Listed sources are numbered from 10, so in the first case 11 is the second entry: the
        // first match is taken, not the later one with id 12.
        TW_UINT16 openedId;  // 0: no OPENDS
        QString alert;
    } const cases[] = {
        {"first matching of several", {"!T20", "T20", "T20"}, TWRC_SUCCESS, 0, true, 11, {}},
        {"only one, matching", {"T20"}, TWRC_SUCCESS, 0, true, 10, {}},
        {"another maker only", {"!T20"}, TWRC_SUCCESS, TWCC_NODS, false, 0, "Err_NotLoadScannerDriver"},
        {"nothing installed, no source", {}, TWRC_SUCCESS, TWCC_NODS, false, 0, "Err_NotLoadScannerDriver"},
        {"nothing installed, other condition", {}, TWRC_SUCCESS, 4, false, 0, "Err_NotUseScannerDriver"},
        {"source held by another process", {"T20"}, TWRC_FAILURE, 4, false, 10, "Err_NotUseScannerDriver"},
        // The source loaded but its scanner is missing or faulty: the driver is not to blame.
        {"source found, its scanner missing", {"T20"}, TWRC_FAILURE, TWCC_NODS, false, 10, "Err_NotUseScannerDriver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is shared, so each case ends the old one, resets the fake and then
        // creates a new one. In another order the new controller's calls would be wiped or would
        // meet the settings of the last case.
        PelDeviceCntlr::terminateDeviceCntlr();
        ds.reset();
        alerts.messages.clear();
        workflow.watchingDeviceBtn.clear();
        controller = PelDeviceCntlr::sharedDeviceCntlr();
        ds.productNames = c.listed;
        ds.openDSCode = c.openCode;
        ds.conditionCode = c.conditionCode;
        // Has to come after the reset, like the other settings of the fake.
        ds.xferReadyOnEnable = false;
        EXPECT_EQ(controller->openDS(std::make_shared<PelScanSettingMdl>(), false), c.result);
        drain();
        int opened = 0;
        for (const FakeTriplet& call : ds.calls)
            if (call.dat == DAT_IDENTITY && call.msg == MSG_OPENDS) opened = call.cap;
        EXPECT_EQ(opened, c.openedId);
        EXPECT_EQ(alerts.messages, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        // The buttons are not watched while the source is being opened, and watching resumes
        // whether or not the open succeeded.
        EXPECT_EQ(workflow.watchingDeviceBtn, (QList<bool>{false, true}));
        if (!c.result) {
            // CLOSEDS goes out all the same, so the workflow sees a state it may scan from.
            EXPECT_EQ(ds.count(DAT_IDENTITY, MSG_CLOSEDS), 1);
            EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
            EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_ENABLEDS), 0);
        } else {
            EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_ENABLEDS), 1);
        }
    }
}

TEST_F(DeviceCntlrFixture, FindWithoutAnySourceAnswersEndOfList) {
    ds.productNames.clear();
    EXPECT_EQ(controller->findDSAndOpenDS(), TWRC_ENDOFLIST);
    // A failed search and an empty list get the same answer, so a caller has one result to check
    // for.
    ds.codes[{DAT_IDENTITY, MSG_GETFIRST}] = TWRC_FAILURE;
    EXPECT_EQ(controller->findDSAndOpenDS(), TWRC_ENDOFLIST);
}

TEST_F(DeviceCntlrFixture, NoModelClosesWithSettingFault) {
    // Without settings there is nothing to send, so the open fails before the source is enabled.
    EXPECT_FALSE(controller->openDS(nullptr, false));
    drain();
    EXPECT_EQ(alerts.messages, QStringList{"Err_DriverSetFault"});
    EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_ENABLEDS), 0);
    EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateSourceClosed);
}

TEST_F(DeviceCntlrFixture, EnableForTheSettingsDialog) {
    // End of list has an alert of its own, and the plain failure gets the general one about
    // loading the driver.
    struct Case {
        const char* name;
        TW_UINT16 code;
        bool result;
        QString alert;
    } const cases[] = {
        {"shown", TWRC_SUCCESS, true, {}},
        {"refused with end of list", TWRC_ENDOFLIST, false, "Err_NotFoundScannerDriver"},
        {"refused with failure", TWRC_FAILURE, false, "Err_NotLoadScannerDriver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.calls.clear();
        alerts.messages.clear();
        // Overwritten in each round, so a refusal from the round before does not linger.
        ds.codes[{DAT_USERINTERFACE, MSG_ENABLEDSUIONLY}] = c.code;
        EXPECT_EQ(controller->openDS(std::make_shared<PelScanSettingMdl>(), true), c.result);
        drain();
        EXPECT_TRUE(controller->isOpenScnPanel());
        EXPECT_EQ(alerts.messages, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        if (c.result) {
            EXPECT_EQ(controller->curDSState(), KD_TWAINHandler::kStateEnabled);
            // A successful round leaves the dialog enabled, which has to end before the next open.
            controller->closeRequest();
        } else {
            // A refused dialog is still disabled and closed, in that order.
            EXPECT_EQ(ds.sequence().mid(ds.sequence().size() - 2), (QStringList{"DISABLEDS", "CLOSEDS"}));
        }
    }
}

TEST_F(DeviceCntlrFixture, FailedEnableEndsTheScanQuietly) {
    ds.codes[{DAT_USERINTERFACE, MSG_ENABLEDS}] = TWRC_FAILURE;
    workflow.state = 100;
    // True despite the failure, unlike a refused settings dialog: the scan ends through the
    // workflow state, from 100 to 105, and not through the return value or an alert.
    EXPECT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    drain();
    EXPECT_EQ(workflow.states, QList<int>{105});
    EXPECT_TRUE(alerts.messages.isEmpty()) << "the data source reports its own device errors";
    EXPECT_EQ(ds.sequence().mid(ds.sequence().size() - 3), (QStringList{"ENABLEDS", "DISABLEDS", "CLOSEDS"}));
}

TEST_F(DeviceCntlrFixture, CancelPressedWhileEnabling) {
    // Both outcomes must tell the workflow once about the cancel and leave it in state 105.
    for (const bool enableFails : {false, true}) {
        SCOPED_TRACE(enableFails ? "enable failed" : "enable succeeded");
        ds.calls.clear();
        ds.xferReadyOnEnable = false;
        ds.codes[{DAT_USERINTERFACE, MSG_ENABLEDS}] = enableFails ? TWRC_FAILURE : TWRC_SUCCESS;
        workflow.state = 101;
        workflow.states.clear();
        workflow.scanCancelCalls = 0;
        workflow.cancelOnMain = true;
        EXPECT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
        drain();
        EXPECT_EQ(workflow.scanCancelCalls.load(), 1);
        EXPECT_EQ(workflow.states, QList<int>{105});
        // After a failed enable the source is shut down at once. After a successful one it is
        // still enabled at this point, and the closeRequest below ends it.
        EXPECT_EQ(ds.count(DAT_USERINTERFACE, MSG_DISABLEDS), enableFails ? 1 : 0);
        // Taken back before the close, so the cancel does not carry into the next round.
        workflow.cancelOnMain = false;
        controller->closeRequest();
    }
}

TEST_F(DeviceCntlrFixture, OpeningResetsTheScanFlags) {
    ds.xferReadyOnEnable = false;
    // The flags are first set to the opposite of what is expected, so the checks prove a reset and
    // not a default.
    controller->setIsScanCancel(true);
    controller->setIsFinishMSGReset(true);
    workflow.invalidScanCancel = true;
    ASSERT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    EXPECT_FALSE(controller->isScanCancel());
    EXPECT_FALSE(controller->isFinishMSGReset());
    EXPECT_FALSE(controller->isRunningMemXfer());
    EXPECT_FALSE(workflow.invalidScanCancel);
    EXPECT_FALSE(controller->wasSentCancelToDS());
}

// A ready event calls the workflow in each state tried, but moves it to 101 only from 0 and 104;
// states 102, 103 and 200 stay. An open dialog or a cancelled scan leaves both the state and the
// call count alone.
TEST_F(DeviceCntlrFixture, DeviceEvents) {
    struct Case {
        const char* name;
        TW_UINT32 event;
        int stateBefore;
        bool panel;
        bool cancelled;
        int scanReadyCalls;
        int stateAfter;
    } const cases[] = {
        {"ready while idle", KD_DEVICEEVENT_SCANNERREADY, 0, false, false, 1, 101},
        {"ready while a page scans", KD_DEVICEEVENT_SCANNERREADY, 102, false, false, 1, 102},
        {"ready while pages are written", KD_DEVICEEVENT_SCANNERREADY, 103, false, false, 1, 103},
        {"ready after a finished scan", KD_DEVICEEVENT_SCANNERREADY, 104, false, false, 1, 101},
        {"ready outside a scan", KD_DEVICEEVENT_SCANNERREADY, 200, false, false, 1, 200},
        {"page starts", KD_DEVICEEVENT_SCANSTART, 101, false, false, 0, 102},
        {"other event", 0x8001, 101, false, false, 0, 101},
        {"dialog open", KD_DEVICEEVENT_SCANSTART, 101, true, false, 0, 101},
        {"scan cancelled", KD_DEVICEEVENT_SCANNERREADY, 101, false, true, 0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workflow.state = c.stateBefore;
        workflow.scanReadyCalls = 0;
        controller->setIsOpenScnPanel(c.panel);
        controller->setIsScanCancel(c.cancelled);
        // The message carries no details; the event's code is what the fake holds at that moment,
        // so it is set before the message is raised.
        ds.currentEvent = c.event;
        // Ignored events are answered with success as well.
        EXPECT_EQ(ds.raise(MSG_DEVICEEVENT), TWRC_SUCCESS);
        EXPECT_EQ(workflow.scanReadyCalls, c.scanReadyCalls);
        EXPECT_EQ(workflow.state, c.stateAfter);
    }
    // This covers the cancelled case too: a ready event does not send the abort, which goes out on
    // the scanning event.
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST), 0);
}

TEST_F(DeviceCntlrFixture, DeviceEventWithoutDelegateDoesNothing) {
    PelDeviceCntlr::setDelegate(nullptr);
    // With a delegate this event leads to state 102, so the 0 below shows that it was dropped.
    ds.currentEvent = KD_DEVICEEVENT_SCANSTART;
    EXPECT_EQ(ds.raise(MSG_DEVICEEVENT), TWRC_SUCCESS);
    EXPECT_EQ(workflow.state, 0);
}

TEST_F(DeviceCntlrFixture, AbortGoesOutOncePerScan) {
    ds.xferReadyOnEnable = false;
    ASSERT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    ds.currentEvent = KD_DEVICEEVENT_SCANNING;
    // Ticks without a cancel send nothing.
    ds.raise(MSG_DEVICEEVENT);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST), 0);
    // The user presses cancel several times; every tick sees it.
    workflow.cancelOnMain = true;
    for (int i = 0; i < 4; ++i) ds.raise(MSG_DEVICEEVENT);
    // The controller's own cancel flag is a second source for the same decision. It makes five
    // ticks with a cancel in all, and still one abort.
    controller->setIsScanCancel(true);
    ds.raise(MSG_DEVICEEVENT);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST), 1);
    EXPECT_TRUE(controller->wasSentCancelToDS());
    EXPECT_TRUE(ds.aborted);
    // The tick itself is handled in place: nothing reaches the workflow's event handling.
    EXPECT_EQ(workflow.scanReadyCalls, 0);

    // The next scan may abort again.
    controller->closeRequest();
    workflow.cancelOnMain = false;
    ASSERT_TRUE(controller->openDS(std::make_shared<PelScanSettingMdl>(), false));
    // Opening cleared the mark. Without that, the abort of the first scan would block the one of
    // the second.
    EXPECT_FALSE(controller->wasSentCancelToDS());
    controller->sendCancelToDS();
    controller->sendCancelToDS();
    // The log was not cleared: one abort from the first scan and one here, the repeated call being
    // swallowed by the mark.
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_ABORTREQUEST), 2);
}

// States 101 and 102 end as 105. Pages still being written (103) keep their state so that the
// writing can finish, and with the dialog open the scan state is left alone.
TEST_F(DeviceCntlrFixture, CloseRequest) {
    struct Case {
        const char* name;
        int state;
        bool panel;
        int stateAfter;
    } const cases[] = {
        {"scanning", 102, false, 105},
        {"waiting for paper", 101, false, 105},
        {"pages being written", 103, false, 103},
        {"dialog cancelled", 0, true, 0},
        {"dialog over a scan state", 101, true, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.calls.clear();
        workflow.state = c.state;
        controller->setIsOpenScnPanel(c.panel);
        ds.raise(MSG_CLOSEDSREQ);
        EXPECT_TRUE(ds.calls.isEmpty()) << "the request is handled later, on the main thread";
        drain();
        EXPECT_EQ(workflow.state, c.stateAfter);
        // The source is shut down in each case, whatever happens to the state.
        EXPECT_EQ(ds.sequence(), (QStringList{"DISABLEDS", "CLOSEDS"}));
    }
}

TEST_F(DeviceCntlrFixture, CloseOkWithoutTheDialogReadsNothing) {
    controller->setIsOpenScnPanel(false);
    ds.raise(MSG_CLOSEDSOK);
    drain();
    // Starts at 2 to skip the two calls of the controller's creation. The same message with the
    // dialog open reads 78 values first.
    EXPECT_EQ(ds.sequence(2, true), (QStringList{"DISABLEDS", "CLOSEDS"}));
}

TEST_F(DeviceCntlrFixture, PassThroughOperations) {
    EXPECT_EQ(controller->getDeviceBtnStatus(), 0x10001u);
    const tagDeviceInfo info = controller->getDeviceInfo();
    EXPECT_EQ(info.counters[0], 0u);
    // One method serves both counters: the code it is given is the operation sent to the source.
    controller->resetRollerCount(KD_PASSTHRU_RESETROLLERCOUNTER);
    controller->resetRollerCount(KD_PASSTHRU_RESETPADCOUNTER);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_GETBUTTONSTATUS), 1);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_GETDEVICEINFO), 1);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_RESETROLLERCOUNTER), 1);
    EXPECT_EQ(ds.passThruCount(KD_PASSTHRU_RESETPADCOUNTER), 1);
    ds.conditionCode = 11;
    EXPECT_EQ(controller->getStatusCC(), 11);
    ds.codes[{DAT_STATUS, MSG_GET}] = TWRC_FAILURE;
    // When the status itself cannot be fetched, the answer is 0xFFFF and not the 11 still stored
    // in the fake.
    EXPECT_EQ(controller->getStatusCC(), 0xFFFF);
}
