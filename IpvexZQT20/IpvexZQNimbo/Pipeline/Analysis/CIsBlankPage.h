// The blank-page step: judges whether a finished page carries content, so that blank pages
// can be dropped. The page is binarised and its edge transitions are counted inside a frame
// that leaves out 5 mm along every border; the page is blank when the count is at most the
// threshold BlankSkipThresh gives for the skip sensitivity, the x resolution and the page's
// kind. The page itself is not changed.
//
// The step takes whole pages only (run it in the controller's whole-page mode).
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

// The step's record, built by the chain for every call. It carries a pointer, so its size
// word is ISBLANKPAGESTEP_SIZE.
struct tagISBLANKPAGESTEP {
    uint32_t ulSize;
    int32_t lReserved1;
    int32_t lBlankSkipSlice;   // skip sensitivity; 0 judges nothing
    int32_t lReserved2;
    uint8_t* pbBlankPage;      // receives the verdict: 1 blank, 0 not; cleared by setInfo
    uint8_t bySliceLevel;      // binarisation slice levels of the edge count
    uint8_t bySecondSlice;
    uint8_t byReserved[2];
};
inline constexpr uint32_t ISBLANKPAGESTEP_SIZE = sizeof(tagISBLANKPAGESTEP);

// (resolution, addend) pairs for the bi-level judgement.
inline constexpr double DEFAULTBLANKSKIPPLUS[10][2] = {
    {100, 0}, {150, 0}, {200, 0}, {240, 0}, {300, 0.4}, {400, 1.1}, {600, 1.8}, {0, 0}, {0, 0}, {0, 0}};
inline constexpr double dBlankSkipPlus[10][2] = {
    {100, -0.16}, {150, 0.36}, {200, -0.1}, {240, -0.1}, {300, -0.17}, {400, -0.27}, {600, -0.44},
    {0, 0},       {0, 0},      {0, 0}};

class IPVEX_EXPORT CIsBlankPage : public CWholePageStep {
public:
    // Binarisation method of the edge count.
    static constexpr uint32_t kEdgeCountMethod = 10;
    // Width of the border left out of the count, in millimetres.
    static constexpr double kFrameMm = 5.0;
    // The option word the chain makes the step with.
    static constexpr int32_t kChainOption = 257;

    CIsBlankPage();
    // The option word, the flag and the table serve the bi-level form of the judgement over
    // the blank-page measure; the edge-count judgement of IP does not read them.
    CIsBlankPage(int32_t option, const double (&plus)[10][2], bool flag);

    const char* getName() const override { return "IsBlankPage"; }
    int IP(CImg& image) override { return IsBlankPage(image); }
    // 0 (the verdict byte cleared), or 2 for a null record or a size other than
    // ISBLANKPAGESTEP_SIZE.
    int setInfo(CImg& image, void* info) override;

    // 0 with the verdict written; 2 for an empty page or an edge count that fails; 3 when
    // the count runs out of memory. On failure the verdict stays 0 (not blank).
    int IsBlankPage(CImg& image);

    // The counting frame for a page: 5 mm in from every border, or the whole page when that
    // leaves nothing. {left, top, right, bottom}, right and bottom exclusive.
    static void countingFrame(int32_t width, int32_t height, int32_t xres, int32_t yres, int32_t frame[4]);

    const tagISBLANKPAGESTEP& record() const { return m_info; }
    int32_t option() const { return m_lOption; }
    bool flag() const { return m_bFlag; }
    const double (&plusTable() const)[10][2] { return m_plus; }

private:
    tagISBLANKPAGESTEP m_info{};
    int32_t m_lOption;
    bool m_bFlag;
    double m_plus[10][2];
};

}  // namespace Kdi::Ipvex
