// The data source's capability description tables: the TWAIN basics every data source
// offers (general table), this scanner's capabilities with its custom ones and the back-
// side twins of the tone settings (device table), and the list of capabilities the
// settings window resets.
#pragma once

#include <cstdint>

#include "CapTwain.h"
#include "CapTypes.h"

// One capability the settings window resets; simpleReset marks those reset before a scan
// in its simple mode as well.
struct SUIRelatedCap {
    uint16_t capId;
    uint16_t simpleReset;
};

KD_CAP_EXPORT extern const SMakeCapDesc sGeneralCapDesc[];
KD_CAP_EXPORT extern const uint32_t CAPDESC_COUNT;
KD_CAP_EXPORT extern const SMakeCapDesc sZQDSCapDesc[];
KD_CAP_EXPORT extern const uint32_t ZQDSCAPDESC_COUNT;
KD_CAP_EXPORT extern const SUIRelatedCap sUIRelatedCaps[];
KD_CAP_EXPORT extern const uint32_t sUIRelatedCapsCount;

// Paper ids of CCAP_KDIM_PAPERSIZE besides the built-in papers of the bundle's paper table.
inline constexpr int32_t kPaperUserArea = -1;   // the user's own scan area (maximum size)
inline constexpr int32_t kPaperCustom = -2;     // a named custom paper (or detection)
// Built-in paper ids that map to TWAIN supported sizes.
inline constexpr int32_t kPaperA4 = 0;
inline constexpr int32_t kPaperA5 = 1;
inline constexpr int32_t kPaperA6 = 3;
inline constexpr int32_t kPaperJISB5 = 5;
inline constexpr int32_t kPaperJISB6 = 6;
inline constexpr int32_t kPaperUSLegal = 8;
inline constexpr int32_t kPaperUSLetter = 9;
