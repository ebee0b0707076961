// The image library's band entry points as the data source calls them: a page in a first
// band, middle bands and a last band (or one whole-page call), simplex or duplex, with the
// band geometry, the page descriptors, the switches of the normal chain and the pixel data
// all from the input. Whatever the input, a call answers a code and leaves the images
// consistent; a page that comes out has a buffer of its descriptor's size.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "EntryPoints.h"
#include "FuzzInput.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

Kdi::tagIMAGEINFO Descriptor(kdfuzz::Input& in, int32_t w, int32_t h, int32_t res, int32_t spp) {
    Kdi::tagIMAGEINFO d{};
    d.ulSize = Kdi::IMAGEINFO_SIZE;
    // Mostly the page asked for; sometimes another size or resolution, or nonsense.
    switch (in.byte() % 8) {
    case 0:
        d.lWidth = in.range(-2, 600);
        d.lHeight = in.range(-2, 600);
        break;
    case 1:
        d.lWidth = w / 2 + 1;
        d.lHeight = h / 2 + 1;
        break;
    default:
        d.lWidth = w;
        d.lHeight = h;
    }
    static const int32_t kRes[] = {100, 150, 200, 300, 400, 600, 0, 75};
    d.lXResolution = (in.byte() % 4) ? res : kRes[in.byte() % 8];
    d.lYResolution = (in.byte() % 4) ? d.lXResolution : kRes[in.byte() % 8];
    d.lBps = (in.byte() % 8) ? 8 : (in.byte() % 2 ? 1 : 16);
    d.lSpp = spp;
    return d;
}

template <typename Info>
void Switches(kdfuzz::Input& in, Info& n) {
    n.ulSize = NORMALFILTERINFO_SIZE_FULL;
    const uint8_t bits = in.byte();
    n.bReduceMoire = bits & 1 ? in.range(0, 3) : 0;
    n.bAutoSize = (bits >> 1) & 1;
    n.bInverse = (bits >> 2) & 1;
    n.bDetectResolution = (bits >> 3) & 1;
    n.bColorSaturation = (bits >> 4) & 1;
    n.bPhotoMode = (bits >> 5) & 1;
}

// A raw band as the scanner sends it: line order, 8 bits, the input's bytes as pixels.
void Band(CImg& band, kdfuzz::Input& in, int32_t width, int32_t lines, int32_t spp, int32_t res) {
    band.deleteImg();
    if (lines <= 0 || !band.createImg(width, lines, width + (width % 2), 8, spp, Kdi::LINE_ORDER, res, res) ||
        band.isNull())
        return;
    Kdi::tagIMAGEINFO* info = band;
    const size_t size = info->tImageSize;
    const size_t taken = in.bytes(info->pImage, std::min<size_t>(size, in.left() / 2));
    for (size_t i = taken; i < size; ++i) info->pImage[i] = uint8_t(i * 31 + 200);  // paper-like
}

void Check(CImg& out) {
    if (out.isNull()) return;
    const Kdi::tagIMAGEINFO* info = out;
    if (info->lWidth <= 0 || info->lHeight == 0 || info->lSync <= 0 || info->tImageSize == 0) std::abort();
    // Touch the last byte: a buffer shorter than its descriptor shows under the sanitizer.
    volatile uint8_t last = info->pImage[info->tImageSize - 1];
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdfuzz::Input in(data, size);
    const bool duplex = in.byte() & 1;
    const int32_t spp = in.byte() % 4 == 0 ? 3 : 1;
    const int32_t width = in.range(1, 160);  // one side
    static const int32_t kRes[] = {100, 150, 200, 300, 400, 600};
    const int32_t res = kRes[in.byte() % std::size(kRes)];
    const int32_t bands = in.range(1, 5);
    int32_t heights[5];
    int32_t total = 0;
    for (int32_t i = 0; i < bands; ++i) total += heights[i] = in.range(0, 48);

    if (!duplex) {
        tagFILTERSIMPLEXINFO rec;
        std::memset(&rec, 0, sizeof rec);
        rec.ulSize = FILTERSIMPLEXINFO_SIZE;
        rec.RawImageInfo = Descriptor(in, width, total, res, spp);
        rec.OutImageInfo = Descriptor(in, width, total, res, spp);
        Switches(in, rec.NormalFilterInfo);
        rec.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
        CImg out, raw;
        for (int32_t i = 0; i < bands; ++i) {
            Band(raw, in, width, heights[i], spp, res);
            if (bands == 1)
                FilterSimplex(out, raw, &rec);
            else if (i == 0)
                FilterSimplexFirst(out, raw, &rec);
            else if (i + 1 < bands)
                FilterSimplexMiddle(out, raw, &rec);
            else
                FilterSimplexLast(out, raw, &rec);
            Check(out);
        }
    } else {
        tagFILTERDUPLEXINFO rec;
        std::memset(&rec, 0, sizeof rec);
        rec.ulSize = FILTERDUPLEXINFO_SIZE;
        rec.RawImageInfo = Descriptor(in, width, total, res, spp);
        rec.OutImageInfo = Descriptor(in, width, total, res, spp);
        Switches(in, rec.FrontNormalFilterInfo);
        Switches(in, rec.BackNormalFilterInfo);
        rec.bFolio = in.byte() % 4 == 0;
        rec.FrontSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
        rec.BackSpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
        setOffset(in.byte() % 2 ? 6250 : in.range(0, 12700));
        CImg front, back, raw;
        for (int32_t i = 0; i < bands; ++i) {
            Band(raw, in, width * 2, heights[i], spp, res);
            if (bands == 1)
                FilterDuplex(front, back, raw, &rec);
            else if (i == 0)
                FilterDuplexFirst(front, back, raw, &rec);
            else if (i + 1 < bands)
                FilterDuplexMiddle(front, back, raw, &rec);
            else
                FilterDuplexLast(front, back, raw, &rec);
            Check(front);
            Check(back);
        }
        setOffset(6250);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> kdFuzzSeeds() {
    // Simplex grey, simplex colour and duplex grey pages of 40 x 60 in three bands, with
    // the descriptors of the page asked for.
    std::vector<std::vector<uint8_t>> seeds;
    for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {  // colour, grey
        for (const uint8_t duplex : {uint8_t(0), uint8_t(1)}) {
            std::vector<uint8_t> s = {duplex, mode};
            auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(uint8_t(v >> (8 * i))); };
            u32(39);  // width 40
            s.push_back(3);  // 300 dpi
            u32(2);   // three bands
            for (int b = 0; b < 3; ++b) u32(20);
            for (int d = 0; d < 2; ++d) { s.push_back(2); s.push_back(1); s.push_back(1); s.push_back(1); }
            s.push_back(0);
            if (duplex) { s.push_back(0); s.push_back(1); s.push_back(1); }  // back, no folio, offset
            for (int i = 0; i < 4000; ++i) s.push_back(uint8_t(180 + i % 60));
            seeds.push_back(std::move(s));
        }
    }
    return seeds;
}
