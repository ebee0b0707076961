// The scan of each page: preparing and starting the scan, scanning a sheet, handing its
// lines to the transfers and ending the page (what follows at MSG_ENDXFER is in
// CKestZQDS+EndXfer.cpp). Every driver call that may take long runs with a repeating idle
// timer on the host's thread, so the host hears its idle ticks and may cancel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Timer.h"
#include "Host/CClientApp.h"
#include "Host/DataSourceNotifications.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace se = kd::scanerr;

namespace {

// Both intervals are in seconds; idle ticks come more often while a sheet is scanned than while
// its lines are read.
constexpr double kScanIdleInterval = 0.3;
constexpr double kReadIdleInterval = 1.0;

// The 1-based index of a tone value counted from -1000. The 1.5 is 1 for the base plus 0.5 for
// rounding: with a step of 10, the value 0 gives floor(101.5) = 101, and -1000 gives 1. Without a
// usable step the division is skipped and 128 is returned.
uint32_t ToneIndex(CCapPool* pool, uint16_t capId) {
    const float step = GetCapStepSize(pool, capId);
    const float value = GetCapFloatValue(pool, capId);
    if (step <= 0) return 128;
    return uint32_t(std::floor((value + 1000.0f) / step + 1.5f));
}

}  // namespace

// The timer repeats until it is invalidated, and its callback holds a bare this pointer. Callers
// therefore keep the returned pointer and invalidate it as soon as the driver call returns, before
// looking at the error, so that no return path leaves it ticking.
std::shared_ptr<kd::Timer> CKestZQDS::StartIdleTimer(double interval) {
    return kd::Timer::schedule(
        interval, true,
        [this](kd::Timer&) {
            CDataSource::SEntryGuard guard;
            Idle();
        },
        kd::RunLoopMode::Common);
}

// True when the host asked for an open-ended fed batch outside the settings window's modes (mode
// 0, count -1), or when the driver is already feeding one. The driver is asked last, so a batch
// under way still counts after the capabilities have changed.
bool CKestZQDS::IsBatchOperation() {
    CCapPool* pool = Pool();
    if (pool == nullptr) return false;
    const bool fed = GetCapSIntValue(pool, CAP_AUTOFEED) != 0 || GetCapSIntValue(pool, CAP_AUTOSCAN) != 0;
    if (mUIScanMode == 0 && fed && GetCapSIntValue(pool, CAP_XFERCOUNT) == -1) return true;
    return mDriver && mDriver->IsBatchFeedingRunning();
}

// Turns the capabilities, as they stand now, into one scan request. It changes no capability and
// calls no driver; without a pool or capability object the defaults of tagScanParam are returned.
// Several settings override others, so the derived flags are worked out before the fields that use
// them.
tagScanParam CKestZQDS::BuildScanParam() {
    tagScanParam p;
    CCapPool* pool = Pool();
    if (pool == nullptr || !mCaps) return p;
    const bool background = IsBackgroundOnlyHost();
    // With automatic resolution the request asks for 300; ScanPage later stores the resolution the
    // scanner found.
    p.resolution = GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0 ? 300u
                                                                       : uint32_t(GetCapFloatValue(pool, ICAP_XRESOLUTION));
    // The area the scanner is asked for: with automatic size the page's own size is only
    // known once it is scanned, so the request is the scan area, never the last page's size.
    const tagKSize scan = mCaps->GetScanSize(false);
    const tagKSize paper = mCaps->GetCurrentPaperSize();
    const float physicalWidth = GetCapFloatValue(pool, ICAP_PHYSICALWIDTH);
    const bool deskew = GetCapSIntValue(pool, CCAP_KDI_DESKEW) != 0 || GetCapSIntValue(pool, ICAP_AUTOMATICDESKEW) != 0;
    const bool folded = GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) != 0;
    const bool detectSize = GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0;
    // Converts millimetres to 1/1200 inch and makes the result negative, so a margin moves the
    // origin outwards: 2.54 gives -120. Deskew, folding and size detection each turn the margin
    // off.
    const float margin =
        (deskew || folded || detectSize) ? 0.0f : GetCapFloatValue(pool, CCAP_KDI_MARGINLENGTH) * 1200.0f / -25.4f;
    // The paper is centred across the scanner's width, then shifted by the scan area's offset and
    // the margin. With a physical width of 10800, paper of 10200, offset 0 and margin -120, left
    // is 300 - 120 = 180.
    float left = std::floor((physicalWidth - paper.width) * 0.5f) +
                 std::floor(GetCapFloatValue(pool, CCAP_KDIM_SCANAREA_X) + margin);
    left = std::max(left, 0.0f);
    // If the area would run past the right edge it is moved left rather than narrowed: width 10700
    // at left 180 ends at 10880, beyond 10800, so left becomes 100.
    if (left + scan.width > physicalWidth) left = std::floor(physicalWidth - scan.width);
    p.left = left;
    p.top = std::floor(margin + GetCapFloatValue(pool, CCAP_KDIM_SCANAREA_Y));
    p.width = scan.width;
    p.length = scan.height;
    p.pixelType = GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) != 0 ? kPixelTypeDetect
                                                                      : uint32_t(GetCapSIntValue(pool, ICAP_PIXELTYPE));
    const bool fed = GetCapSIntValue(pool, CAP_AUTOFEED) != 0 || GetCapSIntValue(pool, CAP_AUTOSCAN) != 0;
    // Scan modes 1, 2 and 5 never start batch feeding, whatever the host's transfer count says.
    const bool preview = mUIScanMode == 1 || mUIScanMode == 2 || mUIScanMode == 5;
    // Blank skipping needs batch feeding even for a limited count, since a skipped page has to be
    // replaced by the next one.
    p.batchFeeding = !preview && (GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0 ||
                                  (fed && GetCapSIntValue(pool, CAP_XFERCOUNT) == -1));
    p.detectPageSize = detectSize;
    // Two-sided is 2 and one-sided is 0, not 1; PrepareScan compares with 2 to decide how many
    // images a sheet yields.
    p.sides = GetCapSIntValue(pool, CAP_DUPLEXENABLED) != 0 ? 2 : 0;
    // Both double feed checks are off for a folded sheet, which is two layers of paper by intent.
    p.doubleFeedByLength = !folded && GetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_LENGTH) != 0;
    p.doubleFeedByUltrasound = !folded && GetCapSIntValue(pool, CCAP_KDI_DETECTDBLFEED_ULTRASONIC) != 0;
    p.jamlessFeeding = !background && GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS) != 0;
    p.previewScan = mUIScanMode == 2;
    // The low 16 bits hold the blank skip setting and the high 16 bits its slice value. Modes 1
    // and 2 leave the default, so that a preview is not asked to skip its page.
    if (mUIScanMode != 1 && mUIScanMode != 2)
        p.blankSkip = uint32_t(GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP)) |
                      (uint32_t(GetCapSIntValue(pool, CCAP_KDI_BLANKSKIPSLICE3)) << 16);
    p.foldedLargeSize = folded;
    // Orientation counts from 1, so an unset 0 is sent as 1.
    p.orientation = uint32_t(std::max(1, GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION)));
    // Folding forces deskew on even when neither deskew capability is set.
    p.deskew = deskew || folded;
    p.dropOutFront = uint32_t(GetCapSIntValue(pool, CCAP_KDI_DROPOUT));
    p.colorEnhanceFront = uint32_t(GetCapSIntValue(pool, CCAP_KDI_COLORENHANCE));
    // Drop-out and colour enhancement have one setting for both sides, unlike the tone values
    // below.
    p.dropOutBack = p.dropOutFront;
    p.colorEnhanceBack = p.colorEnhanceFront;
    // The settings window's preview shows the front's tone, so the back follows it then.
    const bool frontForBack = GetCapSIntValue(pool, CCAP_KDI_PRESCAN) != 0 && !background;
    const bool gammaMode = GetCapSIntValue(pool, CCAP_KDIM_GAMMAMODE) != 0;
    if (!gammaMode) {
        p.brightnessFront = ToneIndex(pool, ICAP_BRIGHTNESS);
        p.contrastFront = ToneIndex(pool, ICAP_CONTRAST);
        // The back uses its own value only if it is enabled, the preview does not tie it to the
        // front, and the back-side capability exists. Otherwise it copies the front's index, so
        // both sides match.
        const bool ownBrightness = GetCapSIntValue(pool, CCAP_KDIM_BACKBRIGHTNESSENABLED) != 0 && !frontForBack &&
                                   pool->GetCapability(kdBackSideCap(ICAP_BRIGHTNESS)) != nullptr;
        const bool ownContrast = GetCapSIntValue(pool, CCAP_KDIM_BACKCONTRASTENABLED) != 0 && !frontForBack &&
                                 pool->GetCapability(kdBackSideCap(ICAP_CONTRAST)) != nullptr;
        p.brightnessBack = ownBrightness ? ToneIndex(pool, kdBackSideCap(ICAP_BRIGHTNESS)) : p.brightnessFront;
        p.contrastBack = ownContrast ? ToneIndex(pool, kdBackSideCap(ICAP_CONTRAST)) : p.contrastFront;
    } else {
        // Bits 0 to 3 choose a stored curve for the front channels and bits 4 to 7 for the back
        // ones. For example 0x21 selects the stored curve for front channel 0 and back channel 1;
        // the other channels are computed from their gamma values.
        const uint32_t method = uint32_t(GetCapSIntValue(pool, CCAP_KDIM_GAMMAMETHOD));
        auto table = [&](uint16_t curveId, uint16_t gammaId, bool curve, uint8_t out[256]) {
            const CCapability* stored = pool->GetCapability(curveId);
            // A stored item shorter than 256 bytes cannot fill the table, so the gamma value is
            // used instead. The item is read into a buffer of its full size first, because it may
            // be longer than the 256 bytes kept.
            if (curve && stored != nullptr && stored->GetItemSize() >= 256) {
                std::vector<uint8_t> item(stored->GetItemSize());
                stored->GetValue(item.data(), kCapCurrent);
                std::memcpy(out, item.data(), 256);
            } else {
                MakeGammaTable(GetCapFloatValue(pool, gammaId), out);
            }
        };
        // All four channels are filled whatever the pixel type, so the request still holds usable
        // tables when the type is only detected during the scan.
        for (uint16_t channel = 0; channel < 4; ++channel) {
            table(uint16_t(CCAP_KDIM_GRAYCURVE + channel), uint16_t(CCAP_KDIM_GRAYGAMMA + channel),
                  (method >> channel) & 1u, p.frontGamma[channel]);
            if (frontForBack) {
                std::memcpy(p.backGamma[channel], p.frontGamma[channel], 256);
            } else {
                table(kdBackSideCap(uint16_t(CCAP_KDIM_GRAYCURVE + channel)),
                      kdBackSideCap(uint16_t(CCAP_KDIM_GRAYGAMMA + channel)), (method >> (channel + 4)) & 1u,
                      p.backGamma[channel]);
            }
        }
    }
    const bool detectType = GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) != 0;
    const bool textEnhancedBW = GetCapSIntValue(pool, ICAP_PIXELTYPE) == TWPT_BW &&
                                GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE) != 0;
    // Bleed-through reduction applies only when the type is fixed and the page is not
    // text-enhanced black-and-white. Level 1 with threshold 20 is packed as 0x00140001.
    if (!textEnhancedBW && !detectType)
        p.bleedThrough = (uint32_t(GetCapSIntValue(pool, CCAP_KDI_BLEEDTHROUGH)) & 0xFFFFu) |
                         (uint32_t(GetCapSIntValue(pool, CCAP_KDI_BLEEDTHROUGH_THRESHOLD)) << 16);
    p.detectionThreshold = uint32_t(GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_THRESHOLD));
    p.detectionAmount = uint32_t(GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_AMOUNT));
    p.grayDetectionThreshold = uint32_t(GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD));
    p.grayDetectionAmount = uint32_t(GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT));
    p.textEnhanceBrightness = uint32_t(GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS));
    p.textEnhanceContrast = uint32_t(GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST));
    p.inverse = uint32_t(GetCapSIntValue(pool, CCAP_KDI_REVERSESCANTYPE));
    // With colour-or-grey detection a page found black-and-white is binarised the way the
    // detection settings say; otherwise by the halftone, or text enhancement.
    if (detectType)
        p.binarization = uint32_t(std::max(0, GetCapSIntValue(pool, CCAP_KDIM_DETECTPAGETYPE_BWMODE)));
    else
        p.binarization = IsErrorDiffusionHalftone(pool) ? 1 : GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE) != 0 ? 2 : 0;
    // The low word is always 1 and the level sits in the high word: level 2 gives 0x20001, and
    // level 0 still gives 1.
    p.edgeEmphasis = 1 + uint32_t(GetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS)) * 65536u;
    // Level 1 is off; level n asks for reduction n - 1.
    const int32_t moire = GetCapSIntValue(pool, CCAP_KDI_REDUCE_MOIRE);
    // Level 3 gives 0x20001, reduction 2 with the low bit as the switch; levels 0 and 1 both give
    // 0.
    p.reduceMoire = moire > 1 ? (1u | (uint32_t(moire - 1) << 16)) : 0u;
    p.recognizeDirection = uint32_t(GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION));
    p.autoResolution = uint32_t(GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION));
    p.removeShadow = GetCapSIntValue(pool, CCAP_KDI_REMOVESHADOW) != 0 ? 1 : 0;
    p.rotateFeedingDirection = uint8_t(GetCapSIntValue(pool, CCAP_KDI_ROTATEFEEDINGDIRECTION));
    // Which answers the colour-or-grey detection may give: 0 any of colour, grey and
    // black-and-white, 1 colour or grey, 2 colour or black-and-white.
    p.detectionMode = uint8_t(std::clamp(GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE_MODE), 0, 2));
    // Saturation has nothing to act on in a page that is, or may come out, black-and-white.
    const bool mayBeBW = detectType ? p.detectionMode == 0 : GetCapSIntValue(pool, ICAP_PIXELTYPE) == TWPT_BW;
    p.colorSaturation = !mayBeBW && GetCapSIntValue(pool, CCAP_KDI_COLORSATURATION) != 0 ? 1 : 0;
    // The e-book filter cleans black-and-white pages only; level 1 is off.
    if (!detectType && GetCapSIntValue(pool, ICAP_PIXELTYPE) == TWPT_BW)
        p.ebookFilter = uint32_t(std::max(0, GetCapSIntValue(pool, CCAP_KDI_EPUBFILTER) - 1));
    return p;
}

// Scans one sheet and writes what the scanner detected back to the capabilities, so later readers
// see the page's real resolution, size and type. EndOfBatch counts as a scanned page here and is
// returned to the caller unchanged. With a null param the page is scanned but nothing is written
// back.
uint32_t CKestZQDS::ScanPage(tagScanParam* param) {
    if (!mDriver) return se::ScannerNotFound;
    std::shared_ptr<kd::Timer> timer = StartIdleTimer(kScanIdleInterval);
    if (!timer) return se::OutOfMemory;
    const uint32_t err = mDriver->ScanPage(param);
    timer->invalidate();
    if (err != se::None && err != se::EndOfBatch) return err;
    if (CCapPool* pool = Pool(); pool != nullptr && param != nullptr) {
        const bool autoRes = GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0;
        if (GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0 ||
            GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION) != 0 || autoRes) {
            float r = GetCapFloatValue(pool, ICAP_XRESOLUTION);
            // The resolution must be settled before the size is computed, because the pixel counts
            // are in the detected resolution. 2550 pixels at 300 give 2550 * 1200 / 300 = 10200,
            // in 1/1200 inch.
            if (autoRes && param->detectedResolution != 0) {
                r = float(param->detectedResolution);
                SetCapFloatValue(pool, ICAP_XRESOLUTION, r);
                SetCapFloatValue(pool, ICAP_YRESOLUTION, r);
            }
            // The page's own size, which its image information and the next scan's request
            // are computed from.
            if (r > 0 && mCaps)
                mCaps->SetDetectedPageSize(float(param->imageWidth) * 1200.0f / r,
                                           float(param->imageHeight) * 1200.0f / r);
        }
        if (GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) != 0) {
            // Detected type 0 is black-and-white, 1 is grey, and any other value is taken as
            // colour. This overwrites the pixel type the host had set.
            const uint32_t t = param->detectedPixelType;
            SetCapSIntValue(pool, ICAP_PIXELTYPE, t == 0 ? TWPT_BW : t == 1 ? TWPT_GRAY : TWPT_RGB);
        }
    }
    return err;
}

// Scans a page with default parameters to learn whether it is blank. A failed or blank page is
// completed at once, while a page with content stays open for its transfer, and EndOfBatch is
// never completed here. The blank flag is written only on success, but param is filled even after
// an error.
uint32_t CKestZQDS::IsBlankPage(uint8_t* blank, tagScanParam* param) {
    tagScanParam local;
    const uint32_t err = ScanPage(&local);
    if ((err == se::None || err == se::EndOfBatch) && blank != nullptr) *blank = local.blankPage;
    if (param != nullptr) *param = local;
    if (err != se::EndOfBatch && (err != se::None || local.blankPage != 0) && mDriver) mDriver->ScanComplete();
    return err;
}

// Makes the next image ready for transfer. With no image of the current sheet pending it builds a
// request, checks for a document, starts the scan and scans the sheet; otherwise the driver
// already holds the image. Errors then go through continuous feeding, manual feeding or a plain
// alert, in that order. TWRC_CHECKSTATUS with TWCC_SUCCESS asks the caller to call again.
uint16_t CKestZQDS::PrepareScan() {
    mStopFlag = false;
    mFaultCondition = 0;
    CCapPool* pool = Pool();
    if (pool == nullptr || !mDriver) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    const bool background = IsBackgroundOnlyHost();
    const int32_t manualFeed = background ? 0 : GetCapSIntValue(pool, CCAP_KDI_MANUALFEED);
    const bool jamless = GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS) != 0 && !background;
    const bool indicators = GetCapSIntValue(pool, CAP_INDICATORS) != 0;
    uint32_t error = se::None;
    uint16_t result = TWRC_SUCCESS;

    if (mPendingSheetImages <= 0) {
        tagScanParam param = BuildScanParam();
        mDriver->SetZapkeyAbort(0);
        // Mode 1 always leaves the scan panel alone; modes 2 and 5 do so only while the dialog is
        // shown.
        const bool leavePanel = (mUIScanMode == 1 || mUIScanMode == 2 || mUIScanMode == 5) && (mDialogShown || mUIScanMode == 1);
        if (!leavePanel && (mUI || CreateUserInterfaceObject())) {
            mUI->updateScanPanel(kZQScanPanelPrepared);
            if (manualFeed != 0) {
                mDriver->SetZapkeyAbort(2);
                mUI->showScanPanel();
            } else {
                mUI->hideScanPanel();
            }
        }
        if (mUIScanMode != 1) SignalDeviceEvent(KD_DEVICEEVENT_SCANNERREADY);
        if (mUI) {
            mUI->setShield(true);
            if (indicators) {
                mUI->showProgressWindow();
                mUI->resumeProgressWindow();
            }
        }

        // The driver's error from before is put back after the readiness check, so probing for
        // paper does not change what FinishScan later reads.
        const uint32_t remembered = mDriver->GetScannerError();
        uint32_t readyError = se::None;
        const bool ready = IsDocumentReady(&readyError);
        mDriver->SetScannerError(remembered);
        if (ready) {
            error = mDriver->StartScan(&param);
            if (error == se::None) {
                if (mUIScanMode != 1) SignalDeviceEvent(KD_DEVICEEVENT_SCANSTART);
                error = ScanPage(&param);
                mLastPageBlank = param.blankPage != 0;
                mCardScan = param.card != 0;
                if (error == se::None || error == se::EndOfBatch) {
                    const int32_t count = GetCapSIntValue(pool, CAP_XFERCOUNT);
                    // A positive count is reduced by the transfers already made; -1 stays -1,
                    // meaning no limit.
                    const int32_t left = count > 0 ? count - mTransferCount : count;
                    // A duplex sheet yields two images only if the host still wants more than one.
                    // With count 3 and 1 transferred, 2 are left and both sides are pending; with
                    // 2 transferred only one is.
                    mPendingSheetImages = (param.sides == 2 && (left > 1 || left == -1)) ? 2 : 1;
                    // A double feed kept at the end of a batch is offered to the user in
                    // continuous feeding; otherwise its image is simply the page.
                    if (error == se::EndOfBatch && !jamless) error = se::None;
                }
            }
        } else {
            // The specific reason from the readiness check wins; NoDocumentFed is used only when
            // it gave none.
            error = readyError != se::None ? readyError : uint32_t(se::NoDocumentFed);
        }
    } else if (mContinueCount > 0 && mUIScanMode != 1 && mUIScanMode != 6) {
        // The pages the settings window scanned get their final filter when the host takes them.
        error = ApplyFinalImageFilter();
    }
    if (indicators && mUI) mUI->resumeProgressWindow();
    if (error == se::None) return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);

    // Only faults the user can clear at the feeder are offered for continuing. Any other error,
    // even in continuous feeding, falls through to the alerts below.
    if (jamless && (error == se::PaperJam || error == se::CoverOpen || error == se::NoPaper ||
                    error == se::DoubleFeed || error == se::EndOfBatch)) {
        const uint32_t answer = ShowContinueModeAlert(error);
        if (answer == 3) {
            mStopFlag = true;
            // EndOfBatch is recorded as DoubleFeed, the fault it stands for here; FinishScan would
            // treat EndOfBatch as a normal end.
            mDriver->SetScannerError(error == se::EndOfBatch ? uint32_t(se::DoubleFeed) : error);
            // A host that heard the fault as a condition code gets the failure naming it.
            return EndAfterAlert(TWRC_CANCEL);
        }
        // The other answers become the return code as they are, so they must remain valid TWRC
        // values.
        return SetConditionCode(TWCC_SUCCESS, uint16_t(answer));
    }
    if ((error == se::NoPaper || error == se::NoDocumentFed) && manualFeed != 0) {
        // A true result means the user gave up. Otherwise the call ends with the retry answer, and
        // the next PrepareScan checks for paper again.
        if (WaitForUserAction(manualFeed == 3)) {
            mStopFlag = true;
            return SetConditionCode(TWCC_SUCCESS, TWRC_CANCEL);
        }
        return SetConditionCode(TWCC_SUCCESS, TWRC_CHECKSTATUS);
    }
    result = uint16_t(ShowAlert(error));
    if (result != 0) mStopFlag = true;
    // A scan that did not start is never reported as prepared.
    if (result == TWRC_SUCCESS || result == TWRC_CHECKSTATUS) result = TWRC_CANCEL;
    // Recorded after the alert, so the driver still holds this scan's error for later calls.
    mDriver->SetScannerError(error);
    return EndAfterAlert(result);
}

// Reads up to *lines lines into data and sets *lines to the number delivered, or to 0 on failure.
// A short but non-zero read is passed on as it is.
uint16_t CKestZQDS::ReadImage(uint8_t* data, uint32_t bytesPerLine, uint32_t* lines) {
    if (!mDriver || lines == nullptr) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    const uint32_t wanted = *lines;
    // Called once directly, because the timer's first tick comes only after a full interval and a
    // quick read would otherwise give the host no idle call.
    Idle();
    std::shared_ptr<kd::Timer> timer = StartIdleTimer(kReadIdleInterval);
    if (!timer) return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
    uint32_t got = wanted;
    const uint32_t err = mDriver->ReadLines(data, bytesPerLine, &got);
    timer->invalidate();
    if (err != se::None) {
        *lines = 0;
        const uint32_t answer = ShowAlert(err);
        mStopFlag = true;
        return EndAfterAlert(uint16_t(answer != 0 ? answer : TWRC_CANCEL));
    }
    if (got == 0 && wanted > 0) {
        // The sheet ended before the lines its image information promised (the back side
        // trails the front by the sensor offset): the rest of the page is white.
        // White is all bits set in every pixel type: in black-and-white 0 is black.
        const uint8_t white = 0xFF;
        // The product is computed in size_t, so a large line count cannot wrap at 32 bits. All
        // requested lines are then reported as read.
        std::memset(data, white, size_t(wanted) * bytesPerLine);
        got = wanted;
    }
    *lines = got;
    return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
}

// Ends the scan at the driver unless an error is remembered or the preview page is being kept.
// Both a remembered error and a failing ScanComplete lead to the same alert and stop the batch.
uint16_t CKestZQDS::FinishScan() {
    if (!mDriver) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    CCapPool* pool = Pool();
    const bool jamless = pool != nullptr && GetCapSIntValue(pool, CCAP_KDI_FEEDER_JAMLESS) != 0 && !IsBackgroundOnlyHost();
    uint32_t error = se::None;
    // In continuous feeding the remembered error is not consulted here, since PrepareScan has
    // already offered such faults to the user.
    if (!jamless) {
        error = mDriver->GetScannerError();
        // These codes are ordinary ends of a batch or stops by the user, so they raise no alert.
        if (error == se::NoPaper || error == se::EndOfBatch || error == se::OperatorAbort ||
            error == se::StopWithoutMessage)
            error = se::None;
    }
    // A kept page must not be completed; the check comes after the error test, so a real fault is
    // still reported.
    if (error == se::None && mKeepPreviewPage) return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
    if (error == se::None) {
        error = mDriver->ScanComplete();
        if (error == se::None) return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
    }
    const uint32_t answer = ShowAlert(error);
    mStopFlag = true;
    return EndAfterAlert(uint16_t(answer != 0 ? answer : TWRC_CANCEL));
}

// Describes the image about to be transferred and sets the line size for the transfer. The page is
// scanned first if its properties depend on the scan, then the base class computes the information
// and this method corrects it for turning, folding and host limits. Failure paths leave a filled
// structure with unknown sizes as -1, unless the base class changed it.
uint16_t CKestZQDS::GetImageInfo(TW_IDENTITY* origin, TW_IMAGEINFO* info) {
    if (info == nullptr) return SetConditionCode(TWCC_BADVALUE, TWRC_FAILURE);
    CCapPool* pool = Pool();
    *info = TW_IMAGEINFO{};
    if (pool != nullptr) {
        info->XResolution = kd::twain::floatToFix32(GetCapFloatValue(pool, ICAP_XRESOLUTION));
        info->YResolution = kd::twain::floatToFix32(GetCapFloatValue(pool, ICAP_YRESOLUTION));
    }
    info->ImageWidth = -1;
    info->ImageLength = -1;
    info->SamplesPerPixel = 1;
    info->BitsPerSample[0] = 1;
    info->BitsPerPixel = 1;

    const int32_t hostKind = CClientApp::Current() != nullptr ? CClientApp::Current()->Kind() : 0;
    // These hosts ask again after a failure; until the page ends they keep hearing it.
    const bool marksFailure =
        hostKind == CClientApp::kMicrosoft || hostKind == CClientApp::kAcrobat || hostKind == CClientApp::kScanModule;
    auto failed = [&](uint16_t rc) {
        if (marksFailure) mImageInfoFailed = true;
        return rc;
    };
    // A call in the wrong state also sets the failure mark for these hosts, so the next call is
    // refused even if the state is right by then.
    if (mState != kStateXferReady && mState != kStateTransferring) return failed(SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE));
    if (marksFailure && mImageInfoFailed) return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    if (pool == nullptr) return failed(SetConditionCode(TWCC_BUMMER, TWRC_FAILURE));

    // Once lines have gone out, the stored answer is repeated, so the size cannot change in the
    // middle of a page.
    if (mImageInfoReady && mLinesTransferred > 0) {
        *info = mImageInfo;
        return TWRC_SUCCESS;
    }
    const bool recognize = GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION) != 0;
    const bool automaticSize = GetCapSIntValue(pool, CCAP_KDI_DETECTPAGESIZE) != 0 || recognize ||
                               GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0;
    // Detecting the type alone calls for scanning first but leaves the size computable from the
    // settings, so it is kept apart from automaticSize.
    const bool detection = automaticSize || GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) != 0;
    // With blank skipping in an open batch the page was already scanned ahead.
    const bool scannedAhead = GetCapSIntValue(pool, CCAP_KDI_BLANKSKIP) != 0 &&
                              GetCapSIntValue(pool, CAP_XFERCOUNT) == -1 && mUIScanMode != 1 && mUIScanMode != 2;
    const bool fromWindow = mUIScanMode == 3 || mUIScanMode == 4;
    // A page whose size or type is found by the scan is scanned now, so that its
    // information is its own; any other page is scanned by its first transfer.
    if (!mImageInfoReady && (fromWindow || (mPendingSheetImages <= 0 && detection && !scannedAhead))) {
        uint16_t rc = TWRC_SUCCESS;
        // Repeats while PrepareScan asks for a retry, such as after paper was loaded. A
        // TWRC_CHECKSTATUS with any other condition code is a real failure and leaves the loop.
        for (;;) {
            rc = PrepareScan();
            if (rc != TWRC_CHECKSTATUS || GetConditionCode() != TWCC_SUCCESS) break;
        }
        if (rc != TWRC_SUCCESS) {
            RecoverScan();
            return failed(rc);
        }
    }
    const uint16_t rc = CDataSource::GetImageInfo(origin, info);
    if (rc != TWRC_SUCCESS) return failed(rc);

    // With direction recognition the page is already upright, so the orientation setting must not
    // swap its sides again.
    const int32_t orientation = recognize ? 1 : GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION);
    const bool folded = GetCapSIntValue(pool, CCAP_KDI_FOLDLARGESIZE) != 0;
    const bool turned = orientation == 2 || orientation == 4;
    if (fromWindow) {
        // The settings window scanned the page: the driver knows its finished size.
        tagScanParam local;
        // The driver is called directly, not through CKestZQDS::ScanPage, so no capability is
        // rewritten from this result.
        const uint32_t err = mDriver ? mDriver->ScanPage(&local) : uint32_t(se::ScannerNotFound);
        if (err != se::None && err != se::EndOfBatch) return failed(SetConditionCode(TWCC_CHECKDEVICEONLINE, TWRC_FAILURE));
        info->ImageWidth = int32_t(local.imageWidth);
        info->ImageLength = int32_t(local.imageHeight);
    } else if (!automaticSize && (turned || folded)) {
        // A folded sheet comes out as both halves side by side; a quarter turn swaps the sides.
        if (folded && !recognize) info->ImageWidth *= 2;
        // The swap must follow the doubling, which applies to the width before turning: 1000 by
        // 3000 folded becomes 2000 by 3000, then 3000 by 2000 when turned.
        if (turned) std::swap(info->ImageWidth, info->ImageLength);
    }
    const uint32_t width = uint32_t(std::max<int32_t>(info->ImageWidth, 0));
    // At least 1, so the division below cannot be by zero.
    const int16_t samples = std::max<int16_t>(info->SamplesPerPixel, 1);
    // One bit per sample packs eight pixels to a byte, rounded up: 2550 pixels take 319 bytes.
    // Otherwise each sample takes one byte, so 2550 RGB pixels take 7650.
    uint32_t bytesPerLine = info->BitsPerPixel / samples == 1 ? (width + 7) / 8 : uint32_t(samples) * width;

    if (hostKind == CClientApp::kMicrosoft && info->SamplesPerPixel == 1) {
        // This host draws lines of an even byte count only.
        if (info->BitsPerPixel == 1) {
            // Rounded down, so no line reaches past the real image: 319 bytes become 318 and the
            // width 2544 pixels. A single byte stays, as rounding it would leave nothing.
            if (bytesPerLine != 1 && bytesPerLine % 2 != 0) --bytesPerLine;
            info->ImageWidth = int32_t(bytesPerLine * 8);
        } else {
            bytesPerLine &= ~1u;
            info->ImageWidth = int32_t(bytesPerLine);
        }
    }
    // Stored after all corrections, so a repeated answer and the transfer's line size agree with
    // what the host was told.
    mImageInfo = *info;
    mBytesPerLine = bytesPerLine;
    return TWRC_SUCCESS;
}
