/*
 * Supplies the line steps and level tables for colour whose samples lie side by side. The line
 * methods forward to the shared cross routines with a sample step of 3, and their last flag sets
 * the averaging family apart from the sharpening one. Below these two bases the classes differ
 * only in MakeLevelTable, which turns a weighted sum into the correction for a sample.
 */
#include "Enhance/Edge/CEdgeFuncColorRGB.h"

#include <cstdlib>

bool CEdgeFuncColorRGB::LineStart1(uint8_t*, const uint8_t* in, int32_t width) { return CrossStart1(in, width, 3); }
bool CEdgeFuncColorRGB::LineStart2(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossStart2(out, in, width, 3, false);
}
bool CEdgeFuncColorRGB::LineCont(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossCont(out, in, width, 3, false);
}
bool CEdgeFuncColorRGB::LineFinish(uint8_t* out, const uint8_t*, int32_t width) {
    return CrossFinish(out, width, 3, false);
}

// Every correction is 0, so this level leaves sample values as they are.
bool CEdgeFuncColorRGB1::MakeLevelTable() { return BuildLevelTable(kTableHalf, [](int32_t) { return 0; }); }
bool CEdgeFuncColorRGB2::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level2); }
bool CEdgeFuncColorRGB3::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level3); }
bool CEdgeFuncColorRGB4::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level4); }
bool CEdgeFuncColorRGB5::MakeLevelTable() { return BuildLevelTable(kTableHalf, EdgeTables::Level5); }

bool CEdgeFuncColorV3RGB::MakeLevelTable() {
    // The parameters are read only while the table is built; a later change to them would need a
    // new table.
    return BuildLevelTable(kTableHalf, [this](int32_t i) { return m_params.Value(i); });
}

bool CEdgeFuncColorRGBAve::MakeLevelTable() {
    // Sums up to 192 either way are ignored. 193 gives 24 and -200 gives -25, as integer division
    // cuts towards zero.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 193 ? 0 : i / 8; });
}
bool CEdgeFuncColorRGBAve::LineStart1(uint8_t*, const uint8_t* in, int32_t width) {
    return CrossStart1(in, width, 3);
}
bool CEdgeFuncColorRGBAve::LineStart2(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossStart2(out, in, width, 3, true);
}
bool CEdgeFuncColorRGBAve::LineCont(uint8_t* out, const uint8_t* in, int32_t width) {
    return CrossCont(out, in, width, 3, true);
}
bool CEdgeFuncColorRGBAve::LineFinish(uint8_t* out, const uint8_t*, int32_t width) {
    return CrossFinish(out, width, 3, true);
}

bool CEdgeFuncColorRGBAvg_Th1Div8::MakeLevelTable() {
    // The division already yields 0 below 8, so the first sum with an effect is 8, which gives 1.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 2 ? 0 : i / 8; });
}
bool CEdgeFuncColorRGBAvg_Th192Div8_Th1Div16::MakeLevelTable() {
    return BuildLevelTable(kTableHalf, [](int32_t i) {
        const int32_t a = std::abs(i);
        // The correction jumps at the threshold: 192 gives 12 and 193 gives 24.
        return a < 2 ? 0 : (a < 193 ? i / 16 : i / 8);
    });
}
bool CEdgeFuncColorRGBAvg_Th1Div16::MakeLevelTable() {
    // Sums have no effect until 16, which gives 1.
    return BuildLevelTable(kTableHalf, [](int32_t i) { return std::abs(i) < 2 ? 0 : i / 16; });
}
