// The working functions of CountEdge. Working images are bi-level with rows padded to whole
// 32-bit words, a set bit a mark, most significant bit first.
#pragma once

#include <cstdint>

#include "Analysis/Edge/CountEdge.h"
#include "Image/CImageInfo.h"

namespace CountEdgeFunc {

// The internal failure: 8 for memory, -1 otherwise.
class CExcp {
public:
    explicit CExcp(int32_t code) : m_code(code) {}
    virtual ~CExcp() = default;
    int32_t Code() const { return m_code; }

private:
    int32_t m_code;
};

int _CountEdge(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO* info);
// Dispatch by depth; false for a depth that is not counted.
bool CountEdgeCore(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record);
void BinaryEdgeCountProcess(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record);
void GrayEdgeCountProcess(tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record);
void ColorEdgeCountProcess(const tagKDIIMAGEINFO* image, tagCOUNT_EDGE_INFO& record);
// Counts the bi-level image (changes it: the area is cut out of it).
void EdgeCountCore_Normal(CImageInfo& bilevel, tagCOUNT_EDGE_INFO& record);
// Clears everything outside the record's area.
void FillIgnoreAreaBitOff(CImageInfo& image, const tagCOUNT_EDGE_INFO& record);
// Set bits of every row's whole 32-bit words.
uint32_t CountBit(const CImageInfo& image);
uint32_t numofbit32(uint32_t word);

}  // namespace CountEdgeFunc
