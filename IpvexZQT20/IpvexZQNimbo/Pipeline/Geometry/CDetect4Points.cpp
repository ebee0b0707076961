/*
 * Drives a page detector that finds the corners, slant and rectangle of the document, for one side
 * or for both. Each class keeps a copy of the step record, a page description and the detector
 * handle between calls. setInfo opens the detector, the IP calls feed it bands and then ask for
 * the result and release it, and Detect4Points carries out a single command with a fresh set of
 * records. Results go straight into the caller's point records, reached through pointers in the
 * copied step record, so those must outlive the page.
 */
#include "Pipeline/Geometry/CDetect4Points.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Detection/Interface/DetectSlantAndSizeEx.h"
#include "Detection/Method13/CDetectSlantAndSize_OneRadiateEx.h"
#include "Log/KdiLogger.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

constexpr int32_t kMethodOneRadiateEx = 13;
constexpr int32_t kAllResults = kResultRect | kResultPoints | kResultSlant;
constexpr int32_t kDefaultThreshold = -1;
// Engine codes that mean the detector ran out of memory.
constexpr int32_t kEngineNoMemory = 8;
constexpr int32_t kEngineNoMemoryHigh = static_cast<int32_t>(0x80000002u);
// Engine settings for the carrier sheet (duplex only; the pipeline never asks for it).
constexpr uint32_t kCarrierSheetProcessFlags = 28;
// The one carrier sheet the pipeline knows: 216 x 332 mm with its belt 1 to 9.7 mm below
// the leading edge, dark below mid-grey on both sides.
constexpr tagCARRIERSHEETINFO13 kCarrierSheet{CARRIERSHEETINFO13_SIZE,
                                              1,
                                              0x808080,
                                              0x808080,
                                              9700,
                                              1000,
                                              0x8000,
                                              216000,
                                              332000,
                                              {11000, 400, 400, 400}};

// What the detector needs of one page: width and height from the step record, everything
// else from the band at hand.
tagKDIIMAGEINFO pageDescriptor(CImg& band, int32_t width, int32_t height) {
    tagKDIIMAGEINFO d = KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(band));
    d.lpImage = nullptr;
    d.lXpos = 0;
    d.lYpos = 0;
    // A matching width keeps the band's own row length, padding included. Otherwise it is worked
    // out in whole bytes: 2550 pixels of 3 samples at 8 bits give 61200 bits or 7650 bytes in
    // pixel order, and 2550 bytes per colour row in line order.
    const bool sameWidth = d.lWidth == width && d.lSync > 0;
    d.lWidth = width;
    d.lHeight = height;
    if (!sameWidth) {
        const int64_t bits = static_cast<int64_t>(width) * d.lBps * (d.dwRGBOrder == KDI_LINE_ORDER ? 1 : d.lSpp);
        d.lSync = static_cast<int32_t>((bits + 7) / 8);
    }
    d.tImageSize = 0;
    return d;
}

// The four records that go with one detector call, cleared and given their size words and defaults
// here. main holds pointers to its sibling members, so an object must stay where it was built: a
// copy would still point into the original. Nothing in it survives the call; the detector's state
// lives behind the handle.
struct DetectRecords {
    tagDETECTPAPERINFO13 paper;
    tagDETECTSCANINFO13 scan;
    tagDETECTOPTION13 option;
    tagDETECTSLANTSIZEEX_ONERADIATE_EX main;

    DetectRecords() {
        std::memset(&paper, 0, sizeof paper);
        std::memset(&scan, 0, sizeof scan);
        std::memset(&option, 0, sizeof option);
        std::memset(&main, 0, sizeof main);
        paper.dwSize = sizeof(tagDETECTPAPERINFO13);
        scan.dwSize = DETECTSCANINFO13_SIZE;
        option.dwSize = sizeof(tagDETECTOPTION13);
        option.lThreshold1 = option.lThreshold2 = kDefaultThreshold;
        option.lThresholdF = option.lThresholdB = kDefaultThreshold;
        option.lDarkLevelF = option.lDarkLevelB = kDefaultThreshold;
        option.lThresholdF2 = option.lThresholdB2 = kDefaultThreshold;
        option.lDarkLevelF2 = option.lDarkLevelB2 = kDefaultThreshold;
        main.head.dwSize = ONERADIATE_EX_SIZE;
        main.head.lMethod = kMethodOneRadiateEx;
        main.head.lResultFlags = kAllResults;
        main.pPaper = &paper;
        main.pScan = &scan;
        main.pOption = &option;
    }

    void takePaper(const tagDETECT4POINTSINFO& info) {
        scan.lPaperWidth = info.Size.cx;
        scan.lPaperHeight = info.Size.cy;
        scan.lTopMargin = info.lTopMargin;
        scan.lBottomMargin = info.lBottomMargin;
        scan.lLeftMargin = info.lLeftMargin;
        scan.lRightMargin = info.lRightMargin;
    }

    // Trims exist only in the full form of the detection record.
    static void takeTrims(int32_t out[4], const tagDETECT4POINTSINFO& info) {
        // A shorter record ends before the trims, so its size word is tested before they are read,
        // and zeros go out instead. The order is top, left, right, bottom.
        const bool full = info.ulSize >= DETECT4POINTSINFO_SIZE;
        out[0] = full ? info.lTopTrim : 0;
        out[1] = full ? info.lLeftTrim : 0;
        out[2] = full ? info.lRightTrim : 0;
        out[3] = full ? info.lBottomTrim : 0;
    }

    // Runs the detector; keeps its handle in `handle`. A pipeline code.
    int run(tagKDIIMAGEINFO* image, CDetectSlantAndSizeBase*& handle, int32_t command) {
        // The handle goes in and comes back through the head. It is taken back on failure too, so
        // the class does not keep a value that the command has changed.
        main.head.hHandle = handle;
        main.head.lCommand = command;
        int32_t rc;
        // An allocation failure can arrive as an exception or as one of two codes; all of them
        // become RTN_MEMORY, and any other non-zero code becomes RTN_PAR.
        try {
            rc = DetectSlantAndSizeEx(image, &main.head);
        } catch (const std::bad_alloc&) {
            handle = main.head.hHandle;
            return RTN_MEMORY;
        }
        handle = main.head.hHandle;
        if (rc == kEngineNoMemory || rc == kEngineNoMemoryHigh) return RTN_MEMORY;
        return rc == 0 ? RTN_OK : RTN_PAR;
    }
};

void putCorners(tagDETECT4POINTSINFO& out, tagEDGEPOINT lt, tagEDGEPOINT rt, tagEDGEPOINT lb, tagEDGEPOINT rb,
                tagEDGEPOINT slant) {
    out.LeftTop = {lt.x, lt.y};
    out.RightTop = {rt.x, rt.y};
    out.LeftBottom = {lb.x, lb.y};
    out.RightBottom = {rb.x, rb.y};
    out.vectorSlant = {slant.x, slant.y};
}

// The rectangle of a duplex side lies inside the corners: the smaller of each pair.
void rectFromCorners(tagDETECT4POINTSINFO& out) {
    out.rectDoc.left = std::min(out.LeftTop.x, out.LeftBottom.x);
    out.rectDoc.top = std::min(out.LeftTop.y, out.RightTop.y);
    out.rectDoc.right = std::min(out.RightTop.x, out.RightBottom.x);
    out.rectDoc.bottom = std::min(out.LeftBottom.y, out.RightBottom.y);
}

tagKDIIMAGEINFO bandDescriptor(CImg& band) { return KdiImageInfoFrom(*static_cast<Kdi::tagIMAGEINFO*>(band)); }

// Used by the destructors. A bare head with the handle is enough, so neither the step record nor
// the caller's point records are touched. Clearing the handle makes a second call do nothing.
void releaseDetector(CDetectSlantAndSizeBase*& handle) {
    if (!handle) return;
    tagDETECTSLANTSIZEEXBASIC head{};
    head.dwSize = DETECTSLANTSIZEEXBASIC_SIZE;
    head.hHandle = handle;
    ReleaseSlantSizeExHandle(&head);
    handle = nullptr;
}

void copyPaper(tagDETECT4POINTSINFO& kept, const tagDETECT4POINTSINFO& now) {
    kept.Size = now.Size;
    kept.lTopMargin = now.lTopMargin;
    kept.lBottomMargin = now.lBottomMargin;
    kept.lLeftMargin = now.lLeftMargin;
    kept.lRightMargin = now.lRightMargin;
}

}  // namespace

// ---- one side ----

CDetect4Points::CDetect4Points() {
    std::memset(&m_param, 0, sizeof m_param);
    std::memset(&m_page, 0, sizeof m_page);
}

CDetect4Points::~CDetect4Points() { releaseDetector(m_hHandle); }

namespace {
// A point record of at least the minimum size will do for one side, as missing trims count as 0;
// the duplex check asks for the full size.
bool simplexRecordOk(const void* info) {
    if (!info) return false;
    const auto* p = static_cast<const tagDETECT4POINTSPARAM*>(info);
    return p->ulSize == DETECT4POINTSPARAM_SIZE && p->pInfo && p->pInfo->ulSize >= DETECT4POINTSINFO_MIN_SIZE;
}
}  // namespace

int CDetect4Points::setInfo(CImg& image, void* info) {
    if (!simplexRecordOk(info)) return RTN_PAR;
    m_param = *static_cast<const tagDETECT4POINTSPARAM*>(info);
    m_page = pageDescriptor(image, m_param.lWidth, m_param.lHeight);
    // A detector left from an earlier page, for instance after a failed command, is released
    // before a new one is opened.
    if (m_hHandle) {
        if (int rc = Detect4Points(image, DETECT_RELEASE)) return rc;
    }
    // A page without lines has nothing to measure; its record stays as it is.
    if (image.isNull()) return RTN_OK;
    return Detect4Points(image, DETECT_OPEN);
}

// Brings the paper size and margins known by the last band into the point record kept from
// setInfo, which must have run first. The new record is read and not kept, so results still go to
// the first one.
int CDetect4Points::setInfoLast(CImg&, void* info) {
    if (!simplexRecordOk(info)) return RTN_PAR;
    copyPaper(*m_param.pInfo, *static_cast<const tagDETECT4POINTSPARAM*>(info)->pInfo);
    return RTN_OK;
}

// An error ends the sequence at once, without the release; the handle then waits for the next
// setInfo or the destructor.
int CDetect4Points::IP(CImg& image) {
    if (image.isNull()) return Detect4Points(image, DETECT_RELEASE);
    // The detector was opened by setInfo: the whole page goes in as one first band.
    for (int32_t command : {DETECT_FIRST, DETECT_RESULT, DETECT_RELEASE})
        if (int rc = Detect4Points(image, command)) return rc;
    return RTN_OK;
}

int CDetect4Points::IPLast(CImg& image) {
    for (int32_t command : {DETECT_LAST, DETECT_RESULT, DETECT_RELEASE})
        if (int rc = Detect4Points(image, command)) return rc;
    return RTN_OK;
}

int CDetect4Points::Detect4Points(CImg& band, int32_t command) {
    tagDETECT4POINTSINFO* points = m_param.pInfo;
    if (!points) return RTN_PAR;
    // Opening is announced with the full page size from the step record, because the band at hand
    // may hold just the first lines.
    tagKDIIMAGEINFO image = command == DETECT_OPEN ? m_page : bandDescriptor(band);

    DetectRecords r;
    for (int i = 0; i < 4; ++i) r.paper.lSensor[i] = m_param.lSensorPos[i];
    r.paper.lSensorOffset = 0;
    r.paper.lBlackBack = m_param.bBackBlack;
    r.scan.lSide = m_param.lSide;
    if (command != DETECT_RELEASE) r.takePaper(*points);
    DetectRecords::takeTrims(r.option.lFrontTrim, *points);
    r.option.bBottomSlantF = m_param.bReverse;
    r.option.bBottomSlantB = m_param.bReverse;

    const int rc = r.run(&image, m_hHandle, command);
    // Only the result command writes to the point record here; errors and the other commands leave
    // it unchanged.
    if (rc != RTN_OK || command != DETECT_RESULT) return rc;
    const tagDETECTSLANTSIZEEXBASIC& h = r.main.head;
    putCorners(*points, h.leftTop, h.rightTop, h.leftBottom, h.rightBottom, h.slantVector);
    // The detector gives position and size, the record wants edges: position 100, 50 and size 2000
    // x 3000 become 100, 50, 2100, 3050.
    points->rectDoc = {h.rectXY.cx, h.rectXY.cy, h.rectXY.cx + h.rectSize.cx, h.rectXY.cy + h.rectSize.cy};
    return RTN_OK;
}

// ---- both sides ----

CDetect4PointsDuplex::CDetect4PointsDuplex() {
    std::memset(&m_param, 0, sizeof m_param);
    std::memset(&m_page, 0, sizeof m_page);
}

CDetect4PointsDuplex::~CDetect4PointsDuplex() { releaseDetector(m_hHandle); }

int CDetect4PointsDuplex::checkRecord(const void* info) const {
    if (!info) {
        Kdi::KdiLogger::writeLog("CDetect4PointsDuplex::setInfo lpInfo = NULL.");
        return RTN_PAR;
    }
    const auto* p = static_cast<const tagDETECT4POINTSDUPLEXPARAM*>(info);
    if (p->ulSize != DETECT4POINTSDUPLEXPARAM_SIZE) {
        Kdi::KdiLogger::writeLog("CDetect4PointsDuplex::setInfo size error.");
        return RTN_PAR;
    }
    if (!p->pFront || !p->pBack) {
        Kdi::KdiLogger::writeLog("CDetect4PointsDuplex::setInfo front or back = NULL.");
        return RTN_PAR;
    }
    if (p->pFront->ulSize != DETECT4POINTSINFO_SIZE || p->pBack->ulSize != DETECT4POINTSINFO_SIZE) {
        Kdi::KdiLogger::writeLog("CDetect4PointsDuplex::setInfo front or back size error.");
        return RTN_PAR;
    }
    return RTN_OK;
}

int CDetect4PointsDuplex::setInfo(CImg& image, void* info) {
    if (int rc = checkRecord(info)) return rc;
    m_param = *static_cast<const tagDETECT4POINTSDUPLEXPARAM*>(info);
    m_page = pageDescriptor(image, m_param.lWidth, m_param.lHeight);
    if (m_hHandle) {
        if (int rc = Detect4Points(image, DETECT_RELEASE)) return rc;
    }
    if (image.isNull()) return RTN_OK;
    return Detect4Points(image, DETECT_OPEN);
}

// Front and back bands travel in pairs: the front one is the step's image, the back one comes with
// the record and has to be renewed for each band. Everything else stays as setInfo took it.
int CDetect4PointsDuplex::setInfoMiddle(CImg&, void* info) {
    if (int rc = checkRecord(info)) return rc;
    m_param.pBackImage = static_cast<const tagDETECT4POINTSDUPLEXPARAM*>(info)->pBackImage;
    return RTN_OK;
}

int CDetect4PointsDuplex::setInfoLast(CImg&, void* info) {
    if (int rc = checkRecord(info)) return rc;
    const auto* now = static_cast<const tagDETECT4POINTSDUPLEXPARAM*>(info);
    m_param.pBackImage = now->pBackImage;
    copyPaper(*m_param.pFront, *now->pFront);
    copyPaper(*m_param.pBack, *now->pBack);
    return RTN_OK;
}

int CDetect4PointsDuplex::IP(CImg& image) {
    if (image.isNull()) return Detect4Points(image, DETECT_RELEASE);
    // A whole page goes in with DETECT_PAGE here, where the one-sided class uses DETECT_FIRST.
    for (int32_t command : {DETECT_PAGE, DETECT_RESULT, DETECT_RELEASE})
        if (int rc = Detect4Points(image, command)) return rc;
    return RTN_OK;
}

int CDetect4PointsDuplex::IPLast(CImg& image) {
    for (int32_t command : {DETECT_LAST, DETECT_RESULT, DETECT_RELEASE})
        if (int rc = Detect4Points(image, command)) return rc;
    return RTN_OK;
}

int CDetect4PointsDuplex::Detect4Points(CImg& band, int32_t command) {
    tagDETECT4POINTSINFO* front = m_param.pFront;
    tagDETECT4POINTSINFO* back = m_param.pBack;
    if (!front || !back) return RTN_PAR;
    tagKDIIMAGEINFO image = command == DETECT_OPEN ? m_page : bandDescriptor(band);
    tagKDIIMAGEINFO backBand{};
    // pBack is set in either case; without a back image it points to an empty description that
    // holds just its size word.
    if (m_param.pBackImage) {
        backBand = bandDescriptor(*m_param.pBackImage);
    } else {
        backBand.dwSize = KDIIMAGEINFO_SIZE;
    }

    DetectRecords r;
    for (int i = 0; i < 4; ++i) r.paper.lSensor[i] = m_param.lSensorPos[i];
    r.paper.lSensorOffset = m_param.lOffset;
    r.paper.lBlackBack = 0;
    r.scan.lSide = m_param.lShadowID;
    // Paper size and margins come from the front record alone, while trims and slant flags are
    // given for each side.
    if (command != DETECT_RELEASE) r.takePaper(*front);
    r.scan.bDuplex = 1;
    r.scan.pBack = &backBand;
    r.scan.lCarrierSheet = m_param.bCarrierSheet;
    DetectRecords::takeTrims(r.option.lFrontTrim, *front);
    DetectRecords::takeTrims(r.option.lBackTrim, *back);
    r.option.bBottomSlantF = m_param.bFrontReverse;
    r.option.bBottomSlantB = m_param.bBackReverse;
    if (m_param.bCarrierSheet) {
        r.option.dwFlags = kCarrierSheetProcessFlags;
        r.option.pCarrierSheets = &kCarrierSheet;
        r.option.lCarrierSheetCount = 1;
    }

    const int rc = r.run(&image, m_hHandle, command);
    if (rc != RTN_OK || command != DETECT_RESULT) return rc;
    const tagDETECTSLANTSIZEEXBASIC& h = r.main.head;
    // The front side's result comes back in the head and the back side's in the scan record. Both
    // rectangles are derived from the corners, not from a position and size as for one side.
    putCorners(*front, h.leftTop, h.rightTop, h.leftBottom, h.rightBottom, h.slantVector);
    rectFromCorners(*front);
    const tagDETECTSCANINFO13& s = r.scan;
    putCorners(*back, s.backLeftTop, s.backRightTop, s.backLeftBottom, s.backRightBottom, s.backSlantVector);
    rectFromCorners(*back);
    return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
