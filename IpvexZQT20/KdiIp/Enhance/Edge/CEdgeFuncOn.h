// CEdgeFuncOn: the three-line cross kernel and the grey and colour-line strengths built on it.
//
// K = (number of neighbours present) × c − (sum of the neighbours present), the neighbours
// being up, down, left and right; the page's first and last rows and each row's first and last
// pixel simply have fewer. The kernel holds one line of delay: the first band writes one row
// fewer than it reads and the finish writes the page's last row. The strength lives entirely
// in the level table T (indices -1024 … 1023); each class below replaces only that table.
#pragma once

#include "Enhance/Edge/CEdgeFuncGray.h"

class CEdgeFuncOn : public CEdgeFuncGray {
public:
    void NewBuffer(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;
    int UseLineBuffer() override { return 3; }
    bool MakeLevelTable() override;
    bool LineStart1(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineStart2(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineCont(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineFinish(uint8_t* out, const uint8_t* in, int32_t width) override;

    static constexpr int32_t kTableHalf = 1024;

protected:
    // The four line steps for samples stride bytes apart (1 grey, 3 interleaved colour); with
    // negate the weights change sign (the softening colour kernels).
    bool CrossStart1(const uint8_t* in, int32_t width, int32_t stride);
    bool CrossStart2(uint8_t* out, const uint8_t* in, int32_t width, int32_t stride, bool negate);
    bool CrossCont(uint8_t* out, const uint8_t* in, int32_t width, int32_t stride, bool negate);
    bool CrossFinish(uint8_t* out, int32_t width, int32_t stride, bool negate);
    // One output row from its centre line and the lines above and below (null when absent).
    void CrossRow(uint8_t* out, const uint8_t* up, const uint8_t* centre, const uint8_t* down, int32_t width,
                  int32_t stride, bool negate) const;
};

class CEdgeFunc2 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc3 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc4 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc5 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc6 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc7 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc8 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFunc9 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFuncA : public CEdgeFuncOn { public: bool MakeLevelTable() override; };

// Colour-line kernels of the line-order colour kernel (the green and blue ones share the
// red one's table; strength 2 is the identity CEdgeFuncR2).
class CEdgeFuncR1 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFuncR3 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFuncR4 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFuncR5 : public CEdgeFuncOn { public: bool MakeLevelTable() override; };
class CEdgeFuncG1 : public CEdgeFuncR1 {};
class CEdgeFuncG3 : public CEdgeFuncR3 {};
class CEdgeFuncG4 : public CEdgeFuncR4 {};
class CEdgeFuncG5 : public CEdgeFuncR5 {};
class CEdgeFuncB1 : public CEdgeFuncR1 {};
class CEdgeFuncB3 : public CEdgeFuncR3 {};
class CEdgeFuncB4 : public CEdgeFuncR4 {};
class CEdgeFuncB5 : public CEdgeFuncR5 {};

// The six parameters of the parameter-driven kernels: the record's block when both divisors
// are nonzero, else EDGEPARAM_DEFAULT.
struct EdgeParameters {
    int32_t p[6];
    explicit EdgeParameters(const tagEDGEINFO& record);
    int32_t Value(int32_t i) const;
};

// Grey kernel whose table comes from the record's parameter block.
class CEdgeFuncV3 : public CEdgeFuncOn {
public:
    explicit CEdgeFuncV3(const tagEDGEINFO& record) : m_params(record) {}
    bool MakeLevelTable() override;

private:
    EdgeParameters m_params;
};

// Level tables shared with the interleaved colour kernels of the same strength.
namespace EdgeTables {
int32_t Level2(int32_t i);
int32_t Level3(int32_t i);
int32_t Level4(int32_t i);
int32_t Level5(int32_t i);
}  // namespace EdgeTables
