// Deskew: turns the document upright by the slant its detected corners show (or by the slant
// of its text lines) and cuts it out. The result is the document's own size with automatic
// size on, else the wanted output size with the document at its left edge (right edge for the
// front of a folio page); everything outside the document gets the platen colour of the
// side's shading step (zero without one). 8-bit grey and 24-bit colour pages in pixel order.
#pragma once

#include "Core/CWholePageStep.h"
#include "Detection/Rotate/RotateImage.h"
#include "Pipeline/Geometry/GeometryRecords.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CSkewCorrection : public CWholePageStep {
public:
    CSkewCorrection();
    const char* getName() const override { return "SkewCorrection"; }
    // 2 for a null record, 1 for a bi-level page; else the record is copied.
    int setInfo(CImg& image, void* info) override;
    int IP(CImg& image) override { return SkewCorrection(image); }

    // 0 (an empty page is left alone); 2 for corners that give no paper, an output that
    // cannot be made or a page the rotation refuses; 3 no memory. The page is replaced only
    // on success.
    int SkewCorrection(CImg& page);

    // Where the document's corners lie in the last result (left-top, left-bottom, right-top,
    // right-bottom) and the paper size it measured.
    const KdiPoint32* outputCorners() const { return m_corners; }
    int32_t paperWidth() const { return m_paperWidth; }
    int32_t paperHeight() const { return m_paperHeight; }

private:
    tagSKEWPARAM m_info;
    KdiPoint32 m_corners[4];
    int32_t m_lSin1024 = 0;
    int32_t m_lCos1024 = 1024;
    int32_t m_paperWidth = 0;
    int32_t m_paperHeight = 0;
};

}  // namespace Kdi::Ipvex
