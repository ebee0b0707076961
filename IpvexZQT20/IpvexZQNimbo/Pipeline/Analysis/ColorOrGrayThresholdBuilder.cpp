/*
 * Builds a 256-entry table by taking each grey level through the tone curve, lowering the output
 * by a relative amount, and mapping it back; the distance travelled is the entry. The base class
 * validates the sensitivity and asks the derived class for the offset, which increases with the
 * level.
 */
#include "Pipeline/Analysis/ColorOrGrayThresholdBuilder.h"

#include <algorithm>
#include <cmath>

namespace Kdi::Ipvex {

namespace {
constexpr double kCurveScale = 391;
constexpr double kCurveShift = 103;
constexpr double kExponent = 2.2;
constexpr double kLinearSlope = 1.333;
constexpr double kLinearInputEnd = 24;   // gmm is linear up to this input
constexpr double kLinearOutputEnd = 32;  // gmminv is linear up to this output
constexpr double kDarkFloor = 45;        // curve outputs at or below keep their own level
constexpr double kDarkSpread = 5;
}  // namespace

ColorOrGrayThresholdBuilder::~ColorOrGrayThresholdBuilder() = default;

int ColorOrGrayThresholdBuilder::GetOffset(double* out, int32_t level) const {
    // A stored sensitivity of 0 is still 0 after this substitution and is refused below. The
    // accepted levels are 1 to 7.
    if (level == 0) level = m_lSensitivity;
    if (level <= 0) return kOffsetBadLevel;
    if (level > getMaxSensitivity() - getMinSensitivity() + 1) return kOffsetLevelTooHigh;
    if (out) *out = getOffsetTable(level);
    return kOffsetOk;
}

ColorOrGrayThresholdBuilderImp::ColorOrGrayThresholdBuilderImp(int32_t sensitivity, int32_t offsetTableSet) {
    m_lSensitivity = sensitivity;
    m_lOffsetTableSet = offsetTableSet;
}

bool ColorOrGrayThresholdBuilderImp::SetGammaTable(const unsigned char*, int) { return false; }

double ColorOrGrayThresholdBuilderImp::getOffsetTable(int32_t level) const {
    const int32_t set = m_lOffsetTableSet >= 0 && m_lOffsetTableSet < kOffsetSets ? m_lOffsetTableSet : 0;
    return y_offsetTable[set * 8 + std::clamp(level, 0, 7)];
}

double ColorOrGrayThresholdBuilderImp::gmm(double x) const {
    // Input 255 gives 288.5, so callers needing a byte range must cap the result themselves.
    if (x > kLinearInputEnd) return kCurveScale * std::pow(x / 255.0, 1.0 / kExponent) - kCurveShift + 0.5;
    return x * kLinearSlope;
}

// The switch at 32 matches the curve's switch at input 24, where the straight part reaches 31.992.
// Change the constants of both functions together, or the round trip no longer returns its input.
double ColorOrGrayThresholdBuilderImp::gmminv(double y) const {
    if (y > kLinearOutputEnd) return 255.0 * std::pow((y + kCurveShift - 0.5) / kCurveScale, kExponent);
    return y / kLinearSlope;
}

bool ColorOrGrayThresholdBuilderImp::BuildThreshold(unsigned char* table, int count) {
    if (!table || count != 256) return false;
    double offset = 0;
    // Refusal comes before the first write, so the caller's table is left untouched.
    if (GetOffset(&offset, m_lSensitivity) != kOffsetOk) return false;
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>(i);
        const double g = std::min(gmm(i), 255.0);
        // This also keeps the divisor below above zero.
        if (g <= kDarkFloor) continue;
        const double g2 = g - (kDarkSpread / (g - kDarkFloor) + offset) * g;
        // Just above 45 the spread term outweighs the level itself: g = 46 loses at least 5 * 46 =
        // 230. Such levels keep their own value.
        if (g2 < 0) continue;
        // For i = 255 at sensitivity 1, g is capped to 255 and g2 is about 248.67, which maps back
        // to about 201.3, so the entry becomes 54.
        const double v = std::trunc(i - gmminv(g2) + 0.5);
        table[i] = static_cast<unsigned char>(std::clamp(v, 0.0, static_cast<double>(i)));
    }
    return true;
}

}  // namespace Kdi::Ipvex
