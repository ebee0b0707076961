// CEraseDot: removes specks from 1-bit pictures: groups of dot-coloured pixels at most 3 × 3 in
// extent that touch nothing of the same colour around them (through up, down, left or right;
// a diagonal contact does not connect). One variant takes set bits as the dot colour, the other
// clear bits. Between strips it keeps the page's last four lines, which windows of the next
// strip may still change.
#pragma once

#include "Enhance/EraseDot/CKeepingLines.h"
#include "Enhance/EraseDot/EraseDotInfo.h"

// One erasure pass over a picture of width × height pixels, rows sync bytes apart. Pixels on
// the picture's border never change; pictures narrower or lower than 5 pixels stay as they are.
void EraseDotInBitData(uint8_t* data, int32_t width, int32_t height, int32_t sync, bool setBitsAreDots);

class CEraseDot : public CKeepingLines {
public:
    static constexpr int32_t kKeptLines = 4;

    void SetVariant(uint32_t variant) { m_variant = variant; }
    uint32_t Variant() const { return m_variant; }
    // Erases the dots of the picture in place.
    void Erase(tagKDIIMAGEINFO& image) const;

private:
    uint32_t m_variant = 0;
};
