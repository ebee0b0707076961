// The library's own resolution converter. Reductions average boxes of pixels and lines;
// enlargements replicate pixels and lines, except that a page made at least 1.4 times
// taller has its new lines interpolated by the vertical cubic expander (CBicubic). A
// horizontal three-to-two reduction of a page whose height is not reduced takes weighted
// pairs of pixels instead of boxes.
//
// Accepts 8-bit pages with one sample, or three samples in pixel order. A one-bit page is
// accepted by setInfo (so the tables exist) but refused by the conversion itself.
//
// The chain runs this step on whole pages. It also streams: after setInfoFirst with the
// record of the whole page, the bands go through IPFirst, IPMiddle and IPLast, and the
// bands' outputs joined top to bottom equal the whole-page output. A band that completes
// no output line comes back empty. Lines held back are written as soon as the page's last
// announced line arrives; a page that ends early is finished by IPLast (also with an
// empty band), so a streaming controller should call it for empty last bands too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Core/CFirstBandRecordStep.h"
#include "Log/CKdiRaster.h"
#include "Resolution/ResolutionConvertInfo.h"

namespace Kdi::Ipvex {

class CBicubic;

class IPVEX_EXPORT CResolutionConvertNormal : public CFirstBandRecordStep {
public:
    // Positions of the linear stretchers count in 1/LINER_UNIT of a source pixel.
    static constexpr int32_t LINER_UNIT = 256;

    enum ImageMode : int32_t {
        IMAGEMODE_BIN = 0,   // one bit, one sample
        IMAGEMODE_GRAY = 1,  // eight bits, one sample
        IMAGEMODE_RGB = 2,   // eight bits, three samples
    };

    // Line stretchers: each writes one output line from one input line.
    class CStretchDataCore;
    class CStretchData;
    class CStretchRGBData;
    class CStretchBinData;
    class CStretchLinearData;
    class CStretchLinearRGBData;
    class CStretchFix2_3Data;
    class CStretchFix2_3RGBData;

    CResolutionConvertNormal();
    ~CResolutionConvertNormal() override;
    CResolutionConvertNormal(const CResolutionConvertNormal&) = delete;
    CResolutionConvertNormal& operator=(const CResolutionConvertNormal&) = delete;

    const char* getName() const override { return "ResolutionConvert"; }

    // 2 for a null record, a size word other than 36, an image that is neither 8-bit with
    // one or three samples nor 1-bit with one sample, sizes of 0 or below, or tables that
    // cannot be set up. Rebuilds the tables and the stretcher and restarts the page.
    int setInfo(CImg& image, void* info) override;

    // A whole page: the cubic converter when the output height is at least 1.4 times the
    // input height, else the box converter.
    int IP(CImg& image) override;
    int IPFirst(CImg& image) override;
    int IPMiddle(CImg& image) override;
    int IPLast(CImg& image) override;

    // Count tables and stretcher for one direction; false for counts of 0 or below or when
    // a buffer or the stretcher cannot be had.
    bool setXRatio(int32_t out, int32_t in);
    bool setYRatio(int32_t out, int32_t in);

    // Fills the `in` entries of `table`. Reduction (in > out): entries 0 or 1, exactly `out`
    // ones, the last entry 1; a 1 closes an output pixel averaging the inputs since the
    // previous 1. Enlargement: entry i is the number of copies of input i (at least 1, all
    // adding up to `out`). Equal counts: all 1. Nothing for counts of 0 or below.
    static void makeSpreadCountTable(int32_t* table, int32_t out, int32_t in);

    // The two converters on a whole page: 0, 2 (image or settings not usable) or 3 (no
    // memory). On failure the image keeps its pixels and descriptor.
    int ResolutionConvertNormal(CImg& image);
    int ResolutionConvertBicubic(CImg& image);

    // Per-line work of the box converter: lines written (0 or more) or -1.
    int32_t WriteReductLine(const unsigned char* line, int32_t width);
    int32_t WriteExpandLine(const unsigned char* line, int32_t width);
    void AddReductLineData(const unsigned char* line, int32_t width);
    // One output line of averages; false in one-bit mode.
    bool OutputReductData(unsigned char* out, int32_t width);

    const tagRESOLUTIONCONVERTINFO& info() const { return m_info; }
    int32_t imageMode() const { return m_imageMode; }
    const int32_t* xTable() const { return reinterpret_cast<const int32_t*>(m_xTable.GetPtr()); }
    const int32_t* yTable() const { return reinterpret_cast<const int32_t*>(m_yTable.GetPtr()); }
    const CStretchDataCore* stretcher() const { return m_pStretch.get(); }

private:
    enum class Path { None, Box, Cubic };

    void restartPage();
    bool cubicWanted() const;
    // Checks an image against the settings: 0, or 2.
    int checkImage(const CImg& image) const;
    // Box conversion of `image` (a page or band); `band` empties an image that completes no
    // line; `last` writes a line still open at the end.
    int convertBox(CImg& image, bool band, bool last);
    int convertCubicBand(CImg& image, bool first, bool last);
    // Output lines the box converter writes for the next `lines` input lines.
    int64_t boxLinesFor(int32_t lines, bool last) const;
    int32_t flushOpenLine();

    int32_t* xCounts() { return reinterpret_cast<int32_t*>(m_xTable.GetPtr()); }
    int32_t* yCounts() { return reinterpret_cast<int32_t*>(m_yTable.GetPtr()); }
    int32_t* sums() { return reinterpret_cast<int32_t*>(m_sums.GetPtr()); }
    int32_t* counts() { return reinterpret_cast<int32_t*>(m_counts.GetPtr()); }

    tagRESOLUTIONCONVERTINFO m_info{};
    int32_t m_xOut = 0;
    int32_t m_xIn = 1;
    int32_t m_yOut = 0;
    int32_t m_yIn = 1;
    int32_t m_imageMode = IMAGEMODE_GRAY;

    unsigned char* m_pOut = nullptr;     // write position in the current output image
    unsigned char* m_pOutEnd = nullptr;  // end of that image's buffer
    int32_t m_inputLine = 0;             // index of the next input line of the page
    int32_t m_outLineBytes = 0;
    int32_t m_accumulated = 0;  // input lines summed into the open output line

    CKdiRaster m_xTable;  // one count per input pixel
    // When every count is 0 or 1 (a reduction or equal widths): for each output pixel the
    // input pixel after its last, so that a whole line is summed run by run. Empty otherwise.
    std::vector<int32_t> m_xRunEnds;
    // With run ends: whole input lines of the open output line summed sample by sample (up to
    // 257 of them fit 16 bits), folded into the sums before the line is written.
    std::vector<uint16_t> m_lineSums;
    int32_t m_linesSummed = 0;
    void foldLines();
    CKdiRaster m_yTable;  // one count per input line
    CKdiRaster m_sums;    // one sum per output sample
    CKdiRaster m_counts;  // one count per output pixel, then a terminating 0

    std::unique_ptr<CStretchDataCore> m_pStretch;

    // The page being streamed in bands.
    Path m_bandPath = Path::None;
    std::unique_ptr<CBicubic> m_pBandCubic;
};

}  // namespace Kdi::Ipvex
