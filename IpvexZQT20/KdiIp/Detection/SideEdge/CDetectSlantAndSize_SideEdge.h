// Slant, rectangle and corners of a bright sheet scanned against a black background. Each
// line gives the sheet's left and right boundary, each column its top and bottom; at the end
// outlines are fitted to the four boundaries, the slant is taken from the pair of sides
// closest to perpendicular, and the corners are where lines along and across it meet.
//
// Codes: 0; IP_ERR_NO_MEMORY (0x80000002) memory; IP_ERR_BAD_IMAGE (0x80000003) bad
// argument or too many lines; kSideEdgeNoSlant (0x80000008) no usable outline (internal:
// Calc then falls back to the rectangle without slant).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Detection/Common/DetectionTypes.h"
#include "Image/KdiImageInfo.h"

inline constexpr int32_t kSideEdgeNoSlant = static_cast<int32_t>(0x80000008u);
inline constexpr int32_t Document_Edge_Cluster_Length = 1024;
// cos² of about 80.6 degrees on the scale 2^20.
inline constexpr int64_t THRESHOLD_VERTICAL_COSINE = 28156;

class CDetectSlantAndSize_SideEdge {
public:
    struct tagOPTION {
        int32_t ulSize;
        int32_t lSensor[4];
        int32_t lUnused[6];
        int32_t lBrightLevel;  // a sample above this is sheet
        int32_t lUnused2;
        int32_t lMinRun;       // micrometres
        int32_t lSkip;         // micrometres left out at the line's left end
        int32_t lNotKept[4];
    };
    static_assert(sizeof(tagOPTION) == 76);
    static constexpr int32_t kKeptOptionSize = 64;
    static constexpr int32_t kMaxBlocks = 64;

    CDetectSlantAndSize_SideEdge();
    virtual ~CDetectSlantAndSize_SideEdge();
    CDetectSlantAndSize_SideEdge(const CDetectSlantAndSize_SideEdge&) = delete;
    CDetectSlantAndSize_SideEdge& operator=(const CDetectSlantAndSize_SideEdge&) = delete;

    int32_t Initialize(const tagKDIIMAGEINFO* geometry, const tagOPTION* option);
    int32_t Image(const tagKDIIMAGEINFO* band);
    int32_t Calc(const tagOPTION* option);
    // rect: left, bottom, right, top; any pointer may be null.
    int32_t GetResult(int32_t* rect, tagEDGEPOINT* slant, tagEDGEPOINT* corners);
    void Release();
    int32_t GetInformation(tagOPTION* option) const;

    int32_t LineCount() const { return m_lines; }
    // Boundaries of a line seen so far (-1 none).
    int32_t LeftEdge(int32_t line) const;
    int32_t RightEdge(int32_t line) const;

private:
    int32_t Line(const unsigned char* line);
    int32_t AddAllocate();
    int32_t CalcCore();
    int32_t CalcSlant(std::vector<int32_t>& left, std::vector<int32_t>& right, int32_t lines);
    void CalcRect(const std::vector<int32_t>& left, const std::vector<int32_t>& right, int32_t lines);
    void CalcFourPoint(const std::vector<int32_t>& left, const std::vector<int32_t>& right, int32_t lines);
    void SetFourPointFromRect();

    std::vector<std::unique_ptr<int32_t[]>> m_left;   // blocks of Document_Edge_Cluster_Length lines
    std::vector<std::unique_ptr<int32_t[]>> m_right;
    std::vector<int32_t> m_top, m_run, m_bottom;      // per column
    int32_t m_lines = 0;
    int32_t m_width = 0, m_spp = 1, m_xdpi = 0, m_ydpi = 0, m_skip = 0;
    tagOPTION m_option{};
    tagEDGEPOINT m_slant{1, 0};
    int32_t m_rect[4] = {0, 0, 0, 0};  // left, bottom, right, top
    tagEDGEPOINT m_corner[4] = {};
};
