// CKestZQ: light calibration before a scan. The library decides what to scan next and when
// the calibration is complete; the driver runs the calibration scans it asks for, keeps the
// white and black reference lines per side (turned into shading data by AdjustLightFix) and
// skips the whole sequence while a recent calibration still fits the scan.
#include <cstring>
#include <memory>
#include <new>

#include "CKestZQ.h"
#include "EntryPoints.h"
#include "kd/ScannerErrors.h"

namespace se = kd::scanerr;
using namespace kd::proto;
using Kdi::Ipvex::CImg;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

constexpr uint32_t kImageProcessingFailed = 0x8000001;
constexpr int kMaxCalibrationScans = 64;   // a library that never finishes is a failure

// Chooses the light for one side. Colour (2) takes white whatever the other settings are, and
// enhancement outranks drop-out. A drop-out of 1 to 3 is passed on as the light's own number, so a
// grey scan with drop-out 2 gives 2, while 4 gives 0.
int32_t LightSource(uint32_t scanColor, uint32_t enhance, uint32_t dropOut) {
    if (scanColor == 2) return kLightSourceWhite;
    if (enhance != 0) return kLightSourceGreenBlue;
    return dropOut >= 1 && dropOut <= 3 ? int32_t(dropOut) : 0;
}

}  // namespace

void CKestZQ::ReleaseCalibration() {
    for (int side = 0; side < 2; ++side) {
        m_white[side].deleteImg();
        m_black[side].deleteImg();
    }
}

bool CKestZQ::CalibrationFits() const {
    // A one-window calibration has no back side: its references are the front's two.
    const tagScanParam& p = m_param;
    for (uint32_t side = 0; side < m_calKey.windows && side < 2; ++side)
        if (m_white[side].isNull() || m_black[side].isNull()) return false;
    // With zero windows the loop above checks nothing, so a key that was never filled in has to be
    // refused here.
    if (m_calKey.windows == 0) return false;
    const SCalibrationKey& k = m_calKey;
    // A batch scan reuses a calibration only if that was made for a preview; otherwise it
    // calibrates afresh even when all settings agree.
    if (p.batchFeeding && !k.previewScan) return false;
    if (Now() - k.time > kCalibrationReuseSeconds) return false;
    // Every setting here must also be stored at the end of AdjustLight. Both places use the values
    // as the scan parameters give them, before the exchange of sides for cards, so they stay
    // comparable.
    return k.windows == Sides() && k.scanX == p.scanXResolution && k.scanY == p.scanYResolution &&
           k.left == p.left && k.width == p.width && k.scanColor == p.scanColor &&
           k.dropOut[0] == p.dropOutFront && k.dropOut[1] == p.dropOutBack &&
           k.enhance[0] == p.colorEnhanceFront && k.enhance[1] == p.colorEnhanceBack &&
           k.card == p.card;
}

// Returns at once while the last calibration fits. Otherwise it drops the old references and scans
// short strips in a loop: in step 0 the library chooses the light and judges the result, step 2
// takes the white reference and step 1 the black one. The light curve read from the scanner then
// turns both into shading data, and the key for later reuse is written last.
uint32_t CKestZQ::AdjustLight() {
    if (CalibrationFits()) return se::None;
    ReleaseCalibration();

    const tagScanParam& p = m_param;
    const uint32_t windows = Sides();
    const bool colour = p.scanColor == 2;
    tagADJUSTINFO info;
    std::memset(&info, 0, sizeof info);
    info.ulSize = kAdjustInfoSize;
    info.bDuplex = windows == 2 ? 1 : 0;
    info.lXResolution = int32_t(p.scanXResolution);
    info.ScanMode = colour ? kAdjustScanModeColor : kAdjustScanModeGray;
    info.FrontLightSorce = LightSource(p.scanColor, p.colorEnhanceFront, p.dropOutFront);
    info.BackLightSorce = LightSource(p.scanColor, p.colorEnhanceBack, p.dropOutBack);
    // For a card the front and back settings change places, here and again in the second scan mode
    // page below; the two exchanges belong together.
    if (p.card) std::swap(info.FrontLightSorce, info.BackLightSorce);
    AdjustLightFirst(&info);

    // m_maxWidth counts 1/1200 inch: 10200 at 300 dpi gives 2550 pixels. The 64-bit product keeps
    // the multiplication from overflowing. In duplex both sides lie next to each other in one
    // line, so width doubles to 5100.
    const int32_t pixels = int32_t(uint64_t(m_maxWidth) * p.scanXResolution / 1200);
    const int32_t width = int32_t(windows) * pixels;
    // Half the bytes of a line of 12-bit samples, rounded up so that 2 * h is even: 2550 pixels
    // need 3825 bytes, h is 1913 and the line takes 3826.
    const int32_t h = (12 * width / 8 + 1) / 2;
    if (width <= 0) return se::ImageCreateFailed;

    int step = 0;
    int scan = -1;
    int scans = 0;
    // Ends when the library has set ScanInfo[2] and both references are taken. The step goes from
    // 0 to 2, 1 and back to 0, so the flag alone does not end the loop.
    while (info.ScanInfo[2] == 0 || step != 0) {
        // The white and black scans count too; the 65th pass is refused.
        if (++scans > kMaxCalibrationScans) return kImageProcessingFailed;
        uint32_t err = se::None;
        // The black scan runs with the adjustment data sent before the white one.
        if (step != 1) {
            err = ExecSetAdjustData(reinterpret_cast<const uint8_t*>(&info.FrontAdjustInfo),
                                    reinterpret_cast<const uint8_t*>(&info.BackAdjustInfo));
            if (err != se::None) return Failed(err);
        }
        // The counter starts at -1, so in a grey job the first pass is grey, the second to fifth
        // are colour and later ones are grey again. The window, the buffer and the expected length
        // all follow this choice.
        const bool colourStrip = (scan >= 0 && scan <= 3) || colour;
        const uint8_t composition = colourStrip ? kCompositionColour : kCompositionGrey;
        for (uint32_t id = 0; id < windows; ++id) {
            SWindowInfo w;
            w.windowId = uint8_t(id);
            w.xResolution = uint16_t(p.scanXResolution);
            w.yResolution = uint16_t(p.scanYResolution);
            w.width = m_maxWidth;
            // Eight lines in 1/1200 inch, matching the height of the raw image: at 300 dpi the
            // length is 32. The lower bound of 1 avoids dividing by zero.
            w.length = 9600 / std::max<uint32_t>(p.scanYResolution, 1);
            w.composition = composition;
            w.bitsPerPixel = 12;
            err = ExecSetWindow(w);
            if (err != se::None) return Failed(err);
        }
        SScanModeParam page32;
        page32.selector = 1;
        // Folded large sheets and cards are set up for two sides whatever the sides setting says.
        page32.p4 = uint8_t((p.foldedLargeSize || p.card) ? 2 : p.sides);
        page32.p5 = p.batchFeeding;
        page32.p10 = p.card;
        err = ExecDefineScanMode(page32);
        if (err != se::None) return Failed(err);
        SScanModeParam page36;
        page36.selector = 2;
        // Drop-out and enhancement are sent for grey strips only; a colour strip leaves these
        // fields as constructed.
        if (composition != kCompositionColour) {
            page36.p4 = uint8_t(p.dropOutFront);
            page36.p5 = uint8_t(p.dropOutBack);
            page36.p6 = uint8_t(p.colorEnhanceFront);
            page36.p7 = uint8_t(p.colorEnhanceBack);
            if (p.card) {
                std::swap(page36.p4, page36.p5);
                std::swap(page36.p6, page36.p7);
            }
        }
        err = ExecDefineScanMode(page36);
        if (err != se::None) return Failed(err);

        uint8_t codes[2];
        if (step == 0) {
            codes[0] = info.ScanInfo[0];
            codes[1] = info.ScanInfo[1];
        } else {
            // Both sides use the same code while a reference is taken.
            codes[0] = codes[1] = step == 2 ? kScanCodeWhite : kScanCodeBlack;
        }
        err = ExecScan(windows, codes);
        if (err != se::None) return Failed(err);

        const int32_t samples = colourStrip ? 3 : 1;
        CImg raw;
        if (!raw.createImg(width, 8, 2 * h, 12, samples, Kdi::LINE_ORDER,
                           int32_t(p.scanXResolution), int32_t(p.scanYResolution)))
            return se::ImageCreateFailed;
        if (raw.isNull()) return se::OutOfMemory;
        // Eight lines of 2 * h bytes per sample plane: with h 1913 a grey strip has 30608 bytes
        // and a colour strip 91824.
        const uint32_t want = uint32_t(16 * h * samples);
        uint32_t length = want;
        err = ExecRead(&length, static_cast<Kdi::tagIMAGEINFO*>(raw)->pImage, kKindImage);
        if (err != se::None) return Failed(err);
        // A short strip would be calibrated as if its missing lines were black.
        if (length != want) return se::OtherDeviceError;
        err = ExecObjectPosition(0);
        if (err != se::None) return Failed(err);

        if (step == 0) {
            if (AdjustLightNext(raw, &info) != 0) return kImageProcessingFailed;
            // Once the library is satisfied the next pass takes the white reference; until then
            // step 0 repeats with the codes and adjustment values now in info.
            step = info.ScanInfo[2] != 0 ? 2 : 0;
        } else {
            CImg front, back;
            if (AdjustLightLast(front, back, raw, &info) != 0) return kImageProcessingFailed;
            CImg* keep = step == 2 ? m_white : m_black;
            keep[0].attachImg(front);
            keep[1].attachImg(back);
            --step;
        }
        ++scan;
    }

    // Allocated without exceptions, because the driver reports failures as error codes.
    std::unique_ptr<uint8_t[]> curve(new (std::nothrow) uint8_t[kLightCurveSize]);
    if (!curve) return se::OutOfMemory;
    uint32_t err = ExecGetMemory(kLightCurveAddress, kLightCurveSize, curve.get());
    if (err != se::None) return Failed(err);
    if (AdjustLightFix(m_white[0], m_black[0], &info, Kdi::Ipvex::SIDE_FRONT, curve.get(),
                       kLightCurveSize) != 0)
        return kImageProcessingFailed;
    // The back references are converted only in duplex, with the same curve as the front.
    if (info.bDuplex &&
        AdjustLightFix(m_white[1], m_black[1], &info, Kdi::Ipvex::SIDE_BACK, curve.get(),
                       kLightCurveSize) != 0)
        return kImageProcessingFailed;

    m_calKey.previewScan = p.previewScan;
    m_calKey.windows = windows;
    m_calKey.scanX = p.scanXResolution;
    m_calKey.scanY = p.scanYResolution;
    m_calKey.left = p.left;
    m_calKey.width = p.width;
    m_calKey.scanColor = p.scanColor;
    m_calKey.dropOut[0] = p.dropOutFront;
    m_calKey.dropOut[1] = p.dropOutBack;
    m_calKey.enhance[0] = p.colorEnhanceFront;
    m_calKey.enhance[1] = p.colorEnhanceBack;
    m_calKey.card = p.card;
    // Taken after the last scan, so the reuse period counts from the end of the calibration.
    m_calKey.time = Now();
    return se::None;
}
