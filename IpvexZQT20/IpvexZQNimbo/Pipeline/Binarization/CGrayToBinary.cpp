/*
 * Turns an 8-bit image into a new 1-bit image and puts it in the caller's image object. setInfo
 * stores the method and tuning values; GrayToBinary derives the slice levels from them and calls
 * the binariser. The binariser's handle lives in m_binFuncInfo between calls, so the band calls
 * must come as first, middle, last, while IP handles a whole page by itself.
 */
#include "Pipeline/Binarization/CGrayToBinary.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Binarization/Binalize.h"
#include "Image/IpLastError.h"
#include "Image/KdiImageInfo.h"
#include "Pipeline/Binarization/BilevelPage.h"
#include "Pipeline/Binarization/BinarizeTableBuilder.h"

namespace Kdi::Ipvex {

namespace {

constexpr uint32_t kGrayToBinaryInfoSize = sizeof(tagGRAYTOBINARYINFO);

bool isMemoryError(int32_t code) { return code == IP_ERR_MEMORY || code == IP_ERR_NO_MEMORY; }

}  // namespace

CGrayToBinary::CGrayToBinary() {
    std::memset(&m_info, 0, sizeof m_info);
    // A zero handle is what makes the first releaseBinalizeHandle skip the library call.
    std::memset(&m_binFuncInfo, 0, sizeof m_binFuncInfo);
}

CGrayToBinary::~CGrayToBinary() { releaseBinalizeHandle(); }

void CGrayToBinary::releaseBinalizeHandle() {
    if (m_binFuncInfo.hHandle) ReleaseBinalizeHandle(&m_binFuncInfo);
    // Clearing the handle makes a second release harmless; IP and the destructor rely on that.
    std::memset(&m_binFuncInfo, 0, sizeof m_binFuncInfo);
}

int CGrayToBinary::setInfo(CImg& image, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagGRAYTOBINARYINFO*>(info);
    if (rec->ulSize != kGrayToBinaryInfoSize) return RTN_PAR;
    if (!image.isNull() && image.getBps() != 8) return RTN_PAR;
    m_info.ulSize = rec->ulSize;
    m_info.Method = rec->Method;
    m_info.ulBrightness = rec->ulBrightness;
    m_info.ulContrast = rec->ulContrast;
    return RTN_OK;
}

int CGrayToBinary::IP(CImg& image) {
    releaseBinalizeHandle();
    int rc = GrayToBinary(image);
    releaseBinalizeHandle();
    return rc;
}

int CGrayToBinary::IPFirst(CImg& image) {
    releaseBinalizeHandle();
    // The handle is kept on return, even after a failure, because the following bands continue
    // with it.
    return GrayToBinary(image);
}

int CGrayToBinary::IPMiddle(CImg& image) { return GrayToBinary(image); }

int CGrayToBinary::IPLast(CImg& image) {
    int rc = GrayToBinary(image);
    releaseBinalizeHandle();
    return rc;
}

CGrayToBinary::SliceLevels CGrayToBinary::sliceLevels(uint32_t method, uint32_t brightness,
                                                      uint32_t contrast) {
    using ZQLumo::BinarizeTableBuilder;
    // Only the low byte counts: a brightness of 300 is looked up as 44.
    const auto b = static_cast<uint8_t>(brightness & 0xFF);
    if (method == kWholePageMethod) {
        // The table value is inverted, so 100 becomes 155. The lower clamp matters for a table
        // value of 255 alone, which would give 0 and is raised to 1.
        const int32_t level = std::clamp(255 - BinarizeTableBuilder::getThresholdTableQLR2(b), 1, 255);
        return {level, static_cast<int32_t>(contrast)};
    }
    const int32_t level = BinarizeTableBuilder::getThresholdTable(b);
    return {level, level};
}

int CGrayToBinary::GrayToBinary(CImg& image) {
    if (image.isNull()) return RTN_OK;
    const Kdi::tagIMAGEINFO& src = *static_cast<const Kdi::tagIMAGEINFO*>(image);
    if (src.lBps != 8) return RTN_PAR;

    const int factor = isDoublingMethod(m_info.Method) ? 2 : 1;
    // Computed in 64 bits so that doubling cannot overflow before the range test: a width of
    // 1,200,000,000 becomes 2,400,000,000 and is refused.
    const int64_t width = static_cast<int64_t>(src.lWidth) * factor;
    const int64_t height = static_cast<int64_t>(src.lHeight) * factor;
    const int64_t xres = static_cast<int64_t>(src.lXResolution) * factor;
    const int64_t yres = static_cast<int64_t>(src.lYResolution) * factor;
    if (width > INT32_MAX || height > INT32_MAX || xres > INT32_MAX || yres > INT32_MAX)
        return RTN_PAR;
    // Bytes per packed line, rounded up: 2481 pixels need (2481 + 7) / 8 = 311 bytes.
    const auto sync = static_cast<int32_t>((width + 7) / 8);

    try {
        CImg out;
        if (!out.createImg(static_cast<int32_t>(width), static_cast<int32_t>(height), sync, 1, 1,
                           src.ulRGBOrder, static_cast<int32_t>(xres), static_cast<int32_t>(yres)))
            return RTN_PAR;
        if (out.isNull()) return RTN_MEMORY;

        const SliceLevels levels = sliceLevels(m_info.Method, m_info.ulBrightness, m_info.ulContrast);
        // Fields are set one by one and the record is not zeroed, since that would lose the handle
        // carried over from the previous band.
        m_binFuncInfo.dwSize = BINFUNCINFO_SIZE;
        m_binFuncInfo.dwMethod = m_info.Method;
        m_binFuncInfo.lSliceLevel = levels.first;
        m_binFuncInfo.lSliceLevelInUse = levels.second;

        tagKDIIMAGEINFO s = layerRecordOf(image);
        tagKDIIMAGEINFO d = layerRecordOf(out);
        const int rc = BinalizeRectEx(&d, &s, &m_binFuncInfo);
        // Some binarisers report a failure only in the last-error word.
        const int32_t lastError = IpGetLastError();
        // Swapped in only after the binariser has read the source pixels, and before the result is
        // judged.
        image.attachImg(out);
        // The last-error word can turn a zero result into out of memory; with any other non-zero
        // result it is ignored and the answer is 2.
        if (rc == IP_ERR_MEMORY || (rc == 0 && isMemoryError(lastError))) return RTN_MEMORY;
        if (rc != 0 || lastError != IP_ERR_OK) return RTN_PAR;
        return RTN_OK;
    } catch (const std::bad_alloc&) {
        return RTN_MEMORY;
    }
}

}  // namespace Kdi::Ipvex
