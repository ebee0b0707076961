// Base of the duplex engines' shadow-edge filters. A sheet passing the sensor casts a thin
// dark shadow along one edge onto the brighter background: a filter examines one queued line
// at a time against a line a few target pixels away and keeps one edge line per column.
// Reaches are set in pixels of a 150 dpi target and scaled by the image's steps.
#pragma once

#include <cstdint>

#include "Detection/Common/CImgLineBuffer.h"
#include "Detection/Common/CShadowEdgeProfile.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CShadowEdgeFilter : public CShadowEdgeProfile {
public:
    // A top filter trims and medians its profile in the top form, a bottom filter in the
    // bottom form.
    CShadowEdgeFilter(ShadowEdgeStyle style, bool topForm) : CShadowEdgeProfile(style), m_topForm(topForm) {}

    // Also computes the steps (ceil(dpi / target)) and the reaches in pixels.
    void init(const CImg::tagIMGSET& image) override;
    // Also sets the trim width to mm x ydpi x 10 / 254 (used as a number of columns).
    void init(const CImg::tagIMGSET& image, int32_t trimMillimetres);
    // Examines line y of the queued lines across the width and updates the profile.
    virtual int32_t filterLine(CImgLineBuffer& lines, int32_t width, int32_t y, int32_t darkLevel,
                               int32_t threshold) = 0;
    // Runs no longer than five millimetres are dropped, then the profile is trimmed and
    // medianed (cleanUp).
    virtual void noizegate(int32_t xdpi, int32_t ydpi);
    virtual int32_t getFltTrgDPI() const { return 150; }
    virtual int32_t getFltTopTrgDPI() const = 0;
    virtual int32_t getFltBottomTrgDPI() const = 0;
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

protected:
    // After the run filter: trim, then a median over the valid extent.
    void cleanUp(int32_t xdpi, bool top);

    bool m_topForm;
    int32_t m_stepX = 1, m_stepY = 1;
    int32_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
    int32_t m_trim = 0;
    int32_t m_medianSpan = 1000;
};
