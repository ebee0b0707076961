// The resolution detector: one pass over the page's lines, a small edge state per column and
// eight small per-block arrays. Codes as DetectResolution returns them (8, 13).
#pragma once

#include <cstdint>
#include <vector>

#include "Analysis/Resolution/DetectResolution.h"

class CDetectResolution {
public:
    // Edge counts of one block, or of one direction's totals.
    struct Counts {
        uint32_t edges = 0;
        uint32_t close1 = 0;  // reversal one step after the last edge
        uint32_t close2 = 0;
        uint32_t close3 = 0;
    };

    int32_t Init(const tagDETECT_RESOLUTION_INFO& record);
    int32_t UnitInit(const tagDETECT_RESOLUTION_INFO& record);
    int32_t Process(const tagKDIIMAGEINFO* image);
    void LineProc(const uint8_t* line);
    int32_t CalcResult();
    int32_t GetResult(tagDETECT_RESOLUTION_INFO& record);
    static bool CompareEdgeCount(uint32_t a, uint32_t b, int32_t k);
    void UnInit();

    bool AllLinesFed() const { return m_linesExpected == 0; }
    int32_t BlockWidth() const { return m_blockW; }
    int32_t BlockHeight() const { return m_blockH; }
    int32_t BlocksAcross() const { return m_blocksX; }
    int32_t BlocksDown() const { return m_blocksY; }
    uint32_t EdgesAlong() const { return m_along.edges; }
    uint32_t EdgesAcross() const { return m_across.edges; }
    // Block i's counts along the lines and across them (rows of blocks, left to right).
    const Counts& BlockAlong(size_t i) const { return m_alongBlocks[i]; }
    const Counts& BlockAcross(size_t i) const { return m_acrossBlocks[i]; }

private:
    struct EdgeState {
        uint8_t dir = 0;  // 0 none, 1 rising, 2 falling
        int32_t steps = 0;
    };
    // One step from sample u to sample v: dir and steps are the edge state of the line or
    // column followed.
    void Step(uint8_t& dir, int32_t& steps, int32_t u, int32_t v, Counts& c) const;
    void LineProcV(const uint8_t* line);
    void LineProcS(const uint8_t* line);
    static void Add(Counts& to, const Counts& c);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xres = 0;
    int32_t m_yres = 0;
    int32_t m_threshold = 30;
    int32_t m_factor = 1536;
    int32_t m_result = 0;
    std::vector<uint8_t> m_prev;
    int64_t m_analysed = 0;
    // Each column's edge state down the page, split so that flat stretches of a line only
    // count up the steps.
    std::vector<uint8_t> m_columnDir;
    std::vector<int32_t> m_columnSteps;
    int32_t m_blockW = 0;
    int32_t m_blockH = 0;
    int32_t m_blocksX = 0;
    int32_t m_blocksY = 0;
    int32_t m_blockRow = 0;
    int32_t m_linesInRow = 0;
    std::vector<Counts> m_alongBlocks;
    std::vector<Counts> m_acrossBlocks;
    Counts m_along;
    Counts m_across;
    int32_t m_left = 0;
    int32_t m_topRemaining = 0;
    int32_t m_linesExpected = 0;
};
