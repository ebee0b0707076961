// Corner detection: feeds a side's bands (or both sides' bands) to the slant-and-size
// detector and writes the document's four corners, its bounding rectangle and its slant into
// the caller's tagDETECT4POINTSINFO once the page has ended.
//
// The detector lives from setInfo (opened with command 0) to the end of the page (released
// after the result is fetched); a new page releases a detector still open. Bands: IPFirst,
// IPMiddle, IPLast; a page in one piece: IP. Results: 0; 2 for a bad record or a detector
// that failed; 3 when the detector could not get its memory. The bands are never changed.
#pragma once

#include <cstdint>

#include "Core/CIPBase.h"
#include "Image/KdiImageInfo.h"
#include "Pipeline/Geometry/GeometryRecords.h"

class CDetectSlantAndSizeBase;

namespace Kdi::Ipvex::ZQNimbo {

// The detection record form the duplex step needs, and the shortest the simplex step takes.
inline constexpr int32_t DETECT4POINTSINFO_SIZE = 100;
inline constexpr int32_t DETECT4POINTSINFO_MIN_SIZE = 84;

// Detector commands.
enum : int32_t {
    DETECT_OPEN = 0,
    DETECT_FIRST = 1,
    DETECT_MIDDLE = 2,
    DETECT_LAST = 3,
    DETECT_RELEASE = 4,
    DETECT_PAGE = 5,
    DETECT_RESULT = 6,
};

class IPVEX_EXPORT CDetect4Points : public Kdi::Ipvex::CIPBase {
public:
    CDetect4Points();
    ~CDetect4Points() override;
    CDetect4Points(const CDetect4Points&) = delete;
    CDetect4Points& operator=(const CDetect4Points&) = delete;

    const char* getName() const override { return "Detect4Points"; }
    // 2 for a null or wrongly sized record or a detection record below 84 bytes; otherwise
    // the record is kept and a fresh detector opened for a page of the record's size.
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg&, void*) override { return 0; }
    // Takes the size and margins of the detection record as they stand at the page's end.
    int setInfoLast(CImg& image, void* info) override;
    int IP(CImg& image) override;
    int IPFirst(CImg& image) override { return Detect4Points(image, DETECT_FIRST); }
    int IPMiddle(CImg& image) override { return Detect4Points(image, DETECT_MIDDLE); }
    int IPLast(CImg& image) override;

    bool detectorOpen() const { return m_hHandle != nullptr; }

protected:
    // One detector call with the band (or the page) and a command.
    virtual int Detect4Points(CImg& band, int32_t command);

    tagDETECT4POINTSPARAM m_param;
    tagKDIIMAGEINFO m_page;
    CDetectSlantAndSizeBase* m_hHandle = nullptr;
};

class IPVEX_EXPORT CDetect4PointsDuplex : public Kdi::Ipvex::CIPBase {
public:
    CDetect4PointsDuplex();
    ~CDetect4PointsDuplex() override;
    CDetect4PointsDuplex(const CDetect4PointsDuplex&) = delete;
    CDetect4PointsDuplex& operator=(const CDetect4PointsDuplex&) = delete;

    const char* getName() const override { return "Detect4PointsDuplex"; }
    // 2 for a null or wrongly sized record, or either detection record missing or not of
    // 100 bytes (each written to the diagnostic log).
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    // Takes the new back band.
    int setInfoMiddle(CImg& image, void* info) override;
    // Takes the new back band and both sides' size and margins.
    int setInfoLast(CImg& image, void* info) override;
    int IP(CImg& image) override;
    int IPFirst(CImg& image) override { return Detect4Points(image, DETECT_FIRST); }
    int IPMiddle(CImg& image) override { return Detect4Points(image, DETECT_MIDDLE); }
    int IPLast(CImg& image) override;

    bool detectorOpen() const { return m_hHandle != nullptr; }

protected:
    virtual int Detect4Points(CImg& band, int32_t command);
    int checkRecord(const void* info) const;

    tagDETECT4POINTSDUPLEXPARAM m_param;
    tagKDIIMAGEINFO m_page;
    CDetectSlantAndSizeBase* m_hHandle = nullptr;
};

}  // namespace Kdi::Ipvex::ZQNimbo
