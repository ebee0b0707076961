/*
 * Offers the moiré reduction and its separate filter and decimation steps as functions driven by a
 * command in the caller's record. A create command builds an engine and stores its handle in that
 * record, strip commands feed it, and release deletes it; a failed strip also deletes it, so the
 * caller must create again. ReduceMoire can also take a whole page in one call, creating its
 * engine on demand. The built-in masks, the mask arithmetic and the selection table used by the
 * engines are here too.
 */
#include "Analysis/Moire/ReduceMoire.h"

#include <algorithm>
#include <new>

#include "Analysis/Moire/CKdiMaskFilterH.h"
#include "Analysis/Moire/CKdiReduceMoire.h"
#include "Analysis/Moire/CKdiResolutionConvertH.h"
#include "Analysis/Moire/CKdiResolutionConvertV.h"

namespace {

// Only the first count taps are read. The gain brings the tap sum to about 16384: the first mask
// sums to 125, and 125 * 131 = 16375, so flat areas keep nearly their level.
struct MoireTableEntry {
    int32_t src;
    int32_t dst;
    int16_t taps[9];
    int32_t count;
    int32_t gain;
};

// g_tbl: the built-in masks by (source, destination) resolution.
const MoireTableEntry g_tbl[] = {
    {600, 100, {8, 11, 15, 18, 21, 18, 15, 11, 8}, 9, 131},
    {600, 150, {8, 17, 25, 28, 25, 17, 8}, 7, 128},
    {600, 200, {15, 30, 37, 30, 15}, 5, 129},
    {600, 240, {15, 30, 37, 30, 15}, 5, 129},
    {600, 300, {32, 64, 32}, 3, 128},
    {300, 100, {-4, 15, 35, 53, 59, 53, 35, 15, -4}, 9, 64},
    {300, 150, {-15, 22, 73, 96, 73, 22, -15}, 7, 64},
    {300, 200, {31, 61, 73, 61, 31}, 5, 64},
    {300, 240, {31, 61, 73, 61, 31}, 5, 64},
};

// The limit keeps a mask within the 64 row pointers of CKdiReduceMoire::VerticalLine.
constexpr int32_t kMaxTaps = 63;

bool hasImage(const tagKDIIMAGEINFO* i) { return i && i->lpImage; }

// The mask of a create: the caller's or the built-in one of the pair.
int chooseMask(const tagREDUCEMOIREFILTERINFO* info, int32_t srcRes, int32_t dstRes, KdiMoireMask& mask) {
    // Only the value 1 selects the caller's mask. Its tap count must be odd so that the mask has a
    // centre; the pointer is merely borrowed until an engine copies the taps.
    if (info->bUserMask == 1) {
        if (!info->pMask || info->lTaps < 1 || info->lTaps > kMaxTaps || info->lTaps % 2 == 0) return MOIRE_ERR_PARAM;
        mask.taps = info->pMask;
        mask.count = info->lTaps;
        mask.gain = info->lGain;
        return 0;
    }
    return getMaskH(srcRes, dstRes, mask) ? 0 : MOIRE_ERR_PARAM;
}

bool sizesUsable(const tagREDUCEMOIREFILTERINFO* info) {
    return info->lSrcWidth > 0 && info->lSrcHeight > 0 && info->lDstWidth > 0 && info->lDstHeight > 0;
}

// Runs before any handle is touched, so a rejected record keeps its engine. The size must match
// exactly, unlike a minimum-size check.
int checkRecord(const tagREDUCEMOIREFILTERINFO* info) {
    if (!info) return MOIRE_ERR_PARAM;
    if (info->dwSize != REDUCEMOIREFILTERINFO_SIZE) return MOIRE_ERR_SIZE;
    if (info->lCommand < MOIRE_CMD_CREATE || info->lCommand > MOIRE_CMD_PAGE) return MOIRE_ERR_SIZE;
    return 0;
}

template <class T>
void release(T*& handle) {
    delete handle;
    // Clearing the handle lets release run again on the same record without effect.
    handle = nullptr;
}

// Runs one strip command of a simple engine: creates nothing, releases on failure.
template <class T, class F>
int runStrip(T*& handle, tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, F&& work) {
    // A missing image counts as a failed strip and costs the caller the engine, just like an error
    // from work.
    if (!handle || !hasImage(dst) || !hasImage(src)) {
        release(handle);
        return MOIRE_ERR_SIZE;
    }
    int rc;
    try {
        // Engines size their buffers while running, so memory can run out here as well as at
        // creation.
        rc = work();
    } catch (const std::bad_alloc&) {
        rc = MOIRE_ERR_MEMORY;
    }
    if (rc != 0) release(handle);
    return rc;
}

}  // namespace

// Spreads v items over n entries with an integer error term: s grows by one step per round and d
// by one step per pick. The entries add up to v, so reducing gives a 0/1 choice and enlarging
// gives repeat counts. A v of 0 or less leaves the table all zero.
void MakeSpreadCountTable(uint16_t* table, int32_t v, int32_t n) {
    if (!table || n <= 0) return;
    std::fill(table, table + n, static_cast<uint16_t>(0));
    if (v <= 0) return;
    const int64_t a = n - 1;
    const int64_t b = v - 1;
    if (v < n) {
        int64_t s = 0;
        int64_t d = 0;
        for (int32_t i = 0; i < n; ++i) {
            s += b;
            if (s - d >= n - v) {
                d += a;
                table[i] = 1;
            }
        }
        // From n = 2v upward the loop stops one pick short, and the last entry supplies it. For n
        // = 6, v = 3 the loop marks entries 1 and 3, and this adds entry 5.
        if (n >= 2 * static_cast<int64_t>(v)) ++table[n - 1];
    } else if (v > n) {
        // Here the loop runs over the v outputs and c is the entry being repeated. For n = 3, v =
        // 5 the counts become 1, 2, 2.
        int64_t s = 0;
        int64_t d = 0;
        int32_t c = 0;
        for (int32_t o = 0; o < v && c < n; ++o) {
            ++table[c];
            s += a;
            if (s - d >= v - n) {
                d += b;
                ++c;
            }
        }
    } else {
        std::fill(table, table + n, static_cast<uint16_t>(1));
    }
}

// Only an exact resolution pair matches; there is no nearest choice.
int getIndex(int32_t srcResolution, int32_t dstResolution) {
    for (size_t i = 0; i < std::size(g_tbl); ++i)
        if (g_tbl[i].src == srcResolution && g_tbl[i].dst == dstResolution) return static_cast<int>(i);
    return -1;
}

bool getMaskH(int32_t srcResolution, int32_t dstResolution, KdiMoireMask& mask) {
    const int i = getIndex(srcResolution, dstResolution);
    if (i < 0) return false;
    // The mask refers to the static table, so it stays valid; on failure it is left unchanged.
    mask.taps = g_tbl[i].taps;
    mask.count = g_tbl[i].count;
    mask.gain = g_tbl[i].gain;
    return true;
}

// samples points at the centre, and half a mask must be readable on both sides. step is the
// distance between samples of one channel. Taps 32, 64, 32 with gain 128 on a flat 100 give 12800
// * 128 / 16384 = 100. The clamp is needed because negative taps can push the result outside 0 to
// 255.
int MoireMaskValue(const KdiMoireMask& mask, const unsigned char* samples, ptrdiff_t step) {
    const int32_t half = mask.count / 2;
    int64_t sum = 0;
    for (int32_t k = 0; k < mask.count; ++k) sum += static_cast<int64_t>(mask.taps[k]) * samples[(k - half) * step];
    const int64_t v = static_cast<int64_t>(mask.gain) * sum / 16384;
    return static_cast<int>(std::clamp<int64_t>(v, 0, 255));
}

int ReduceMoire(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info) {
    if (int rc = checkRecord(info)) return rc;
    auto create = [&]() -> int {
        // The old engine goes before the new settings are checked, so a failed create leaves no
        // engine.
        release(info->hMoire);
        KdiMoireMask mask;
        // The X resolutions alone pick the mask, which then serves both directions.
        if (int rc = chooseMask(info, info->lSrcXResolution, info->lDstXResolution, mask)) return rc;
        if (!sizesUsable(info)) return MOIRE_ERR_PARAM;
        try {
            info->hMoire = new CKdiReduceMoire(mask, info->lSrcWidth, info->lSrcHeight, info->lDstWidth,
                                               info->lDstHeight, true);
        } catch (const std::bad_alloc&) {
            return MOIRE_ERR_MEMORY;
        }
        return 0;
    };
    switch (info->lCommand) {
    case MOIRE_CMD_CREATE:
        return create();
    case MOIRE_CMD_RELEASE:
        release(info->hMoire);
        return 0;
    case MOIRE_CMD_PAGE:
        // An existing engine is reused with the sizes it was created with; changed sizes in the
        // record need a new create. Without images, runStrip reports the error.
        if (!info->hMoire && hasImage(dst) && hasImage(src))
            if (int rc = create()) return rc;
        return runStrip(info->hMoire, dst, src, [&] {
            info->hMoire->BeginPage();
            // The whole page is one strip, so it is marked as last to flush the lines at the
            // bottom.
            int rc = info->hMoire->Strip(dst, src, true);
            if (rc == 0) dst->lHeight = std::min(dst->lHeight, info->lDstHeight);
            return rc;
        });
    default: {
        const int32_t cmd = info->lCommand;
        return runStrip(info->hMoire, dst, src, [&] {
            // FIRST restarts the page on the same engine. LAST flushes but keeps the engine, so
            // another page can follow without a create.
            if (cmd == MOIRE_CMD_FIRST) info->hMoire->BeginPage();
            int rc = info->hMoire->Strip(dst, src, cmd == MOIRE_CMD_LAST);
            // Taps less one is reported, for example 8 for a 9-tap mask; only FIRST writes it.
            if (rc == 0 && cmd == MOIRE_CMD_FIRST) info->lHeldLines = info->hMoire->Taps() - 1;
            return rc;
        });
    }
    }
}

// Uses the same engine with its horizontal pass off and equal source and destination sizes, so
// each line is selected. The mask comes from the Y resolutions.
int MaskFilterV(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info) {
    if (int rc = checkRecord(info)) return rc;
    const int32_t cmd = info->lCommand;
    if (cmd == MOIRE_CMD_CREATE) {
        release(info->hMoire);
        KdiMoireMask mask;
        if (int rc = chooseMask(info, info->lSrcYResolution, info->lDstYResolution, mask)) return rc;
        if (info->lSrcWidth <= 0 || info->lSrcHeight <= 0) return MOIRE_ERR_PARAM;
        try {
            info->hMoire = new CKdiReduceMoire(mask, info->lSrcWidth, info->lSrcHeight, info->lSrcWidth,
                                               info->lSrcHeight, false);
        } catch (const std::bad_alloc&) {
            return MOIRE_ERR_MEMORY;
        }
        return 0;
    }
    if (cmd == MOIRE_CMD_RELEASE) {
        release(info->hMoire);
        return 0;
    }
    // The whole-page command is refused here without deleting the engine, unlike a failed strip.
    if (cmd == MOIRE_CMD_PAGE) return MOIRE_ERR_SIZE;
    int rc = runStrip(info->hMoire, dst, src, [&] {
        if (dst->lWidth != src->lWidth || dst->lSync != src->lSync) return MOIRE_ERR_SIZE;
        if (cmd == MOIRE_CMD_FIRST) info->hMoire->BeginPage();
        int r = info->hMoire->Strip(dst, src, cmd == MOIRE_CMD_LAST);
        if (r == 0 && cmd == MOIRE_CMD_FIRST) info->lHeldLines = info->hMoire->Taps() - 1;
        return r;
    });
    // LAST ends the engine's life whatever the result; after a failure the handle is already null.
    if (cmd == MOIRE_CMD_LAST) release(info->hMoire);
    return rc;
}

// No sizes are checked at creation because the engine takes its width from each strip.
int MaskFilterH(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info) {
    if (int rc = checkRecord(info)) return rc;
    const int32_t cmd = info->lCommand;
    if (cmd == MOIRE_CMD_CREATE) {
        release(info->hMaskH);
        KdiMoireMask mask;
        if (int rc = chooseMask(info, info->lSrcXResolution, info->lDstXResolution, mask)) return rc;
        try {
            info->hMaskH = new CKdiMaskFilterH(mask);
        } catch (const std::bad_alloc&) {
            return MOIRE_ERR_MEMORY;
        }
        return 0;
    }
    if (cmd == MOIRE_CMD_RELEASE) {
        release(info->hMaskH);
        return 0;
    }
    if (cmd == MOIRE_CMD_PAGE) return MOIRE_ERR_SIZE;
    // The strip commands do the same work, as no lines are held between strips; LAST differs only
    // in the release that follows.
    int rc = runStrip(info->hMaskH, dst, src, [&] { return info->hMaskH->Strip(dst, src); });
    if (cmd == MOIRE_CMD_LAST) release(info->hMaskH);
    return rc;
}

int ResolutionConvertH(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info) {
    if (int rc = checkRecord(info)) return rc;
    const int32_t cmd = info->lCommand;
    if (cmd == MOIRE_CMD_CREATE) {
        release(info->hConvertH);
        // Selection depends on the two widths alone, so resolutions and masks are not consulted.
        if (info->lSrcWidth <= 0 || info->lDstWidth <= 0) return MOIRE_ERR_PARAM;
        try {
            info->hConvertH = new CKdiResolutionConvertH(info->lSrcWidth, info->lDstWidth);
        } catch (const std::bad_alloc&) {
            return MOIRE_ERR_MEMORY;
        }
        return 0;
    }
    if (cmd == MOIRE_CMD_RELEASE) {
        release(info->hConvertH);
        return 0;
    }
    if (cmd == MOIRE_CMD_PAGE) return MOIRE_ERR_SIZE;
    int rc = runStrip(info->hConvertH, dst, src, [&] { return info->hConvertH->Strip(dst, src); });
    if (cmd == MOIRE_CMD_LAST) release(info->hConvertH);
    return rc;
}

int ResolutionConvertV(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagREDUCEMOIREFILTERINFO* info) {
    if (int rc = checkRecord(info)) return rc;
    const int32_t cmd = info->lCommand;
    if (cmd == MOIRE_CMD_CREATE) {
        release(info->hConvertV);
        if (info->lSrcHeight <= 0 || info->lDstHeight <= 0) return MOIRE_ERR_PARAM;
        try {
            info->hConvertV = new CKdiResolutionConvertV(info->lSrcHeight, info->lDstHeight);
        } catch (const std::bad_alloc&) {
            return MOIRE_ERR_MEMORY;
        }
        return 0;
    }
    if (cmd == MOIRE_CMD_RELEASE) {
        release(info->hConvertV);
        return 0;
    }
    if (cmd == MOIRE_CMD_PAGE) return MOIRE_ERR_SIZE;
    // FIRST does not rewind the engine's line counter, so each page needs its own create.
    int rc = runStrip(info->hConvertV, dst, src, [&] { return info->hConvertV->Strip(dst, src); });
    if (cmd == MOIRE_CMD_LAST) release(info->hConvertV);
    return rc;
}
