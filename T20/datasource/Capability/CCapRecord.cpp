#include "CCapRecord.h"

#include <bit>
#include <cstring>
#include <iterator>

#include <QtGlobal>

#include "CCapPool.h"
#include "CapTwain.h"
#include "CapValueFunctions.h"

namespace {

enum class EField : uint8_t {
    Signed,    // little-endian, 2 or 4 bytes, read with the signed getter
    Unsigned,  // little-endian, 2 or 4 bytes, read with the unsigned getter
    Float,     // big-endian IEEE single precision
    Item,      // the capability's whole item
};

// What a restored value must be. A record is read back from a file anyone may have
// damaged, and a value no part of the system would store can stall every later scan (a
// transfer count of 0, an area of two billion lines), so each field is checked before it
// is stored.
enum class ECheck : uint8_t {
    Capability,  // the capability's own enumeration or range decides
    Limits,      // lo <= value <= hi
    Count,       // -1 (as many as there are) or 1 .. hi
    Name,        // a name item: its length byte within the item (the favourite may carry 255)
    Table,       // a tone table: every byte is a level
};

struct SRecordField {
    uint16_t offset;
    uint16_t size;
    EField kind;
    uint16_t capId;
    const char* name;
    ECheck check;
    double lo;
    double hi;
};

constexpr uint16_t Back(uint16_t capId) { return kdBackSideCap(capId); }

// The longest document the scanner takes (3 m) in 1/1200 inch: the largest scan area.
constexpr double kLongestArea = 141732;
// Characters a name item holds (UTF-16 after the length byte), and the favourite's marker
// for the open snapshot.
constexpr uint8_t kNameCharacters = 32;
constexpr uint8_t kSnapshotMarker = 255;

constexpr ECheck kCap = ECheck::Capability;
constexpr ECheck kLim = ECheck::Limits;

// In record order; the gaps between fields are padding. The limits are the widest values
// the settings window, the application or a host negotiating through the handlers store.
constexpr SRecordField kFields[] = {
    {0, 2, EField::Signed, CAP_XFERCOUNT, "CAP_XFERCOUNT", ECheck::Count, -1, 32767},
    // The area's corner may lie before the paper's edge (the scan clamps it there).
    {4, 4, EField::Signed, CCAP_KDIM_SCANAREA_X, "CCAP_KDIM_SCANAREA_X", kLim, -kLongestArea, kLongestArea},
    {8, 4, EField::Signed, CCAP_KDIM_SCANAREA_Y, "CCAP_KDIM_SCANAREA_Y", kLim, -kLongestArea, kLongestArea},
    {12, 4, EField::Signed, CCAP_KDIM_SCANAREA_WIDTH, "CCAP_KDIM_SCANAREA_WIDTH", kLim, 0, kLongestArea},
    {16, 4, EField::Signed, CCAP_KDIM_SCANAREA_HEIGHT, "CCAP_KDIM_SCANAREA_HEIGHT", kLim, 0, kLongestArea},
    {20, 4, EField::Signed, CCAP_KDIM_UNIT, "CCAP_KDIM_UNIT", kLim, 0, 2},
    {24, 4, EField::Signed, CCAP_KDIM_CUSTOM_SCANAREA, "CCAP_KDIM_CUSTOM_SCANAREA", kLim, 0, 1},
    {28, 4, EField::Signed, CCAP_KDI_MARGINLENGTH, "CCAP_KDI_MARGINLENGTH", kLim, -100, 100},
    {32, 2, EField::Unsigned, ICAP_PIXELTYPE, "ICAP_PIXELTYPE", kCap, 0, 0},
    {34, 34, EField::Item, ICAP_HALFTONES, "ICAP_HALFTONES", kCap, 0, 0},
    {68, 4, EField::Signed, CCAP_KDI_TEXTENHANCE, "CCAP_KDI_TEXTENHANCE", kLim, 0, 1},
    {72, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE, "CCAP_KDI_DETECTPAGETYPE", kLim, 0, 1},
    {76, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_THRESHOLD, "CCAP_KDI_DETECTPAGETYPE_THRESHOLD", kLim, 0, 255},
    {80, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_AMOUNT, "CCAP_KDI_DETECTPAGETYPE_AMOUNT", kLim, 0, 255},
    {84, 4, EField::Signed, CCAP_KDIM_DETECTPAGETYPE_BWMODE, "CCAP_KDIM_DETECTPAGETYPE_BWMODE", kLim, 0, 2},
    {88, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_MODE, "CCAP_KDI_DETECTPAGETYPE_MODE", kLim, 0, 2},
    {92, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, "CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD", kLim, 0, 255},
    {96, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, "CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT", kLim, 0, 255},
    {100, 4, EField::Signed, CCAP_KDI_EPUBFILTER, "CCAP_KDI_EPUBFILTER", kLim, 1, 255},
    {104, 2, EField::Unsigned, ICAP_XRESOLUTION, "ICAP_XRESOLUTION", kCap, 0, 0},
    {106, 2, EField::Unsigned, CCAP_KDI_AUTORESOLUTION, "CCAP_KDI_AUTORESOLUTION", kLim, 0, 1},
    {108, 2, EField::Unsigned, CAP_DUPLEXENABLED, "CAP_DUPLEXENABLED", kLim, 0, 1},
    {112, 4, EField::Signed, CCAP_KDI_BLANKSKIP, "CCAP_KDI_BLANKSKIP", kLim, 0, 1},
    {116, 4, EField::Signed, CCAP_KDI_FOLDLARGESIZE, "CCAP_KDI_FOLDLARGESIZE", kLim, 0, 1},
    {120, 4, EField::Signed, CCAP_KDI_BLANKSKIPSLICE3, "CCAP_KDI_BLANKSKIPSLICE3", kLim, 0, 0xFFFF},
    {124, 4, EField::Signed, CCAP_KDIM_PAPERSIZE, "CCAP_KDIM_PAPERSIZE", kLim, -2, 255},
    {128, 4, EField::Signed, CCAP_KDI_DETECTPAGESIZE, "CCAP_KDI_DETECTPAGESIZE", kLim, 0, 1},
    {132, 66, EField::Item, CCAP_KDIM_CUSTOMPAGESIZENAME, "CCAP_KDIM_CUSTOMPAGESIZENAME", ECheck::Name, 0, 0},
    {200, 4, EField::Signed, CCAP_KDI_DESKEW, "CCAP_KDI_DESKEW", kLim, 0, 1},
    {204, 4, EField::Signed, CCAP_KDI_REDUCE_MOIRE, "CCAP_KDI_REDUCE_MOIRE", kLim, 1, 3},
    {208, 2, EField::Unsigned, CCAP_KDI_REMOVESHADOW, "CCAP_KDI_REMOVESHADOW", kLim, 0, 1},
    {210, 2, EField::Unsigned, CCAP_KDI_COLORSATURATION, "CCAP_KDI_COLORSATURATION", kLim, 0, 1},
    {212, 4, EField::Float, ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS", kCap, 0, 0},
    {216, 4, EField::Float, Back(ICAP_BRIGHTNESS), "back ICAP_BRIGHTNESS", kCap, 0, 0},
    {220, 2, EField::Unsigned, CCAP_KDIM_BACKBRIGHTNESSENABLED, "CCAP_KDIM_BACKBRIGHTNESSENABLED", kLim, 0, 1},
    {224, 4, EField::Float, ICAP_CONTRAST, "ICAP_CONTRAST", kCap, 0, 0},
    {228, 4, EField::Float, Back(ICAP_CONTRAST), "back ICAP_CONTRAST", kCap, 0, 0},
    {232, 2, EField::Unsigned, CCAP_KDIM_BACKCONTRASTENABLED, "CCAP_KDIM_BACKCONTRASTENABLED", kLim, 0, 1},
    {236, 4, EField::Signed, CCAP_KDI_TEXTENHANCE_BRIGHTNESS, "CCAP_KDI_TEXTENHANCE_BRIGHTNESS", kLim, 0, 255},
    {240, 4, EField::Signed, CCAP_KDI_TEXTENHANCE_CONTRAST, "CCAP_KDI_TEXTENHANCE_CONTRAST", kLim, 0, 255},
    {244, 4, EField::Signed, CCAP_KDI_EDGEEMPHASIS, "CCAP_KDI_EDGEEMPHASIS", kLim, 0, 7},
    {248, 4, EField::Signed, CCAP_KDI_DATAORIENTATION, "CCAP_KDI_DATAORIENTATION", kLim, 1, 4},
    {252, 4, EField::Signed, CCAP_KDI_REVERSESCANTYPE, "CCAP_KDI_REVERSESCANTYPE", kLim, 0, 1},
    {256, 4, EField::Signed, CCAP_KDI_RECOGNIZE_DIRECTION, "CCAP_KDI_RECOGNIZE_DIRECTION", kLim, 0, 1},
    {260, 4, EField::Signed, CCAP_KDI_BLEEDTHROUGH, "CCAP_KDI_BLEEDTHROUGH", kLim, 0, 1},
    {264, 4, EField::Signed, CCAP_KDI_BLEEDTHROUGH_THRESHOLD, "CCAP_KDI_BLEEDTHROUGH_THRESHOLD", kLim, 0, 255},
    {268, 4, EField::Signed, CCAP_KDI_DROPOUT, "CCAP_KDI_DROPOUT", kLim, 0, 3},
    {272, 4, EField::Signed, CCAP_KDI_COLORENHANCE, "CCAP_KDI_COLORENHANCE", kLim, 0, 3},
    {276, 4, EField::Signed, Back(CCAP_KDI_DROPOUT), "back CCAP_KDI_DROPOUT", kLim, 0, 3},
    {280, 4, EField::Signed, Back(CCAP_KDI_COLORENHANCE), "back CCAP_KDI_COLORENHANCE", kLim, 0, 3},
    {284, 4, EField::Signed, CCAP_KDI_FEEDER_JAMLESS, "CCAP_KDI_FEEDER_JAMLESS", kLim, 0, 1},
    {288, 4, EField::Signed, CCAP_KDI_DETECTDBLFEED_LENGTH, "CCAP_KDI_DETECTDBLFEED_LENGTH", kLim, 0, 1},
    {292, 4, EField::Signed, CCAP_KDI_DETECTDBLFEED_ULTRASONIC, "CCAP_KDI_DETECTDBLFEED_ULTRASONIC", kLim, 0, 1},
    {296, 4, EField::Signed, CCAP_KDI_MANUALFEED, "CCAP_KDI_MANUALFEED", kLim, 0, 3},
    {300, 4, EField::Signed, CCAP_KDI_AUTOSTARTDELAY, "CCAP_KDI_AUTOSTARTDELAY", kLim, 0, 600},
    {304, 2, EField::Unsigned, CCAP_KDI_ROTATEFEEDINGDIRECTION, "CCAP_KDI_ROTATEFEEDINGDIRECTION", kLim, 0, 1},
    {308, 4, EField::Signed, CCAP_KDI_PRESCAN, "CCAP_KDI_PRESCAN", kLim, -1, 1},
    {312, 256, EField::Item, CCAP_KDIM_GRAYCURVE, "CCAP_KDIM_GRAYCURVE", ECheck::Table, 0, 0},
    {568, 256, EField::Item, CCAP_KDIM_REDCURVE, "CCAP_KDIM_REDCURVE", ECheck::Table, 0, 0},
    {824, 256, EField::Item, CCAP_KDIM_GREENCURVE, "CCAP_KDIM_GREENCURVE", ECheck::Table, 0, 0},
    {1080, 256, EField::Item, CCAP_KDIM_BLUECURVE, "CCAP_KDIM_BLUECURVE", ECheck::Table, 0, 0},
    {1336, 256, EField::Item, Back(CCAP_KDIM_GRAYCURVE), "back CCAP_KDIM_GRAYCURVE", ECheck::Table, 0, 0},
    {1592, 256, EField::Item, Back(CCAP_KDIM_REDCURVE), "back CCAP_KDIM_REDCURVE", ECheck::Table, 0, 0},
    {1848, 256, EField::Item, Back(CCAP_KDIM_GREENCURVE), "back CCAP_KDIM_GREENCURVE", ECheck::Table, 0, 0},
    {2104, 256, EField::Item, Back(CCAP_KDIM_BLUECURVE), "back CCAP_KDIM_BLUECURVE", ECheck::Table, 0, 0},
    {2360, 4, EField::Float, CCAP_KDIM_GRAYGAMMA, "CCAP_KDIM_GRAYGAMMA", kLim, 0.1, 10},
    {2364, 4, EField::Float, CCAP_KDIM_REDGAMMA, "CCAP_KDIM_REDGAMMA", kLim, 0.1, 10},
    {2368, 4, EField::Float, CCAP_KDIM_GREENGAMMA, "CCAP_KDIM_GREENGAMMA", kLim, 0.1, 10},
    {2372, 4, EField::Float, CCAP_KDIM_BLUEGAMMA, "CCAP_KDIM_BLUEGAMMA", kLim, 0.1, 10},
    {2376, 4, EField::Float, Back(CCAP_KDIM_GRAYGAMMA), "back CCAP_KDIM_GRAYGAMMA", kLim, 0.1, 10},
    {2380, 4, EField::Float, Back(CCAP_KDIM_REDGAMMA), "back CCAP_KDIM_REDGAMMA", kLim, 0.1, 10},
    {2384, 4, EField::Float, Back(CCAP_KDIM_GREENGAMMA), "back CCAP_KDIM_GREENGAMMA", kLim, 0.1, 10},
    {2388, 4, EField::Float, Back(CCAP_KDIM_BLUEGAMMA), "back CCAP_KDIM_BLUEGAMMA", kLim, 0.1, 10},
    {2392, 4, EField::Signed, CCAP_KDIM_GAMMAMODE, "CCAP_KDIM_GAMMAMODE", kLim, 0, 2},
    {2396, 4, EField::Unsigned, CCAP_KDIM_GAMMAMETHOD, "CCAP_KDIM_GAMMAMETHOD", kLim, 0, 0xFF},
    {2400, 66, EField::Item, CCAP_KDIM_CUSTOMGAMMANAME, "CCAP_KDIM_CUSTOMGAMMANAME", ECheck::Name, 0, 0},
    {2466, 66, EField::Item, CCAP_KDIM_FAVORITENAME, "CCAP_KDIM_FAVORITENAME", ECheck::Name, 0, 0},
};

static_assert(kFields[std::size(kFields) - 1].offset + kFields[std::size(kFields) - 1].size == CCapRecord::kSize,
              "the last field ends the record");

void PutLE(uint8_t* at, uint32_t value, uint16_t size) {
    for (uint16_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE(const uint8_t* at, uint16_t size) {
    uint32_t value = 0;
    for (uint16_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

void PutFloatBE(uint8_t* at, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

float GetFloatBE(const uint8_t* at) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | at[i];
    return std::bit_cast<float>(bits);
}

bool Acceptable(const SRecordField& field, double value) {
    switch (field.check) {
    case ECheck::Limits:
        return field.lo <= value && value <= field.hi;  // NaN fails both
    case ECheck::Count:
        return value == -1 || (1 <= value && value <= field.hi);
    default:
        return true;  // the capability's setter decides
    }
}

bool ItemAcceptable(const SRecordField& field, const uint8_t* item) {
    if (field.check != ECheck::Name) return true;
    return item[0] <= kNameCharacters || (field.capId == CCAP_KDIM_FAVORITENAME && item[0] == kSnapshotMarker);
}

// The capability goes back to its default, and the log says which value was dropped: the
// rest of the record stays as the user left it.
void RestoreDefault(CCapPool* pool, const SRecordField& field, double value) {
    if (pool->GetCapability(field.capId) == nullptr) return;
    ResetCapValue(pool, field.capId);
    if (field.kind == EField::Item)
        qWarning("Saved scan settings: %s is damaged; using its default", field.name);
    else
        qWarning("Saved scan settings: %s = %g is not a value it takes; using its default", field.name, value);
}

}  // namespace

std::vector<uint8_t> CCapRecord::FlattenCapabilities(CCapPool* pool, int32_t* version) {
    std::vector<uint8_t> record(kSize, 0);
    for (const SRecordField& field : kFields) {
        uint8_t* at = record.data() + field.offset;
        switch (field.kind) {
        case EField::Signed:
            PutLE(at, static_cast<uint32_t>(GetCapSIntValue(pool, field.capId)), field.size);
            break;
        case EField::Unsigned:
            PutLE(at, GetCapUIntValue(pool, field.capId), field.size);
            break;
        case EField::Float:
            PutFloatBE(at, GetCapFloatValue(pool, field.capId));
            break;
        case EField::Item:
            // A capability whose item is not this field's size leaves the field zero.
            if (GetCapItemSize(pool, field.capId) == field.size) GetCapStrValueBounded(pool, field.capId, at, field.size);
            break;
        }
    }
    if (version != nullptr) *version = kVersion;
    return record;
}

void CCapRecord::UnflattenCapabilities(CCapPool* pool, const uint8_t* data, size_t size, int32_t version) {
    if (pool == nullptr || data == nullptr || version != kVersion || size < kSize) return;
    for (const SRecordField& field : kFields) {
        const uint8_t* at = data + field.offset;
        bool stored = false;
        double number = 0;
        switch (field.kind) {
        case EField::Signed: {
            const uint32_t word = GetLE(at, field.size);
            number = field.size == 2 ? double(static_cast<int16_t>(word)) : double(static_cast<int32_t>(word));
            // A 2-byte field goes in zero-extended: its INT16 capability keeps the low bits.
            if (Acceptable(field, number))
                stored = field.size == 2 ? SetCapUIntValue(pool, field.capId, word) != 0
                                         : SetCapSIntValue(pool, field.capId, static_cast<int32_t>(word)) != 0;
            break;
        }
        case EField::Unsigned: {
            const uint32_t word = GetLE(at, field.size);
            number = word;
            stored = Acceptable(field, number) && SetCapUIntValue(pool, field.capId, word) != 0;
            if (field.capId == ICAP_XRESOLUTION) {
                if (stored) stored = SetCapUIntValue(pool, ICAP_YRESOLUTION, word) != 0;
                if (!stored) ResetCapValue(pool, ICAP_YRESOLUTION);
            }
            break;
        }
        case EField::Float: {
            const float value = GetFloatBE(at);
            number = value;
            stored = Acceptable(field, number) && SetCapFloatValue(pool, field.capId, value) != 0;
            break;
        }
        case EField::Item:
            // A capability whose item is not this field's size is not part of this record.
            if (GetCapItemSize(pool, field.capId) != field.size) continue;
            stored = ItemAcceptable(field, at) && SetCapStrValueBounded(pool, field.capId, at, field.size) != 0;
            break;
        }
        if (!stored) RestoreDefault(pool, field, number);
    }
    SetCapUIntValue(pool, CCAP_KDI_ROTATEFEEDINGDIRECTION, 0);
}
