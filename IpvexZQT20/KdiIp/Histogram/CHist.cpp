/*
 * Counts 8-bit samples into 256 bins and looks for one peak on each side of the mean. The counters
 * are either the histogram's own or the caller's, and a flag records which, so that clearing and
 * freeing touch only its own. GetHistogram wraps the caller's array in such an object, picks the
 * row layout from the sample order and then totals the bins.
 */
#include "Histogram/CHist.h"

#include <cstring>
#include <new>

#include "Image/IpLastError.h"

CHist::CHist(uint32_t* counters, uint32_t initialCount) : m_pCounters(counters), m_dwCount(initialCount) {
    if (!m_pCounters) {
        m_pCounters = new (std::nothrow) uint32_t[256];
        // Must be set before Init, which clears nothing unless the counters are owned. After a
        // failed allocation the pointer stays null, and the counting code tests for that.
        m_bOwnCounters = m_pCounters != nullptr;
        Init();
    }
}

CHist::~CHist() {
    if (m_bOwnCounters) delete[] m_pCounters;
}

void CHist::Init() {
    if (m_bOwnCounters) std::memset(m_pCounters, 0, 256 * sizeof(uint32_t));
}

void CHist::Add(const unsigned char* bytes, uint32_t n) {
    if (m_pCounters)
        for (uint32_t i = 0; i < n; ++i) ++m_pCounters[bytes[i]];
    m_dwCount += n;
}

void CHist::Add(const unsigned char* bytes, int32_t width, int32_t height, int32_t step) {
    // A negative width would become a huge unsigned count in the call below.
    if (width <= 0) return;
    for (int32_t y = 0; y < height; ++y) Add(bytes + static_cast<ptrdiff_t>(y) * step, static_cast<uint32_t>(width));
}

void CHist::Add(const tagKDIIMAGEINFO* image) {
    if (!image || !image->lpImage) return;
    Add(image->lpImage, image->lWidth, image->lHeight, image->lSync);
}

int32_t CHist::GetColorNum() const {
    int32_t n = 0;
    if (m_pCounters)
        for (int i = 0; i < 256; ++i) n += m_pCounters[i] != 0;
    return n;
}

void CHist::GetPeek(int32_t& first, int32_t& second) {
    if (!m_bPeekKnown && m_pCounters) {
        double weighted = 0;
        double total = 0;
        for (int i = 0; i < 256; ++i) {
            weighted += static_cast<double>(i) * m_pCounters[i];
            total += m_pCounters[i];
        }
        // With 4 samples at 10 and 4 at 200 the mean is 105 and the split 106, so the peaks are 10
        // and 200. With no samples the mean is 0 and the peaks come out as 0 and 1.
        const double mean = total != 0 ? weighted / total : weighted;
        int split = static_cast<int>(mean) + 1;
        if (split > 256) split = 256;
        int p1 = 0;
        for (int i = 1; i < split; ++i)
            if (m_pCounters[i] > m_pCounters[p1]) p1 = i;
        // A split of 256 means that the mean is 255, so no bin lies above it and 255 serves as the
        // second peak too.
        int p2 = split < 256 ? split : 255;
        for (int i = p2 + 1; i < 256; ++i)
            if (m_pCounters[i] > m_pCounters[p2]) p2 = i;
        m_lPeek1 = p1;
        m_lPeek2 = p2;
        m_bPeekKnown = true;
    }
    first = m_lPeek1;
    second = m_lPeek2;
}

int32_t CHist::Peek1() {
    int32_t a, b;
    GetPeek(a, b);
    return a;
}

int32_t CHist::Peek2() {
    int32_t a, b;
    GetPeek(a, b);
    return b;
}

uint32_t GetHistogram(const tagKDIIMAGEINFO* image, uint32_t* array) {
    IpSetLastError(0);
    if (!array) return 0;
    // The array needs 258 words. The histogram does not own these counters, so its destructor
    // leaves them alone.
    CHist hist(array + 2, array[1]);
    if (image && image->lpImage) {
        const int32_t w = image->lWidth;
        const int32_t h = image->lHeight;
        const int32_t sync = image->lSync;
        if (image->lSpp == 1) {
            // Without padding the picture is one run of tImageSize bytes; otherwise each row is
            // counted separately so that padding stays out of the bins.
            if (sync == w)
                hist.Add(image->lpImage, image->tImageSize);
            else
                hist.Add(image->lpImage, w, h, sync);
        } else if (image->lSpp == 3 && image->dwRGBOrder == KDI_LINE_ORDER) {
            if (sync == w)
                hist.Add(image->lpImage, image->tImageSize);
            else
                hist.Add(image->lpImage, w, 3 * h, sync);
        } else if (image->lSpp == 3) {
            if (sync == 3 * w)
                hist.Add(image->lpImage, image->tImageSize);
            else
                hist.Add(image->lpImage, 3 * w, h, sync);
        }
    }
    uint32_t total = 0;
    // Summing the bins takes in counts from earlier calls, and it also happens when no picture is
    // given.
    for (int i = 0; i < 256; ++i) total += array[2 + i];
    array[1] = total;
    return total;
}
