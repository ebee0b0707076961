/*
 * Turns the preview's dictionary into the driver's filter record and converts between tone values
 * and slider indexes. The record starts from its own defaults, and each number is read with the
 * field's present value as the fallback. The two index functions undo each other for the same
 * positive step.
 */
#include "ui/ZQToneFilterParam.h"

#include <cmath>
#include <cstring>

namespace {

int32_t Int32(const QVariantMap& d, const QString& key, int32_t absent) {
    const auto it = d.constFind(key);
    if (it == d.constEnd()) return absent;
    // Wide numbers wrap to their low 32 bits, as a 32-bit conversion of a stored number does.
    return int32_t(uint32_t(it->toLongLong()));
}

// Leaves out untouched when it returns false, so the record keeps its default table and its has
// flag tells that none was given.
bool Table(const QVariantMap& d, const QString& key, std::array<uint8_t, 256>& out) {
    const auto it = d.constFind(key);
    if (it == d.constEnd()) return false;
    const QByteArray bytes = it->toByteArray();
    if (bytes.size() != 256) return false;
    std::memcpy(out.data(), bytes.constData(), 256);
    return true;
}

}  // namespace

QString ZQToneGammaTableKey(int channel) {
    switch (channel) {
    case 0: return ZQToneKey::GrayGammaTable;
    case 1: return ZQToneKey::RedGammaTable;
    case 2: return ZQToneKey::GreenGammaTable;
    case 3: return ZQToneKey::BlueGammaTable;
    default: return {};
    }
}

SImageFilterParam ZQToneImageFilterParam(const QVariantMap& d) {
    SImageFilterParam f;
    f.Brightness = Int32(d, ZQToneKey::Brightness, f.Brightness);
    f.Contrast = Int32(d, ZQToneKey::Contrast, f.Contrast);
    f.GrayToBin = Int32(d, ZQToneKey::GrayToBin, f.GrayToBin);
    f.Inverse = Int32(d, ZQToneKey::Inverse, f.Inverse);
    f.hasGrayGammaTable = Table(d, ZQToneKey::GrayGammaTable, f.GrayGammaTable);
    f.hasRedGammaTable = Table(d, ZQToneKey::RedGammaTable, f.RedGammaTable);
    f.hasGreenGammaTable = Table(d, ZQToneKey::GreenGammaTable, f.GreenGammaTable);
    f.hasBlueGammaTable = Table(d, ZQToneKey::BlueGammaTable, f.BlueGammaTable);
    f.EmphasisEdge = uint32_t(Int32(d, ZQToneKey::EmphasisEdge, int32_t(f.EmphasisEdge)));
    f.Orientation = Int32(d, ZQToneKey::Orientation, f.Orientation);
    f.ColorSaturation = Int32(d, ZQToneKey::ColorSaturation, f.ColorSaturation);
    f.TextImageDirection = Int32(d, ZQToneKey::TextImageDirection, f.TextImageDirection);
    f.AutoResolution = Int32(d, ZQToneKey::AutoResolution, f.AutoResolution);
    f.EPubFilter = Int32(d, ZQToneKey::EPubFilter, f.EPubFilter);
    f.CheckBlankPage = uint32_t(Int32(d, ZQToneKey::CheckBlankPage, int32_t(f.CheckBlankPage)));
    return f;
}

int32_t ZQToneSliderIndex(double value, double step) {
    // Written as a negation so that a NaN step is turned away as well as zero and negative ones.
    if (!(step > 0)) return 0;
    // Indexes count from 1 at -1000, and the extra half rounds to the nearest step. With a step of
    // 250, value 0 gives 4 + 1.5 = 5.5, so index 5.
    return int32_t(std::trunc((value + 1000.0) / step + 1.5));
}

float ZQToneValueOfIndex(int32_t index, float step) {
    // With a step of 250, index 5 gives 4 * 250 - 1000 = 0.
    return std::trunc(float(index - 1) * step - 1000.0f);
}
