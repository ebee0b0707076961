// Converts a colour page between pixel order and line order (8- or 16-bit samples). Works on
// whole pages only: its band calls answer 1, so its controller queues the bands.
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CMakePage : public CWholePageStep {
public:
    const char* getName() const override { return "MakePage"; }
    // The record is a pointer to one 32-bit word: the wanted ulRGBOrder. Null: 2.
    int setInfo(CImg& image, void* info) override;
    int setInfoMiddle(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoLast(CImg& image, void* info) override { return setInfo(image, info); }
    int IP(CImg& image) override { return MakePage(image); }

    int MakePage(CImg& page);
    static int toLineOrder(CImg& page);
    static int toPixelOrder(CImg& page);

private:
    uint32_t m_order = 0;
};

}  // namespace Kdi::Ipvex
