// Left and right outline of a page's content, line by line, reduced to the corner points of
// the content's hull on each side, and a mask that paints everything outside the outline
// white. The point arrays belong to the caller's record until ReleaseOutline.
//
// DetectOutlineBin / DetectOutline: 0, or -1 with the last error set (87 bad record or image,
// or an outline still held; 8 memory; 0 when nothing was found). ImageMask: 0 or the code of
// the detection it had to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

#ifndef KDI_TAGPOINT_DEFINED
#define KDI_TAGPOINT_DEFINED
namespace Kdi {
struct tagPOINT {
    int32_t x;
    int32_t y;  // line
};
}  // namespace Kdi
#endif

// Carries pointers, so it keeps the platform's natural layout. Shorter records are read as
// far as they go.
struct tagDETOUTLINEINFO {
    uint32_t dwSize;
    uint32_t dwHSpeck;          // micrometres; 0 = 2 (no specks removed)
    uint32_t dwVSpeck;
    uint32_t dwResult;          // 1 while the record holds an outline
    Kdi::tagPOINT* pLeft;
    int32_t lLeftCount;
    Kdi::tagPOINT* pRight;
    int32_t lRightCount;
    int32_t lLevel;             // binarisation level for non-bi-level images
    int32_t lMargin;            // micrometres; negative: the mask reaches that far into the content
    uint32_t dwFlags;           // bit 0: median-filter the outlines
};
inline constexpr uint32_t DETOUTLINEINFO_SIZE = static_cast<uint32_t>(sizeof(tagDETOUTLINEINFO));
static_assert(offsetof(tagDETOUTLINEINFO, pLeft) == 16);
static_assert(offsetof(tagDETOUTLINEINFO, pRight) == 32);
static_assert(offsetof(tagDETOUTLINEINFO, dwFlags) == 52);
static_assert(DETOUTLINEINFO_SIZE == 56);

IPVEX_EXTERN_C IPVEX_EXPORT int DetectOutlineBin(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int DetectOutline(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int ImageMask(tagKDIIMAGEINFO* image, tagDETOUTLINEINFO* info);
IPVEX_EXTERN_C IPVEX_EXPORT int ReleaseOutline(tagDETOUTLINEINFO* info);

namespace KdiDetect {

// Owning array; allocation never throws (a failed one leaves it empty).
template <typename T>
class CBuffer {
public:
    CBuffer() = default;
    explicit CBuffer(size_t n) { Allocate(n); }
    CBuffer(size_t n, const T& v) {
        if (Allocate(n)) Fill(v);
    }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    virtual ~CBuffer() { std::free(m_p); }

    bool Allocate(size_t n) {
        std::free(m_p);
        m_p = nullptr;
        m_n = 0;
        if (n == 0) return true;
        m_p = static_cast<T*>(std::calloc(n, sizeof(T)));
        if (m_p) m_n = n;
        return m_p != nullptr;
    }
    void Zero() {
        for (size_t i = 0; i < m_n; ++i) m_p[i] = T{};
    }
    void Fill(const T& v) {
        for (size_t i = 0; i < m_n; ++i) m_p[i] = v;
    }
    bool Resize(size_t n) {
        if (n <= m_n) {
            m_n = n;
            return true;
        }
        T* p = static_cast<T*>(std::calloc(n, sizeof(T)));
        if (!p) return false;
        for (size_t i = 0; i < m_n; ++i) p[i] = m_p[i];
        std::free(m_p);
        m_p = p;
        m_n = n;
        return true;
    }
    bool Delete(size_t index, size_t n) {
        if (index + n > m_n) return false;
        for (size_t i = index; i + n < m_n; ++i) m_p[i] = m_p[i + n];
        m_n -= n;
        return true;
    }
    // Hands the array to the caller (free with std::free).
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        m_n = 0;
        return p;
    }
    T* Get() const { return m_p; }
    size_t Count() const { return m_n; }
    T& operator[](size_t i) const { return m_p[i]; }
    bool Empty() const { return m_n == 0; }

private:
    T* m_p = nullptr;
    size_t m_n = 0;
};

// Keeps the first, the last and the hull points between (leftmost or rightmost rule).
void TraceOutline(CBuffer<Kdi::tagPOINT>& points, bool leftmost);
// Median of m-point windows; unchanged when the list is too short for a step above 1.
void MedianOutline(CBuffer<Kdi::tagPOINT>& points, int32_t m);
// Fills the lines between the top edge p1-p2 and the bottom edge p4-p3.
void FillTrapezoid(tagKDIIMAGEINFO* image, Kdi::tagPOINT p1, Kdi::tagPOINT p2, Kdi::tagPOINT p3, Kdi::tagPOINT p4,
                   int32_t value);

}  // namespace KdiDetect
