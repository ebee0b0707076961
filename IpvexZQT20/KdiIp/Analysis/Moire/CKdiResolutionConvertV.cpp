/*
 * Thins out the lines of a page by copying the selected ones, strip after strip. The line counter
 * runs on across calls and has no reset, so one object serves one page.
 */
#include "Analysis/Moire/CKdiResolutionConvertV.h"

#include <algorithm>
#include <cstring>

#include "Analysis/Moire/ReduceMoire.h"

CKdiResolutionConvertV::CKdiResolutionConvertV(int32_t srcHeight, int32_t dstHeight)
    : m_yTable(static_cast<size_t>(srcHeight)) {
    MakeSpreadCountTable(m_yTable.data(), dstHeight, srcHeight);
}

int CKdiResolutionConvertV::Strip(tagKDIIMAGEINFO* dst, const tagKDIIMAGEINFO* src) {
    const size_t bytes = static_cast<size_t>(std::max(0, std::min(dst->lSync, src->lSync)));
    int32_t written = 0;
    for (int32_t y = 0; y < src->lHeight && m_nIn < static_cast<int32_t>(m_yTable.size()); ++y, ++m_nIn) {
        // A selected line that finds dst full is skipped for good, since m_nIn still advances.
        if (m_yTable[static_cast<size_t>(m_nIn)] == 0 || written >= dst->lHeight) continue;
        std::memcpy(dst->lpImage + static_cast<size_t>(written) * static_cast<size_t>(dst->lSync),
                    src->lpImage + static_cast<size_t>(y) * static_cast<size_t>(src->lSync), bytes);
        ++written;
        ++m_nOut;
    }
    dst->lHeight = written;
    dst->tImageSize = static_cast<uint32_t>(written) * static_cast<uint32_t>(dst->lSync);
    return 0;
}
