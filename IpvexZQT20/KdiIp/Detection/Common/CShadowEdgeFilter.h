// The duplex engines' shadow-edge filters. A sheet passing the sensor casts a thin dark
// shadow along one edge onto the brighter background: a top filter looks for a dark run with
// a brighter area a few lines above it (the shadow before the sheet's top edge), a bottom
// filter for a dark run with a brighter area a few lines below it (the shadow after its
// bottom edge). A sample counts as shadow when it is darker than the dark level and the
// reference is brighter than it by more than the threshold. Each filter examines one queued
// line at a time and keeps one edge line per column. Reaches are set in pixels of a 150 dpi
// target and scaled by the image's steps.
#pragma once

#include <cstdint>

#include "Detection/Common/CImgLineBuffer.h"
#include "Detection/Common/CShadowEdgeProfile.h"
#include "IpvexExport.h"

enum class ShadowEdgeKind {
    // Mean of this line and the one before against the line five target pixels above; keeps
    // the line after the first dark run of a column.
    Top,
    // This line against the line one target pixel above; the column is finished after its
    // first run.
    TopOneStep,
    // Mean of this line and the one after against the line five target pixels below; keeps
    // the line above the start of the last dark run of a column.
    Bottom,
    // This line against the line one target pixel below.
    BottomOneStep,
};

class IPVEX_EXPORT CShadowEdgeFilter : public CShadowEdgeProfile {
public:
    CShadowEdgeFilter(ShadowEdgeStyle style, ShadowEdgeKind kind) : CShadowEdgeProfile(style), m_kind(kind) {}

    // Also computes the steps (ceil(dpi / target)) and the reaches in pixels.
    void init(const CImg::tagIMGSET& image) override;
    // Also sets the trim width to mm x ydpi x 10 / 254 (used as a number of columns).
    void init(const CImg::tagIMGSET& image, int32_t trimMillimetres);
    // Examines column x of line y of the queued lines.
    void filter(CImgLineBuffer& lines, int32_t x, int32_t y, int32_t darkLevel, int32_t threshold);
    // Examines line y of the queued lines across the width and updates the profile.
    virtual int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel, int32_t threshold);
    // Runs no longer than five millimetres are dropped, then the profile is trimmed and
    // medianed (cleanUp).
    virtual void noizegate(int32_t xdpi, int32_t ydpi);
    virtual int32_t getFltTrgDPI() const { return 150; }
    virtual int32_t getFltTopTrgDPI() const;
    virtual int32_t getFltBottomTrgDPI() const;
    virtual int32_t getFltLeftTrgDPI() const { return 0; }
    virtual int32_t getFltRightTrgDPI() const { return 0; }

    // Walks in from each end for at most the trim width and drops entries until the profile
    // turns the way an edge ends (top form: toward smaller lines; bottom form: toward larger
    // lines, and in the current style a level stretch ends it too). Level stretches in
    // between go with the next dropped entry.
    void trim(bool top);
    void setMedianSpan(int32_t um) { m_medianSpan = um; }
    int32_t trimWidth() const { return m_trim; }
    int32_t topReach() const { return m_top; }
    int32_t bottomReach() const { return m_bottom; }
    ShadowEdgeKind kind() const { return m_kind; }
    bool isTop() const { return m_kind == ShadowEdgeKind::Top || m_kind == ShadowEdgeKind::TopOneStep; }

protected:
    // After the run filter: trim, then a median over the valid extent.
    void cleanUp(int32_t xdpi, bool top);

    ShadowEdgeKind m_kind;
    int32_t m_stepX = 1, m_stepY = 1;
    int32_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
    int32_t m_trim = 0;
    int32_t m_medianSpan = 1000;
};

// A filter of one kind made with no arguments (the current style unless given).
template <ShadowEdgeKind Kind>
class CShadowEdgeFilterOf : public CShadowEdgeFilter {
public:
    explicit CShadowEdgeFilterOf(ShadowEdgeStyle style = ShadowEdgeStyle::Current) : CShadowEdgeFilter(style, Kind) {}
};
using CTopShadowFilter = CShadowEdgeFilterOf<ShadowEdgeKind::Top>;
using CTopShadowFilter2 = CShadowEdgeFilterOf<ShadowEdgeKind::TopOneStep>;
using CBottomShadowFilter = CShadowEdgeFilterOf<ShadowEdgeKind::Bottom>;
using CBottomShadowFilter2 = CShadowEdgeFilterOf<ShadowEdgeKind::BottomOneStep>;
