#include "PelDeviceCntlr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "KD_Message.h"
#include "KD_TWAINCommon.h"
#include "kd/TwainCustom.h"

namespace {

PelDeviceCntlr* sPelDeviceCntlr = nullptr;
// The abort went to the data source in this scan; cleared only when a scan is opened.
std::atomic<bool> sIsInvalidSendCancelToDS{false};
std::atomic<PelDeviceCntlrDelegate*> sDelegate{nullptr};
DSMENTRYPROC sManagerEntry = nullptr;

// The application's identity as the data source recognises it.
constexpr char kAppManufacturer[] = "\x11Kesto Electronics";
constexpr char kAppProductFamily[] = "\x05Kesto";
constexpr char kAppProductName[] = "\x07Pellora";
constexpr char kAppVersionInfo[] = "\x04" "1.00";

// Error codes of openDS that choose the alert text.
constexpr int kErrDriverSetFault = -1;
constexpr int kErrNoSourceNoDS = -2;
constexpr int kErrNoSourceOther = -3;

// The window the data source's own windows stay over: the active one (whose button opened
// the settings), else the first shown window; none without windows.
TW_HANDLE hostWindow() {
    QWidget* host = QApplication::activeWindow();
    if (host == nullptr) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowType() == Qt::Window) {
                host = top;
                break;
            }
        }
    }
    return host ? reinterpret_cast<TW_HANDLE>(uintptr_t(host->window()->winId())) : nullptr;
}

const char* openFailureMessage(int code) {
    switch (code) {
    case kErrDriverSetFault: return "Err_DriverSetFault";
    case kErrNoSourceNoDS: return "Err_NotLoadScannerDriver";
    case kErrNoSourceOther: return "Err_NotUseScannerDriver";
    case TWRC_ENDOFLIST: return "Err_NotFoundScannerDriver";
    default: return "Err_NotLoadScannerDriver";
    }
}

// A fault of the scanner that its data source has already told the user about.
bool isNamedDeviceFault(uint16_t conditionCode) {
    switch (conditionCode) {
    case TWCC_PAPERJAM:
    case TWCC_PAPERDOUBLEFEED:
    case TWCC_CHECKDEVICEONLINE:
    case KDCC_COVEROPEN:
    case KDCC_NOPAPER:
    case KDCC_NORESPONSE:
    case KDCC_COMMUNICATION:
    case KDCC_BUSY:
    case KDCC_NOTSUPPORTED: return true;
    default: return false;
    }
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------

PelDeviceCntlr* PelDeviceCntlr::sharedDeviceCntlr() {
    if (!sPelDeviceCntlr) sPelDeviceCntlr = new PelDeviceCntlr(sManagerEntry);
    return sPelDeviceCntlr;
}

PelDeviceCntlr* PelDeviceCntlr::existingDeviceCntlr() { return sPelDeviceCntlr; }

void PelDeviceCntlr::terminateDeviceCntlr() {
    PelDeviceCntlr* controller = sPelDeviceCntlr;
    sPelDeviceCntlr = nullptr;
    delete controller;
}

void PelDeviceCntlr::setManagerEntryForTesting(DSMENTRYPROC entry) { sManagerEntry = entry; }

void PelDeviceCntlr::setDelegate(PelDeviceCntlrDelegate* delegate) { sDelegate.store(delegate); }

PelDeviceCntlrDelegate* PelDeviceCntlr::delegate() { return sDelegate.load(); }

PelDeviceCntlr::PelDeviceCntlr(DSMENTRYPROC entry)
    : mTWAINHandler(std::make_unique<KD_TWAINHandler>(kAppManufacturer, kAppProductFamily, kAppProductName,
                                                      kAppVersionInfo, entry)) {
    // The reference value cannot carry a pointer in 32 bits; the callback finds the
    // controller through the singleton instead. Failures are not reported: every later
    // operation answers for itself.
    mTWAINHandler->registerCallback(&TWAIN_ScanCallback, 0);
}

PelDeviceCntlr::~PelDeviceCntlr() {
    kd::Delayed::cancelPreviousPerformRequests(this);
    // A transfer thread still running makes waited main-thread calls on this object and
    // uses the TWAIN wrapper: it is stopped and joined before either goes.
    if (isRunningMemXfer()) {
        setIsScanCancel(true);
        kd::MainThread::runEventLoopUntil([this] { return !isRunningMemXfer(); }, -1.0, 0.01);
    }
    if (mXferThread.joinable()) mXferThread.join();
    mTWAINHandler.reset();
}

uint32_t PelDeviceCntlr::curDSState() const { return mTWAINHandler->getDSState(); }

void PelDeviceCntlr::setCurScanSettingMdl(std::shared_ptr<PelScanSettingMdl> model) {
    if (model == mCurScanSettingMdl) return;
    mCurScanSettingMdl = std::move(model);
}

// ---- Cancel and status ----------------------------------------------------------------------

bool PelDeviceCntlr::wasSentCancelToDS() const { return sIsInvalidSendCancelToDS.load(); }

void PelDeviceCntlr::sendCancelToDS() {
    if (sIsInvalidSendCancelToDS.exchange(true)) return;
    sendPassThru(KD_PASSTHRU_ABORTREQUEST, nullptr, 0);
}

uint16_t PelDeviceCntlr::getStatusCC() {
    mDSStatus = {};
    if (mTWAINHandler->getDSStatus(&mDSStatus) != TWRC_SUCCESS) return 0xFFFF;
    return mDSStatus.ConditionCode;
}

int PelDeviceCntlr::sendPassThru(uint32_t command, void* data, uint32_t dataBytes) {
    uint32_t code = command;
    TW_PASSTHRU record{};
    record.pCommand = &code;
    record.CommandBytes = KD_PASSTHRU_COMMANDBYTES;
    record.Direction = 0;
    record.pData = data;
    record.DataBytes = data ? dataBytes : 0;
    record.DataBytesXfered = 0;
    return mTWAINHandler->passThru(&record);
}

int PelDeviceCntlr::closeDSForAppQuit() { return mTWAINHandler->closeDS(); }

uint32_t PelDeviceCntlr::getDeviceBtnStatus() {
    uint32_t status = 0;
    sendPassThru(KD_PASSTHRU_GETBUTTONSTATUS, &status, sizeof(status));
    return status;
}

tagDeviceInfo PelDeviceCntlr::getDeviceInfo() {
    tagDeviceInfo info{};
    sendPassThru(KD_PASSTHRU_GETDEVICEINFO, &info, sizeof(info));
    return info;
}

void PelDeviceCntlr::resetRollerCount(uint32_t command) { sendPassThru(command, nullptr, 0); }

void PelDeviceCntlr::showErrorAlert(const char* msgKey) {
    const QVariantList arguments = KD_Message::paramShowPanel("Error", msgKey, "OK", nullptr, nullptr, 2, 0, true);
    if (arguments.isEmpty()) return;
    kd::MainThread::performOnMainThread([arguments] { KD_Message::performShowPanel(arguments); }, false,
                                        kd::RunLoopMode::Default);
}

// ---- Finding, opening, enabling -------------------------------------------------------------

int32_t PelDeviceCntlr::findDSAndOpenDS() {
    PelDeviceCntlrDelegate* workflow = delegate();
    if (workflow) workflow->sendChangeValidWatchingDeviceBtn(false);
    int32_t rc = mTWAINHandler->getFirst();
    if (rc != TWRC_SUCCESS) {
        rc = TWRC_ENDOFLIST;
    } else {
        for (;;) {
            if (KD_TWAINCommon::isKDDS_Identity(&mTWAINHandler->sourceIdentity())) {
                mOpenedOurSource = true;
                rc = mTWAINHandler->openDS();
                break;
            }
            rc = mTWAINHandler->getNext();
            if (rc != TWRC_SUCCESS) break;
        }
    }
    if (workflow) workflow->sendChangeValidWatchingDeviceBtn(true);
    return rc;
}

bool PelDeviceCntlr::openDS(std::shared_ptr<PelScanSettingMdl> model, bool isOpenScnPanel) {
    setIsOpenScnPanel(isOpenScnPanel);
    int errorCode = 0;
    mOpenedOurSource = false;
    const int32_t found = findDSAndOpenDS();
    if (found != TWRC_SUCCESS) {
        // The scanner's own source was there and refused to open (its scanner is missing,
        // busy or faulty): the driver itself loaded, so that is not what the user is told.
        const uint16_t conditionCode = getStatusCC();
        const bool noSource = conditionCode == TWCC_NODS && !mOpenedOurSource;
        errorCode = noSource ? kErrNoSourceNoDS : kErrNoSourceOther;
        mTWAINHandler->closeDS();
        // Our source found its scanner faulty (cover open, not answering, gone) and said so
        // in its own alert; a second one about the driver would only mislead.
        if (mOpenedOurSource && isNamedDeviceFault(conditionCode)) return false;
    } else if (!model) {
        mTWAINHandler->closeDS();
        errorCode = kErrDriverSetFault;
    } else {
        setCurScanSettingMdl(std::move(model));
        TW_INT16 result = 0;
        if (!setCCAPsValues(&result)) {
            mTWAINHandler->closeDS();
            errorCode = kErrDriverSetFault;
        }
    }

    if (errorCode == 0) {
        PelDeviceCntlrDelegate* workflow = delegate();
        if (workflow) workflow->setIsInvalidScanCancelOnMain(false);
        sIsInvalidSendCancelToDS.store(false);
        setIsScanCancel(false);
        setIsFinishMSGReset(false);
        setIsRunningMemXfer(false);

        mUserInterface = {};
        mUserInterface.hParent = hostWindow();
        if (isOpenScnPanel) {
            const int rc = mTWAINHandler->enableDSUIOnly(&mUserInterface);
            if (rc == TWRC_SUCCESS) return true;
            mTWAINHandler->disableDS(nullptr);
            mTWAINHandler->closeDS();
            errorCode = rc;
        } else {
            // The data source raises its first transfer-ready callback inside this call.
            const int rc = mTWAINHandler->enableDS(&mUserInterface);
            workflow = delegate();
            if (workflow && workflow->isScnCancelOnMain()) {
                workflow->scanCancelOnMainFromDeviveCntlr();
                setAppStateNumOnMain(105);
                if (rc != TWRC_SUCCESS) {
                    mTWAINHandler->disableDS(nullptr);
                    mTWAINHandler->closeDS();
                }
                return true;
            }
            if (rc == TWRC_SUCCESS) return true;
            // The data source reports its own device errors; no alert here.
            if (workflow) workflow->setAppState(105);
            mTWAINHandler->disableDS(nullptr);
            mTWAINHandler->closeDS();
            return true;
        }
    }

    showErrorAlert(openFailureMessage(errorCode));
    return false;
}

// ---- Callback handlers (main thread) ----------------------------------------------------------

void PelDeviceCntlr::deviceEvent() {
    PelDeviceCntlrDelegate* workflow = delegate();
    if (!workflow || mIsOpenScnPanel || isScanCancel()) return;
    TW_DEVICEEVENT event{};
    mTWAINHandler->getDeviceEvent(&event);
    switch (event.Event) {
    case KD_DEVICEEVENT_SCANNERREADY: {
        workflow->scanReadyByTwainCB();
        const int state = workflow->appState();
        if (workflow->isExecuteScnState() && state != 102 && state != 103) workflow->setAppState(101);
        break;
    }
    case KD_DEVICEEVENT_SCANSTART:
        workflow->setAppState(102);
        break;
    default:
        break;
    }
}

void PelDeviceCntlr::closeRequest() {
    // The source asks to be closed while a call into it is still under way (it runs this
    // loop from inside the call, or the transfer thread is in it): closing it now would pull
    // its scanner away under that call. The request is taken up once the call has returned.
    if (mTWAINHandler->isInsideCall()) {
        kd::Delayed::performAfterDelay(
            this, QString(),
            [] {
                if (PelDeviceCntlr* c = sPelDeviceCntlr) c->closeRequest();
            },
            0.01, kd::RunLoopMode::Default);
        return;
    }
    PelDeviceCntlrDelegate* workflow = delegate();
    if (!isRunningMemXfer() && workflow && !mIsOpenScnPanel && workflow->isExeScningState())
        workflow->setAppState(105);
    mTWAINHandler->disableDS(nullptr);
    mTWAINHandler->closeDS();
}

void PelDeviceCntlr::closeOK() {
    mTWAINHandler->disableDS(nullptr);
    if (mIsOpenScnPanel) {
        TW_INT16 result = 0;
        if (getCCAPsValues(&result))
            kd::NotificationCenter::defaultCenter().post(QString::fromLatin1(Driver_MSG_CLOSEDSOK_Notification));
        else
            showErrorAlert("Err_NotGetSetting");
    }
    mTWAINHandler->closeDS();
}

// ---- The callback ------------------------------------------------------------------------------

extern "C" TW_UINT16 TWAIN_ScanCallback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 message,
                                        TW_MEMREF) {
    PelDeviceCntlr* controller = sPelDeviceCntlr;
    if (!controller) return TWRC_SUCCESS;
    // Queued calls look the controller up again when they run: it may be gone by then.
    auto later = [](void (PelDeviceCntlr::*step)()) {
        kd::MainThread::performOnMainThread(
            [step] {
                if (PelDeviceCntlr* c = sPelDeviceCntlr) (c->*step)();
            },
            false, kd::RunLoopMode::Default);
    };
    switch (message) {
    case MSG_XFERREADY:
        kd::MainThread::performOnMainThread(
            [] {
                if (PelDeviceCntlrDelegate* workflow = PelDeviceCntlr::delegate()) workflow->scanReadyByTwainCB();
            },
            true, kd::RunLoopMode::Default);
        later(&PelDeviceCntlr::xferReady);
        break;
    case MSG_CLOSEDSREQ:
        later(&PelDeviceCntlr::closeRequest);
        break;
    case MSG_CLOSEDSOK:
        later(&PelDeviceCntlr::closeOK);
        break;
    case MSG_DEVICEEVENT: {
        TW_DEVICEEVENT event{};
        const int rc = controller->twHandler()->getDeviceEvent(&event);
        if (rc == TWRC_SUCCESS && event.Event == KD_DEVICEEVENT_SCANNING) {
            // The data source is busy inside a transfer on this thread: let the user's
            // input through (at most 0.1 s), then pass a pending cancel on to the source,
            // which accepts the abort only now.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            PelDeviceCntlrDelegate* workflow = PelDeviceCntlr::delegate();
            if ((workflow && workflow->isScnCancelOnMain()) || controller->isScanCancel())
                controller->sendCancelToDS();
        } else {
            kd::MainThread::performOnMainThread(
                [] {
                    if (PelDeviceCntlr* c = sPelDeviceCntlr) c->deviceEvent();
                },
                true, kd::RunLoopMode::Default);
        }
        break;
    }
    default:
        break;
    }
    return TWRC_SUCCESS;
}
