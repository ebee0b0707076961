// The detection engines' own small image: a pixel buffer of one of three kinds (1-bit black
// and white, 8-bit grey, 24-bit colour) with per-pixel access, kind conversions and a few
// whole-image operations. Not the pipeline's image object, which lives in Kdi::Ipvex.
//
// Ownership: an image made by Create (or returned by any operation) owns its buffer; an image
// made by Set views the caller's buffer and never frees it. Every returned image belongs to
// the caller, who deletes it. Operations that cannot be had (allocation failure, a kind that
// does not convert) return null. Coordinates out of range are ignored by put and read as 0.
#pragma once

#include <cstdint>

#include "Detection/Common/DetectionTypes.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CImg {
public:
    // Plain description of an image. sync 0 means: compute the bytes per line from width and
    // bits per pixel. pixelorder is read for 24 bits only: 0 samples of a pixel side by side,
    // 1 planar within each line (all channel-0 samples, then channel 1, then channel 2).
    struct tagIMGSET {
        uint8_t* buffer;
        int32_t width;
        int32_t height;
        int32_t sync;
        int32_t xdpi;
        int32_t ydpi;
        int32_t bpp;
        int32_t pixelorder;
    };

    // New owning image of the kind chosen by bpp (and pixelorder for 24 bits); the record's
    // buffer, when not null, is copied. Null for another bpp or when memory is short.
    static CImg* Create(tagIMGSET& set);
    // New image viewing set.buffer; null when the buffer is null, sync is 0 or bpp unknown.
    static CImg* Set(tagIMGSET& set);
    // Bytes per line computed from width and bits per pixel (0 for an unknown depth).
    static int32_t defaultSync(int32_t width, int32_t bpp);

    virtual ~CImg();

    // Packed colour values hold channel 0 in bits 0-7, channel 1 in 8-15, channel 2 in 16-23.
    virtual void put(int32_t x, int32_t y, uint32_t value) = 0;
    virtual uint32_t get(int32_t x, int32_t y) const = 0;
    virtual CImg* binary(int32_t threshold) const = 0;
    virtual CImg* gray() const = 0;
    virtual CImg* color() const = 0;
    // 1 when the pixel counts as dark against the threshold (see the subclasses).
    virtual int32_t black(int32_t x, int32_t y, int32_t threshold) const = 0;
    // Pasting another image is not supported by any kind: returns kNotSupported.
    virtual int32_t past(int32_t x, int32_t y, const CImg* other);
    // Copy with equal x and y resolution, the finer axis sampled down to the coarser one.
    virtual CImg* rivise_resolution() const;
    // Extent of the pixels that are black at threshold 128: rect = left, bottom, right, top;
    // points = the leftmost column's topmost, the lowest line's leftmost, the rightmost
    // column's topmost and the topmost line's leftmost pixel. Untouched when none. Returns 0.
    virtual int32_t rect(int32_t rc[4], tagEDGEPOINT points[4]) const;
    // New w by h image copied from (x, y). The region must lie inside; null otherwise.
    virtual CImg* cutout(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Inverts every byte of the buffer.
    virtual void revers();
    // Appends another image below the lines added so far (see the subclasses).
    virtual void add(const CImg* other) = 0;

    void imgset(tagIMGSET& set) const;
    CImg* clone() const;
    // Replaces the buffer of a viewing image; an owning image keeps its own.
    void change_pImg(uint8_t* buffer);

    uint8_t* img() const { return m_pImg; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t sync() const { return m_sync; }
    int32_t xdpi() const { return m_xdpi; }
    int32_t ydpi() const { return m_ydpi; }
    int32_t bpp() const { return m_bpp; }
    bool ownsBuffer() const { return m_own; }
    int32_t linesAdded() const { return m_addLines; }

protected:
    CImg() = default;
    CImg(const CImg&) = delete;
    CImg& operator=(const CImg&) = delete;

    // The pixel order this class stands for (1 only for planar colour).
    virtual int32_t pixelOrder() const { return 0; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Shared part of add: copies the converted image's lines below the lines added so far.
    void appendLines(const CImg* converted, int32_t otherHeight);

    uint8_t* m_pImg = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_sync = 0;
    int32_t m_xdpi = 0;
    int32_t m_ydpi = 0;
    int32_t m_bpp = 0;
    bool m_own = false;
    uint8_t* m_pWrite = nullptr;
    int32_t m_addLines = 0;

private:
    static CImg* makeKind(int32_t bpp, int32_t order);
};
