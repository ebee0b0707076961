// The image-filter parameters: the final filter that the data source applies to a finished
// page, and the preview filter of the settings window. One field per key of the parameter
// dictionary ("Brightness", "Contrast", ...), with the dictionary's defaults; a gamma table
// is present only when its flag is set.
#pragma once

#include <array>
#include <cstdint>

struct SImageFilterParam {
    int32_t Brightness = 0;       // 1..255; 0: none
    int32_t Contrast = 0;         // contrast index 1..7; 0: none
    uint32_t CheckBlankPage = 0;  // low 16 bits on, high 16 bits sensitivity
    int32_t GrayToBin = -1;       // -1 keep grey; 0 fixed threshold, 1 error diffusion, 8 text
    int32_t Inverse = 0;
    bool hasGrayGammaTable = false;
    bool hasRedGammaTable = false;
    bool hasGreenGammaTable = false;
    bool hasBlueGammaTable = false;
    std::array<uint8_t, 256> GrayGammaTable{};
    std::array<uint8_t, 256> RedGammaTable{};
    std::array<uint8_t, 256> GreenGammaTable{};
    std::array<uint8_t, 256> BlueGammaTable{};
    uint32_t EmphasisEdge = 0;    // low 16 bits on, high 16 bits level
    int32_t Orientation = 1;      // 1 upright, 2..4 quarter turns
    int32_t ColorSaturation = 0;
    int32_t TextImageDirection = 0;
    int32_t AutoResolution = 0;
    int32_t EPubFilter = 0;

    bool HasGammaTable() const {
        return hasGrayGammaTable || hasRedGammaTable || hasGreenGammaTable || hasBlueGammaTable;
    }
};
