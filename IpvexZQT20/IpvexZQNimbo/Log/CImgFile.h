// Debugging dumps of an image object: the 52-byte image-information file, the raw "kdi"
// dump (that header followed by the pixel buffer as held) and uncompressed BMP files.
// Every operation answers false on failure and leaves no half-built image behind.
//
// All byte layouts are little-endian and written field by field. The PDF dump goes through
// the output framework's calls that the data source registers (TextOrientationTable.h).
#pragma once

#include <cstdint>

#include "Core/CImg.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CImgFile : public CImg {
public:
    // The 52-byte file: the 13 descriptor words with the pixel pointer written as 0.
    static bool saveImgInf(const char* path, const Kdi::tagIMAGEINFO* info);
    // Reads the 52 bytes into `info` (pImage null). A size word of 52 is read back as the
    // in-memory IMAGEINFO_SIZE.
    static bool loadImgInf(const char* path, Kdi::tagIMAGEINFO* info);

    bool saveKdi(const char* path) const;
    // Clears the image, then loads a dump. Dumps whose descriptor does not describe their
    // buffer (a geometry larger than the bytes stored) are refused.
    bool loadKdi(const char* path);
    // True when the dump has this image's geometry and its bytes equal ours over the
    // shorter of the two buffers; heights and sizes are not compared.
    bool compKdi(const char* path) const;

    // 1-bit, 8-bit grey or 24-bit colour (pixel or line order), rows bottom up.
    bool saveBmp(const char* path) const;
    // Uncompressed bottom-up BMP of 1, 4, 8 or 24 bits; pixel rows kept in file order.
    bool loadBmp(const char* path);
    // The image would be converted to JPEG first; that conversion is reserved, so this
    // answers false and creates no file.
    bool saveJpg(const char* path, int quality) const;
    // A one-page PDF through the registered output framework: compressed with `compress`
    // at `quality`; with `textLayer` a text layer in the languages `lang` and `langExtra`.
    // False without pixels or framework, for a path without ".pdf", a side above 10200 or
    // an image that is not colour, 8-bit grey or 1-bit, and when any call fails.
    bool savePdf(const char* path, bool compress, int32_t quality, bool textLayer, int32_t lang,
                 int32_t langExtra) const;

    // Bytes of one BMP row: padded to a multiple of 4.
    static int64_t calcSync(int64_t width, int64_t bitsPerPixel);

    // Raw dump of any image object, shared with the model logger. With `exclusive` the
    // file must not exist yet (it is created without following links, mode 0600).
    static bool saveKdiOf(const Kdi::tagIMAGEINFO& info, const char* path, bool exclusive);
};

}  // namespace Kdi::Ipvex
