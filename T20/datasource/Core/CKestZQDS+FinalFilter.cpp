// The final filter of a page the settings window scanned: the filter parameters come from
// the capabilities as they stand when the host takes the page, and the model driver runs
// them over the page it holds.
#include <cmath>
#include <cstring>
#include <vector>

#include "Capability/CapValueFunctions.h"
#include "Core/CKestZQDS.h"
#include "Core/CKestZQDriver.h"
#include "Host/IZQUIController.h"
#include "ImageFilterParam.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

namespace se = kd::scanerr;

namespace {

// The halftone that selects error diffusion, as the capability stores it: a length byte,
// then the name. The whole 16 bytes are compared.
constexpr char kErrorDiffusion[] = "\x0f" "Error Diffusion";
constexpr size_t kErrorDiffusionBytes = 16;

// The 1-based index of a tone setting in the capability's steps from -1000. Without a
// step the setting cannot be indexed and the reader's default stays.
bool ToneIndex(CCapPool* pool, uint16_t capId, int32_t* index) {
    const float step = GetCapStepSize(pool, capId);
    if (!(step > 0)) return false;
    *index = int32_t(std::floor((GetCapFloatValue(pool, capId) + 1000.0f) / step + 1.5f));
    return true;
}

// A channel's table: the stored curve when the method bit asks for it and the curve is
// there, else the curve of the channel's gamma value.
void GammaTable(CCapPool* pool, uint16_t channel, uint32_t method, std::array<uint8_t, 256>& out) {
    const CCapability* stored = pool->GetCapability(uint16_t(CCAP_KDIM_GRAYCURVE + channel));
    if (((method >> channel) & 1u) != 0 && stored != nullptr && stored->GetItemSize() >= 256) {
        std::vector<uint8_t> item(stored->GetItemSize());
        stored->GetValue(item.data(), kCapCurrent);
        std::memcpy(out.data(), item.data(), 256);
        return;
    }
    MakeGammaTable(GetCapFloatValue(pool, uint16_t(CCAP_KDIM_GRAYGAMMA + channel)), out.data());
}

}  // namespace

bool CKestZQDS::IsErrorDiffusionHalftone(CCapPool* pool) {
    if (pool == nullptr) return false;
    const uint32_t size = GetCapItemSize(pool, ICAP_HALFTONES);
    if (size < kErrorDiffusionBytes) return false;
    std::vector<char> name(size, 0);
    if (GetCapStrValueBounded(pool, ICAP_HALFTONES, name.data(), name.size()) == 0) return false;
    return std::memcmp(name.data(), kErrorDiffusion, kErrorDiffusionBytes) == 0;
}

SImageFilterParam CKestZQDS::BuildFinalImageFilterParam() {
    SImageFilterParam f;
    CCapPool* pool = Pool();
    if (pool == nullptr) return f;
    const int32_t pixelType = GetCapSIntValue(pool, ICAP_PIXELTYPE);
    const bool bw = pixelType == TWPT_BW;
    const bool textEnhance = GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE) != 0;
    const bool gammaMode = GetCapSIntValue(pool, CCAP_KDIM_GAMMAMODE) != 0;

    // A gamma curve replaces the tone settings, except in text-enhanced black-and-white
    // whose own tone the curve does not cover.
    if (!gammaMode || (bw && textEnhance)) {
        if (bw && textEnhance) {
            f.Brightness = GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_BRIGHTNESS);
            f.Contrast = GetCapSIntValue(pool, CCAP_KDI_TEXTENHANCE_CONTRAST);
        } else {
            ToneIndex(pool, ICAP_BRIGHTNESS, &f.Brightness);
            ToneIndex(pool, ICAP_CONTRAST, &f.Contrast);
        }
    }
    if (bw) {
        f.GrayToBin = IsErrorDiffusionHalftone(pool) ? 1 : textEnhance ? 8 : 0;
        f.Inverse = GetCapSIntValue(pool, CCAP_KDI_REVERSESCANTYPE);
    }
    if (gammaMode) {
        const uint32_t method = uint32_t(GetCapSIntValue(pool, CCAP_KDIM_GAMMAMETHOD));
        if (pixelType == TWPT_RGB) {
            GammaTable(pool, 1, method, f.RedGammaTable);
            GammaTable(pool, 2, method, f.GreenGammaTable);
            GammaTable(pool, 3, method, f.BlueGammaTable);
            f.hasRedGammaTable = f.hasGreenGammaTable = f.hasBlueGammaTable = true;
        } else {
            GammaTable(pool, 0, method, f.GrayGammaTable);
            f.hasGrayGammaTable = true;
        }
    }
    f.CheckBlankPage = (GetCapUIntValue(pool, CCAP_KDI_BLANKSKIPSLICE3) << 16) | GetCapUIntValue(pool, CCAP_KDI_BLANKSKIP);
    f.EmphasisEdge = GetCapUIntValue(pool, CCAP_KDI_EDGEEMPHASIS) * 65536u + 1u;
    f.Orientation = GetCapSIntValue(pool, CCAP_KDI_DATAORIENTATION);
    f.ColorSaturation = GetCapSIntValue(pool, CCAP_KDI_COLORSATURATION);
    f.TextImageDirection = GetCapSIntValue(pool, CCAP_KDI_RECOGNIZE_DIRECTION);
    f.AutoResolution = GetCapSIntValue(pool, CCAP_KDI_AUTORESOLUTION);
    if (pixelType != TWPT_GRAY && pixelType != TWPT_RGB && GetCapSIntValue(pool, CCAP_KDI_DETECTPAGETYPE) == 0)
        f.EPubFilter = GetCapSIntValue(pool, CCAP_KDI_EPUBFILTER) - 1;
    return f;
}

uint32_t CKestZQDS::ApplyFinalImageFilter() {
    if (!mDriver) return se::ScannerNotFound;
    const SImageFilterParam filter = BuildFinalImageFilterParam();
    if (mUI) {
        mUI->setShield(true);
        if (GetCapSIntValue(Pool(), CAP_INDICATORS) != 0) mUI->showProgressWindow();
    }
    return ApplyDriverImageFilter(filter);
}

uint32_t CKestZQDS::ApplyDriverImageFilter(const SImageFilterParam& filter) {
    // Only the model driver holds pages to filter; other drivers deliver their pages final.
    auto* model = dynamic_cast<CKestZQDriver*>(mDriver.get());
    if (model == nullptr) return se::None;
    return model->Model().ApplyImageFilter(filter);
}
