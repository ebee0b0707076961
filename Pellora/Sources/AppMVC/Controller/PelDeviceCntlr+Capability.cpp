// The device controller's capability mapping: a job's scan settings go to the opened data
// source as one-value capabilities before it is enabled, and come back after the data
// source's own settings dialog was closed with OK.
#include "PelDeviceCntlr.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "KD_TWAINCommon.h"
#include "kd/TwainCustom.h"

namespace {

// One item as the wrapper takes it: a 32-bit word for every non-string type, the whole
// buffer for strings.
struct CapValue {
    // Sized for the largest item, the 256-byte TW_STR255, and zeroed, so bytes an encoder does not
    // write go out as zero.
    alignas(8) char bytes[sizeof(TW_STR255)] = {};
};

// Must agree with the item sizes the wrapper expects: setDSCapability refuses a smaller size with
// kErrItemMismatch. The default covers integers, booleans and TW_FIX32, which are held in 4 bytes;
// a larger non-string type, such as a frame, would need its own case.
std::size_t itemBytes(TW_UINT16 type) {
    switch (type) {
    case TWTY_STR32: return sizeof(TW_STR32);
    case TWTY_STR64: return sizeof(TW_STR64);
    case TWTY_STR255: return sizeof(TW_STR255);
    default: return sizeof(TW_UINT32);
    }
}

// The word sits in the first four bytes in host order, where wordOf picks it up again; memcpy
// avoids reading the char array through an integer pointer.
CapValue wordValue(uint32_t word) {
    CapValue v;
    std::memcpy(v.bytes, &word, sizeof(word));
    return v;
}

uint32_t wordOf(const CapValue& v) {
    uint32_t word;
    std::memcpy(&word, v.bytes, sizeof(word));
    return word;
}

// The overload is chosen by the return type of the model's getter, not by the TWAIN type. A signed
// 16-bit value is sign-extended, so a transfer count of -1 becomes 0xFFFFFFFF; the unsigned
// overload below fills the upper half with zeros.
CapValue encode(TW_UINT16, int16_t value) { return wordValue(static_cast<uint32_t>(static_cast<int32_t>(value))); }
CapValue encode(TW_UINT16, uint16_t value) { return wordValue(value); }
CapValue encode(TW_UINT16, int32_t value) { return wordValue(static_cast<uint32_t>(value)); }
CapValue encode(TW_UINT16, uint32_t value) { return wordValue(value); }
// A float becomes TWAIN's 16.16 fixed-point number: 300.5 is stored as whole part 300 and fraction
// 32768.
CapValue encode(TW_UINT16, float value) {
    CapValue v;
    TW_FIX32 fix{};
    KD_TWAINCommon::floatToFix32(&fix, value);
    std::memcpy(v.bytes, &fix, sizeof(fix));
    return v;
}
// A missing block and an empty one are sent alike, as an all-zero buffer. The TWAIN type picks the
// layout, and anything that is not TW_STR32 or TW_STR64 is written as TW_STR255, so a row with a
// byte block must use one of the three string types.
CapValue encode(TW_UINT16 type, const PelByteBlock& block) {
    CapValue v;
    const QByteArray data = block.value_or(QByteArray());
    switch (type) {
    case TWTY_STR32: KD_TWAINCommon::str32FromNSData(reinterpret_cast<TW_STR32*>(v.bytes), data); break;
    case TWTY_STR64: KD_TWAINCommon::str64FromNSData(reinterpret_cast<TW_STR64*>(v.bytes), data); break;
    default: KD_TWAINCommon::str255FromNSData(reinterpret_cast<TW_STR255*>(v.bytes), data); break;
    }
    return v;
}

// The inverse of encode, with T being the type the model's getter returns. Both directions must
// agree on the layout, otherwise settings change merely by being sent and read back.
template <class T>
T decode(TW_UINT16 type, const CapValue& v) {
    if constexpr (std::is_same_v<T, float>) {
        TW_FIX32 fix{};
        std::memcpy(&fix, v.bytes, sizeof(fix));
        return KD_TWAINCommon::fix32ToFloat(&fix);
    } else if constexpr (std::is_same_v<T, PelByteBlock>) {
        // A TW_STR32 of length 0 comes back as no value, while the other two return their whole 66
        // or 256 bytes even when these are all zero.
        switch (type) {
        case TWTY_STR32: return KD_TWAINCommon::nsDataFromStr32(reinterpret_cast<const TW_STR32*>(v.bytes));
        case TWTY_STR64: return KD_TWAINCommon::nsDataFromStr64(reinterpret_cast<const TW_STR64*>(v.bytes));
        default: return KD_TWAINCommon::nsDataFromStr255(reinterpret_cast<const TW_STR255*>(v.bytes));
        }
    } else {
        // Narrowing undoes the sign extension: the word 0xFFFFFFFF becomes -1 again in an int16_t.
        return static_cast<T>(wordOf(v));
    }
}

using Getter = CapValue (*)(const PelScanSettingMdl&);
using Setter = void (*)(PelScanSettingMdl&, const CapValue&);

// One step of the exchange with the data source: either a setting, with functions that move it
// between the model and a CapValue, or a side selector that carries just a fixed number. The
// functions are lambdas without captures, so they convert to plain function pointers.
struct CapRow {
    TW_UINT16 cap;
    TW_UINT16 itemType;
    Getter get;     // null for the side selector
    Setter set;
    int32_t fixed;  // the side selector's value
};

// Builds a row from a getter and setter pair: the name icap_PIXELTYPE is called as it stands, and
// ICAP_PIXELTYPE is pasted after "set" to give setICAP_PIXELTYPE. The id and Name are separate
// because the back side reuses an id with other model fields, as ICAP_BRIGHTNESS does with
// setICAP_BRIGHTNESS_Back.
#define PEL_CAP(id, type, getter, Name)                                                                        \
    CapRow {                                                                                                   \
        id, type, [](const PelScanSettingMdl& m) { return encode(type, m.getter()); },                        \
            [](PelScanSettingMdl& m, const CapValue& v) {                                                      \
                m.set##Name(decode<std::decay_t<decltype(m.getter())>>(type, v));                               \
            },                                                                                                 \
            0                                                                                                  \
    }
// A selector row has a null getter, which is how the loops recognise it. It decides which side the
// following rows address: ICAP_CONTRAST is sent once from icap_CONTRAST with the front selected,
// and again from icap_CONTRAST_Back after the back selector. Moving a row across a selector
// therefore changes its meaning.
#define PEL_SIDE(value) CapRow{CCAP_KDI_WINDOW, TWTY_INT32, nullptr, nullptr, value}

// The settings in the order they are sent. The back-side tone values lie between the side
// selector's -1 and its return to the front.
const CapRow kCapRows[] = {
    PEL_SIDE(KD_WINDOW_FRONT),
    PEL_CAP(CAP_XFERCOUNT, TWTY_INT16, cap_XFERCOUNT, CAP_XFERCOUNT),
    PEL_CAP(CAP_AUTOFEED, TWTY_BOOL, cap_AUTOFEED, CAP_AUTOFEED),
    PEL_CAP(CCAP_KDIM_PAPERSIZE, TWTY_INT32, ccap_KDIM_PAPERSIZE, CCAP_KDIM_PAPERSIZE),
    PEL_CAP(CCAP_KDIM_CUSTOM_SCANAREA, TWTY_INT32, ccap_KDIM_CUSTOM_SCANAREA, CCAP_KDIM_CUSTOM_SCANAREA),
    PEL_CAP(CCAP_KDIM_SCANAREA_X, TWTY_INT32, ccap_KDIM_SCANAREA_X, CCAP_KDIM_SCANAREA_X),
    PEL_CAP(CCAP_KDIM_SCANAREA_Y, TWTY_INT32, ccap_KDIM_SCANAREA_Y, CCAP_KDIM_SCANAREA_Y),
    PEL_CAP(CCAP_KDIM_SCANAREA_WIDTH, TWTY_INT32, ccap_KDIM_SCANAREA_WIDTH, CCAP_KDIM_SCANAREA_WIDTH),
    PEL_CAP(CCAP_KDIM_SCANAREA_HEIGHT, TWTY_INT32, ccap_KDIM_SCANAREA_HEIGHT, CCAP_KDIM_SCANAREA_HEIGHT),
    PEL_CAP(CCAP_KDIM_UNIT, TWTY_INT32, ccap_KDIM_UNIT, CCAP_KDIM_UNIT),
    PEL_CAP(CCAP_KDI_MARGINLENGTH, TWTY_INT32, ccap_KDI_MARGINLENGTH, CCAP_KDI_MARGINLENGTH),
    PEL_CAP(ICAP_PIXELTYPE, TWTY_UINT16, icap_PIXELTYPE, ICAP_PIXELTYPE),
    PEL_CAP(CCAP_KDI_TEXTENHANCE, TWTY_INT32, ccap_KDI_TEXTENHANCE, CCAP_KDI_TEXTENHANCE),
    PEL_CAP(CCAP_KDI_TEXTENHANCE_BRIGHTNESS, TWTY_INT32, ccap_KDI_TEXTENHANCE_BRIGHTNESS,
            CCAP_KDI_TEXTENHANCE_BRIGHTNESS),
    PEL_CAP(CCAP_KDI_TEXTENHANCE_CONTRAST, TWTY_INT32, ccap_KDI_TEXTENHANCE_CONTRAST, CCAP_KDI_TEXTENHANCE_CONTRAST),
    PEL_CAP(ICAP_HALFTONES, TWTY_STR32, icap_HALFTONES, ICAP_HALFTONES),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE, TWTY_INT32, ccap_KDI_DETECTPAGETYPE, CCAP_KDI_DETECTPAGETYPE),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE_THRESHOLD, TWTY_INT32, ccap_KDI_DETECTPAGETYPE_THRESHOLD,
            CCAP_KDI_DETECTPAGETYPE_THRESHOLD),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE_AMOUNT, TWTY_INT32, ccap_KDI_DETECTPAGETYPE_AMOUNT,
            CCAP_KDI_DETECTPAGETYPE_AMOUNT),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, TWTY_INT32, ccap_KDI_DETECTPAGETYPE_GRAY_AMOUNT,
            CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, TWTY_INT32, ccap_KDI_DETECTPAGETYPE_GRAY_THRESHOLD,
            CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD),
    PEL_CAP(CCAP_KDIM_DETECTPAGETYPE_BWMODE, TWTY_INT32, ccap_KDIM_DETECTPAGETYPE_BWMODE,
            CCAP_KDIM_DETECTPAGETYPE_BWMODE),
    PEL_CAP(ICAP_XRESOLUTION, TWTY_FIX32, icap_XRESOLUTION, ICAP_XRESOLUTION),
    PEL_CAP(ICAP_YRESOLUTION, TWTY_FIX32, icap_YRESOLUTION, ICAP_YRESOLUTION),
    PEL_CAP(CAP_DUPLEXENABLED, TWTY_BOOL, cap_DUPLEXENABLED, CAP_DUPLEXENABLED),
    PEL_CAP(CCAP_KDI_BLANKSKIP, TWTY_INT32, ccap_KDI_BLANKSKIP, CCAP_KDI_BLANKSKIP),
    PEL_CAP(CCAP_KDI_FOLDLARGESIZE, TWTY_INT32, ccap_KDI_FOLDLARGESIZE, CCAP_KDI_FOLDLARGESIZE),
    PEL_CAP(CCAP_KDI_BLANKSKIPSLICE3, TWTY_INT32, ccap_KDI_BLANKSKIPSLICE3, CCAP_KDI_BLANKSKIPSLICE3),
    PEL_CAP(CCAP_KDI_DETECTPAGESIZE, TWTY_INT32, ccap_KDI_DETECTPAGESIZE, CCAP_KDI_DETECTPAGESIZE),
    PEL_CAP(CCAP_KDIM_CUSTOMPAGESIZENAME, TWTY_STR64, ccap_KDIM_CUSTOMPAGESIZENAME, CCAP_KDIM_CUSTOMPAGESIZENAME),
    PEL_CAP(CCAP_KDI_DESKEW, TWTY_INT32, ccap_KDI_DESKEW, CCAP_KDI_DESKEW),
    PEL_CAP(CCAP_KDI_REDUCE_MOIRE, TWTY_INT32, ccap_KDI_REDUCE_MOIRE, CCAP_KDI_REDUCE_MOIRE),
    PEL_CAP(ICAP_BRIGHTNESS, TWTY_FIX32, icap_BRIGHTNESS, ICAP_BRIGHTNESS),
    PEL_CAP(CCAP_KDIM_BACKBRIGHTNESSENABLED, TWTY_BOOL, ccap_KDIM_BACKBRIGHTNESSENABLED,
            CCAP_KDIM_BACKBRIGHTNESSENABLED),
    PEL_CAP(ICAP_CONTRAST, TWTY_FIX32, icap_CONTRAST, ICAP_CONTRAST),
    PEL_CAP(CCAP_KDIM_BACKCONTRASTENABLED, TWTY_BOOL, ccap_KDIM_BACKCONTRASTENABLED, CCAP_KDIM_BACKCONTRASTENABLED),
    PEL_CAP(CCAP_KDI_EDGEEMPHASIS, TWTY_INT32, ccap_KDI_EDGEEMPHASIS, CCAP_KDI_EDGEEMPHASIS),
    PEL_CAP(CCAP_KDI_DATAORIENTATION, TWTY_INT32, ccap_KDI_DATAORIENTATION, CCAP_KDI_DATAORIENTATION),
    PEL_CAP(CCAP_KDI_REVERSESCANTYPE, TWTY_INT32, ccap_KDI_REVERSESCANTYPE, CCAP_KDI_REVERSESCANTYPE),
    PEL_CAP(CCAP_KDI_RECOGNIZE_DIRECTION, TWTY_INT32, ccap_KDI_RECOGNIZE_DIRECTION, CCAP_KDI_RECOGNIZE_DIRECTION),
    PEL_CAP(CCAP_KDI_BLEEDTHROUGH, TWTY_INT32, ccap_KDI_BLEEDTHROUGH, CCAP_KDI_BLEEDTHROUGH),
    PEL_CAP(CCAP_KDI_BLEEDTHROUGH_THRESHOLD, TWTY_INT32, ccap_KDI_BLEEDTHROUGH_THRESHOLD,
            CCAP_KDI_BLEEDTHROUGH_THRESHOLD),
    PEL_CAP(CCAP_KDI_DROPOUT, TWTY_INT32, ccap_KDI_DROPOUT, CCAP_KDI_DROPOUT),
    PEL_CAP(CCAP_KDI_COLORENHANCE, TWTY_INT32, ccap_KDI_COLORENHANCE, CCAP_KDI_COLORENHANCE),
    PEL_CAP(CCAP_KDI_FEEDER_JAMLESS, TWTY_INT32, ccap_KDI_FEEDER_JAMLESS, CCAP_KDI_FEEDER_JAMLESS),
    PEL_CAP(CCAP_KDI_DETECTDBLFEED_LENGTH, TWTY_INT32, ccap_KDI_DETECTDBLFEED_LENGTH, CCAP_KDI_DETECTDBLFEED_LENGTH),
    PEL_CAP(CCAP_KDI_DETECTDBLFEED_ULTRASONIC, TWTY_INT32, ccap_KDI_DETECTDBLFEED_ULTRASONIC,
            CCAP_KDI_DETECTDBLFEED_ULTRASONIC),
    PEL_CAP(CCAP_KDI_MANUALFEED, TWTY_INT32, ccap_KDI_MANUALFEED, CCAP_KDI_MANUALFEED),
    PEL_CAP(CCAP_KDI_AUTOSTARTDELAY, TWTY_INT32, ccap_KDI_AUTOSTARTDELAY, CCAP_KDI_AUTOSTARTDELAY),
    PEL_CAP(CCAP_KDI_PRESCAN, TWTY_INT32, ccap_KDI_PRESCAN, CCAP_KDI_PRESCAN),
    PEL_CAP(CCAP_KDIM_GRAYCURVE, TWTY_STR255, ccap_KDIM_GRAYCURVE, CCAP_KDIM_GRAYCURVE),
    PEL_CAP(CCAP_KDIM_REDCURVE, TWTY_STR255, ccap_KDIM_REDCURVE, CCAP_KDIM_REDCURVE),
    PEL_CAP(CCAP_KDIM_GREENCURVE, TWTY_STR255, ccap_KDIM_GREENCURVE, CCAP_KDIM_GREENCURVE),
    PEL_CAP(CCAP_KDIM_BLUECURVE, TWTY_STR255, ccap_KDIM_BLUECURVE, CCAP_KDIM_BLUECURVE),
    PEL_CAP(CCAP_KDIM_GRAYGAMMA, TWTY_FIX32, ccap_KDIM_GRAYGAMMA, CCAP_KDIM_GRAYGAMMA),
    PEL_CAP(CCAP_KDIM_REDGAMMA, TWTY_FIX32, ccap_KDIM_REDGAMMA, CCAP_KDIM_REDGAMMA),
    PEL_CAP(CCAP_KDIM_GREENGAMMA, TWTY_FIX32, ccap_KDIM_GREENGAMMA, CCAP_KDIM_GREENGAMMA),
    PEL_CAP(CCAP_KDIM_BLUEGAMMA, TWTY_FIX32, ccap_KDIM_BLUEGAMMA, CCAP_KDIM_BLUEGAMMA),
    PEL_SIDE(KD_WINDOW_BACK),
    PEL_CAP(CCAP_KDIM_GRAYCURVE, TWTY_STR255, ccap_KDIM_GRAYCURVE_Back, CCAP_KDIM_GRAYCURVE_Back),
    PEL_CAP(CCAP_KDIM_REDCURVE, TWTY_STR255, ccap_KDIM_REDCURVE_Back, CCAP_KDIM_REDCURVE_Back),
    PEL_CAP(CCAP_KDIM_GREENCURVE, TWTY_STR255, ccap_KDIM_GREENCURVE_Back, CCAP_KDIM_GREENCURVE_Back),
    PEL_CAP(CCAP_KDIM_BLUECURVE, TWTY_STR255, ccap_KDIM_BLUECURVE_Back, CCAP_KDIM_BLUECURVE_Back),
    PEL_CAP(CCAP_KDIM_GRAYGAMMA, TWTY_FIX32, ccap_KDIM_GRAYGAMMA_Back, CCAP_KDIM_GRAYGAMMA_Back),
    PEL_CAP(CCAP_KDIM_REDGAMMA, TWTY_FIX32, ccap_KDIM_REDGAMMA_Back, CCAP_KDIM_REDGAMMA_Back),
    PEL_CAP(CCAP_KDIM_GREENGAMMA, TWTY_FIX32, ccap_KDIM_GREENGAMMA_Back, CCAP_KDIM_GREENGAMMA_Back),
    PEL_CAP(CCAP_KDIM_BLUEGAMMA, TWTY_FIX32, ccap_KDIM_BLUEGAMMA_Back, CCAP_KDIM_BLUEGAMMA_Back),
    PEL_CAP(ICAP_BRIGHTNESS, TWTY_FIX32, icap_BRIGHTNESS_Back, ICAP_BRIGHTNESS_Back),
    PEL_CAP(ICAP_CONTRAST, TWTY_FIX32, icap_CONTRAST_Back, ICAP_CONTRAST_Back),
    PEL_CAP(CCAP_KDI_DROPOUT, TWTY_INT32, ccap_KDI_DROPOUT_Back, CCAP_KDI_DROPOUT_Back),
    PEL_CAP(CCAP_KDI_COLORENHANCE, TWTY_INT32, ccap_KDI_COLORENHANCE_Back, CCAP_KDI_COLORENHANCE_Back),
    PEL_SIDE(KD_WINDOW_FRONT),
    PEL_CAP(CCAP_KDIM_GAMMAMODE, TWTY_INT32, ccap_KDIM_GAMMAMODE, CCAP_KDIM_GAMMAMODE),
    PEL_CAP(CCAP_KDIM_GAMMAMETHOD, TWTY_UINT32, ccap_KDIM_GAMMAMETHOD, CCAP_KDIM_GAMMAMETHOD),
    PEL_CAP(CCAP_KDIM_CUSTOMGAMMANAME, TWTY_STR64, ccap_KDIM_CUSTOMGAMMANAME, CCAP_KDIM_CUSTOMGAMMANAME),
    PEL_CAP(CCAP_KDIM_FAVORITENAME, TWTY_STR64, ccap_KDIM_FAVORITENAME, CCAP_KDIM_FAVORITENAME),
    PEL_CAP(CCAP_KDI_DETECTPAGETYPE_MODE, TWTY_INT32, ccap_KDI_DETECTPAGETYPE_MODE, CCAP_KDI_DETECTPAGETYPE_MODE),
    PEL_CAP(CCAP_KDI_AUTORESOLUTION, TWTY_BOOL, ccap_KDI_AUTORESOLUTION, CCAP_KDI_AUTORESOLUTION),
    PEL_CAP(CCAP_KDI_REMOVESHADOW, TWTY_BOOL, ccap_KDI_REMOVESHADOW, CCAP_KDI_REMOVESHADOW),
    PEL_CAP(CCAP_KDI_COLORSATURATION, TWTY_BOOL, ccap_KDI_COLORSATURATION, CCAP_KDI_COLORSATURATION),
    PEL_CAP(CCAP_KDI_EPUBFILTER, TWTY_INT32, ccap_KDI_EPUBFILTER, CCAP_KDI_EPUBFILTER),
};
#undef PEL_CAP
#undef PEL_SIDE
// Counts the three side selectors along with the 78 settings. Adding or removing a row means
// changing this number too.
static_assert(std::size(kCapRows) == 81);

// The read-back order: the custom scan-area switch after the unit, the paper size after
// the third blank-skip threshold; otherwise the sending order.
std::vector<const CapRow*> readOrder() {
    // Holds pointers into the static table, so nothing is copied. The two moved rows are put aside
    // when met and added after their new neighbour, so the result still has all 81 rows.
    std::vector<const CapRow*> order;
    const CapRow* custom = nullptr;
    const CapRow* paper = nullptr;
    for (const CapRow& row : kCapRows) {
        if (row.cap == CCAP_KDIM_CUSTOM_SCANAREA) {
            custom = &row;
            continue;
        }
        if (row.cap == CCAP_KDIM_PAPERSIZE) {
            paper = &row;
            continue;
        }
        order.push_back(&row);
        // Works because the custom scan-area row stands before the unit row in the table, and the
        // paper size row before the third blank-skip threshold. If either were moved behind its
        // neighbour, a null pointer would enter the list and be dereferenced by the reader.
        if (row.cap == CCAP_KDIM_UNIT) order.push_back(custom);
        if (row.cap == CCAP_KDI_BLANKSKIPSLICE3) order.push_back(paper);
    }
    return order;
}

// A run of MSG_SET calls that records the first failure and never stops.
struct Sender {
    KD_TWAINHandler& handler;
    // May be null. It is not cleared here, so the first failure's code is stored only if the
    // caller's value is still 0.
    TW_INT16* result;
    bool success = true;

    void send(TW_UINT16 cap, TW_UINT16 type, const CapValue& value) {
        // The byte count comes from the type alone, so the value must have been encoded for that
        // same type.
        const int rc = handler.setDSCapability(cap, static_cast<TW_INT16>(type), value.bytes, itemBytes(type));
        // Cutting the code back to 16 bits loses nothing: the wrapper's -51 becomes 0xFFCD and
        // setResult stores it as -51 again.
        KD_TWAINCommon::setResult(static_cast<TW_UINT16>(rc), result, &success);
    }
    void word(TW_UINT16 cap, TW_UINT16 type, uint32_t value) { send(cap, type, wordValue(value)); }
    void int32(TW_UINT16 cap, int32_t value) { word(cap, TWTY_INT32, static_cast<uint32_t>(value)); }
    void resolution(TW_UINT16 cap, float dpi) { send(cap, TWTY_FIX32, encode(TWTY_FIX32, dpi)); }
};

// Runs after the table, so these fixed values replace those just sent from the model for the same
// capabilities. Settings not named here, such as the halftone name or the tone curves, keep the
// model's values.
void sendFullAuto(Sender& s) {
    s.word(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB);
    s.int32(CCAP_KDI_DETECTPAGETYPE, 1);
    s.int32(CCAP_KDI_DETECTPAGETYPE_MODE, 1);
    // The custom scan area is switched off and its rectangle zeroed, so that an area sent from the
    // model does not remain beside the detected page size.
    s.int32(CCAP_KDIM_CUSTOM_SCANAREA, 0);
    s.int32(CCAP_KDIM_SCANAREA_X, 0);
    s.int32(CCAP_KDIM_SCANAREA_Y, 0);
    s.int32(CCAP_KDIM_SCANAREA_WIDTH, 0);
    s.int32(CCAP_KDIM_SCANAREA_HEIGHT, 0);
    s.int32(CCAP_KDIM_PAPERSIZE, 0);
    s.int32(CCAP_KDI_DETECTPAGESIZE, 1);
    // A definite resolution is sent even though automatic resolution is switched on just below.
    s.resolution(ICAP_XRESOLUTION, 300.0f);
    s.resolution(ICAP_YRESOLUTION, 300.0f);
    s.word(CCAP_KDI_AUTORESOLUTION, TWTY_BOOL, 1);
    s.word(CAP_DUPLEXENABLED, TWTY_BOOL, 1);
    s.int32(CCAP_KDI_BLANKSKIP, 1);
    s.int32(CCAP_KDI_FOLDLARGESIZE, 0);
    s.int32(CCAP_KDI_DESKEW, 1);
    s.int32(CCAP_KDI_DATAORIENTATION, 1);
    s.int32(CCAP_KDI_RECOGNIZE_DIRECTION, 1);
}

// The main window's simple-mode choices.
void sendSimpleMode(Sender& s, const PelScanSettingMdl& m) {
    // A colour choice sets two capabilities: the TWAIN pixel type (0 black and white, 1 gray, 2
    // RGB) and the page-type detection switch.
    struct Colour {
        uint16_t pixelType;
        int32_t detect;
    };
    // Indexed directly by the model's colour type, so the entries must stay in the order of its
    // values. Entries 0 and 1 both send RGB and differ only in detection.
    static constexpr Colour kColour[] = {{2, 1}, {2, 0}, {1, 0}, {0, 0}};
    const int32_t colType = m.scnStColType();
    // Only black and white overrides the halftone name and text enhancement; for other colour
    // types the values sent from the table stand. The name goes out as length byte 4 followed by
    // the characters "None".
    if (colType == PelScanSettingMdl::ColBW) {
        CapValue none;
        KD_TWAINCommon::str32FromNSData(reinterpret_cast<TW_STR32*>(none.bytes), QByteArrayLiteral("None"));
        s.send(ICAP_HALFTONES, TWTY_STR32, none);
        s.int32(CCAP_KDI_TEXTENHANCE, 0);
    }
    // A colour type outside 0 to 3 is sent as RGB without detection, the same as entry 1.
    const Colour colour = colType >= 0 && colType < 4 ? kColour[colType] : Colour{2, 0};
    s.word(ICAP_PIXELTYPE, TWTY_UINT16, colour.pixelType);
    s.int32(CCAP_KDI_DETECTPAGETYPE, colour.detect);
    s.int32(CCAP_KDI_DETECTPAGETYPE_MODE, 1);

    // Paper ids of the data source's paper table.
    static constexpr int32_t kPaper[] = {0, 0, 1, 3, 5, 6, 8, 9};
    // The type is an index into kPaper and not a paper id itself: type 4 sends id 5, type 7 sends
    // id 9. Types 0 and 1 both send 0, as does a value out of range, so the automatic choice is
    // told apart by CCAP_KDI_DETECTPAGESIZE below.
    const int32_t papType = m.scnStPapSizeType();
    s.int32(CCAP_KDIM_CUSTOM_SCANAREA, 0);
    s.int32(CCAP_KDIM_SCANAREA_X, 0);
    s.int32(CCAP_KDIM_SCANAREA_Y, 0);
    s.int32(CCAP_KDIM_SCANAREA_WIDTH, 0);
    s.int32(CCAP_KDIM_SCANAREA_HEIGHT, 0);
    s.int32(CCAP_KDIM_PAPERSIZE, papType >= 0 && papType < 8 ? kPaper[papType] : 0);
    s.int32(CCAP_KDI_DETECTPAGESIZE, papType == PelScanSettingMdl::PapAuto ? 1 : 0);

    static constexpr float kResolution[] = {300, 150, 200, 300, 400, 600};
    const int32_t resType = m.scnStResType();
    // Type 4 gives 400 dpi for both axes, type 0 gives 300, and a value outside 0 to 5 falls back
    // to 200. Only ResAuto also switches automatic resolution on.
    const float dpi = resType >= 0 && resType < 6 ? kResolution[resType] : 200.0f;
    s.resolution(ICAP_XRESOLUTION, dpi);
    s.resolution(ICAP_YRESOLUTION, dpi);
    s.word(CCAP_KDI_AUTORESOLUTION, TWTY_BOOL, resType == PelScanSettingMdl::ResAuto ? 1 : 0);

    const int32_t side = m.scnStReaderSideType();
    // Every value other than SideOne scans both sides, including one the model does not name;
    // blank pages are skipped only for SideBothSkipBlank.
    s.word(CAP_DUPLEXENABLED, TWTY_BOOL, side == PelScanSettingMdl::SideOne ? 0 : 1);
    s.int32(CCAP_KDI_BLANKSKIP, side == PelScanSettingMdl::SideBothSkipBlank ? 1 : 0);
    s.int32(CCAP_KDI_FOLDLARGESIZE, 0);

    s.int32(CCAP_KDI_DESKEW, m.isRevisionSlope() ? 1 : 0);

    // When direction recognition is off, only the recognition switch is sent, so
    // CCAP_KDI_DATAORIENTATION keeps the value the table sent from the model.
    if (m.isRecCharDir()) {
        s.int32(CCAP_KDI_DATAORIENTATION, 1);
        s.int32(CCAP_KDI_RECOGNIZE_DIRECTION, 1);
    } else {
        s.int32(CCAP_KDI_RECOGNIZE_DIRECTION, 0);
    }
}

}  // namespace

// Sends the job's settings in two layers: first the whole table, then the overrides of the chosen
// mode. Individual failures do not stop the run; the return value tells whether all calls
// succeeded, and *result holds the first failing code if it was 0 on entry.
bool PelDeviceCntlr::setCCAPsValues(TW_INT16* result) {
    Sender s{*mTWAINHandler, result};
    // The data source's own progress indicators stay off in every case.
    s.word(CAP_INDICATORS, TWTY_BOOL, 0);

    // The local shared pointer keeps this model alive to the end of the run, even if the member is
    // replaced while a call into the data source is under way.
    const std::shared_ptr<PelScanSettingMdl> model = mCurScanSettingMdl;
    // Without a model only the indicator setting has been sent, and its outcome is the result.
    if (!model) return s.success;
    // A scan that continues a batch keeps the settings the data source already has.
    PelDeviceCntlrDelegate* workflow = delegate();
    // A missing delegate counts as an empty page list, so the settings are sent. They are held
    // back only when pages already exist and mIsOpenScnPanel is false.
    const bool pageListEmpty = !workflow || workflow->countOfImgInfoDict() == 0;
    if (!mIsOpenScnPanel && !pageListEmpty) return s.success;

    const bool useDriverSetting = model->isUseDriverSetting();
    const bool fullAuto = model->isFullAutoMode();
    // The model's prescan value is replaced by 0 when mIsOpenScnPanel is false and the job is
    // either full automatic or a simple-mode job with automatic colour. With the flag set, the
    // model's value is sent.
    const bool noPrescan =
        !mIsOpenScnPanel && (fullAuto || (!useDriverSetting && model->scnStColType() == PelScanSettingMdl::ColAuto));
    for (const CapRow& row : kCapRows) {
        if (!row.get)
            s.int32(row.cap, row.fixed);
        else if (row.cap == CCAP_KDI_PRESCAN && noPrescan)
            s.int32(row.cap, 0);
        else
            s.send(row.cap, row.itemType, row.get(*model));
    }
    // Must follow the loop, because the later value for a capability is the one meant to hold. The
    // table ends with the front selector, so these overrides address the front side. Full
    // automatic mode is tested first and wins over the driver-setting flag, which otherwise leaves
    // the table's values as they are.
    if (fullAuto)
        sendFullAuto(s);
    else if (!useDriverSetting)
        sendSimpleMode(s, *model);
    return s.success;
}

// Works in two passes, reading all values into a list and then storing them in the model. On a
// failed read it returns false with the model unchanged, and *result holds the first failing code.
bool PelDeviceCntlr::getCCAPsValues(TW_INT16* result) {
    if (result) *result = 0;
    bool success = true;
    // Every value is read first and the model changes only when all of them arrived: a
    // read that fails half-way must not leave zeros in the job's settings.
    std::vector<std::pair<const CapRow*, CapValue>> read;
    // The loop runs to its end even after a failure, so the last selector row still puts the data
    // source back on the front side.
    for (const CapRow* row : readOrder()) {
        int rc;
        if (!row->get) {
            // The side has to be set even while reading, since front and back values share the
            // same capability ids.
            rc = mTWAINHandler->setDSCapability(row->cap, TWTY_INT32, static_cast<uint32_t>(row->fixed));
        } else {
            CapValue value;
            rc = mTWAINHandler->getDSCapability(MSG_GETCURRENT, row->cap, row->itemType, value.bytes,
                                                itemBytes(row->itemType));
            // The value is listed even if its read failed and left it zeroed; the success check
            // below keeps such a list from being applied.
            read.emplace_back(row, value);
        }
        KD_TWAINCommon::setResult(static_cast<TW_UINT16>(rc), result, &success);
    }
    const std::shared_ptr<PelScanSettingMdl> model = mCurScanSettingMdl;
    // With no model the values are read and dropped, and the result still tells whether the reads
    // succeeded.
    if (!success || !model) return success;
    // The setters run in read-back order, so the paper size is stored after the scan-area fields
    // and the unit.
    for (const auto& [row, value] : read) row->set(*model, value);
    return success;
}
