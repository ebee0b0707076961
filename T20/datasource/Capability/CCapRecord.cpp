#include "CCapRecord.h"

#include <bit>
#include <cstring>
#include <iterator>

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

struct SRecordField {
    uint16_t offset;
    uint16_t size;
    EField kind;
    uint16_t capId;
};

constexpr uint16_t Back(uint16_t capId) { return kdBackSideCap(capId); }

// In record order; the gaps between fields are padding.
constexpr SRecordField kFields[] = {
    {0, 2, EField::Signed, CAP_XFERCOUNT},
    {4, 4, EField::Signed, CCAP_KDIM_SCANAREA_X},
    {8, 4, EField::Signed, CCAP_KDIM_SCANAREA_Y},
    {12, 4, EField::Signed, CCAP_KDIM_SCANAREA_WIDTH},
    {16, 4, EField::Signed, CCAP_KDIM_SCANAREA_HEIGHT},
    {20, 4, EField::Signed, CCAP_KDIM_UNIT},
    {24, 4, EField::Signed, CCAP_KDIM_CUSTOM_SCANAREA},
    {28, 4, EField::Signed, CCAP_KDI_MARGINLENGTH},
    {32, 2, EField::Unsigned, ICAP_PIXELTYPE},
    {34, 34, EField::Item, ICAP_HALFTONES},
    {68, 4, EField::Signed, CCAP_KDI_TEXTENHANCE},
    {72, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE},
    {76, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_THRESHOLD},
    {80, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_AMOUNT},
    {84, 4, EField::Signed, CCAP_KDIM_DETECTPAGETYPE_BWMODE},
    {88, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_MODE},
    {92, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD},
    {96, 4, EField::Signed, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT},
    {100, 4, EField::Signed, CCAP_KDI_EPUBFILTER},
    {104, 2, EField::Unsigned, ICAP_XRESOLUTION},
    {106, 2, EField::Unsigned, CCAP_KDI_AUTORESOLUTION},
    {108, 2, EField::Unsigned, CAP_DUPLEXENABLED},
    {112, 4, EField::Signed, CCAP_KDI_BLANKSKIP},
    {116, 4, EField::Signed, CCAP_KDI_FOLDLARGESIZE},
    {120, 4, EField::Signed, CCAP_KDI_BLANKSKIPSLICE3},
    {124, 4, EField::Signed, CCAP_KDIM_PAPERSIZE},
    {128, 4, EField::Signed, CCAP_KDI_DETECTPAGESIZE},
    {132, 66, EField::Item, CCAP_KDIM_CUSTOMPAGESIZENAME},
    {200, 4, EField::Signed, CCAP_KDI_DESKEW},
    {204, 4, EField::Signed, CCAP_KDI_REDUCE_MOIRE},
    {208, 2, EField::Unsigned, CCAP_KDI_REMOVESHADOW},
    {210, 2, EField::Unsigned, CCAP_KDI_COLORSATURATION},
    {212, 4, EField::Float, ICAP_BRIGHTNESS},
    {216, 4, EField::Float, Back(ICAP_BRIGHTNESS)},
    {220, 2, EField::Unsigned, CCAP_KDIM_BACKBRIGHTNESSENABLED},
    {224, 4, EField::Float, ICAP_CONTRAST},
    {228, 4, EField::Float, Back(ICAP_CONTRAST)},
    {232, 2, EField::Unsigned, CCAP_KDIM_BACKCONTRASTENABLED},
    {236, 4, EField::Signed, CCAP_KDI_TEXTENHANCE_BRIGHTNESS},
    {240, 4, EField::Signed, CCAP_KDI_TEXTENHANCE_CONTRAST},
    {244, 4, EField::Signed, CCAP_KDI_EDGEEMPHASIS},
    {248, 4, EField::Signed, CCAP_KDI_DATAORIENTATION},
    {252, 4, EField::Signed, CCAP_KDI_REVERSESCANTYPE},
    {256, 4, EField::Signed, CCAP_KDI_RECOGNIZE_DIRECTION},
    {260, 4, EField::Signed, CCAP_KDI_BLEEDTHROUGH},
    {264, 4, EField::Signed, CCAP_KDI_BLEEDTHROUGH_THRESHOLD},
    {268, 4, EField::Signed, CCAP_KDI_DROPOUT},
    {272, 4, EField::Signed, CCAP_KDI_COLORENHANCE},
    {276, 4, EField::Signed, Back(CCAP_KDI_DROPOUT)},
    {280, 4, EField::Signed, Back(CCAP_KDI_COLORENHANCE)},
    {284, 4, EField::Signed, CCAP_KDI_FEEDER_JAMLESS},
    {288, 4, EField::Signed, CCAP_KDI_DETECTDBLFEED_LENGTH},
    {292, 4, EField::Signed, CCAP_KDI_DETECTDBLFEED_ULTRASONIC},
    {296, 4, EField::Signed, CCAP_KDI_MANUALFEED},
    {300, 4, EField::Signed, CCAP_KDI_AUTOSTARTDELAY},
    {304, 2, EField::Unsigned, CCAP_KDI_ROTATEFEEDINGDIRECTION},
    {308, 4, EField::Signed, CCAP_KDI_PRESCAN},
    {312, 256, EField::Item, CCAP_KDIM_GRAYCURVE},
    {568, 256, EField::Item, CCAP_KDIM_REDCURVE},
    {824, 256, EField::Item, CCAP_KDIM_GREENCURVE},
    {1080, 256, EField::Item, CCAP_KDIM_BLUECURVE},
    {1336, 256, EField::Item, Back(CCAP_KDIM_GRAYCURVE)},
    {1592, 256, EField::Item, Back(CCAP_KDIM_REDCURVE)},
    {1848, 256, EField::Item, Back(CCAP_KDIM_GREENCURVE)},
    {2104, 256, EField::Item, Back(CCAP_KDIM_BLUECURVE)},
    {2360, 4, EField::Float, CCAP_KDIM_GRAYGAMMA},
    {2364, 4, EField::Float, CCAP_KDIM_REDGAMMA},
    {2368, 4, EField::Float, CCAP_KDIM_GREENGAMMA},
    {2372, 4, EField::Float, CCAP_KDIM_BLUEGAMMA},
    {2376, 4, EField::Float, Back(CCAP_KDIM_GRAYGAMMA)},
    {2380, 4, EField::Float, Back(CCAP_KDIM_REDGAMMA)},
    {2384, 4, EField::Float, Back(CCAP_KDIM_GREENGAMMA)},
    {2388, 4, EField::Float, Back(CCAP_KDIM_BLUEGAMMA)},
    {2392, 4, EField::Signed, CCAP_KDIM_GAMMAMODE},
    {2396, 4, EField::Unsigned, CCAP_KDIM_GAMMAMETHOD},
    {2400, 66, EField::Item, CCAP_KDIM_CUSTOMGAMMANAME},
    {2466, 66, EField::Item, CCAP_KDIM_FAVORITENAME},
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
        switch (field.kind) {
        case EField::Signed:
            if (field.size == 2)
                SetCapUIntValue(pool, field.capId, GetLE(at, 2));
            else
                SetCapSIntValue(pool, field.capId, static_cast<int32_t>(GetLE(at, 4)));
            break;
        case EField::Unsigned:
            SetCapUIntValue(pool, field.capId, GetLE(at, field.size));
            if (field.capId == ICAP_XRESOLUTION) SetCapUIntValue(pool, ICAP_YRESOLUTION, GetLE(at, field.size));
            break;
        case EField::Float:
            SetCapFloatValue(pool, field.capId, GetFloatBE(at));
            break;
        case EField::Item:
            if (GetCapItemSize(pool, field.capId) == field.size) SetCapStrValueBounded(pool, field.capId, at, field.size);
            break;
        }
    }
    SetCapUIntValue(pool, CCAP_KDI_ROTATEFEEDINGDIRECTION, 0);
}
