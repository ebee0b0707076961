/*
 * Marks contrasty or textured blocks of a grey strip as dark squares in a bi-level destination.
 * Rect wraps the strip's records in image handles, turns the tuning values into thresholds and
 * calls ExtractEdge, which checks the format and has IpDetectEdgeInfo walk the block grid. Bits
 * are only ORed in, so the destination must already hold the wanted background.
 */
#include "Binarization/CBFuncExtractEdge.h"

#include <vector>

#include "Binarization/AdaptRegionBin.h"
#include "Binarization/BlockInfo.h"
#include "Image/IpLastError.h"

void ExtractEdge::IpDetectEdgeInfo(CImageInfo& dst, const CImageInfo& src, int32_t a, int32_t /*b*/, int32_t c,
                                   int32_t d) {
    const int32_t bw = BlockCount(src.Width());
    const int32_t bh = BlockCount(src.Height());
    // Blocks go in pairs; an odd last block is left out.
    const int32_t used = bw & ~1;
    std::vector<tagBLOCKINFO> blocks(static_cast<size_t>(used));
    for (int32_t by = 0; by < bh; ++by) {
        // Block rows start every 4 lines although a block is 8 lines high, so neighbouring rows
        // overlap by half.
        BlockInfoRow(src.GetPtr(0, 4 * by), src.Sync(), used, blocks.data());
        for (int32_t bx = 0; bx + 1 < bw; bx += 2)
            for (int32_t x = bx; x < bx + 2; ++x) {
                const tagBLOCKINFO& info = blocks[static_cast<size_t>(x)];
                if (!(info.G > 8 * a || (info.V > 8 * d && info.G > 8 * c))) continue;
                // A block's square is half a destination byte wide. Block 5 is odd and goes to the
                // low half of byte 2, which is pixels 20 to 23.
                const auto nibble = static_cast<unsigned char>((x & 1) ? 0x0F : 0xF0);
                for (int32_t r = 0; r < 4; ++r) {
                    unsigned char* row = dst.GetPtr() + static_cast<ptrdiff_t>(4 * by + r) * dst.Sync();
                    row[x / 2] = static_cast<unsigned char>(row[x / 2] | nibble);
                }
            }
    }
}

bool ExtractEdge::ExtractEdge(CImageInfoPtr& dst, CImageInfoPtr& src, int32_t p1, int32_t p2, int32_t p3,
                              int32_t p4, int32_t /*p5*/, int32_t /*p6*/) {
    const CImageInfo& s = *src.Get();
    if (s.Bps() != 8 || s.Spp() != 1) return false;
    if (s.Width() < 8 || s.Height() < 8) return Bin::IpSimpleBin(dst, s, 128);
    IpDetectEdgeInfo(*dst.Get(), s, p1, p2, p3, p4);
    return true;
}

void CBFuncExtractEdge::Rect() {
    tagKDIIMAGEINFO dstInfo, srcInfo;
    StripRecords(dstInfo, srcInfo);
    CImageInfoPtr dst, src;
    if (!dst.SetExternalImage(&dstInfo) || !src.SetExternalImage(&srcInfo)) {
        IpSetLastError(IP_ERR_ALGORITHM_FAILED);
        return;
    }
    const tagADAPTREGIONTUNING t = AdaptRegionTuning(m_lTune1, m_lTune2);
    // The fourth threshold is fixed at 100, so moderate contrast counts only when V exceeds 800.
    if (!ExtractEdge::ExtractEdge(dst, src, t.P1, t.P2, t.P3, 100, t.P5, t.P6)) IpSetLastError(IP_ERR_ALGORITHM_FAILED);
}
