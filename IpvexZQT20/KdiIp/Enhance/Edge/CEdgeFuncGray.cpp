/*
 * Carries a page through a line kernel band by band and holds the clamp table and record helpers
 * that the kernels share. Start prepares the buffer and level table, feeds the first two lines to
 * LineStart1 and LineStart2 and leaves the rest to Cont; Finish runs any last rows and then
 * LineFinish. The caller must hand back the record with the lLines value it was given, since Start
 * takes its phase from there.
 */
#include "Enhance/Edge/CEdgeFuncGray.h"

#include <cstring>

// A sample of 0 to 255 plus a level value of -255 to 255 lies between -255 and 510, so the sum can
// index the table from its centre without a range test.
const uint8_t to0_255[1024] = {
#define Z8 0, 0, 0, 0, 0, 0, 0, 0
#define F8 255, 255, 255, 255, 255, 255, 255, 255
    // -255 … 0
    Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8,
    Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8, Z8,
    // 1 … 254
#define R4(b) (b), (b) + 1, (b) + 2, (b) + 3
#define R16(b) R4(b), R4((b) + 4), R4((b) + 8), R4((b) + 12)
    R16(1), R16(17), R16(33), R16(49), R16(65), R16(81), R16(97), R16(113),
    R16(129), R16(145), R16(161), R16(177), R16(193), R16(209), R16(225),
    R4(241), R4(245), R4(249), 253, 254,
    // 255 … 768
    F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8,
    F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8,
    F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8,
    F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, F8, 255, 255,
#undef R16
#undef R4
#undef F8
#undef Z8
};
static_assert(sizeof(to0_255) == 1024);

tagKDIIMAGEINFO GetBand(const tagKDIIMAGEINFO& image, int32_t first, int32_t count) {
    tagKDIIMAGEINFO band = image;
    band.lYpos = 0;
    band.lpImage = image.lpImage ? EdgeRow(image, first) : nullptr;
    // With 10 rows, a band of 5 from row 8 gets 2 rows; one from row 12 would get -2 and is set to
    // 0 below.
    band.lHeight = first + count > image.lHeight ? image.lHeight - first : count;
    if (band.lHeight < 0) band.lHeight = 0;
    band.tImageSize = static_cast<uint32_t>(band.lHeight) * static_cast<uint32_t>(KdiRowStep(image));
    return band;
}

// Fields beyond the caller's dwSize stay zero. The size word is copied too, so EdgeUsesParameters
// gives the same answer for the copy as for the original.
tagEDGEINFO EdgeInfoCopy(const tagEDGEINFO& record) {
    tagEDGEINFO copy{};
    copy.dwSize = record.dwSize;
    copy.lLevel = record.lLevel;
    copy.lLines = record.lLines;
    if (record.dwSize >= EDGEINFO_SIZE_HANDLE) copy.hEdge = record.hEdge;
    if (record.dwSize >= EDGEINFO_SIZE_PARAM) {
        copy.bParam = record.bParam;
        std::memcpy(copy.lParam, record.lParam, sizeof copy.lParam);
    }
    return copy;
}

bool EdgeUsesParameters(const tagEDGEINFO& record) {
    return record.dwSize >= EDGEINFO_SIZE_PARAM && record.bParam != 0;
}

void CEdgeFuncGray::SetInfo(const tagEDGEINFO* record) { m_info = EdgeInfoCopy(*record); }

int CEdgeFuncGray::UseLineBuffer() { return 0; }

int CEdgeFuncGray::DelayLineNum() {
    int n = UseLineBuffer() - 1;
    return n < 0 ? 0 : n;
}

void CEdgeFuncGray::NewBuffer(tagKDIIMAGEINFO*, tagKDIIMAGEINFO*, tagEDGEINFO*) {}

bool CEdgeFuncGray::MakeLevelTable() { return true; }

// The result tells Start whether a row was written; false means the line is held and the output
// falls one row behind. memmove allows out and in to be the same row.
bool CEdgeFuncGray::LineStart1(uint8_t* out, const uint8_t* in, int32_t width) {
    std::memmove(out, in, static_cast<size_t>(width));
    return true;
}

bool CEdgeFuncGray::LineStart2(uint8_t* out, const uint8_t* in, int32_t width) {
    std::memmove(out, in, static_cast<size_t>(width));
    return true;
}

bool CEdgeFuncGray::LineCont(uint8_t* out, const uint8_t* in, int32_t width) {
    std::memmove(out, in, static_cast<size_t>(width));
    return true;
}

bool CEdgeFuncGray::LineFinish(uint8_t*, const uint8_t*, int32_t) { return false; }

// Earlier pointers into the buffer, the three line pointers among them, must be set again after
// this call.
uint8_t* CEdgeFuncGray::GetBuffer(size_t size) {
    m_buffer.assign(size, 0);
    return m_buffer.data();
}

void CEdgeFuncGray::Init() {
    m_pNewest = m_pPrevious = m_pFree = nullptr;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<int32_t>().swap(m_table);
    m_pTable = nullptr;
    std::vector<uint8_t>().swap(m_buffer);
}

// Call this after writing the new line into m_pFree. Only pointers move: that line becomes the
// newest, the newest becomes the previous, and the old previous buffer is free for the next line
// while still holding its row.
void CEdgeFuncGray::RotateLines() {
    uint8_t* oldPrevious = m_pPrevious;
    m_pPrevious = m_pNewest;
    m_pNewest = m_pFree;
    m_pFree = oldPrevious;
}

bool CEdgeFuncGray::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* srcRecord, tagEDGEINFO* record) {
    // Callers filtering in place may pass one record as both images.
    tagKDIIMAGEINFO source = *srcRecord;
    tagKDIIMAGEINFO* src = &source;
    SetInfo(record);
    // Changes the height the source would show if both records were the same, hence the copy
    // above.
    dst->lHeight = src->lHeight;
    int32_t n = src->lHeight;
    int32_t s = 0;
    int32_t d = 0;
    if (n > 0 && m_info.lLines == 0) {
        if (UseLineBuffer() != 0) {
            m_rowStep = KdiRowStep(*src);
            m_buffer.assign(static_cast<size_t>(UseLineBuffer()) * static_cast<size_t>(m_rowStep), 0);
            NewBuffer(dst, src, record);
        }
        if (!MakeLevelTable()) return false;
        m_info.lLines = 1;
        --n;
        // For 10 rows and a kernel that holds its first line, the height drops to 9 and d stays 0.
        // LineStart2 then writes row 0, and Cont gets 8 source rows from row 2 for 8 destination
        // rows from row 1.
        if (LineStart1(EdgeRow(*dst, 0), EdgeRow(*src, 0), src->lWidth))
            d = 1;
        else
            --dst->lHeight;
        s = 1;
    }
    if (n > 0 && m_info.lLines == 1) {
        m_info.lLines = 2;
        --n;
        if (LineStart2(EdgeRow(*dst, d), EdgeRow(*src, s), src->lWidth))
            ++d;
        else
            --dst->lHeight;
        ++s;
    }
    // Must come before Cont, which adds its own rows to this count: 2 + 8 makes 10.
    record->lLines = m_info.lLines;
    if (n > 0) {
        tagKDIIMAGEINFO dstBand = GetBand(*dst, d, dst->lHeight - d);
        tagKDIIMAGEINFO srcBand = GetBand(*src, s, n);
        Cont(&dstBand, &srcBand, record);
    }
    return true;
}

void CEdgeFuncGray::Cont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    // A first band of one row leaves the phase at 1, so the next band goes back through Start to
    // run LineStart2 on its first row.
    if (m_info.lLines < 2) {
        Start(dst, src, record);
        return;
    }
    const tagKDIIMAGEINFO source = *src;
    for (int32_t i = 0; i < source.lHeight; ++i) LineCont(EdgeRow(*dst, i), EdgeRow(source, i), source.lWidth);
    dst->lHeight = source.lHeight;
    record->lLines += source.lHeight;
}

// Works on copies, so the height in the caller's dst is not updated. On a running page, 5 source
// rows fill rows 0 to 4 and LineFinish gets row 5, so a kernel with a held line needs room for one
// row more than the band has.
void CEdgeFuncGray::Finish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    if (src == nullptr || src->lHeight <= 0) {
        LineFinish(EdgeRow(*dst, 0), nullptr, dst->lWidth);
        return;
    }
    tagKDIIMAGEINFO copy = *dst;
    tagKDIIMAGEINFO source = *src;
    Cont(&copy, &source, record);
    // Rows the band wrote: the band's lines on a running page; fewer when this band is
    // also the page's first.
    LineFinish(EdgeRow(*dst, copy.lHeight), nullptr, dst->lWidth);
}
