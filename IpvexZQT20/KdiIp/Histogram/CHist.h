// A 256-bin histogram of 8-bit samples with a two-peak search, and GetHistogram over a
// whole picture.
#pragma once

#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CHist {
public:
    // Uses the caller's 256 counters as they are when given; otherwise its own, cleared.
    explicit CHist(uint32_t* counters = nullptr, uint32_t initialCount = 0);
    CHist(const CHist&) = delete;
    CHist& operator=(const CHist&) = delete;
    virtual ~CHist();

    // Clears the histogram's own counters (never the caller's).
    void Init();
    void Add(const unsigned char* bytes, uint32_t n);
    void Add(const unsigned char* bytes, int32_t width, int32_t height, int32_t step);
    // The rows of a single-sample 8-bit picture.
    void Add(const tagKDIIMAGEINFO* image);

    // Number of counters that are not 0.
    int32_t GetColorNum() const;
    // The largest counter below the split int(mean) + 1 and the largest from it on (lowest
    // index on ties). Computed on first use and then kept, even when samples are added.
    void GetPeek(int32_t& first, int32_t& second);
    int32_t Peek1();
    int32_t Peek2();

    const uint32_t* Counters() const { return m_pCounters; }
    uint32_t Count() const { return m_dwCount; }

private:
    int32_t m_lPeek1 = 0;
    int32_t m_lPeek2 = 0;
    bool m_bPeekKnown = false;
    bool m_bOwnCounters = false;
    uint32_t* m_pCounters = nullptr;
    uint32_t m_dwCount = 0;
};

// Adds every 8-bit sample of the picture to array words 2 to 257 (not cleared first; the
// three samples of a colour pixel count in the same bins), then stores the sum of those 256
// counters in word 1 and returns it. Word 0 is not used. Sets the last-error word to 0.
IPVEX_EXTERN_C IPVEX_EXPORT uint32_t GetHistogram(const tagKDIIMAGEINFO* image, uint32_t* array);
