// Removes the lines that the distance between the front and back sensors adds to a duplex
// side: the side that starts late loses its first |offset| lines, the other side keeps only
// its first lLength lines. Works band by band, counting the lines it has seen.
#pragma once

#include "Core/CIPBase.h"
#include "Raw/RawInfo.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT CCutOffset : public Kdi::Ipvex::CIPBase {
public:
    CCutOffset();
    const char* getName() const override { return "CutOffset"; }
    // 2 for a null record or a size other than 16; resets the line counters.
    int setInfo(CImg& image, void* info) override;
    int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
    int setInfoMiddle(CImg&, void*) override { return 0; }
    int setInfoLast(CImg&, void*) override { return 0; }
    int IP(CImg& image) override { return CutOffset(image); }
    int IPFirst(CImg& image) override { return CutOffset(image); }
    int IPMiddle(CImg& image) override { return CutOffset(image); }
    int IPLast(CImg& image) override { return CutOffset(image); }

    int CutOffset(CImg& band);
    // Replaces `image` by its lines first .. first + count - 1.
    static int CutOutHorizontal(CImg& image, int32_t first, int32_t count);

private:
    int CutTopOffSet(CImg& band, int32_t lines);
    int CutBottomOffSet(CImg& band);

    tagCUTOFFSETINFO m_info;
    int32_t m_lTopSeen = 0;
    int32_t m_lBottomSeen = 0;
};

}  // namespace Kdi::Ipvex::ZQNimbo
