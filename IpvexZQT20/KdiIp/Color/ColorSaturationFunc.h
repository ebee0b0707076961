// Free helpers of the background-flattening engine: the keep map's edge marks and its
// isolated-point clean-up, and the per-row bounds of a region given by corner segments.
//
// Keep map: one bit per pixel, rows of (width + 7) / 8 bytes without further padding, the
// leftmost pixel in the most significant bit. A set bit keeps its pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Color/ColorSaturation.h"

namespace COLOR_SATURATION_FUNC {

// ORs into map the marks of every neighbouring pixel pair (right or below) whose summed
// absolute sample difference exceeds threshold. 0, or 13 when map or image is missing.
int32_t GetEdgeImage(uint8_t* map, const tagKDIIMAGEINFO* image, int32_t threshold);
// A new zeroed map filled by the form above; null when memory is short or that form fails.
std::unique_ptr<uint8_t[]> GetEdgeImage(const tagKDIIMAGEINFO* image, int32_t threshold);
// Clears set bits that have no set neighbour left or right (inner bytes of each row), then
// those without one above or below (inner rows). 1; 0 when map is missing or memory is short.
int32_t EraseIsolatedPoint(uint8_t* map, int32_t bytesPerRow, int32_t rows);
// x of the line through p1 and p2 at row y, truncated toward zero; the smaller x when the
// points share a row.
int32_t GetOnPoint(int32_t y, const tagSATPOINT* p1, const tagSATPOINT* p2);
// Appends one x per row from p1 down to (not including) p2; nothing for a level or upward
// segment. Rows above 0 are cut off. At most maxEntries entries are kept in list, since rows
// below the page are never read. 1; 0 when a point is missing.
int32_t GetShapeFrom2Poiunt(const tagSATPOINT* p1, const tagSATPOINT* p2, std::vector<int32_t>& list,
                            size_t maxEntries = SIZE_MAX);

}  // namespace COLOR_SATURATION_FUNC
