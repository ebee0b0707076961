// The image library's encoder does the coding: the rows go into a one-bit picture of its own
// (1 = black, as ours) and come back as the raw Group 4 data it would put in a PDF stream.
#include "G4Encoder.h"

#include <leptonica/allheaders.h>

#include <cstring>

namespace pgk {

std::vector<uint8_t> encodeG4(const uint8_t* rows, int width, int height, std::size_t stride) {
    if (!rows || width <= 0 || height <= 0) return {};
    PIX* pix = pixCreate(width, height, 1);
    if (!pix) return {};
    // The picture keeps its rows in 32-bit words, the leftmost pixel in the most significant
    // bit: bytes copied in order are big-endian words, swapped to the machine's order after.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    auto* data = reinterpret_cast<uint8_t*>(pixGetData(pix));
    const std::size_t wordsPerLine = static_cast<std::size_t>(pixGetWpl(pix));
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * wordsPerLine * 4, rows + static_cast<std::size_t>(y) * stride,
                    rowBytes);
    pixEndianByteSwap(pix);
    pixSetPadBits(pix, 0);
    L_COMP_DATA* cid = nullptr;
    std::vector<uint8_t> out;
    if (pixGenerateCIData(pix, L_G4_ENCODE, 0, 0, &cid) == 0 && cid && cid->datacomp)
        out.assign(cid->datacomp, cid->datacomp + cid->nbytescomp);
    l_CIDataDestroy(&cid);
    pixDestroy(&pix);
    return out;
}

}  // namespace pgk
