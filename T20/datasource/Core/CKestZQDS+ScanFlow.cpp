// Entry points of the scan flow that the TWAIN core calls: the preview for the settings
// window and the recovery after a failed or cancelled transfer.
#include <QImage>
#include <QVariantList>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;

namespace {

// A preview keeps at most as many lines as a native transfer does.
constexpr uint32_t kPreviewMaxLines = 32767;

// The page as the settings window shows it: grey, colour, or black-and-white as the host
// receives it, a clear bit black (the transfers' pixel flavour).
QImage PreviewImage(const TW_IMAGEINFO& info, uint32_t bytesPerLine, const std::vector<uint8_t>& pixels,
                    uint32_t lines) {
    const int width = std::max<int32_t>(info.ImageWidth, 0);
    if (width == 0 || lines == 0 || bytesPerLine == 0) return QImage();
    QImage::Format format = QImage::Format_Grayscale8;
    uint32_t rowBytes = uint32_t(width);
    if (info.BitsPerPixel == 1) {
        format = QImage::Format_Mono;
        rowBytes = (uint32_t(width) + 7) / 8;
    } else if (info.SamplesPerPixel == 3) {
        format = QImage::Format_RGB888;
        rowBytes = uint32_t(width) * 3;
    }
    QImage image(width, int(lines), format);
    if (image.isNull()) return QImage();
    if (format == QImage::Format_Mono) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const uint32_t copy = std::min(rowBytes, bytesPerLine);
    for (uint32_t y = 0; y < lines; ++y)
        std::memcpy(image.scanLine(int(y)), pixels.data() + size_t(y) * bytesPerLine, copy);
    return image;
}

}  // namespace

uint16_t CKestZQDS::Prescan() {
    CCapPool* pool = Pool();
    if (pool == nullptr || !mDriver) return SetConditionCode(TWCC_BUMMER, TWRC_FAILURE);
    const int32_t pixelType = GetCapSIntValue(pool, ICAP_PIXELTYPE);
    const int32_t edgeEmphasis = GetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS);
    const int32_t bleedThrough = GetCapSIntValue(pool, CCAP_KDI_BLEEDTHROUGH);
    auto restore = [&] {
        SetCapSIntValue(pool, ICAP_PIXELTYPE, pixelType);
        SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, edgeEmphasis);
        SetCapSIntValue(pool, CCAP_KDI_BLEEDTHROUGH, bleedThrough);
    };
    if (mUIScanMode != 1 && mUIScanMode != 2) {
        mDriver->ProtectImageBuffer(0);
        return SetConditionCode(TWCC_SEQERROR, TWRC_FAILURE);
    }
    const bool withScan = mUIScanMode == 2;
    if (withScan) {
        // The page is read twice: now for the preview, then by the host's transfer. It is
        // scanned in grey so that the final filter can still make any colour mode of it.
        mDriver->ProtectImageBuffer(1);
        if (pixelType == TWPT_BW) {
            SetCapSIntValue(pool, ICAP_PIXELTYPE, TWPT_GRAY);
            if (GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE) != 0) {
                SetCapSIntValue(pool, CCAP_KDI_EDGEEMPHASIS, 3);
                SetCapSIntValue(pool, CCAP_KDI_BLEEDTHROUGH, 0);
            }
        }
    }

    // A preview is a scan of its own: an error an earlier attempt left in the driver has
    // been shown already and must not end this page.
    mDriver->SetScannerError(se::None);
    // The page stays the driver's current one when it is to be transferred after the preview.
    mKeepPreviewPage = withScan;
    TW_IMAGEINFO info{};
    std::vector<uint8_t> pixels;
    uint16_t rc = GetImageInfo(nullptr, &info);
    uint32_t lines = 0;
    if (rc == TWRC_SUCCESS) {
        lines = std::min<uint32_t>(uint32_t(std::max<int32_t>(mImageInfo.ImageLength, 0)), kPreviewMaxLines);
        rc = TransferWholeImage(nullptr, &pixels, lines);
    }
    mKeepPreviewPage = false;
    restore();
    const int resolution = int(GetCapFloatValue(pool, ICAP_XRESOLUTION));

    if (rc != TWRC_SUCCESS) {
        // Nothing of a failed or stopped preview is kept, not even its error, which its alert
        // has shown: the next scan starts afresh. A stop was the user's answer to that alert
        // and needs no second one.
        RecoverScan();
        mDriver->SetScannerError(se::None);
        return rc;
    }
    const QImage image = PreviewImage(mImageInfo, mBytesPerLine, pixels, lines);
    if (!withScan) {
        // A positioning preview only shows the page: its scan ends here.
        mPendingSheetImages = 0;
        mDriver->FinishScan();
    } else {
        mDriver->ProtectImageBuffer(0);
    }
    if (mUI && mUISetUp && !mDialogShown) mUI->updateColorModeControls();
    // The window shows the preview only once it is set up; one made for the scan panel
    // while the page was prepared is not yet.
    if (!mUI || !mUISetUp) {
        QVariantMap parameters;
        if (!SetupUserInterfaceParameters(&parameters) || !CreateUserInterfaceObject()) {
            RecoverScan();
            return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
        }
        if (!(mUISetUp = mUI->setupMainUIWithParam(&parameters, false))) {
            ReleaseUserInterface();
            RecoverScan();
            return SetConditionCode(TWCC_LOWMEMORY, TWRC_FAILURE);
        }
    }
    mUI->setScanImage(image, QVariantList{resolution, !withScan});
    mUI->showMainWindow();
    return SetConditionCode(TWCC_SUCCESS, TWRC_SUCCESS);
}

void CKestZQDS::RecoverScan() {
    if (CCapPool* pool = Pool(); pool != nullptr && GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION) != 0) {
        SetCapFloatValue(pool, ICAP_XRESOLUTION, 300.0f);
        SetCapFloatValue(pool, ICAP_YRESOLUTION, 300.0f);
    }
    mPendingSheetImages = 0;
    mContinueCount = 0;
    if (mDriver) {
        mDriver->ProtectImageBuffer(0);
        if (mDriver->GetState() > 1) mDriver->FinishScan();
    }
    if (mUI) {
        mUI->setShield(false);
        mUI->hideProgressWindow();
        mUI->hideScanPanel();
    }
}

bool CKestZQDS::IsDocumentReady(uint32_t* error) {
    uint32_t status = 0;
    const uint32_t err = mDriver ? mDriver->GetStatus(kStatusDocumentReady, &status) : kd::scanerr::ScannerNotFound;
    if (error != nullptr) *error = err;
    return err == kd::scanerr::None && status != 0;
}
