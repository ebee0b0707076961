// What happens at every MSG_ENDXFER: whether more pages follow, and getting the next one
// ready. Batch feeding takes the next image the driver has read; blank-page skipping scans
// and drops blank sheets until one is worth transferring; continuous (jam-less) feeding
// lets the user retry, continue or stop after a jam, a cover opening or a double feed;
// hand feeding waits at the scan panel for the next sheet; the end of the batch hides the
// windows and returns to the enabled state.
#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Timer.h"
#include "Host/CClientApp.h"
#include "Host/DataSourceNotifications.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

namespace se = kd::scanerr;

namespace {

constexpr double kTransferReadyDelay = 0.2;
// The driver's normal end of a batch, and a double feed it kept at the end of a batch.
constexpr uint32_t kBatchEnd = se::StopWithoutMessage;
constexpr uint32_t kBatchEndDoubleFeed = se::EndOfBatch;
// Loops that feed sheets end with the feeder long before these bounds; they only keep a
// misbehaving scanner from holding the host for ever.
constexpr int kMaxImagesScannedAhead = 10000;
constexpr int kMaxRetries = 1000;

// A stop answer ends with the error that raised the alert; a double feed kept at the end
// of a batch is reported as the double feed it is.
uint32_t StoppedWith(uint32_t error) { return error == kBatchEndDoubleFeed ? uint32_t(se::DoubleFeed) : error; }

}  // namespace

int32_t CKestZQDS::GetPendingDocumentCount() {
    CCapPool* pool = Pool();
    const int32_t count = pool != nullptr ? GetCapSIntValue(pool, CAP_XFERCOUNT) : 0;
    const int32_t left = count > 0 ? count - mTransferCount : count;
    if (left >= 0) return left;
    if (mXferReady || mPendingSheetImages > 0) return -1;
    if (!mDriver) return 0;
    if (!mDriver->IsBatchFeedingRunning() || mCardScan) return IsDocumentReady(nullptr) ? -1 : 0;
    uint32_t held = 0;
    const uint32_t err = mDriver->GetStatus("BatchTransferCount", &held);
    if (err == se::None) return held != 0 ? -1 : 0;
    if (err == se::NoPaper) mDriver->SetScannerError(kBatchEnd);
    return mXferReady ? 1 : 0;
}

uint32_t CKestZQDS::ScanNextImage(bool checkBlank, bool* jamless, uint8_t* blank, bool* rescan) {
    *rescan = false;
    *blank = 0;
    if (!mDriver) return se::ScannerNotFound;
    tagScanParam local;
    uint32_t error = checkBlank ? IsBlankPage(blank, &local) : ScanPage(&local);
    if (!checkBlank) *blank = local.blankPage;
    bool retried = false;
    for (int tries = 0; tries < kMaxRetries; ++tries) {
        const bool feedError = error == se::PaperJam || error == se::CoverOpen || (retried && error == se::DoubleFeed);
        if (error != kBatchEndDoubleFeed && !(*jamless && feedError)) break;
        const uint32_t answer = ShowContinueModeAlert(error);
        if (answer == 2) {
            // Retry: the sheet is fed again with the same settings and scanned again.
            retried = true;
            error = mDriver->StartScan(&local);
            if (error == se::None) {
                *rescan = true;
                return se::None;
            }
            continue;
        }
        if (answer == 3) {
            *jamless = false;
            mStopFlag = true;
            return StoppedWith(error);
        }
        // Continue: what was read is kept; a blank image is still dropped.
        if (*blank != 0) mDriver->ScanComplete();
        return se::None;
    }
    if (error == kBatchEndDoubleFeed) error = se::None;
    // A page that failed is dropped; a blank one was dropped by IsBlankPage already.
    if (error != se::None && !checkBlank) mDriver->ScanComplete();
    return error;
}

uint32_t CKestZQDS::PerformSkipBlankPages(uint8_t* skipped) {
    CCapPool* pool = Pool();
    if (pool == nullptr || !mDriver) return se::ScannerNotFound;
    const bool blankSkip = GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0;
    const bool duplex = GetCapSIntValue(pool, CAP_DUPLEXENABLED) != 0;
    bool lastBlank = false;
    uint32_t result = se::NoDocumentFed;
    for (int images = 0; images < kMaxImagesScannedAhead; ++images) {
        const uint16_t rc = PrepareScan();
        if (rc == TWRC_CHECKSTATUS && GetConditionCode() == TWCC_SUCCESS) continue;
        if (rc != TWRC_SUCCESS) {
            result = se::OperatorAbort;
            break;
        }
        if (!blankSkip) {
            result = se::None;
            break;
        }
        uint8_t blank = 0;
        const uint32_t err = IsBlankPage(&blank, nullptr);
        if (err == kBatchEnd) {
            if (lastBlank) {
                mPendingSheetImages = 0;
                result = se::NoDocumentFed;
            } else {
                result = err;
            }
            break;
        }
        if (err != se::None && err != kBatchEndDoubleFeed) {
            result = err;
            break;
        }
        lastBlank = blank != 0;
        if (!lastBlank) {
            result = se::None;
            break;
        }
        // A blank image never reaches the host.
        if (mContinueCount > 0) --mContinueCount;
        const int32_t before = mPendingSheetImages;
        if (mPendingSheetImages > 0) --mPendingSheetImages;
        if (before == 1 && mPendingSheetImages == 0 && !mCardScan &&
            ((mUIScanMode == 0 && IsBatchOperation()) || mDriver->IsBatchFeedingRunning()))
            mPendingSheetImages = duplex ? 2 : 1;
        if (mPendingSheetImages > 0) continue;
        if (mUIScanMode == 3) mUIScanMode = 5;
        if (mUIScanMode == 4 || mUIScanMode == 6) mUIScanMode = 0;
        mDriver->FinishScan();
        if (!IsDocumentReady(nullptr)) {
            result = se::NoDocumentFed;
            break;
        }
    }
    if (skipped != nullptr) *skipped = lastBlank ? 1 : 0;
    return result;
}

uint16_t CKestZQDS::PendingEndXfers(TW_IDENTITY*, TW_PENDINGXFERS* pending) {
    if (mState != kStateXferReady && mState != kStateTransferring) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (pending == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    int32_t count = 0;
    mImageInfoReady = false;
    mImageInfoFailed = false;
    mLinesTransferred = 0;
    uint32_t error = se::None;
    CCapPool* pool = Pool();
    const bool background = IsBackgroundOnlyHost();
    const int32_t manualFeed = pool != nullptr && !background ? GetCapSIntValue(pool, CCAP_KDI_MANUALFEED) : 0;

    if (!mStopFlag && mDriver && pool != nullptr) {
        if (mPendingSheetImages > 0) --mPendingSheetImages;
        bool jamless = GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS) != 0 && !background;
        // Images already scanned before a continue are handed over without feeding.
        if (mContinueCount > 0 && --mContinueCount != 0) jamless = false;
        const bool duplex = GetCapSIntValue(pool, CAP_DUPLEXENABLED) != 0;
        const bool blankSkip = GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0;
        const int32_t xferCount = GetCapSIntValue(pool, CAP_XFERCOUNT);
        const int32_t left = xferCount > 0 ? xferCount - mTransferCount : xferCount;
        if ((mUIScanMode == 4 || mUIScanMode == 6) && mContinueCount == 0) mUIScanMode = 0;
        const bool batch = IsBatchOperation();
        auto batchFeeding = [&] { return mDriver->IsBatchFeedingRunning() && !mCardScan; };
        bool skippedLast = false;

        if (left == 0) {
            // The host asked for no more pages than it has.
            count = 0;
        } else if ((batch && !mCardScan) || duplex || blankSkip || jamless) {
            count = -1;
            // The next image, scanned now so that blank ones never reach the host and feed
            // errors are answered before the host is told more pages follow.
            auto scanNext = [&](bool checkBlank) {
                for (int images = 0; images < kMaxImagesScannedAhead; ++images) {
                    const bool newSheet = mPendingSheetImages <= 0;
                    // An image the settings window scanned before (the back of a previewed
                    // sheet) is judged blank by its final filter, which has not run on it yet.
                    if (checkBlank && !newSheet && mContinueCount > 0 && mUIScanMode != 6) {
                        error = ApplyFinalImageFilter();
                        if (error != se::None) return;
                    }
                    uint8_t blank = 0;
                    bool rescan = false;
                    error = ScanNextImage(checkBlank, &jamless, &blank, &rescan);
                    if (error != se::None) return;
                    if (rescan) continue;
                    if (newSheet && mPendingSheetImages <= 0) mPendingSheetImages = duplex && (left > 1 || left == -1) ? 2 : 1;
                    mLastPageBlank = blank != 0;
                    if (!checkBlank || !mLastPageBlank) return;
                    if (--mPendingSheetImages < 0) mPendingSheetImages = 0;
                    if (mContinueCount > 0 && --mContinueCount == 0 && mUIScanMode == 6) mUIScanMode = 0;
                    if (mPendingSheetImages <= 0 && !batchFeeding()) return;
                }
            };
            // The next sheet is taken from the driver only while its batch feeding runs: once
            // the batch has ended there is nothing left to scan ahead.
            const bool batchRuns = batch && batchFeeding();
            if (blankSkip) {
                if (mPendingSheetImages > 0 || batchRuns) scanNext(true);
            } else if (batchRuns || (!jamless && mPendingSheetImages > 0)) {
                scanNext(false);
            }
            if (error == se::None && mUIScanMode != 3 && mUIScanMode != 5 && mPendingSheetImages <= 0) {
                if (GetPendingDocumentCount() != 0) {
                    // The next sheet is fed now, in a scan of its own.
                    for (int tries = 0; tries < kMaxRetries; ++tries) {
                        uint8_t skipped = 0;
                        error = PerformSkipBlankPages(&skipped);
                        skippedLast = skipped != 0;
                        if (error == se::OperatorAbort && jamless && mDriver->GetScannerError() != se::None)
                            error = mDriver->GetScannerError();
                        // Stopped at the alert the scan itself raised: it is not asked twice.
                        if (mStopFlag) break;
                        const bool feedError =
                            error == se::PaperJam || error == se::CoverOpen || error == se::DoubleFeed;
                        if (error == kBatchEndDoubleFeed || (jamless && feedError)) {
                            if (ShowContinueModeAlert(error) == 3) {
                                mStopFlag = true;
                                error = StoppedWith(error);
                                break;
                            }
                            error = se::None;
                            continue;
                        }
                        break;
                    }
                    if (error == se::NoDocumentFed && skippedLast) error = kBatchEnd;
                } else if (GetPendingDocumentCount() == 0) {
                    error = mDriver->GetScannerError();
                }
            } else if (error == se::None && jamless && mPendingSheetImages > 0 && !batch && !blankSkip) {
                tagScanParam local;
                error = ScanPage(&local);
                if (error == kBatchEndDoubleFeed) error = se::None;
                if (error != se::None) mDriver->ScanComplete();
            }

            if (error == se::NoPaper && manualFeed != 0) {
                error = se::None;
                count = 0;
                mPendingSheetImages = 0;
            } else if (error == se::None || mStopFlag) {
                if (mPendingSheetImages <= 0 && batchFeeding()) mPendingSheetImages = duplex && (left > 1 || left == -1) ? 2 : 1;
            }
            if (error != se::None) {
                if (error == kBatchEnd || skippedLast) {
                    // The batch ran out of sheets: no alert. (The driver reports an empty
                    // feeder after the last sheet as the end of the batch; no paper from it
                    // here means a sheet it had started, or one still in the feeder, failed.)
                    error = se::None;
                } else if (mStopFlag) {
                    // The user stopped at the continuous-feeding alert: the error is kept, not
                    // shown a second time.
                    mDriver->SetScannerError(error);
                } else if (ShowAlert(error) == 3) {
                    mStopFlag = true;
                    mDriver->SetScannerError(error);
                    error = se::OperatorAbort;
                } else {
                    mDriver->SetScannerError(error);
                    error = se::None;
                }
                count = 0;
                mPendingSheetImages = 0;
            } else if (mPendingSheetImages <= 0) {
                count = (mUIScanMode == 3 || mUIScanMode == 5) ? 0 : GetPendingDocumentCount();
                const uint32_t found = mDriver->GetScannerError();
                if (found != se::None && found != kBatchEnd && found != se::NoPaper && found != se::OperatorAbort) {
                    if (jamless && (found == se::PaperJam || found == se::CoverOpen || found == se::DoubleFeed ||
                                    found == kBatchEndDoubleFeed))
                        mStopFlag = true;
                    else if (ShowAlert(found) == 3)
                        mStopFlag = true;
                }
            }
        } else if (mUIScanMode == 3 && mContinueCount == 0) {
            count = 0;
            mPendingSheetImages = 0;
        } else if (left != 0) {
            count = GetPendingDocumentCount();
            const uint32_t found = mDriver->GetScannerError();
            if (found != se::None && found != kBatchEnd && found != se::NoPaper && found != se::OperatorAbort &&
                ShowAlert(found) == 3)
                mStopFlag = true;
        }
        if (count != 0 && left > 0) count = left;
    }
    if (mStopFlag) count = 0;

    if (mPendingSheetImages <= 0 && mDriver) {
        uint32_t abortState = 0;
        if (mDriver->GetStatus("AbortState", &abortState) == se::None && abortState == 1) {
            mStopFlag = true;
            count = 0;
            error = se::OperatorAbort;
        }
        mDriver->FinishScan();
        mPendingSheetImages = 0;
    }

    // Hand feeding: the batch waits at the panel for the next sheet instead of ending.
    if (manualFeed != 0 && mDriver && GetCapSIntValue(pool, CAP_XFERCOUNT) != 0 && mUIScanMode != 3 &&
        mUIScanMode != 5 && !mStopFlag && mPendingSheetImages <= 0 && count == 0) {
        count = WaitForManualFeed(manualFeed == 3);
    }

    pending->Count = uint16_t(int16_t(count));
    if (count != 0) {
        const CClientApp* host = CClientApp::Current();
        mState = kStateXferReady;
        mXferReady = true;
        if (host == nullptr || !host->RequireNextTransferRequest()) return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
        // These hosts wait for a fresh MSG_XFERREADY before the next page.
        InvalidateTransferReadyTimer();
        mTransferReadyTimer = kd::Timer::schedule(
            kTransferReadyDelay, false,
            [](kd::Timer&) { kd::NotificationCenter::defaultCenter().post(kdds::kXferReadyNotification); },
            kd::RunLoopMode::Common);
        return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
    }

    if (mUI) {
        mUI->setShield(false);
        mUI->hideMainWindow();
        mUI->hideProgressWindow();
        mUI->hideScanPanel();
        mUI->closeRequest(false);
        mUI->updateScanPanel(0);
    }
    mState = kStateEnabled;
    mXferReady = false;
    mCurrentDeviceEvent = KD_DEVICEEVENT_IDLE;
    if (pool != nullptr && GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0) {
        SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
        SetCapFloatValue(pool, ICAP_YRESOLUTION, 300.0f);
    }
    if (error == se::OperatorAbort && mStopFlag && IsMakerHost()) return SetConditionCode(TWCC_SUCCESS, TWRC_CANCEL);
    // A fault that ended the batch reaches a host without interface: the pages are over
    // (none pending) and the end of the transfer fails with the fault's condition code.
    return EndAfterAlert(TWRC_SUCCESS);
}

int32_t CKestZQDS::WaitForManualFeed(bool autoStart) {
    CCapPool* pool = Pool();
    const bool background = IsBackgroundOnlyHost();
    const bool blankSkip = GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0;
    const bool jamless = GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS) != 0 && !background;
    int32_t count = 0;
    while (!mStopFlag && count == 0) {
        if (WaitForUserAction(autoStart)) {
            mStopFlag = true;
            break;
        }
        if (!IsDocumentReady(nullptr)) continue;
        if (!blankSkip && !jamless) {
            count = -1;
            break;
        }
        for (int tries = 0; tries < kMaxRetries; ++tries) {
            const uint32_t error = PerformSkipBlankPages();
            if (error == se::None) {
                count = -1;
                break;
            }
            if (error == se::NoPaper || error == se::NoDocumentFed || error == kBatchEnd) break;
            if (error == kBatchEndDoubleFeed ||
                (jamless && (error == se::PaperJam || error == se::CoverOpen || error == se::DoubleFeed))) {
                if (ShowContinueModeAlert(error) == 3) {
                    mStopFlag = true;
                    break;
                }
                if (mPendingSheetImages > 0) continue;
                break;
            }
            if (ShowAlert(error) == 3) mStopFlag = true;
            break;
        }
    }
    return mStopFlag ? 0 : count;
}
