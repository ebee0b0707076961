/*
 * Runs slant-and-size detection over the strips of a page, steered by a command number in the
 * caller's record, and separately fits four straight edges on a whole page. The two strip entry
 * points differ in the options they give the engine and in their steepness test, and hand both as
 * lambdas to one shared command flow. The engine stays in the record's handle from a successful
 * create until a release, another create or a negative code, so strip and result commands must
 * follow a create. The whole-page fit uses neither command nor handle and writes corners only.
 */
#include "Detection/Legacy/LegacySlantAndSize.h"

#include <memory>
#include <new>

#include "Detection/Common/ImageConvert.h"
#include "Detection/Engines/CDetectSize.h"
#include "Detection/Legacy/Straight.h"

namespace {

CDetectSize* engineOf(void* handle) { return static_cast<CDetectSize*>(handle); }

template <typename Record>
void dropEngine(Record* r) {
    delete engineOf(r->hEngine);
    r->hEngine = nullptr;
}

// The common command flow; `fill` makes the option for create, `late` the one for result,
// `steep` decides the corner order.
template <typename Record, typename Fill, typename Late, typename Steep>
int32_t drive(tagKDIIMAGEINFO* image, Record* r, uint32_t size, Fill fill, Late late, Steep steep) {
    if (!r || r->dwSize != size || r->lCommand < 0 || r->lCommand > 5) return DetectCode::kBadRecord;
    const int32_t cmd = r->lCommand;
    // Commands 1, 2, 3 and 5 call the engine. Create makes its own, and release accepts a null
    // handle because deleting null does nothing.
    if (cmd != 0 && cmd != 4 && !r->hEngine) return DetectCode::kBadRecord;
    CImg::tagIMGSET set{};
    Convert_KDIIMAGEINFOtoIMGSET(image, set);
    int32_t rc = DetectCode::kOk;
    switch (cmd) {
    case 0: {
        // The handle must be null or a live engine here, so the caller clears it before the very
        // first create.
        dropEngine(r);  // a new page never inherits an engine
        std::unique_ptr<CDetectSize> e(new (std::nothrow) CDetectSize());
        if (!e) return DetectCode::kNoMemory;
        CDetectSize::tagOPTION o{};
        o.ulSize = sizeof(CDetectSize::tagOPTION);
        o.ptSensor[0] = r->ptSensor[0];
        o.ptSensor[1] = r->ptSensor[1];
        fill(o);
        rc = e->Initialize(set, o);
        // The record takes ownership only on success; otherwise e deletes the engine and the
        // handle stays null.
        if (rc >= 0) r->hEngine = e.release();
        return rc;
    }
    case 1: rc = engineOf(r->hEngine)->first(set); break;
    case 2: rc = engineOf(r->hEngine)->mid(set); break;
    case 3: rc = engineOf(r->hEngine)->last(set); break;
    case 4: dropEngine(r); return DetectCode::kOk;
    case 5: {
        CDetectSize* e = engineOf(r->hEngine);
        CDetectSize::tagOPTION o{};
        o.ulSize = sizeof(CDetectSize::tagOPTION);
        o.lPaperWidth = r->lPaperWidth;
        o.lPaperLength = r->lPaperLength;
        o.lTopMargin = r->lTopMargin;
        o.lBottomMargin = r->lBottomMargin;
        o.lLeftMargin = r->lLeftMargin;
        o.lRightMargin = r->lRightMargin;
        late(o);
        CDetectSize::tagDETECTSIZEINFO info{};
        info.ulSize = sizeof(info);
        rc = e->result(info, o);
        if (rc < 0) break;
        const tagEDGEPOINT* P = info.ptCorner;
        // Both orders are the same ring, started one corner apart: slots 0, 2, 3, 1 get P0, P1,
        // P2, P3 when steep and P3, P0, P1, P2 otherwise.
        if (steep(info.vSlant, e->geometry())) {
            r->ptCorner[0] = P[0], r->ptCorner[1] = P[3], r->ptCorner[2] = P[1], r->ptCorner[3] = P[2];
        } else {
            r->ptCorner[0] = P[3], r->ptCorner[1] = P[2], r->ptCorner[2] = P[0], r->ptCorner[3] = P[1];
        }
        r->lLeft = info.lLeft;
        r->lTop = info.lTop;
        r->lRight = info.lRight;
        r->lBottom = info.lBottom;
        r->vSlant = info.vSlant;
        break;
    }
    }
    // Positive codes keep the engine. After a negative one, strip commands return kBadRecord until
    // the next create.
    if (rc < 0) dropEngine(r);
    return rc;
}

}  // namespace

int32_t DetectSlantAndSize(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO* record) {
    return drive(
        image, record, SLANTSIZEINFO_SIZE,
        [](CDetectSize::tagOPTION& o) {
            // This record form has no fields for these four options, so each is passed as -1.
            o.lThreshold1 = o.lThreshold2 = o.lInset = o.lLineDistance = -1;
        },
        [](CDetectSize::tagOPTION&) {},
        [](const tagEDGEPOINT& s, const CImg::tagIMGSET& g) {
            // Meant for y resolution <= x resolution; no x resolution means not steep.
            return g.xdpi != 0 && int64_t(g.ydpi) * s.x / g.xdpi < s.y;
        });
}

// Steepness compares the raw components here. At 600 by 300 dpi the slant (100, 60) is not steep,
// while DetectSlantAndSize computes 300 * 100 / 600 = 50 < 60 and calls it steep.
int32_t DetectSlantAndSize2(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO2* record) {
    return drive(
        image, record, SLANTSIZEINFO2_SIZE,
        [record](CDetectSize::tagOPTION& o) {
            o.lBottomMargin = record->lBottomMargin;
            o.lTopMargin = record->lTopMargin;
            o.lLeftMargin = record->lLeftMargin;
            o.lRightMargin = record->lRightMargin;
            o.lThreshold1 = record->lThreshold1;
            o.lThreshold2 = record->lThreshold2;
            o.lInset = record->lInset;
            o.lLineDistance = record->lLineDistance;
            if (record->lExamineUniformStrips != 0) o.ulFlags |= CDetectSize::kExamineUniformStrips;
        },
        [](CDetectSize::tagOPTION&) {},
        [](const tagEDGEPOINT& s, const CImg::tagIMGSET&) { return s.x < s.y; });
}

int32_t DetectSlantAndSize3(tagKDIIMAGEINFO* image, tagSLANTSIZEINFO2* record) {
    if (!record || record->dwSize != SLANTSIZEINFO2_SIZE) return DetectCode::kBadRecord;
    CImg::tagIMGSET set{};
    Convert_KDIIMAGEINFOtoIMGSET(image, set);
    std::unique_ptr<CImg> view(CImg::Set(set));
    if (!view) return DetectCode::kNoMemory;
    std::unique_ptr<CImg> grey(view->gray());
    if (!grey) return DetectCode::kNoMemory;
    tagSTRAIGHT top{}, bottom{}, left{}, right{};
    const int32_t rc = GetPaperLine(top, bottom, left, right, *grey);
    if (rc != 0) return rc;
    return CalcSlantFrom4Straight(top, bottom, left, right, record);
}

int32_t CalcSlantFrom4Straight(const tagSTRAIGHT& top, const tagSTRAIGHT& bottom, const tagSTRAIGHT& left,
                               const tagSTRAIGHT& right, tagSLANTSIZEINFO2* record) {
    // Corners found before a failure stay in the record: if top and right are parallel, slots 2, 0
    // and 3 are already new when the last call returns its code.
    int32_t rc;
    if ((rc = CalcPointFrom2Straights(left, bottom, record->ptCorner[2])) != 0) return rc;
    if ((rc = CalcPointFrom2Straights(left, top, record->ptCorner[0])) != 0) return rc;
    if ((rc = CalcPointFrom2Straights(bottom, right, record->ptCorner[3])) != 0) return rc;
    return CalcPointFrom2Straights(top, right, record->ptCorner[1]);
}
