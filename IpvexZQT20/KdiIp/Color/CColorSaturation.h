// The background-flattening engine behind tagCOLOR_SATURATION_INFO's handle: detection of the
// background range per sample from the region's histograms, and painting of the region.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Color/ColorSaturation.h"

class IPVEX_EXPORT CColorSaturation {
public:
    // Result of DetectBrightnessHistgram when the histogram has no usable background peak.
    static constexpr int32_t kNoBackground = 8193;

    // Clears everything, then takes the corners and the levels (-1 selects the defaults).
    // 13 when info is missing, else 0.
    int32_t Init(const tagCOLOR_SATURATION_INFO* info);
    void UnInit();
    // Rebuilds the region, measures the background; writes info->lResult. 0 or 13.
    int32_t DetectBackGround(const tagKDIIMAGEINFO* image, tagCOLOR_SATURATION_INFO* info);
    // Paints the region's background pixels. 0, 13 or 14; nothing is written on a failure.
    int32_t PaintBackGround(tagKDIIMAGEINFO* image, const tagCOLOR_SATURATION_INFO* info);
    // Peak, lower and upper background levels of one 256-entry histogram.
    // 0 found, kNoBackground, 13 when a pointer is missing.
    static int32_t DetectBrightnessHistgram(const uint32_t* histogram, int32_t* peak, int32_t* lower, int32_t* upper);
    // A new keep map with the bits of every pixel that has a sample outside the background
    // range (widened by 8 each side); null when the image or memory is missing.
    std::unique_ptr<uint8_t[]> GetBackGround(const tagKDIIMAGEINFO* image) const;

    uint32_t BackgroundColor() const { return m_background; }
    uint32_t LowerBounds() const { return m_lower; }
    uint32_t UpperBounds() const { return m_upper; }
    bool Detected() const { return m_detected != 0; }
    int32_t EdgeLevel() const { return m_edgeLevel; }
    int32_t SpareLevel() const { return m_spareLevel; }
    const std::vector<int32_t>& ShapeLeft() const { return m_Shape_Left; }
    const std::vector<int32_t>& ShapeRight() const { return m_Shape_Right; }

private:
    struct Rows {
        int32_t top;
        int32_t end;  // exclusive
    };
    // Builds the shape lists for image; false when the corners do not describe a region
    // whose chains descend.
    bool BuildShape(const tagKDIIMAGEINFO* image);
    Rows RegionRows(const tagKDIIMAGEINFO* image) const;
    void RowBounds(const tagKDIIMAGEINFO* image, int32_t index, int32_t& left, int32_t& right) const;

    uint32_t m_background = 0;
    uint32_t m_lower = 0;
    uint32_t m_upper = 0;
    tagSATPOINT m_A{}, m_B{}, m_C{}, m_D{};
    std::vector<int32_t> m_Shape_Left;
    std::vector<int32_t> m_Shape_Right;
    int32_t m_cornersGiven = 0;
    int32_t m_spareLevel = 0;
    int32_t m_edgeLevel = 0;
    int32_t m_detected = 0;
};
