// Joins the two sides of a folio scan into one page, left beside right. In band mode it
// joins as many lines as both sides have and holds the rest for the next band; in final
// mode (whole page or last band) the shorter side is filled below its last line with the
// platen colour of its fill source (or zero without one). Joins 8-bit pages only.
#pragma once

#include "Core/CIPBase.h"
#include "Rotation/RotationInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CPutImageOnSide : public CIPBase {
public:
    // Paints a whole image with a fill source's platen colour; answers a pipeline code. The
    // pipeline installs the one that knows its shading steps.
    using PlatenFiller = int (*)(CIPBase* source, CImg& image);
    static void setPlatenFiller(PlatenFiller filler);

    CPutImageOnSide();
    const char* getName() const override { return "PutImageOnSide"; }
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg& image, void* info) override;
    int setInfoLast(CImg& image, void* info) override { return setInfoMiddle(image, info); }
    int IP(CImg& image) override;
    int IPFirst(CImg& image) override { return PutImageOnSide(image, true); }
    int IPMiddle(CImg& image) override { return PutImageOnSide(image, true); }
    int IPLast(CImg& image) override;

    int PutImageOnSide(CImg& image, bool bandMode);

    const CImg& heldLeft() const { return m_held[0]; }
    const CImg& heldRight() const { return m_held[1]; }

private:
    tagPUTIMAGEONSIDEINFO m_info;
    CImg m_held[2];  // left, right
    // Geometry of each side as last seen on this page, so a last band that brings lines of
    // one side only still keeps the page's width.
    Kdi::tagIMAGEINFO m_geom[2];
    bool m_hasGeom[2] = {false, false};
};

}  // namespace Kdi::Ipvex
