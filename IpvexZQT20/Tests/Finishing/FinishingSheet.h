// An A4 colour sheet, turned on the feed and printed with dark text-like strokes, scanned on
// both sides as the scanner sends it, and the chain that finishes it.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"

namespace finishtest {

using Kdi::Ipvex::CImg;

class Sheet {
public:
    explicit Sheet(int32_t res);
    // Hands the raw sheet over in bands of one inch of lines (the last shorter) through
    // FilterDuplexFirst/Middle/Last; 0 on success.
    int finish(CImg& front, CImg& back);
    // The same with a record whose steps a job chose: `rec` starts as record() (the raw and
    // output descriptors, deskew and automatic size on both sides); its corner records are
    // the sheet's own whatever it names.
    int finish(CImg& front, CImg& back, const Kdi::Ipvex::ZQNimbo::tagFILTERDUPLEXINFO& rec);
    const Kdi::Ipvex::ZQNimbo::tagFILTERDUPLEXINFO& record() const { return m_rec; }
    // The shadow-removal record of a side as the driver fills it from the scanner's sheet
    // sensor: the sheet's length and the lines before and after it, in raw lines.
    Kdi::Ipvex::ZQNimbo::tagREMOVESHADOWINFO shadowRecord() const;
    int64_t sidePixels() const { return int64_t(m_width) * m_height; }

private:
    int32_t m_res, m_width, m_height;
    std::vector<CImg> m_bands;
    Kdi::Ipvex::ZQNimbo::tagDETECT4POINTSINFO m_front{}, m_back{};
    Kdi::Ipvex::ZQNimbo::tagFILTERDUPLEXINFO m_rec{};
};

}  // namespace finishtest
