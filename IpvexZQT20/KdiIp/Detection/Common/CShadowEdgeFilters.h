// The four shadow-edge filters of the duplex engines. Top filters look for a dark run with a
// brighter area a few lines above it (the shadow before the sheet's top edge), bottom
// filters for a dark run with a brighter area a few lines below it (the shadow after its
// bottom edge). A sample counts as shadow when it is darker than the dark level and the
// reference is brighter than it by more than the threshold.
#pragma once

#include <cstdint>

#include "Detection/Common/CShadowEdgeFilter.h"
#include "IpvexExport.h"

// Mean of this line and the one before against the line five target pixels above; keeps the
// line after the first dark run of a column.
class IPVEX_EXPORT CTopShadowFilter : public CShadowEdgeFilter {
public:
    explicit CTopShadowFilter(ShadowEdgeStyle style = ShadowEdgeStyle::Current) : CShadowEdgeFilter(style, true) {}
    // One column of line y.
    void filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t darkLevel, int32_t threshold);
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltTopTrgDPI() const override { return 5; }
    int32_t getFltBottomTrgDPI() const override { return 0; }
};

// This line against the line one target pixel above; the column is finished after its first
// run.
class IPVEX_EXPORT CTopShadowFilter2 : public CTopShadowFilter {
public:
    using CTopShadowFilter::CTopShadowFilter;
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltTopTrgDPI() const override { return 1; }
};

// Mean of this line and the one after against the line five target pixels below; keeps the
// line above the start of the last dark run of a column.
class IPVEX_EXPORT CBottomShadowFilter : public CShadowEdgeFilter {
public:
    explicit CBottomShadowFilter(ShadowEdgeStyle style = ShadowEdgeStyle::Current) : CShadowEdgeFilter(style, false) {}
    // One column of line y.
    void filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t darkLevel, int32_t threshold);
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltTopTrgDPI() const override { return 0; }
    int32_t getFltBottomTrgDPI() const override { return 5; }
};

// This line against the line one target pixel below.
class IPVEX_EXPORT CBottomShadowFilter2 : public CBottomShadowFilter {
public:
    using CBottomShadowFilter::CBottomShadowFilter;
    int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold) override;
    int32_t getFltBottomTrgDPI() const override { return 1; }
};
