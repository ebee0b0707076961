// The per-capability handlers: what a query answers beyond the stored value, and what a
// MSG_SET changes besides its own capability.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "CCapContainer.h"
#include "CZQCapabilities.h"
#include "CapValueFunctions.h"
#include "CapabilityTables.h"

namespace {

// The integer part of a float as an unsigned pixel count or resolution; negative gives 0.
uint32_t WholeUnsigned(float value) {
    // Written as a negated test so that NaN, which is not greater than anything, gives 0 as well.
    if (!(value > 0.0f)) return 0;
    // The limit has no exact float and becomes 4294967296, so a value that passes this test is at
    // most 4294967040 and fits the cast; a cast out of range is undefined.
    if (value >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

int32_t TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Both limits are exact in a double. They are tested before the cast because casting a value
    // outside the range is undefined.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Multiplier that turns an ICAP_THRESHOLD value (0..255) into a brightness (-1000..1000).
constexpr float kThresholdToBrightness = 7.8470588f;

// Paper ids and the TWAIN supported sizes they stand for.
struct SPaperSize {
    int32_t paper;
    uint16_t twainSize;
};
// Read in both directions, by TwainSizeOfPaper and PaperOfTwainSize, so a paper or a size must not
// stand in two rows: the first match would win.
constexpr SPaperSize kPaperSizes[] = {
    {kPaperA5, TWSS_A5},       {kPaperA6, TWSS_A6},         {kPaperJISB5, TWSS_JISB5},     {kPaperJISB6, TWSS_JISB6},
    {kPaperUSLegal, TWSS_USLEGAL}, {kPaperUSLetter, TWSS_USLETTER}, {kPaperA4, TWSS_A4},
};

// A paper without a row, such as the user's own area, is reported to the host as A4.
uint16_t TwainSizeOfPaper(int32_t paper) {
    for (const SPaperSize& row : kPaperSizes)
        if (row.paper == paper) return row.twainSize;
    return TWSS_A4;
}

int32_t PaperOfTwainSize(uint16_t size) {
    for (const SPaperSize& row : kPaperSizes)
        if (row.twainSize == size) return row.paper;
    return kPaperA4;
}

// A one-value container {ItemType, Item} answering a query in place of the stored value.
TW_HANDLE NewOneValue(uint16_t itemType, const void* item, uint32_t itemSize) {
    // Sized from the item, because an item may be longer than the struct's 4-byte Item field: a
    // frame takes 16 bytes. The caller owns the returned handle and passes it to the host or
    // disposes of it.
    TW_HANDLE handle = CCapContainer::Allocate(static_cast<uint32_t>(offsetof(TW_ONEVALUE, Item)) + itemSize);
    if (handle == nullptr) return nullptr;
    CCapContainer container(handle);
    container.WriteU16(offsetof(TW_ONEVALUE, ItemType), itemType);
    container.WriteBytes(offsetof(TW_ONEVALUE, Item), item, itemSize);
    return handle;
}

// Reads the object handed to the handler rather than the pool, since for a default query Query
// passes a temporary that holds the default.
bool ReadValueOf(const CCapability* object, float* value) { return object->ReadValue(value, kCapCurrent); }

}  // namespace

// GetCapHandler searches this table before sZQDSCapHandlers, so an id listed in both would get the
// handler from here.
const CZQCapabilities::SCapHandler CZQCapabilities::sGeneralCapHandlers[] = {
    {ICAP_PHYSICALHEIGHT, &CZQCapabilities::HandlePhysicalSize},
    {ICAP_PHYSICALWIDTH, &CZQCapabilities::HandlePhysicalSize},
    {ICAP_FRAMES, &CZQCapabilities::HandleCapFrames},
    {ICAP_PIXELTYPE, &CZQCapabilities::HandlePixelType},
    {ICAP_BITDEPTH, &CZQCapabilities::HandleBitDepth},
};
const uint32_t CZQCapabilities::CAPHANDLERS_COUNT = static_cast<uint32_t>(std::size(sGeneralCapHandlers));

const CZQCapabilities::SCapHandler CZQCapabilities::sZQDSCapHandlers[] = {
    {CAP_FEEDERENABLED, &CZQCapabilities::HandleFeederEnabled},
    {ICAP_XRESOLUTION, &CZQCapabilities::HandleResolution},
    {ICAP_YRESOLUTION, &CZQCapabilities::HandleResolution},
    {ICAP_THRESHOLD, &CZQCapabilities::HandleThreshold},
    {ICAP_MINIMUMWIDTH, &CZQCapabilities::HandlePhysicalSize},
    {ICAP_MINIMUMHEIGHT, &CZQCapabilities::HandlePhysicalSize},
    {CAP_XFERCOUNT, &CZQCapabilities::HandleXferCount},
    {CAP_DUPLEXENABLED, &CZQCapabilities::HandleDuplexEnabled},
    {CAP_AUTOFEED, &CZQCapabilities::HandleAutoFeed},
    {CAP_AUTOSCAN, &CZQCapabilities::HandleAutoFeed},
    {ICAP_AUTOMATICDESKEW, &CZQCapabilities::HandleAutomaticDeskew},
    {ICAP_SUPPORTEDSIZES, &CZQCapabilities::HandleSupportedSize},
    {CCAP_KDIM_PAPERSIZE, &CZQCapabilities::HandleDocumentSize},
    {CCAP_KDIM_SCANAREA_X, &CZQCapabilities::HandleScanArea},
    {CCAP_KDIM_SCANAREA_Y, &CZQCapabilities::HandleScanArea},
    {CCAP_KDIM_SCANAREA_WIDTH, &CZQCapabilities::HandleScanArea},
    {CCAP_KDIM_SCANAREA_HEIGHT, &CZQCapabilities::HandleScanArea},
    {ICAP_BRIGHTNESS, &CZQCapabilities::HandleToneSettings},
    {ICAP_CONTRAST, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDI_DROPOUT, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDI_COLORENHANCE, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_GRAYCURVE, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_REDCURVE, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_GREENCURVE, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_BLUECURVE, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_GRAYGAMMA, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_REDGAMMA, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_GREENGAMMA, &CZQCapabilities::HandleToneSettings},
    {CCAP_KDIM_BLUEGAMMA, &CZQCapabilities::HandleToneSettings},
};
const uint32_t CZQCapabilities::ZQDSCAPHANDLERS_COUNT = static_cast<uint32_t>(std::size(sZQDSCapHandlers));

// Physical and minimum sizes are held in 1/1200 inch; a host reads them in its units.
uint16_t CZQCapabilities::HandlePhysicalSize(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                             uint16_t* handled) {
    // A set is left to the generic path: *handled stays 0 and SetCapability stores the value
    // itself.
    if (message != MSG_GET) return TWCC_SUCCESS;
    const uint16_t capId = request->Cap;
    const bool vertical = capId == ICAP_PHYSICALHEIGHT || capId == ICAP_MINIMUMHEIGHT;
    const float resolution = Float(vertical ? ICAP_YRESOLUTION : ICAP_XRESOLUTION);
    float value = 0;
    ReadValueOf(object, &value);
    // Whole pixels come first, then the host's unit, so the answer describes a pixel count that
    // can exist at this resolution. A width of 10200 at 300 dpi is 10200 * 300 / 1200 = 2550
    // pixels.
    const float pixels = std::trunc(value * resolution / 1200.0f);
    TW_FIX32 answer{};
    switch (UInt(ICAP_UNITS)) {
    case TWUN_INCHES:
        answer = PixelToInch(WholeUnsigned(pixels), WholeUnsigned(resolution));
        break;
    case TWUN_CENTIMETERS:
        answer = PixelToCm(WholeUnsigned(pixels), WholeUnsigned(resolution));
        break;
    case TWUN_PIXELS:
        answer = FloatToFix32(pixels);
        break;
    default:
        // With another unit nothing is converted and *handled stays 0, so the caller answers with
        // the stored value.
        return TWCC_SUCCESS;
    }
    const uint32_t word = kd::twain::fix32ToWord(answer);
    TW_HANDLE container = NewOneValue(TWTY_FIX32, &word, sizeof word);
    if (container == nullptr) return TWCC_LOWMEMORY;
    request->ConType = TWON_ONEVALUE;
    request->hContainer = container;
    *handled = 1;
    return TWCC_SUCCESS;
}

// The frame lives in the scan-area capabilities (1/1200 inch); ICAP_FRAMES shows it in the
// host's units.
uint16_t CZQCapabilities::HandleCapFrames(uint16_t message, TW_CAPABILITY* request, CCapability*, uint16_t* handled) {
    const float rx = Float(ICAP_XRESOLUTION);
    const float ry = Float(ICAP_YRESOLUTION);
    const uint32_t units = UInt(ICAP_UNITS);
    if (units != TWUN_INCHES && units != TWUN_CENTIMETERS && units != TWUN_PIXELS) return TWCC_SUCCESS;

    if (message == MSG_GET) {
        const float left = rx * static_cast<float>(SInt(CCAP_KDIM_SCANAREA_X)) / 1200.0f;
        const float top = ry * static_cast<float>(SInt(CCAP_KDIM_SCANAREA_Y)) / 1200.0f;
        const float width = rx * static_cast<float>(SInt(CCAP_KDIM_SCANAREA_WIDTH)) / 1200.0f;
        const float height = ry * static_cast<float>(SInt(CCAP_KDIM_SCANAREA_HEIGHT)) / 1200.0f;
        // The far edges are added up before truncation, so a fraction is not lost twice: left
        // 100.6 and width 200.6 give a right edge of 301, where truncating each first would give
        // 300.
        const float right = left + width;
        const float bottom = top + height;
        auto convert = [&](float pixels, float resolution) {
            if (units == TWUN_PIXELS) return FloatToFix32(pixels);
            const uint32_t whole = WholeUnsigned(std::trunc(pixels));
            return units == TWUN_INCHES ? PixelToInch(whole, WholeUnsigned(resolution))
                                        : PixelToCm(whole, WholeUnsigned(resolution));
        };
        const TW_FRAME frame{convert(left, rx), convert(top, ry), convert(right, rx), convert(bottom, ry)};
        uint32_t words[4] = {kd::twain::fix32ToWord(frame.Left), kd::twain::fix32ToWord(frame.Top),
                             kd::twain::fix32ToWord(frame.Right), kd::twain::fix32ToWord(frame.Bottom)};
        TW_HANDLE container = NewOneValue(TWTY_FRAME, words, sizeof words);
        if (container == nullptr) return TWCC_LOWMEMORY;
        request->ConType = TWON_ONEVALUE;
        request->hContainer = container;
        *handled = 1;
        return TWCC_SUCCESS;
    }

    // MSG_SET: the frame of the host's container, converted to pixels, then to 1/1200 inch.
    uint32_t words[4] = {};
    {
        // The frame is read straight from the container, without Accept, because its parts are
        // stored in the scan-area capabilities. An item too short for four words is refused before
        // anything has changed.
        CCapContainer container(request->hContainer);
        for (int i = 0; i < 4; ++i)
            if (!container.ReadU32(offsetof(TW_ONEVALUE, Item) + 4 * i, &words[i])) return TWCC_BADVALUE;
    }
    auto toPixels = [&](uint32_t word, float resolution) -> double {
        const TW_FIX32 fix = kd::twain::fix32FromWord(word);
        if (units == TWUN_INCHES) return InchToPixel(fix, WholeUnsigned(resolution));
        if (units == TWUN_CENTIMETERS) return CmToPixel(fix, WholeUnsigned(resolution));
        return Fix32ToFloat(fix);
    };
    // Both resolutions are divisors below; the negated tests also refuse NaN.
    if (!(rx > 0.0f) || !(ry > 0.0f)) return TWCC_BADVALUE;
    const double left = toPixels(words[0], rx);
    const double top = toPixels(words[1], ry);
    const double right = toPixels(words[2], rx);
    const double bottom = toPixels(words[3], ry);
    // The way back to 1/1200 inch: 2550 pixels at 300 dpi become 2550 * 1200 / 300 = 10200. Width
    // and height come from the edges before truncation, not from x and y.
    const int32_t x = TruncToInt32(left * 1200.0 / rx);
    const int32_t y = TruncToInt32(top * 1200.0 / ry);
    const int32_t w = TruncToInt32((right - left) * 1200.0 / rx);
    const int32_t h = TruncToInt32((bottom - top) * 1200.0 / ry);
    // These go directly to the pool. Through HandleScanArea each would be replaced by the paper's
    // area while CCAP_KDIM_CUSTOM_SCANAREA is still 0.
    SetSInt(CCAP_KDIM_SCANAREA_X, x);
    SetSInt(CCAP_KDIM_SCANAREA_Y, y);
    SetSInt(CCAP_KDIM_SCANAREA_WIDTH, w);
    SetSInt(CCAP_KDIM_SCANAREA_HEIGHT, h);
    *handled = 1;

    // A frame set by the host is the user's own area: a paper it exceeds no longer applies,
    // and the automatic size and direction settings would override it.
    const tagKSize paper = GetCurrentPaperSize();
    if (w > paper.width || h > paper.height) SetSInt(CCAP_KDIM_PAPERSIZE, kPaperUserArea);
    // Lets later sets of the single scan-area capabilities through: HandleScanArea puts the
    // paper's area back as long as this is 0.
    SetSInt(CCAP_KDIM_CUSTOM_SCANAREA, 1);
    SetSInt(CCAP_KDI_DESKEW, 0);
    SetUInt(ICAP_AUTOMATICDESKEW, 0);
    if (SInt(CCAP_KDI_DETECTPAGESIZE) != 0) {
        SetSInt(CCAP_KDIM_PAPERSIZE, kPaperUserArea);
        SetSInt(CCAP_KDI_DETECTPAGESIZE, 0);
    }
    // Left on, this would make GetScanSize(true) return the detected size instead of the frame.
    SetSInt(CCAP_KDI_RECOGNIZE_DIRECTION, 0);
    SetSInt(CCAP_KDI_FOLDLARGESIZE, 0);
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandlePixelType(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                          uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    // Accept stores the value if it is valid, so the pool read below already sees the new pixel
    // type; on a refusal nothing else is touched.
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    const uint32_t pixelType = UInt(ICAP_PIXELTYPE);
    // Another pixel type leaves the depth alone. The depth is written straight to the pool, so
    // HandleBitDepth does not run and change the pixel type in turn.
    if (pixelType == TWPT_BW)
        SetUInt(ICAP_BITDEPTH, 1);
    else if (pixelType == TWPT_GRAY || pixelType == TWPT_RGB)
        SetUInt(ICAP_BITDEPTH, 8);
    // State 1 is the one in which SetCapability admits a host's set. SyncCapability calls handlers
    // without a state check, and in another state page type detection stays as it is.
    if (State() == 1) SetSInt(CCAP_KDI_DETECTPAGETYPE, 0);
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleBitDepth(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                         uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    const uint32_t depth = UInt(ICAP_BITDEPTH);
    // The pixel type follows where it contradicts the depth: 8 bits turn black and white into gray
    // but leave colour as colour, and 1 bit means black and white.
    if (depth == 8 && UInt(ICAP_PIXELTYPE) == TWPT_BW)
        SetUInt(ICAP_PIXELTYPE, TWPT_GRAY);
    else if (depth == 1)
        SetUInt(ICAP_PIXELTYPE, TWPT_BW);
    if (State() == 1) SetSInt(CCAP_KDI_DETECTPAGETYPE, 0);
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleFeederEnabled(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                              uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    if (UInt(CAP_FEEDERENABLED) == 0) {
        SetUInt(CAP_AUTOFEED, 0);
        SetUInt(CAP_AUTOSCAN, 0);
    }
    return TWCC_SUCCESS;
}

// Both axes share one resolution; above 300 dpi only moiré reduction 1 applies, and at
// 300 dpi the fast method (2) becomes the fine one (3).
uint16_t CZQCapabilities::HandleResolution(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                           uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    float value = 0;
    ReadValueOf(object, &value);
    const uint32_t resolution = WholeUnsigned(value);
    // Whichever axis was set, the other takes its whole number of dpi; writing it straight to the
    // pool avoids a call back into this handler.
    const uint16_t other = request->Cap == ICAP_XRESOLUTION ? ICAP_YRESOLUTION : ICAP_XRESOLUTION;
    if (UInt(other) != resolution) SetUInt(other, resolution);
    if (resolution > 300)
        SetSInt(CCAP_KDI_REDUCE_MOIRE, 1);
    else if (resolution == 300 && SInt(CCAP_KDI_REDUCE_MOIRE) == 2)
        SetSInt(CCAP_KDI_REDUCE_MOIRE, 3);
    // A resolution chosen explicitly ends the automatic one, which would also make
    // GetScanSize(true) return the detected size.
    SetUInt(CCAP_KDI_AUTORESOLUTION, 0);
    return TWCC_SUCCESS;
}

// The threshold is another view of the brightness in black and white.
uint16_t CZQCapabilities::HandleThreshold(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                          uint16_t* handled) {
    if (message == MSG_GET) {
        const uint16_t brightness = CapID(ICAP_BRIGHTNESS);
        const double step = GetCapStepSize(mPool.get(), brightness);
        if (step != 0.0) {
            // Counts the steps from the bottom of the range, rounds to the nearest and adds 1.
            // With a step of 8, brightness 0 gives 1000 / 8 + 1.5 = 126.5, hence 126, and -1000
            // gives 1.
            const double threshold = std::trunc((Float(brightness) + 1000.0) / step + 1.5);
            SetFloat(ICAP_THRESHOLD, static_cast<float>(threshold));
        }
        return TWCC_SUCCESS;
    }
    *handled = 1;
    // In gray or colour the set succeeds without storing anything, because *handled is already 1.
    if (UInt(ICAP_PIXELTYPE) != TWPT_BW) return TWCC_SUCCESS;
    float threshold = 0;
    const uint16_t code = Accept(request, object);
    if (code == TWCC_SUCCESS) {
        ReadValueOf(object, &threshold);
    } else {
        // Accept refused the container. One kind of host sends the threshold as a 16-bit integer,
        // and that form is read by hand here; for any other host or form the refusal code is
        // returned.
        uint16_t itemType = 0;
        uint32_t word = 0;
        {
            CCapContainer container(request->hContainer);
            if (!container.ReadU16(offsetof(TW_ONEVALUE, ItemType), &itemType) ||
                !container.ReadU32(offsetof(TW_ONEVALUE, Item), &word))
                itemType = 0;
        }
        // A failed read left itemType at 0, which is not TWTY_UINT16, so it ends here too.
        if (HostKind() != kHostKindThresholdAsUInt16 || request->ConType != TWON_ONEVALUE || itemType != TWTY_UINT16)
            return code;
        threshold = static_cast<float>(static_cast<uint16_t>(word));
        object->WriteValue(threshold, kCapCurrent);
    }
    // The top threshold maps just past the brightness range (255 gives 1001); keep it at the
    // limit so that the darkest setting still takes effect.
    const float brightness = std::clamp(std::trunc(threshold * kThresholdToBrightness - 1000.0f), -1000.0f, 1000.0f);
    // A direct write to the pool does not pass through HandleToneSettings, so the back side needs
    // a write of its own.
    SetFloat(ICAP_BRIGHTNESS, brightness);
    SetFloat(kdBackSideCap(ICAP_BRIGHTNESS), brightness);
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleDocumentSize(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                             uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    // Accept overwrites the paper, so the previous one is noted first to tell a real change from
    // the same paper set again.
    const int32_t old = SInt(CCAP_KDIM_PAPERSIZE);
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    // This comes before the paper is read again: GetCurrentPaperSize resets a custom paper that is
    // no longer listed, and the comparison below must see the result.
    const tagKSize size = GetCurrentPaperSize();
    const int32_t paper = SInt(CCAP_KDIM_PAPERSIZE);
    // Setting the same paper again keeps an area set earlier, unless the paper has no size.
    if (paper != old || size.width == 0.0f || size.height == 0.0f) SetScanArea(0, 0, size.width, size.height);
    if (State() == 1 && SInt(CCAP_KDI_DETECTPAGESIZE) != 0 && paper != old) SetSInt(CCAP_KDI_DETECTPAGESIZE, 0);
    return TWCC_SUCCESS;
}

// While both sides are selected, a tone setting goes to the back as well; the generic set
// then stores the front.
uint16_t CZQCapabilities::HandleToneSettings(uint16_t message, TW_CAPABILITY* request, CCapability*, uint16_t*) {
    // If just the back is selected, CapID has already turned the request to the back side's id, so
    // nothing needs doubling.
    if (message != MSG_SET || SInt(CCAP_KDI_WINDOW) != KD_WINDOW_BOTH) return TWCC_SUCCESS;
    CCapability* twin = mPool->GetCapability(kdBackSideCap(request->Cap));
    if (twin == nullptr) return TWCC_SUCCESS;
    // *handled stays 0, so on success SetCapability goes on to store the front. If the back
    // refuses the value, its code ends the set and the front keeps its old value.
    return Accept(request, twin);
}

uint16_t CZQCapabilities::HandleSupportedSize(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                              uint16_t* handled) {
    if (message == MSG_GET) {
        // The size is derived from the paper; refreshing it here lets the generic answer report a
        // paper that was changed by other means.
        SetUInt(ICAP_SUPPORTEDSIZES, TwainSizeOfPaper(SInt(CCAP_KDIM_PAPERSIZE)));
        return TWCC_SUCCESS;
    }
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    // The paper goes through its own handler with the previous paper still stored, so a
    // new paper also brings its scan area.
    const int32_t paper = PaperOfTwainSize(static_cast<uint16_t>(UInt(ICAP_SUPPORTEDSIZES)));
    CCapability* paperCap = mPool->GetCapability(CCAP_KDIM_PAPERSIZE);
    if (paperCap == nullptr) return TWCC_SUCCESS;
    TW_HANDLE container = NewOneValue(TWTY_INT32, &paper, sizeof paper);
    if (container == nullptr) return TWCC_LOWMEMORY;
    TW_CAPABILITY paperRequest{CCAP_KDIM_PAPERSIZE, TWON_ONEVALUE, container};
    uint16_t paperHandled = 0;
    HandleDocumentSize(MSG_SET, &paperRequest, paperCap, &paperHandled);
    // This container never reaches the host, so it is released here.
    CCapContainer::Dispose(container);
    return TWCC_SUCCESS;
}

// Without the user's own area, the area is the paper's and a host cannot move it.
uint16_t CZQCapabilities::HandleScanArea(uint16_t message, TW_CAPABILITY*, CCapability*, uint16_t* handled) {
    // With a user's own area *handled stays 0 and SetCapability stores the value sent.
    if (message != MSG_SET || SInt(CCAP_KDIM_CUSTOM_SCANAREA) != 0) return TWCC_SUCCESS;
    const tagKSize paper = GetCurrentPaperSize();
    // All four parts are put back together and the request counts as done, so the host gets
    // success although its value is dropped.
    SetScanArea(0, 0, paper.width, paper.height);
    *handled = 1;
    return TWCC_SUCCESS;
}

// A fixed count means the host wants that many pages and no automatic feeding; -1 (all
// pages) leaves feeding and duplex as they are.
uint16_t CZQCapabilities::HandleXferCount(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                          uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    // Accept stores the count before its range is checked, so the old one is kept for putting
    // back.
    const int32_t old = SInt(CAP_XFERCOUNT);
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    const int32_t count = SInt(CAP_XFERCOUNT);
    if (count == 0 || count < -1) {
        SetSInt(CAP_XFERCOUNT, old);
        return TWCC_BADVALUE;
    }
    if (count != -1) {
        SetUInt(CAP_AUTOFEED, 0);
        SetUInt(CAP_AUTOSCAN, 0);
    }
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleDuplexEnabled(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                              uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    if (UInt(CAP_DUPLEXENABLED) != 0) {
        // A duplex sheet gives two images, so a count of 1 would stop after its front; it is
        // opened to -1, while larger counts stay.
        if (SInt(CAP_XFERCOUNT) == 1) SetSInt(CAP_XFERCOUNT, -1);
        SetSInt(CCAP_KDI_FOLDLARGESIZE, 0);
    }
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleAutoFeed(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                         uint16_t* handled) {
    if (message != MSG_SET) return TWCC_SUCCESS;
    // A refused value is left to the generic set, which stores nothing and reports it.
    if (Accept(request, object) != TWCC_SUCCESS) return TWCC_SUCCESS;
    *handled = 1;
    uint32_t value = 0;
    object->ReadValue(&value, kCapCurrent);
    // Automatic feeding and a fixed count exclude each other, so turning it on asks for all pages.
    // Turning it off leaves the count.
    if (value != 0) SetSInt(CAP_XFERCOUNT, -1);
    SetUInt(CAP_AUTOFEED, value);
    SetUInt(CAP_AUTOSCAN, value);
    return TWCC_SUCCESS;
}

uint16_t CZQCapabilities::HandleAutomaticDeskew(uint16_t message, TW_CAPABILITY* request, CCapability* object,
                                                uint16_t* handled) {
    if (message == MSG_GET) {
        SetUInt(ICAP_AUTOMATICDESKEW, static_cast<uint32_t>(SInt(CCAP_KDI_DESKEW)));
        return TWCC_SUCCESS;
    }
    const uint16_t code = Accept(request, object);
    if (code != TWCC_SUCCESS) return code;
    *handled = 1;
    // Carries the host's choice over to the value that the next query copies back; without this
    // the set would be undone there.
    SetSInt(CCAP_KDI_DESKEW, static_cast<int32_t>(UInt(ICAP_AUTOMATICDESKEW)));
    return TWCC_SUCCESS;
}
