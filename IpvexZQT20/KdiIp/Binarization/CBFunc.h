// CBFunc: the common frame of the binarisers, and method 0 (fixed slice). A binariser turns
// source lines (8-bit) into 1-bit destination lines, a set bit being a dark pixel.
//
// Rect(dst, src, record) runs Start (which refuses image kinds the method does not take:
// nothing then changes), Rect() over the source's lines, and writes the level in use and the
// line count back to the record. Line(dst, src, record) processes one line at the level the
// object holds, without reading the record. Both images start at their lYpos line.
#pragma once

#include <cstdint>

#include "Binarization/BinFuncInfo.h"
#include "Binarization/CKdiIP.h"

class IPVEX_EXPORT CBFunc : public CKdiIP {
public:
    CBFunc() = default;
    ~CBFunc() override = default;

    using CKdiIP::Start;
    virtual void SetDst(tagKDIIMAGEINFO* dst);
    virtual void SetSrc(tagKDIIMAGEINFO* src);
    virtual void SetSlice(tagBINFUNCINFO* record);
    virtual void SetBInfo(tagBINFUNCINFO* record);
    virtual bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record);
    virtual void Line(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record);
    virtual void Rect(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record);
    void Line() override;
    void Rect() override;

    int32_t SliceInUse() const { return m_lSlice; }
    int32_t LineCount() const { return m_lLineCount; }

protected:
    void AdvanceLine() {
        m_pSrc += m_lSrcSync;
        m_pDst += m_lDstSync;
        ++m_lLineCount;
    }
    // Fixed slice of one line: clears the line's pixels (keeping the unused low bits of the
    // last byte) and marks the samples below the level in use.
    void FixedSliceLine(unsigned char* dst, const unsigned char* src) const;

    int32_t m_lSrcSync = 0;
    int32_t m_lDstSync = 0;
    unsigned char* m_pDst = nullptr;
    unsigned char* m_pSrc = nullptr;
    int32_t m_lSlice = 128;
    int32_t m_lTune1 = 128;
    int32_t m_lTune2 = 128;
    int32_t m_lWidth = 0;
    int32_t m_lLines = 0;
    int32_t m_lLineCount = 0;
    uint32_t m_dwOrder = 0;
    int32_t m_lXRes = 300;
    int32_t m_lYRes = 300;
};

// Methods 2 and 3: the rectangle call does nothing; the line call works as method 0.
class IPVEX_EXPORT CBFuncASC : public CBFunc {
public:
    using CBFunc::Start;
    bool Start(tagKDIIMAGEINFO*, tagKDIIMAGEINFO*, tagBINFUNCINFO*) override { return false; }
};

class IPVEX_EXPORT CBFuncLineAE : public CBFunc {
public:
    using CBFunc::Start;
    bool Start(tagKDIIMAGEINFO*, tagKDIIMAGEINFO*, tagBINFUNCINFO*) override { return false; }
};
