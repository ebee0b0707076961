// The PDF image dump. Colour pages are handed over as blue, green, red pixels, the order the
// framework reads, whatever order the image holds them in.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Log/CImgFile.h"
#include "TextOrientationTable.h"

namespace Kdi::Ipvex {

namespace {
// Parameter records for submodeset. Each starts with its version and its own size in bytes, so the
// size given when a record is filled must match the struct.
struct PageModeRecord {
    uint16_t version;
    uint16_t size;
    uint32_t mode;
    uint32_t reserved1;
    uint32_t reserved2;
};
// Guards the literal 16 that savePdf writes into the size field.
static_assert(sizeof(PageModeRecord) == 16);
struct CompressionRecord {
    uint16_t version;
    uint16_t size;
    int32_t quality;
};
// Guards the literal 8 in the same way.
static_assert(sizeof(CompressionRecord) == 8);

constexpr int32_t kSelectorPageMode = 150;
constexpr int32_t kSelectorCompression = 50;

// Interleaved blue, green, red rows of a three-sample image.
bool toBgr(const Kdi::tagIMAGEINFO& i, std::vector<uint8_t>& out) {
    try {
        // Three bytes per pixel without row padding: 5 by 2 pixels take 30 bytes. The first factor
        // is widened to size_t so that the product is not formed in 32 bits.
        out.resize(static_cast<std::size_t>(i.lWidth) * 3 * i.lHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < i.lHeight; ++y) {
        uint8_t* d = out.data() + static_cast<std::size_t>(y) * i.lWidth * 3;
        for (int32_t x = 0; x < i.lWidth; ++x) {
            uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                rgb[c] = i.ulRGBOrder == Kdi::LINE_ORDER
                             ? i.pImage[(static_cast<std::size_t>(y) * 3 + c) * i.lSync + x]
                             : i.pImage[static_cast<std::size_t>(y) * i.lSync + static_cast<std::size_t>(x) * 3 + c];
            }
            d[3 * x] = rgb[2];
            d[3 * x + 1] = rgb[1];
            d[3 * x + 2] = rgb[0];
        }
    }
    return true;
}
}  // namespace

bool CImgFile::savePdf(const char* path, bool compress, int32_t quality, bool textLayer, int32_t lang,
                       int32_t langExtra) const {
    const Kdi::tagIMAGEINFO* i = *this;
    if (!i || i->ulSize == 0 || !i->pImage || !path || !std::strstr(path, ".pdf")) return false;
    if (i->lWidth > PGK_MAX_SIDE || i->lHeight > PGK_MAX_SIDE || i->lWidth <= 0 || i->lHeight <= 0) return false;
    int32_t kind;
    // JPEG data with three samples matches none of the kinds and is refused, because toBgr needs
    // plain pixels.
    if (i->lSpp == 3 && i->lBps == 8 && i->ulRGBOrder != Kdi::JPEG_ORDER) kind = PGKKIND_COLOR;
    else if (i->lSpp == 1 && i->lBps == 8) kind = PGKKIND_GRAY;
    else if (i->lSpp == 1 && i->lBps == 1) kind = PGKKIND_BILEVEL;
    else return false;
    const tagPGKFUNCTIONS* pgk = pgkFunctions();
    if (!pgk) return false;

    tagPGKIMAGEINFO page{i->pImage, i->lSync, i->lWidth, i->lHeight, i->lXResolution, i->lYResolution, kind, 0, 0};
    // Declared outside the block below because page points into it until spmake has run.
    std::vector<uint8_t> bgr;
    if (kind == PGKKIND_COLOR) {
        if (!toBgr(*i, bgr)) return false;
        page.pImage = bgr.data();
        // The converted rows are packed, so the source's lSync no longer applies.
        page.lSync = i->lWidth * 3;
    }

    // Without a text layer the language values are passed as 0.
    if (pgk->exmodeset(compress ? 2 : 0, textLayer ? lang : 0, textLayer ? langExtra : 0) != 0) return false;
    // The writer never replaces a file; a dump replaces the earlier dump of its name (a link
    // there is removed, never followed).
    std::remove(path);
    if (pgk->exopen(path, textLayer ? 5 : 0, 0) != 0) return false;
    const PageModeRecord pageMode{1, 16, 497, 0, 0};
    const CompressionRecord compression{1, 8, quality};
    // The chain stops at the first failing call, but exclose still runs afterwards, so an opened
    // document is closed on the error path too.
    const bool ok = pgk->submodeset(kSelectorPageMode, &pageMode) == 0 &&
                    pgk->submodeset(kSelectorCompression, &compression) == 0 &&
                    pgk->spmake(&page, nullptr) == 0;
    const bool closed = pgk->exclose(0) == 0;
    return ok && closed;
}

}  // namespace Kdi::Ipvex
