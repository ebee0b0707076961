// Edge emphasis of colour pages whose three samples stand side by side (red first): every
// channel is filtered by itself with the cross of CEdgeFuncOn, its neighbours being the same
// channel of the pixels before and after and of the same pixel in the rows above and below.
// CEdgeFuncColorRGBAve negates the weights, so its classes move each sample towards the mean
// of its neighbours (the softening levels).
#pragma once

#include "Enhance/Edge/CEdgeFuncOn.h"

class CEdgeFuncColorRGB : public CEdgeFuncOn {
public:
    bool LineStart1(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineStart2(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineCont(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineFinish(uint8_t* out, const uint8_t* in, int32_t width) override;
};

class CEdgeFuncColorRGB1 : public CEdgeFuncColorRGB { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGB2 : public CEdgeFuncColorRGB { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGB3 : public CEdgeFuncColorRGB { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGB4 : public CEdgeFuncColorRGB { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGB5 : public CEdgeFuncColorRGB { public: bool MakeLevelTable() override; };
class CEdgeFuncColorV2RGB4 : public CEdgeFuncColorRGB1 {};
class CEdgeFuncColorV2RGB5 : public CEdgeFuncColorRGB3 {};

class CEdgeFuncColorV3RGB : public CEdgeFuncColorRGB {
public:
    explicit CEdgeFuncColorV3RGB(const tagEDGEINFO& record) : m_params(record) {}
    bool MakeLevelTable() override;

private:
    EdgeParameters m_params;
};

class CEdgeFuncColorRGBAve : public CEdgeFuncOn {
public:
    bool MakeLevelTable() override;
    bool LineStart1(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineStart2(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineCont(uint8_t* out, const uint8_t* in, int32_t width) override;
    bool LineFinish(uint8_t* out, const uint8_t* in, int32_t width) override;
};

class CEdgeFuncColorRGBAvg_Th1Div8 : public CEdgeFuncColorRGBAve { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGBAvg_Th192Div8_Th1Div16 : public CEdgeFuncColorRGBAve { public: bool MakeLevelTable() override; };
class CEdgeFuncColorRGBAvg_Th1Div16 : public CEdgeFuncColorRGBAve { public: bool MakeLevelTable() override; };
class CEdgeFuncColorV2RGB1 : public CEdgeFuncColorRGBAvg_Th1Div8 {};
class CEdgeFuncColorV2RGB2 : public CEdgeFuncColorRGBAvg_Th192Div8_Th1Div16 {};
class CEdgeFuncColorV2RGB3 : public CEdgeFuncColorRGBAvg_Th1Div16 {};
