// The band calls of the simplex edge-scan engines: first and mid feed a band, last feeds a
// final band only when it has a buffer and lines. The engine itself says what feeding a band
// means (`piece`).
#pragma once

#include <cstdint>

#include "Detection/Common/BandFeed.h"
#include "Detection/Common/DetectionTypes.h"
#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CSimplexBandEngine {
public:
    virtual ~CSimplexBandEngine() = default;

    int32_t first(const CImg::tagIMGSET& band) { return piece(band); }
    int32_t mid(const CImg::tagIMGSET& band) { return piece(band); }
    // A band without buffer or lines is skipped (0).
    int32_t last(const CImg::tagIMGSET& band) { return BandFeed::isFull(band) ? piece(band) : DetectCode::kOk; }

protected:
    virtual int32_t piece(const CImg::tagIMGSET& band) = 0;
};
