#include "Resolution/CResolutionConvertNormal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Image/LineSums.h"
#include "Resolution/CBicubic.h"
#include "Resolution/CStretchBinData.h"
#include "Resolution/CStretchData.h"
#include "Resolution/CStretchFix2_3Data.h"
#include "Resolution/CStretchFix2_3RGBData.h"
#include "Resolution/CStretchRGBData.h"

namespace Kdi::Ipvex {

namespace {

Kdi::tagIMAGEINFO& desc(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }
const Kdi::tagIMAGEINFO& desc(const CImg& img) { return *static_cast<const Kdi::tagIMAGEINFO*>(img); }

// Buffers hold at most this many 32-bit words; larger pages are refused.
constexpr int64_t kMaxWords = int64_t{1} << 28;

bool sizeWords(CKdiRaster& r, int64_t words) {
    if (words <= 0 || words > kMaxWords) return false;
    if (!r.SetSize(static_cast<uint32_t>(words * 4))) return false;
    std::memset(r.GetPtr(), 0, r.GetSize());
    return true;
}

}  // namespace

CResolutionConvertNormal::CResolutionConvertNormal() = default;

CResolutionConvertNormal::~CResolutionConvertNormal() = default;

// ---- settings ----

void CResolutionConvertNormal::makeSpreadCountTable(int32_t* table, int32_t out, int32_t in) {
    if (!table || out <= 0 || in <= 0) return;
    std::fill(table, table + in, 0);
    if (in == out) {
        std::fill(table, table + in, 1);
        return;
    }
    // 64-bit running sums: the products reach in x out.
    int64_t s = 0;
    int64_t b = 0;
    if (in > out) {
        for (int32_t i = 0; i < in; ++i) {
            s += out - 1;
            if (s - b >= in - out) {
                table[i] = 1;
                b += in - 1;
            }
        }
        if (in >= 2 * static_cast<int64_t>(out)) table[in - 1] += 1;
        return;
    }
    int32_t c = 0;
    for (int32_t o = 0; o < out && c < in; ++o) {
        table[c] += 1;
        s += in - 1;
        if (s - b >= out - in) {
            b += out - 1;
            ++c;
        }
    }
}

bool CResolutionConvertNormal::setXRatio(int32_t out, int32_t in) {
    if (out <= 0 || in <= 0) return false;
    m_xOut = out;
    m_xIn = in;
    const int64_t spp = m_imageMode == IMAGEMODE_RGB ? 3 : 1;
    if (!sizeWords(m_sums, 2 * out * spp)) return false;  // 64-bit sums
    if (!sizeWords(m_counts, out * spp + 1)) return false;
    if (!sizeWords(m_xTable, in * spp)) return false;
    makeSpreadCountTable(xCounts(), out, in);
    m_xRunEnds.clear();
    m_lineSums.clear();
    m_linesSummed = 0;
    const int32_t* xt = xCounts();
    if (std::all_of(xt, xt + in, [](int32_t k) { return k == 0 || k == 1; })) {
        try {
            m_xRunEnds.reserve(static_cast<size_t>(out));
            for (int32_t i = 0; i < in && static_cast<int32_t>(m_xRunEnds.size()) < out; ++i)
                if (xt[i] == 1) m_xRunEnds.push_back(i + 1);
            if (m_imageMode != IMAGEMODE_BIN) m_lineSums.assign(static_cast<size_t>(in * spp), 0);
        } catch (const std::bad_alloc&) {
            m_xRunEnds.clear();  // the pixel by pixel path serves
            m_lineSums.clear();
        }
    }

    m_pStretch.reset();
    const int64_t ratio = static_cast<int64_t>(out) * LINER_UNIT / in;
    // The pair path needs room for one group beside its linear remainder; shorter lines
    // take the count table like any other ratio.
    const bool threeToTwo = (ratio == 170 || ratio == 171) && CStretchFix2_3Data::fits(out, in);
    switch (m_imageMode) {
    case IMAGEMODE_GRAY:
        if (threeToTwo)
            m_pStretch.reset(new (std::nothrow) CStretchFix2_3Data);
        else
            m_pStretch.reset(new (std::nothrow) CStretchData);
        break;
    case IMAGEMODE_RGB:
        if (threeToTwo)
            m_pStretch.reset(new (std::nothrow) CStretchFix2_3RGBData);
        else
            m_pStretch.reset(new (std::nothrow) CStretchRGBData);
        break;
    default: m_pStretch.reset(new (std::nothrow) CStretchBinData); break;
    }
    return m_pStretch != nullptr;
}

bool CResolutionConvertNormal::setYRatio(int32_t out, int32_t in) {
    if (out <= 0 || in <= 0) return false;
    if (!sizeWords(m_yTable, in)) return false;
    m_yOut = out;
    m_yIn = in;
    makeSpreadCountTable(yCounts(), out, in);
    return true;
}

int CResolutionConvertNormal::setInfo(CImg& image, void* info) {
    if (!info) return RTN_PAR;
    const auto* rec = static_cast<const tagRESOLUTIONCONVERTINFO*>(info);
    if (rec->ulSize != RESOLUTIONCONVERTINFO_SIZE) return RTN_PAR;
    const Kdi::tagIMAGEINFO& d = desc(image);
    if (d.lBps == 8 && d.lSpp == 3)
        m_imageMode = IMAGEMODE_RGB;
    else if (d.lBps == 8 && d.lSpp == 1)
        m_imageMode = IMAGEMODE_GRAY;
    else if (d.lBps == 1 && d.lSpp == 1)
        m_imageMode = IMAGEMODE_BIN;
    else
        return RTN_PAR;
    m_info = *rec;
    if (!setXRatio(m_info.lOutWidth, m_info.lInWidth)) return RTN_PAR;
    if (!setYRatio(m_info.lOutHeight, m_info.lInHeight)) return RTN_PAR;
    restartPage();
    return RTN_OK;
}

void CResolutionConvertNormal::restartPage() {
    m_inputLine = 0;
    m_accumulated = 0;
    m_linesSummed = 0;
    m_pOut = nullptr;
    m_pOutEnd = nullptr;
    if (m_sums.GetPtr()) std::memset(m_sums.GetPtr(), 0, m_sums.GetSize());
    if (m_counts.GetPtr()) std::memset(m_counts.GetPtr(), 0, m_counts.GetSize());
    m_bandPath = Path::None;
    m_pBandCubic.reset();
}

bool CResolutionConvertNormal::cubicWanted() const {
    // Output height at least 1.4 times the input height, compared exactly.
    return static_cast<int64_t>(m_info.lInHeight) * 14 <= static_cast<int64_t>(m_info.lOutHeight) * 10;
}

int CResolutionConvertNormal::checkImage(const CImg& image) const {
    const Kdi::tagIMAGEINFO& d = desc(image);
    if (d.lBps != 8) return RTN_PAR;
    if (d.lSpp == 3 && d.ulRGBOrder != Kdi::PIXEL_ORDER) return RTN_PAR;
    const int32_t wantSpp = m_imageMode == IMAGEMODE_RGB ? 3 : 1;
    // The tables were built for one kind and width of page.
    if (d.lSpp != wantSpp || d.lWidth != m_xIn) return RTN_PAR;
    if (static_cast<int64_t>(d.lSync) < static_cast<int64_t>(d.lWidth) * d.lSpp) return RTN_PAR;
    return RTN_OK;
}

// ---- page and band calls ----

int CResolutionConvertNormal::IP(CImg& image) {
    restartPage();
    try {
        return cubicWanted() ? ResolutionConvertBicubic(image) : ResolutionConvertNormal(image);
    } catch (const std::bad_alloc&) {
        return RTN_MEMORY;
    }
}

int CResolutionConvertNormal::IPFirst(CImg& image) {
    m_bandPath = Path::None;
    m_pBandCubic.reset();
    return IPMiddle(image);
}

int CResolutionConvertNormal::IPMiddle(CImg& image) {
    const bool first = m_bandPath == Path::None;
    if (first) m_bandPath = cubicWanted() ? Path::Cubic : Path::Box;
    try {
        return m_bandPath == Path::Cubic ? convertCubicBand(image, first, false) : convertBox(image, true, false);
    } catch (const std::bad_alloc&) {
        return RTN_MEMORY;
    }
}

int CResolutionConvertNormal::IPLast(CImg& image) {
    const bool first = m_bandPath == Path::None;
    if (first) m_bandPath = cubicWanted() ? Path::Cubic : Path::Box;
    int rc;
    try {
        rc = m_bandPath == Path::Cubic ? convertCubicBand(image, first, true) : convertBox(image, true, true);
    } catch (const std::bad_alloc&) {
        rc = RTN_MEMORY;
    }
    m_bandPath = Path::None;
    m_pBandCubic.reset();
    return rc;
}

// ---- box converter ----

int CResolutionConvertNormal::ResolutionConvertNormal(CImg& image) { return convertBox(image, false, true); }

int64_t CResolutionConvertNormal::boxLinesFor(int32_t lines, bool last) const {
    const int32_t* yt = reinterpret_cast<const int32_t*>(m_yTable.GetPtr());
    int64_t n = 0;
    int32_t idx = m_inputLine;
    if (m_yOut < m_yIn) {
        int32_t acc = m_accumulated;
        for (int32_t i = 0; i < lines && idx < m_yIn; ++i, ++idx) {
            ++acc;
            if (yt[idx] != 0) {
                ++n;
                acc = 0;
            }
        }
        if (last && acc > 0) ++n;
    } else {
        for (int32_t i = 0; i < lines && idx < m_yIn; ++i, ++idx) n += yt[idx];
    }
    return n;
}

int CResolutionConvertNormal::convertBox(CImg& image, bool band, bool last) {
    const bool reduce = m_yOut < m_yIn;
    if (image.isNull()) {
        // An empty last band still closes an output line left open by the bands before.
        if (!band || !last || !reduce || m_accumulated == 0 || !m_yTable.GetPtr()) return RTN_OK;
    } else {
        if (int rc = checkImage(image)) return rc;
        const Kdi::tagIMAGEINFO& d = desc(image);
        if (d.lXResolution == m_info.lOutXResolution && d.lYResolution == m_info.lOutYResolution) return RTN_OK;
    }
    if (m_xIn <= 0 || m_yIn <= 0 || !m_yTable.GetPtr()) return RTN_PAR;

    const Kdi::tagIMAGEINFO in = desc(image);
    const int32_t inLines = image.isNull() ? 0 : in.lHeight;
    const int64_t lines = boxLinesFor(inLines, last);
    const int32_t spp = m_imageMode == IMAGEMODE_RGB ? 3 : 1;

    CImg out;
    if (lines > 0) {
        if (lines > INT32_MAX) return RTN_PAR;
        const int32_t sync = static_cast<int32_t>((static_cast<int64_t>(m_xOut) * 8 * spp + 7) / 8);
        if (!out.createImg(image.isNull() ? 0 : in.lXpos, image.isNull() ? 0 : in.lYpos, m_xOut,
                           static_cast<int32_t>(lines), sync, 8, spp, Kdi::PIXEL_ORDER, m_info.lOutXResolution,
                           m_info.lOutYResolution))
            return RTN_PAR;
        if (out.isNull()) return RTN_MEMORY;
        m_pOut = desc(out).pImage;
        m_pOutEnd = m_pOut + desc(out).tImageSize;
        m_outLineBytes = sync;
    } else {
        // Lines still go through the sums; none of them closes an output line.
        m_pOut = nullptr;
        m_pOutEnd = nullptr;
    }

    int64_t written = 0;
    for (int32_t y = 0; y < inLines; ++y) {
        const unsigned char* line = in.pImage + static_cast<int64_t>(y) * in.lSync;
        if (!m_pOut) {
            if (reduce && m_inputLine < m_yIn) AddReductLineData(line, in.lWidth);
            ++m_inputLine;
            continue;
        }
        const int32_t r = reduce ? WriteReductLine(line, in.lWidth) : WriteExpandLine(line, in.lWidth);
        if (r < 0) {
            m_pOut = m_pOutEnd = nullptr;
            return RTN_PAR;
        }
        written += r;
    }
    if (last && reduce && m_accumulated > 0 && m_pOut) {
        const int32_t r = flushOpenLine();
        if (r < 0) {
            m_pOut = m_pOutEnd = nullptr;
            return RTN_PAR;
        }
        written += r;
    }
    m_pOut = m_pOutEnd = nullptr;

    if (written == 0) {
        // A band that completes no line gives an empty band; a page is left as it came.
        if (band) image.deleteImg();
        return RTN_OK;
    }
    Kdi::tagIMAGEINFO& o = desc(out);
    o.lHeight = static_cast<int32_t>(written);
    o.tImageSize = static_cast<uint32_t>(static_cast<int64_t>(o.lSync) * o.lHeight);
    o.lXResolution = m_info.lOutXResolution;
    o.lYResolution = m_info.lOutYResolution;
    image.attachImg(out);
    return RTN_OK;
}

int32_t CResolutionConvertNormal::WriteReductLine(const unsigned char* line, int32_t width) {
    if (!m_pOut) return -1;
    if (m_inputLine >= m_yIn) return 0;
    AddReductLineData(line, width);
    if (yCounts()[m_inputLine] == 0) {
        ++m_inputLine;
        return 0;
    }
    ++m_inputLine;
    return flushOpenLine();
}

int32_t CResolutionConvertNormal::flushOpenLine() {
    if (!m_pOut || m_pOut + m_outLineBytes > m_pOutEnd) return -1;
    if (!OutputReductData(m_pOut, m_xOut)) return -1;
    m_pOut += m_outLineBytes;
    std::memset(m_sums.GetPtr(), 0, m_sums.GetSize());
    std::memset(m_counts.GetPtr(), 0, m_counts.GetSize());
    m_accumulated = 0;
    return 1;
}

namespace {

// One line of 8-bit samples, `Spp` to a pixel, added into the open output line: input pixels
// whose count is 0 are held and go, with the next counted one, into a single output pixel;
// a count k spreads the pixel over k output pixels.
template <int Spp>
void addReductPixels(const unsigned char* line, int32_t n, int32_t xOut, const int32_t* xt, int64_t* sum,
                     int32_t* cnt) {
    int64_t held[Spp] = {};
    int32_t heldCount = 0;
    int32_t o = 0;
    for (int32_t i = 0; i < n && o < xOut; ++i) {
        const unsigned char* px = line + static_cast<int64_t>(i) * Spp;
        const int32_t k = xt[i];
        if (k == 0) {
            for (int c = 0; c < Spp; ++c) held[c] += px[c];
            ++heldCount;
        } else if (heldCount > 0) {
            int64_t* s = sum + static_cast<int64_t>(o) * Spp;
            for (int c = 0; c < Spp; ++c) {
                s[c] += held[c] + px[c];
                held[c] = 0;
            }
            cnt[o] += heldCount + 1;
            heldCount = 0;
            ++o;
        } else {
            for (int32_t j = 0; j < k && o < xOut; ++j, ++o) {
                int64_t* s = sum + static_cast<int64_t>(o) * Spp;
                for (int c = 0; c < Spp; ++c) s[c] += px[c];
                cnt[o] += 1;
            }
        }
    }
}

// The same sums as addReductPixels for counts of 0 and 1 only, output pixel by output
// pixel: pixel o takes the inputs from ends[o - 1] (0 for the first) to ends[o]. `line`
// may hold the sums of `lines` input lines, each sample counted as that many.
template <int Spp, class Sample>
void addReductRuns(const Sample* line, const int32_t* ends, int32_t runs, int64_t* sum, int32_t* cnt, int32_t lines) {
    int32_t start = 0;
    for (int32_t o = 0; o < runs; ++o) {
        const int32_t end = ends[o];
        int64_t* s = sum + static_cast<int64_t>(o) * Spp;
        const Sample* px = line + static_cast<int64_t>(start) * Spp;
        if (end - start == 2) {
            for (int c = 0; c < Spp; ++c) s[c] += px[c] + px[Spp + c];
        } else {
            for (int32_t i = start; i < end; ++i, px += Spp)
                for (int c = 0; c < Spp; ++c) s[c] += px[c];
        }
        cnt[o] += (end - start) * lines;
        start = end;
    }
}

}  // namespace

void CResolutionConvertNormal::AddReductLineData(const unsigned char* line, int32_t width) {
    ++m_accumulated;
    const int32_t* xt = xCounts();
    auto* sum = reinterpret_cast<int64_t*>(m_sums.GetPtr());
    int32_t* cnt = counts();
    const int32_t n = std::min(width, m_xIn);
    const size_t samples = static_cast<size_t>(n) * (m_imageMode == IMAGEMODE_RGB ? 3 : 1);
    if (n == m_xIn && !m_xRunEnds.empty() && m_imageMode != IMAGEMODE_BIN && m_lineSums.size() == samples) {
        // Summed sample by sample now, into the output pixels when the line is written.
        if (m_linesSummed == LineSums::kMaxLines) foldLines();
        LineSums::add(m_lineSums.data(), line, samples, m_linesSummed == 0);
        ++m_linesSummed;
        return;
    }
    foldLines();
    if (m_imageMode == IMAGEMODE_RGB) return addReductPixels<3>(line, n, m_xOut, xt, sum, cnt);
    if (m_imageMode != IMAGEMODE_BIN) return addReductPixels<1>(line, n, m_xOut, xt, sum, cnt);
    int64_t held = 0;
    int32_t heldCount = 0;
    int32_t o = 0;
    auto sample = [&](int32_t i) -> int32_t { return (line[i >> 3] >> (7 - (i & 7))) & 1; };
    for (int32_t i = 0; i < n && o < m_xOut; ++i) {
        const int32_t k = xt[i];
        if (k == 0) {
            held += sample(i);
            ++heldCount;
        } else if (heldCount > 0) {
            sum[o] += held + sample(i);
            held = 0;
            cnt[o] += heldCount + 1;
            heldCount = 0;
            ++o;
        } else {
            for (int32_t j = 0; j < k && o < m_xOut; ++j, ++o) {
                sum[o] += sample(i);
                cnt[o] += 1;
            }
        }
    }
}

void CResolutionConvertNormal::foldLines() {
    if (m_linesSummed == 0) return;
    auto* sum = reinterpret_cast<int64_t*>(m_sums.GetPtr());
    const auto runs = static_cast<int32_t>(std::min<size_t>(m_xRunEnds.size(), static_cast<size_t>(m_xOut)));
    if (m_imageMode == IMAGEMODE_RGB)
        addReductRuns<3>(m_lineSums.data(), m_xRunEnds.data(), runs, sum, counts(), m_linesSummed);
    else
        addReductRuns<1>(m_lineSums.data(), m_xRunEnds.data(), runs, sum, counts(), m_linesSummed);
    m_linesSummed = 0;  // the next line starts the sums afresh
}

bool CResolutionConvertNormal::OutputReductData(unsigned char* out, int32_t width) {
    if (m_imageMode == IMAGEMODE_BIN || !out) return false;
    foldLines();
    const auto* sum = reinterpret_cast<const int64_t*>(m_sums.GetPtr());
    const int32_t* cnt = counts();
    const int32_t spp = m_imageMode == IMAGEMODE_RGB ? 3 : 1;
    const int32_t n = std::min(width, m_xOut);
    for (int32_t o = 0; o < n && cnt[o] != 0; ++o) {
        const int64_t* s = sum + static_cast<int64_t>(o) * spp;
        unsigned char* d = out + static_cast<int64_t>(o) * spp;
        const auto k = static_cast<uint32_t>(cnt[o]);
        // The sums are of 8-bit samples: as long as they fit 32 bits the narrower division
        // gives the same quotient (a power of two the same as a shift) at a fraction of the cost.
        const bool narrow = cnt[o] > 0 && cnt[o] <= (1 << 23);
        if (narrow && (k & (k - 1)) == 0) {
            const int shift = __builtin_ctz(k);
            for (int c = 0; c < spp; ++c) d[c] = static_cast<unsigned char>(static_cast<uint32_t>(s[c]) >> shift);
        } else if (narrow) {
            for (int c = 0; c < spp; ++c) d[c] = static_cast<unsigned char>(static_cast<uint32_t>(s[c]) / k);
        } else {
            for (int c = 0; c < spp; ++c) d[c] = static_cast<unsigned char>(s[c] / cnt[o]);
        }
    }
    return true;
}

int32_t CResolutionConvertNormal::WriteExpandLine(const unsigned char* line, int32_t width) {
    if (!m_pOut || !m_pStretch) return -1;
    if (m_inputLine >= m_yIn) {
        ++m_inputLine;
        return 0;
    }
    const int32_t k = yCounts()[m_inputLine];
    if (k == 0) {
        ++m_inputLine;
        return 0;
    }
    if (m_pOut + static_cast<int64_t>(k) * m_outLineBytes > m_pOutEnd) return -1;
    if (m_pStretch->StretchDataProc(m_pOut, m_xOut, line, width, xCounts()) < 0) return -1;
    for (int32_t c = 1; c < k; ++c)
        std::memcpy(m_pOut + static_cast<int64_t>(c) * m_outLineBytes, m_pOut, static_cast<std::size_t>(m_outLineBytes));
    m_pOut += static_cast<int64_t>(k) * m_outLineBytes;
    ++m_inputLine;
    return k;
}

}  // namespace Kdi::Ipvex
