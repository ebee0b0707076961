// The image object: one descriptor and the pixel buffer it owns. Pages, bands and
// reference lines all travel through the library in this form. Results move from one
// object to another (attachImg); a buffer is never shared.
//
// The data source constructs and destroys these objects itself, so the class keeps its
// shape: a virtual destructor and the embedded descriptor, nothing else.
//
// No operation throws. A bad descriptor gives false; a failed allocation in createImg still
// gives true and leaves the object empty, so callers test isNull() after creating.
#pragma once

#include <cstdint>

#include "Core/ImageInfo.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CImg {
public:
    CImg();
    // Deep copy; an empty object when the source is empty or the allocation fails.
    CImg(const CImg& other);
    virtual ~CImg();

    // Deep copy; self-assignment does nothing; the target is left empty when the new
    // buffer cannot be had.
    CImg& operator=(const CImg& other);

    // The embedded descriptor; callers may patch its words, the buffer stays ours.
    operator Kdi::tagIMAGEINFO*() { return &m_info; }
    operator const Kdi::tagIMAGEINFO*() const { return &m_info; }

    bool isNull() const { return m_info.pImage == nullptr; }
    void deleteImg();
    // Takes src's descriptor and buffer; src is left empty. Nothing is copied.
    void attachImg(CImg& src);

    int32_t getWidth() const { return m_info.lWidth; }
    int32_t getHeight() const { return m_info.lHeight; }
    int32_t getSync() const { return m_info.lSync; }
    int32_t getBps() const { return m_info.lBps; }
    int32_t getSpp() const { return m_info.lSpp; }
    uint32_t getRGBOrder() const { return m_info.ulRGBOrder; }
    uint32_t getImageSize() const { return m_info.tImageSize; }

    static bool checkInfo(const Kdi::tagIMAGEINFO& info);
    // Smallest line length in bytes: order 0 counts all samples of a pixel, order 1 one
    // colour row; -1 for any other order.
    static int64_t calcMinSync(int64_t width, int64_t bps, int64_t spp, uint32_t order);
    // Buffer size for a geometry: 0 for orders other than 0 and 1.
    static int64_t calcSize(int64_t sync, int64_t height, int64_t spp, uint32_t order);

    // False (object unchanged) when the descriptor fails checkInfo. Otherwise true; the
    // object then holds a zero-filled buffer, or is empty when only the allocation failed.
    bool createImg(Kdi::tagIMAGEINFO& info);
    bool createImg(int32_t xpos, int32_t ypos, int32_t width, int32_t height, int32_t sync,
                   int32_t bps, int32_t spp, uint32_t order, int32_t xres, int32_t yres);
    bool createImg(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                   uint32_t order, int32_t xres, int32_t yres);
    bool createImg(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order,
                   int32_t xres, int32_t yres);
    bool createImg(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                   uint32_t order);
    bool createImg(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order);
    // A zero-filled image with the model's descriptor.
    bool createImg(CImg& model);
    // As createImg(info), but the buffer is not zero-filled: it may hold the bytes of an
    // earlier page. Only for callers that write every byte before anything reads it.
    bool createImgForOverwrite(Kdi::tagIMAGEINFO& info);
    bool createImgForOverwrite(int32_t width, int32_t height, int32_t sync, int32_t bps, int32_t spp,
                               uint32_t order, int32_t xres, int32_t yres);

    // A compressed-data image of `size` zero bytes; false (and empty) when no buffer.
    bool createJpg(int32_t width, int32_t bps, int32_t spp, int32_t xres, int32_t yres,
                   uint32_t size);
    // Reserved: changes nothing.
    int convertToJpg(int quality);

    // Appends `band` below this image; see the source for the rules.
    bool appendImg(CImg& band);

protected:
    bool allocImgData(bool zeroed = true);
    bool createChecked(Kdi::tagIMAGEINFO& info, bool zeroed);
    bool createDescribed(int32_t xpos, int32_t ypos, int32_t width, int32_t height, int32_t sync,
                         int32_t bps, int32_t spp, uint32_t order, int32_t xres, int32_t yres, bool zeroed);

    Kdi::tagIMAGEINFO m_info;
};

}  // namespace Kdi::Ipvex
