// Method 5: each pixel's threshold is the median of the 9 × 9 window around it (the last
// eight source lines kept in a window store, and the current line). The first seven lines
// of a page are cut at the fixed slice level; the eighth is only stored; from then on each
// destination line is written one line above its source line, so a rectangle of h lines
// writes h − 1 destination lines. Near the left and right edges the last window's median
// is kept.
#pragma once

#include <vector>

#include "Binarization/CBFunc.h"

class IPVEX_EXPORT CBFuncMedian : public CBFunc {
public:
    CBFuncMedian();
    using CBFunc::Start;
    // At a page start (line count 0) makes a new zeroed store for the page.
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagBINFUNCINFO* record) override;
    using CBFunc::Line;
    void Line() override;

private:
    static constexpr int32_t kStoreRows = 8;
    int Median(const unsigned char* src, int32_t centre);
    unsigned char* StoreRow(int32_t n) { return m_store.data() + static_cast<size_t>(n % kStoreRows) * m_lSrcSync; }
    std::vector<unsigned char> m_store;
    unsigned char m_window[81] = {};
};
