// The steps that run before the host hears MSG_XFERREADY: a preview for the settings
// window, pages the window already scanned, and scanning ahead with blank-page skipping or
// jam-less feeding.
#include <QVariantMap>

#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "Host/CClientApp.h"
#include "Host/DataSourceNotifications.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;

uint16_t CKestZQDS::InvokeCallback(TW_CALLBACK* callback, const QVariant* param) {
    if (callback == nullptr || callback->Message != MSG_XFERREADY) return CDataSource::InvokeCallback(callback, param);

    mStopFlag = true;
    QVariant substitute;
    if (!mDialogShown) {
        if (GetCapSIntValue(Pool(), CCAP_KDI_PRESCAN) == 1 && !mUI && !IsBackgroundOnlyHost()) {
            substitute = QVariantMap{{kdds::kScanModeParamKey, 2}};
            param = &substitute;
        } else if (param == nullptr) {
            substitute = QVariantMap{{kdds::kScanModeParamKey, 0}};
            param = &substitute;
        }
    }

    bool blankSkip = false;
    bool jamless = false;
    if (param != nullptr) {
        const QVariantMap parameters = param->toMap();
        blankSkip = GetCapSIntValue(Pool(), CCAP_KDI_BLANKSKIP) != 0;
        jamless = GetCapSIntValue(Pool(), CCAP_KDI_FEEDER_JAMLESS) != 0 && !IsBackgroundOnlyHost();
        mUIScanMode = parameters.value(kdds::kScanModeParamKey).toUInt();
        if (mUIScanMode == 1 || mUIScanMode == 2) {
            mContinueCount = 0;
            const uint16_t rc = Prescan();
            if (rc == TWRC_FAILURE) ShowAlert(GetConditionCode() == TWCC_LOWMEMORY ? uint32_t(se::OutOfMemory) : 1u);
            if (mUIScanMode == 1) mPendingSheetImages = 0;
            if (mUI) {
                mUI->setShield(false);
                mUI->hideProgressWindow();
                mUI->hideScanPanel();
            }
            mXferReady = false;
            mState = kStateEnabled;
            return rc;
        }
        if (mUIScanMode == 3 || mUIScanMode == 4) {
            const int32_t pending = parameters.value(kdds::kPendingImageCountKey).toInt();
            mPendingSheetImages = pending;
            mContinueCount = pending;
            jamless = false;
        }
    }

    if (param != nullptr && (blankSkip || jamless)) {
        uint32_t error = se::None;
        mLastFaultCondition = 0;
        for (;;) {
            error = PerformSkipBlankPages();
            if (error != se::None && error != se::NoPaper && error != se::NoDocumentFed &&
                error != se::StopWithoutMessage && error != se::EndOfBatch) {
                if (mDriver) mDriver->FinishScan();
                mPendingSheetImages = 0;
            }
            const bool feedError = error == se::PaperJam || error == se::CoverOpen || error == se::DoubleFeed ||
                                   error == se::NoPaper;
            if (error == se::EndOfBatch || (jamless && feedError)) {
                if (ShowContinueModeAlert(error) == 3) {
                    if (error == se::EndOfBatch) error = se::DoubleFeed;
                    break;
                }
                continue;
            }
            if (error == se::NoDocumentFed) {
                // Only OK scans again; an alert that could not be shown stops, or the loop
                // would never end.
                if (ShowAlert(se::NoDocumentFed) != 2) {
                    error = se::OperatorAbort;
                    break;
                }
                if (mPendingSheetImages > 0) return TWRC_CHECKSTATUS;
                continue;
            }
            if (error != se::None) break;
            if (mPendingSheetImages > 0) break;
        }
        if (error != se::None) {
            if (error != se::NoPaper && error != se::NoDocumentFed && error != se::StopWithoutMessage)
                ShowAlert(error);
            RecoverScan();
            if (mUI) mUI->closeRequest(false);
            mXferReady = false;
            mState = kStateEnabled;
            if (mLastFaultCondition != 0) {
                // A host without interface would wait for a page that never comes: the
                // enabling fails at once, the source stays open, and the condition code
                // names the fault.
                const uint16_t fault = mLastFaultCondition;
                mFaultCondition = mLastFaultCondition = 0;
                mState = kStateOpen;
                return SetConditionCode(fault, TWRC_FAILURE);
            }
            if (CClientApp::Current() == nullptr || CClientApp::Current()->Kind() != CClientApp::kTwainBridge)
                return TWRC_CANCEL;
        }
    }

    // Hiding instead of suspending was only for system versions this platform never reports.
    if (mUI) mUI->suspendProgressWindow();
    return CDataSource::InvokeCallback(callback, param);
}
