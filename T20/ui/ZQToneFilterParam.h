// The image-filter parameter dictionary as the settings window builds it for the preview,
// and the tone controls' slider indexes.
//
// The dictionary maps the driver's key names to integers (32-bit) and 256-byte tables; keys
// that do not apply are absent. ZQToneImageFilterParam turns it into the driver's record,
// whose defaults stand for the absent keys.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>

#include "ImageFilterParam.h"

namespace ZQToneKey {
inline const QString Brightness = QStringLiteral("Brightness");
inline const QString Contrast = QStringLiteral("Contrast");
inline const QString GrayToBin = QStringLiteral("GrayToBin");
inline const QString Inverse = QStringLiteral("Inverse");
inline const QString GrayGammaTable = QStringLiteral("GrayGammaTable");
inline const QString RedGammaTable = QStringLiteral("RedGammaTable");
inline const QString GreenGammaTable = QStringLiteral("GreenGammaTable");
inline const QString BlueGammaTable = QStringLiteral("BlueGammaTable");
inline const QString EmphasisEdge = QStringLiteral("EmphasisEdge");
inline const QString Orientation = QStringLiteral("Orientation");
inline const QString ColorSaturation = QStringLiteral("ColorSaturation");
inline const QString TextImageDirection = QStringLiteral("TextImageDirection");
inline const QString AutoResolution = QStringLiteral("AutoResolution");
inline const QString EPubFilter = QStringLiteral("EPubFilter");
inline const QString CheckBlankPage = QStringLiteral("CheckBlankPage");
}  // namespace ZQToneKey

// Key of the gamma table of front channel 0 to 3 (grey, red, green, blue); empty otherwise.
QString ZQToneGammaTableKey(int channel);

// The driver's record of a dictionary. Numbers are read as 32-bit integers; a table is
// taken only when it holds exactly 256 bytes (a table of another length is left out).
SImageFilterParam ZQToneImageFilterParam(const QVariantMap& dictionary);

// Slider index of a tone capability's value: trunc((value + 1000) / step + 1.5) in double
// precision. A step that is not positive gives 0 (no index).
int32_t ZQToneSliderIndex(double value, double step);
// Value of a slider index: trunc((index - 1) * step - 1000) in single precision.
float ZQToneValueOfIndex(int32_t index, float step);

// The contrast levels the driver puts in place of the contrast slider index 0 to 7.
inline constexpr int32_t kZQToneContrastLevels[8] = {0, 1, 43, 85, 128, 170, 212, 255};
