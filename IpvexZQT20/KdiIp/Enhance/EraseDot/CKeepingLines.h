// CKeepingLines: the last lines of a page kept from one strip to the next, in one owned image.
// Lines are appended below and taken from the front.
#pragma once

#include <memory>

#include "Image/CImageInfo.h"

class CKeepingLines {
public:
    CKeepingLines() = default;
    CKeepingLines(const CKeepingLines&) = delete;
    CKeepingLines& operator=(const CKeepingLines&) = delete;
    virtual ~CKeepingLines() = default;

    // Appends all lines of image below the kept ones. False, keeping everything, when image
    // differs from the kept lines in lWidth, lSync, lBps, lSpp or order. Throws std::bad_alloc
    // when memory runs out.
    bool PushBack(const tagKDIIMAGEINFO& image);
    // Copies the first image.lHeight kept lines into image and keeps the rest; copies all of
    // them and drops the kept image when no more are kept.
    void PopFront(tagKDIIMAGEINFO& image);
    // True when image could be appended (same geometry as the kept lines, or none kept).
    bool Matches(const tagKDIIMAGEINFO& image) const;

    int32_t KeptHeight() const { return m_kept ? m_kept->Height() : 0; }
    CImageInfo* Kept() const { return m_kept.get(); }

private:
    std::unique_ptr<CImageInfo> m_kept;
};
