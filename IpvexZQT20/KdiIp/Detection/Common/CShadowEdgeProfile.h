// Per-column edge profile of the duplex engines' shadow-edge filters: one line per column
// (-1 none) and a run counter per column. Both generations of the duplex engine use these
// profiles; they differ only in how a profile is finished (`ShadowEdgeStyle`).
#pragma once

#include <cstdint>
#include <vector>

#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

enum class ShadowEdgeStyle {
    // First-generation duplex engine: with unequal resolutions the narrower columns are
    // resampled and the taller lines scaled; the trim holds level stretches at both ends; the
    // median spans one millimetre.
    FirstGeneration,
    // Any unequal resolution resamples the columns (lines untouched); a level stretch stops
    // the bottom form of the trim; the median span is set in micrometres.
    Current,
};

class IPVEX_EXPORT CShadowEdgeProfile {
public:
    explicit CShadowEdgeProfile(ShadowEdgeStyle style = ShadowEdgeStyle::Current) : m_style(style) {}
    virtual ~CShadowEdgeProfile() = default;
    CShadowEdgeProfile(const CShadowEdgeProfile&) = default;
    CShadowEdgeProfile& operator=(const CShadowEdgeProfile&) = default;

    // Sizes the profile to the image width: edges -1, counters 0.
    virtual void init(const CImg::tagIMGSET& image);
    // Back to square pixels. Columns are resampled to width x ydpi / xdpi, entry i taking
    // the old entry i x xdpi / ydpi (first generation: only when ydpi < xdpi; with xdpi <
    // ydpi every valid line is scaled by xdpi / ydpi instead).
    virtual void normalize(int32_t xdpi, int32_t ydpi);

    // First valid column (the last column when none) and last valid column (0 when none).
    int32_t getLeftEdge() const;
    int32_t getRightEdge() const;
    // Every valid entry e becomes h - e.
    void inverse(int32_t h);

    std::vector<int32_t>& edge() { return m_edge; }
    const std::vector<int32_t>& edge() const { return m_edge; }
    ShadowEdgeStyle style() const { return m_style; }

protected:
    ShadowEdgeStyle m_style;
    std::vector<int32_t> m_edge;
    std::vector<int32_t> m_count;
};
