// The grey detector behind IsGrayImage: a luminance histogram of the page's band, a
// noise-filtered, smoothed coarse histogram that yields a dark and a light tone range, and a
// count of the pixels outside both ranges after small specks are removed.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

// Four levels: dark low, dark high, light low, light high.
struct KdiToneRanges {
    int32_t darkLow;
    int32_t darkHigh;
    int32_t lightLow;
    int32_t lightHigh;
};

class CDetectGray {
public:
    CDetectGray() = default;
    CDetectGray(const CDetectGray&) = delete;
    CDetectGray& operator=(const CDetectGray&) = delete;
    virtual ~CDetectGray() = default;

    // Runs MainProcess; 0, 0x80000002 or 0x80000003.
    virtual int32_t Process(const tagKDIIMAGEINFO* image);
    // Split level, grey low and grey high all = v.
    virtual void SetBinarizeThreshold(uint8_t v);
    virtual void SetWhiteThreshold(uint8_t v);
    virtual int32_t IsGrayImage() const { return m_lGrayFlag; }
    virtual int32_t GetGrayBlockCount() const { return m_lGrayCount; }
    // Above the split level sets grey high, otherwise grey low.
    virtual void SetGrayThreshold(uint8_t v);
    // Block level 1 to 7 (others become 2): minimum grey count, noise divisor, variance.
    virtual void SetBlockThreshold(int32_t level);
    // Row band [top, bottom); negative values become 0.
    virtual void SetImageBorder(int32_t top, int32_t bottom);
    virtual void SetSideMargin(int32_t left, int32_t right);
    virtual int32_t MainProcess(const tagKDIIMAGEINFO* image);
    // 1 when the histogram shows a page without grey content.
    virtual int32_t IsWhiteImage(const uint32_t* histogram) const;
    // Scales the minimum count by the resolution and fits band and margins to the image; 0
    // when the smaller resolution is 0 (nothing adapted), else 1.
    virtual int32_t InitFromImage(const tagKDIIMAGEINFO* image);
    // Adds the level of every pixel in the band and between the margins to histogram.
    virtual void GetHistgram(const tagKDIIMAGEINFO* image, uint32_t* histogram) const;
    // Finds the dark and light tone ranges (changes histogram in place); always 1.
    virtual int32_t DetectHistgram(uint32_t* histogram, KdiToneRanges& ranges) const;
    // Builds the opened bi-level grey-flag image (bytes per row (width - margins + 7) / 8, one
    // row per page row) in storage and describes it in flags; 0, 0x80000002 or 0x80000003.
    virtual int32_t GetGrayFlagImage(const tagKDIIMAGEINFO* image, std::vector<uint8_t>& storage,
                                     tagKDIIMAGEINFO* flags, const KdiToneRanges& ranges) const;
    // Set flags of the rows inside the band.
    virtual uint32_t GetGrayFieldCount(const tagKDIIMAGEINFO* flags) const;

    uint8_t SplitLevel() const { return m_bySplit; }
    uint8_t GrayLow() const { return m_byGrayLow; }
    uint8_t GrayHigh() const { return m_byGrayHigh; }
    uint32_t MinGrayCount() const { return m_dwMinGrayCount; }
    uint32_t NoiseDivisor() const { return m_dwNoiseDivisor; }
    int32_t BlockLevel() const { return m_lBlockLevel; }
    int32_t Top() const { return m_lTop; }
    int32_t Bottom() const { return m_lBottom; }
    int32_t LeftMargin() const { return m_lLeft; }
    int32_t RightMargin() const { return m_lRight; }

private:
    bool PeakRange(const uint32_t* h, int32_t peak, int32_t lower, int32_t upper, uint32_t tolerance,
                   int32_t& low, int32_t& high, int32_t& best) const;

    uint8_t m_bySplit = 160;
    uint8_t m_byWhite = 240;
    uint8_t m_byGrayLow = 160;
    uint8_t m_byGrayHigh = 160;
    int32_t m_lGrayFlag = 0;
    int32_t m_lGrayCount = 0;
    uint32_t m_dwMinGrayCount = 2304;
    uint32_t m_dwNoiseDivisor = 65536;
    int32_t m_lTop = 0;
    int32_t m_lBottom = 0;
    int32_t m_lLeft = 0;
    int32_t m_lRight = 0;
    int32_t m_lBlockLevel = 2;
    double m_dVariance = 0.6;
};
