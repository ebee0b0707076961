// CEdgeFuncMS: the grey five-column kernel. Three rows by five columns of weights, each row of
// weights summing to 0, so a uniform area stays as it is; the first two and last two columns
// of a row and the page's first and last rows use their own weights. Level tables span
// -4096 … 4095. Rows narrower than four pixels, and a page of a single line, pass unchanged.
#pragma once

#include "Enhance/Edge/CEdgeFuncOn.h"

class CEdgeFuncMS : public CEdgeFuncOn {
public:
    bool LineStart2(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineCont(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineFinish(uint8_t* out, const uint8_t* in, int32_t width) override;

    static constexpr int32_t kTableHalf = 4096;

protected:
    // outer1 is the row above or below; outer2 the other one, null in the first and last rows.
    void MSRow(uint8_t* out, const uint8_t* centre, const uint8_t* outer1, const uint8_t* outer2,
               int32_t width) const;
};

#define KD_EDGE_MS_CLASS(name) \
    class name : public CEdgeFuncMS { public: bool MakeLevelTable() override; }
KD_EDGE_MS_CLASS(CEdgeFuncMS1);
KD_EDGE_MS_CLASS(CEdgeFuncMS2);
KD_EDGE_MS_CLASS(CEdgeFuncMS3);
KD_EDGE_MS_CLASS(CEdgeFuncMS4);
KD_EDGE_MS_CLASS(CEdgeFuncMS5);
KD_EDGE_MS_CLASS(CEdgeFuncMSforGray1);
KD_EDGE_MS_CLASS(CEdgeFuncMSforGray2);
KD_EDGE_MS_CLASS(CEdgeFuncMSforGray3);
KD_EDGE_MS_CLASS(CEdgeFuncMSforGray4);
KD_EDGE_MS_CLASS(CEdgeFuncMSforGray5);
#undef KD_EDGE_MS_CLASS
