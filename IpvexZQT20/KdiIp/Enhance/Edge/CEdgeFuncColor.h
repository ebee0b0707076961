// CEdgeFuncColor: edge emphasis of colour pages in line order. Each image line is a red, a
// green and a blue line of lSync bytes; each colour line runs through its own grey kernel of
// the record's level (1 to 5). The start fails for any other level and the continuation and
// finish then do nothing.
#pragma once

#include <memory>

#include "Enhance/Edge/CEdgeFuncGray.h"

// Splits a colour record into three grey records one image line apart; an absent colour
// record gives three records of no lines.
void KDIIMAGEINFO_Color2Gray(const tagKDIIMAGEINFO* colour, tagKDIIMAGEINFO* red, tagKDIIMAGEINFO* green,
                             tagKDIIMAGEINFO* blue);

class CEdgeFuncColor : public CEdgeFunc {
public:
    using CEdgeFunc::Finish;
    using CEdgeFunc::Start;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;
    void Cont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;
    void Finish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;

private:
    template <class Step>
    void EachLine(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record, Step step);

    std::unique_ptr<CEdgeFuncGray> m_kernel[3];
};
