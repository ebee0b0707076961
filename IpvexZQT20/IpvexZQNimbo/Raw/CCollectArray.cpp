#include "Raw/CCollectArray.h"

#include <cstring>
#include <memory>
#include <new>

namespace Kdi::Ipvex::ZQNimbo {

CCollectArray::CCollectArray() { std::memset(&m_info, 0, sizeof m_info); }

CCollectArray::~CCollectArray() = default;

void CCollectArray::getBackImage(CImg&) {}
void CCollectArray::setBackImage(CImg&) {}

int CCollectArray::takeRecord(void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagCOLLECTARRAYINFO*>(info);
    if (rec->ulSize != static_cast<int32_t>(sizeof(tagCOLLECTARRAYINFO))) return RTN_PAR;
    m_info = *rec;
    return RTN_OK;
}

void CCollectArray::Extend12To16BitCore(uint16_t* dst, const uint8_t* src, int64_t n) {
    if (!dst || !src || n <= 0) return;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4, src += 6, dst += 4) {
        dst[0] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
        dst[1] = static_cast<uint16_t>(src[1] >> 4 | src[2] << 4);
        dst[2] = static_cast<uint16_t>(src[3] | (src[4] & 0x0F) << 8);
        dst[3] = static_cast<uint16_t>(src[4] >> 4 | src[5] << 4);
    }
    const int64_t rest = n - i;
    if (rest >= 1) dst[0] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
    if (rest >= 2) dst[1] = static_cast<uint16_t>(src[1] >> 4 | src[2] << 4);
    if (rest >= 3) dst[2] = static_cast<uint16_t>(src[3] | (src[4] & 0x0F) << 8);
}

bool CCollectArray::Extend12To16BitAndArrayCollect(uint16_t* dst, const uint8_t* src, int64_t n,
                                                   const tagDUMMYPIXELS&) {
    if (!dst || !src || n <= 0) return true;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[n]());
    if (!scratch) return false;
    Extend12To16BitCore(scratch.get(), src, n);
    for (int64_t i = 0; i < n; ++i) dst[i] = scratch[n - 1 - i];
    return true;
}

bool CCollectArray::Extend12To16BitAndSeparate(uint16_t* front, uint16_t* back,
                                               const uint8_t* src, int64_t n,
                                               const tagDUMMYPIXELS&) {
    if (!front || !back || !src || n <= 0) return true;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[n]());
    if (!scratch) return false;
    Extend12To16BitCore(scratch.get(), src, n);
    const int64_t h = n / 2;
    for (int64_t k = 0; k < h; ++k) {
        front[h - 1 - k] = scratch[2 * k];
        back[k] = scratch[2 * k + 1];
    }
    return true;
}

void CCollectArray::Separate(uint8_t* front, uint8_t* back, const uint8_t* src, int64_t n) {
    if (!front || !back || !src) return;
    const int64_t h = n / 2;
    for (int64_t k = 0; k < h; ++k) {
        front[h - 1 - k] = src[2 * k];
        back[k] = src[2 * k + 1];
    }
}

}  // namespace Kdi::Ipvex::ZQNimbo
