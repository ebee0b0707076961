// Resolution conversion with moire reduction: drives the algorithm layer's moire-reducing
// converter, which smooths and resamples in one pass, and rebuilds the page from what the
// converter produced. Takes the same record as the plain resolution conversion. The
// converter is made by setInfo and kept through the bands of one page; the last band is
// followed by a flush of the lines the converter's window still needs, fed as a zero page.
// Only 8-bit pages (grey, or colour in pixel order) are converted.
#pragma once

#include <cstdint>

#include "Analysis/Moire/ReduceMoire.h"
#include "Core/CFirstBandRecordStep.h"
#include "Resolution/ResolutionConvertInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CResolutionConvertWithReduceMoire : public CFirstBandRecordStep {
public:
    CResolutionConvertWithReduceMoire();
    ~CResolutionConvertWithReduceMoire() override;
    CResolutionConvertWithReduceMoire(const CResolutionConvertWithReduceMoire&) = delete;
    CResolutionConvertWithReduceMoire& operator=(const CResolutionConvertWithReduceMoire&) = delete;

    const char* getName() const override { return "ResolutionConvert"; }
    // The whole page; the converter is released afterwards whatever the result.
    int IP(CImg& image) override;
    int IPFirst(CImg& image) override;
    int IPMiddle(CImg& image) override;
    // The last band, then the flush; the converter is released afterwards.
    int IPLast(CImg& image) override;
    // 2 for a null record or a size word other than 36. Otherwise releases any converter,
    // builds the converter's record from this one and creates the converter; 0.
    int setInfo(CImg& image, void* info) override;

    // One converter call with the command already in the record: 0; 1 for a page that is
    // not 8 bits or is colour not in pixel order; 2 for a converter failure or an image that
    // cannot be made; 3 out of memory; 4 bands out of order or a result that cannot be made.
    // A call that produces no lines leaves an empty image.
    int ResolutionConvertWithReduceMoire(CImg& image);
    void deleteHandle();

    const tagREDUCEMOIREFILTERINFO& info() const { return m_info; }

private:
    void remember(const CImg& image);
    int flush(CImg& image);

    tagREDUCEMOIREFILTERINFO m_info;
    int32_t m_lSpp = 0;
    int32_t m_lBps = 0;
};

}  // namespace Kdi::Ipvex
