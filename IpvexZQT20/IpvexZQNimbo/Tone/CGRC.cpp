#include "Tone/CGRC.h"

#include <algorithm>
#include <cstring>

#include "Tone/GammaBuilderImp.h"

namespace Kdi::Ipvex {

namespace {
constexpr uint32_t kGRCInfoSize = sizeof(tagGRCINFO);
}  // namespace

CGRC::CGRC() : m_mode(COLORMODE_BILEVEL) {
    std::memset(&m_info, 0, sizeof m_info);
    m_info.ulSize = kGRCInfoSize;
}

void CGRC::setMode(ColorMode mode, bool photo, bool errorDiffusion) {
    m_mode = mode;
    m_bPhoto = false;
    m_bErrorDiffusion = false;
    if (mode == COLORMODE_GRAY || mode == COLORMODE_COLOR)
        m_bPhoto = photo;
    else if (mode == COLORMODE_BILEVEL)
        m_bErrorDiffusion = errorDiffusion;
}

uint8_t CGRC::contrastLevel(uint8_t contrast) {
    return static_cast<uint8_t>(std::min(contrast * 7 / 255 + 1, 7));
}

void CGRC::setGRCTable(tagGRCINFO* info) const {
    if (!info || info->ucBrightness == 0 || info->ucContrast == 0) return;
    using ZQNimbo::GammaBuilderImp;
    const uint8_t b = info->ucBrightness;
    const uint8_t l = contrastLevel(info->ucContrast);
    if (m_mode == COLORMODE_COLOR) {
        if (m_bPhoto)
            GammaBuilderImp::buildColorPhotoGamma(info->RedTable, 256, b, l);
        else
            GammaBuilderImp::buildColorGamma(info->RedTable, 256, b, l);
        std::memcpy(info->GreenTable, info->RedTable, 256);
        std::memcpy(info->BlueTable, info->RedTable, 256);
    } else if (m_mode == COLORMODE_GRAY) {
        if (m_bPhoto)
            GammaBuilderImp::buildGrayPhotoGamma(info->GrayTable, 256, b, l);
        else
            GammaBuilderImp::buildGrayGamma(info->GrayTable, 256, b, l);
    } else if (m_bErrorDiffusion) {
        GammaBuilderImp::buildErrorDiffusionGamma(info->GrayTable, 256, b, l);
    } else {
        GammaBuilderImp::buildBinGamma(info->GrayTable, 256, b, l);
    }
}

int CGRC::setInfo(CImg&, void* info) {
    if (!info) return RTN_PAR;
    auto* rec = static_cast<tagGRCINFO*>(info);
    if (rec->ulSize != kGRCInfoSize) return RTN_PAR;
    setGRCTable(rec);
    std::memcpy(&m_info, rec, sizeof m_info);
    return RTN_OK;
}

int CGRC::GRC(CImg& image) const {
    if (image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& d = *static_cast<const Kdi::tagIMAGEINFO*>(image);
    if (d.lBps != 8) return RTN_PAR;
    if (d.lSpp == 3 && d.ulRGBOrder != Kdi::PIXEL_ORDER) return RTN_NOT_SUPPORTED;
    if (d.lSpp != 1 && d.lSpp != 3) return RTN_NOT_SUPPORTED;

    // The samples to map must lie inside every line and the buffer.
    const int64_t spp = d.lSpp;
    const int64_t first = static_cast<int64_t>(d.lXpos) * spp;
    const int64_t end = (static_cast<int64_t>(d.lXpos) + d.lWidth) * spp;
    if (d.lXpos < 0 || d.lWidth < 0 || d.lHeight < 0 || d.lSync < 0 || end > d.lSync ||
        static_cast<int64_t>(d.lSync) * d.lHeight > static_cast<int64_t>(d.tImageSize))
        return RTN_PAR;

    for (int32_t y = 0; y < d.lHeight; ++y) {
        unsigned char* line = d.pImage + static_cast<int64_t>(y) * d.lSync;
        if (spp == 1) {
            for (int64_t i = first; i < end; ++i) line[i] = m_info.GrayTable[line[i]];
        } else {
            for (int64_t i = first; i < end; i += 3) {
                line[i] = m_info.RedTable[line[i]];
                line[i + 1] = m_info.GreenTable[line[i + 1]];
                line[i + 2] = m_info.BlueTable[line[i + 2]];
            }
        }
    }
    return RTN_OK;
}

}  // namespace Kdi::Ipvex
