/*
 * Converts between the driver's structures and the byte layouts of the scanner's data blocks, with
 * multi-byte numbers sent high byte first. Each encoder clears its whole output before writing, so
 * bytes it does not set go out as 0. The language does not enforce the array sizes in the
 * parameters: DecodeWindow checks its input size, but the other functions rely on callers to pass
 * full-size buffers.
 */
#include "KestZQProtocolRecords.h"

#include <cstring>

namespace kd::proto {

namespace {
// Kinds 9 to 15: type 0x91 with these first qualifier bytes.
constexpr uint8_t kKind9To15Qualifier[7] = {0x07, 0x09, 0x0A, 0x0C, 0x23, 0x25, 0x26};

constexpr DataKindCode kKindCodes[9] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x80, 0x00, 0x04}, {0x80, 0x00, 0x01},
    {0x84, 0x00, 0x00}, {0x8B, 0x00, 0x00}, {0x8C, 0x00, 0x00}, {0x8C, 0x00, 0x01},
    {0xA1, 0x00, 0x00},
};
}  // namespace

// Subtracting 9 puts kinds 9 to 15 on entries 0 to 6. An unknown kind gets the code of kind 0, so
// the way back is lost: DataKindFromCode turns the code of kind 20 into 0.
DataKindCode DataKindToCode(uint32_t kind) {
    if (kind < 9) return kKindCodes[kind];
    if (kind <= 15) return {0x91, kKind9To15Qualifier[kind - 9], 0x00};
    return {0x00, 0x00, 0x00};
}

// Searches the forward mapping, so both directions stay in step when a code changes. 0x91, 0x0A,
// 0x00 gives 11. Codes must stay unique, as the lowest matching kind wins.
int32_t DataKindFromCode(uint8_t type, uint8_t qualifierHigh, uint8_t qualifierLow) {
    for (uint32_t kind = 0; kind <= 15; ++kind) {
        DataKindCode c = DataKindToCode(kind);
        if (c.type == type && c.qualifierHigh == qualifierHigh && c.qualifierLow == qualifierLow)
            return int32_t(kind);
    }
    return -1;
}

void EncodeWindow(const SWindowInfo& w, uint8_t out[kWindowDataSize]) {
    std::memset(out, 0, kWindowDataSize);
    PutBE16(out + 6, kWindowDescriptorLength);
    out[8] = w.windowId;
    PutBE16(out + 10, w.xResolution);
    PutBE16(out + 12, w.yResolution);
    // Negative offsets travel as two's complement: -1 is sent as FF FF FF FF, and DecodeWindow
    // casts it back.
    PutBE32(out + 14, uint32_t(w.upperLeftX));
    PutBE32(out + 18, uint32_t(w.upperLeftY));
    PutBE32(out + 22, w.width);
    PutBE32(out + 26, w.length);
    out[33] = w.composition;
    out[34] = w.bitsPerPixel;
    out[37] = 0x10;
}

bool DecodeWindow(const uint8_t* data, uint32_t size, SWindowInfo& w) {
    // Another descriptor length would not fit the fixed offsets below. The check comes before the
    // first assignment, so w keeps its old values on failure.
    if (!data || size < kWindowDataSize || GetBE16(data + 6) != kWindowDescriptorLength) return false;
    w.windowId = data[8];
    w.xResolution = GetBE16(data + 10);
    w.yResolution = GetBE16(data + 12);
    w.upperLeftX = int32_t(GetBE32(data + 14));
    w.upperLeftY = int32_t(GetBE32(data + 18));
    w.width = GetBE32(data + 22);
    w.length = GetBE32(data + 26);
    w.composition = data[33];
    w.bitsPerPixel = data[34];
    return true;
}

// The selector decides how p4 to p7 are used: as single bits for 0, as whole bytes for 2, and as a
// mix for 1, where p5 and p10 together give 0x40 | 0x08 = 0x48 in byte 10. An unknown selector
// leaves the block all zero.
void EncodeScanMode(const SScanModeParam& p, uint8_t out[kScanModeDataSize]) {
    std::memset(out, 0, kScanModeDataSize);
    switch (p.selector) {
    case 0:
        out[4] = 0x30;
        out[5] = 0x0E;
        out[7] = uint8_t((p.p4 ? 0x01 : 0) | (p.p5 ? 0x04 : 0));
        out[9] = uint8_t(p.p6 ? 0x10 : 0);
        break;
    case 1:
        out[4] = 0x32;
        out[5] = 0x0E;
        out[6] = p.p4;
        out[7] = 1;
        out[10] = uint8_t((p.p5 ? 0x40 : 0) | (p.p6 ? 0x20 : 0) | (p.p10 ? 0x08 : 0));
        PutBE16(out + 12, p.value8);
        break;
    case 2:
        out[4] = 0x36;
        out[5] = 0x0E;
        out[11] = p.p4;
        out[12] = p.p5;
        out[13] = p.p6;
        out[14] = p.p7;
        break;
    default:
        break;
    }
}

void EncodeSense(const SSenseData& s, uint8_t out[kSenseSize]) {
    std::memset(out, 0, kSenseSize);
    out[0] = 0x70;
    // The key is cut to 4 bits so that it cannot spill into the flags; key 3 with end of medium
    // gives 0x43.
    out[2] = uint8_t((s.key & 0x0F) | (s.endOfMedium ? 0x40 : 0) | (s.incorrectLength ? 0x20 : 0));
    PutBE32(out + 3, s.information);
    out[7] = kSenseSize - 8;
    out[12] = s.asc;
    out[13] = s.ascq;
}

SSenseData DecodeSenseData(const uint8_t data[kSenseSize]) {
    SSenseData s;
    s.key = data[2] & 0x0F;
    s.endOfMedium = (data[2] & 0x40) != 0;
    s.incorrectLength = (data[2] & 0x20) != 0;
    s.information = GetBE32(data + 3);
    s.asc = data[12];
    s.ascq = data[13];
    return s;
}

// The text fields are copied as sent, trailing blanks included, and no terminating zero is written
// here.
SInquiryData DecodeInquiry(const uint8_t data[kInquirySize]) {
    SInquiryData d;
    d.deviceType = data[0] & 0x1F;
    std::memcpy(d.vendor, data + 8, 8);
    std::memcpy(d.product, data + 16, 16);
    std::memcpy(d.revision, data + 32, 4);
    return d;
}

SVitalProductData DecodeVitalProductData(const uint8_t data[kVitalProductDataSize]) {
    SVitalProductData v;
    v.xBaseResolution = GetBE16(data + 5);
    v.yBaseResolution = GetBE16(data + 7);
    v.byte9High = data[9] >> 4;
    v.byte9Low = data[9] & 0x0F;
    for (int i = 0; i < 5; ++i) v.words10[size_t(i)] = GetBE16(data + 10 + 2 * i);
    v.maxWidthDots = GetBE32(data + 20);
    v.maxLengthDots = GetBE32(data + 24);
    v.byte28 = data[28];
    v.flags = GetBE24(data + 29);
    v.word34 = GetBE16(data + 34);
    v.byte38 = data[38];
    v.word40 = GetBE32(data + 40);
    v.word44 = GetBE32(data + 44);
    return v;
}

void EncodeVitalProductData(const SVitalProductData& v, uint8_t out[kVitalProductDataSize]) {
    std::memset(out, 0, kVitalProductDataSize);
    out[0] = kDeviceTypeScanner;
    out[1] = kVitalProductPage;
    // Counts only the bytes after the 4-byte page header.
    out[3] = kVitalProductDataSize - 4;
    PutBE16(out + 5, v.xBaseResolution);
    PutBE16(out + 7, v.yBaseResolution);
    out[9] = uint8_t((v.byte9High << 4) | (v.byte9Low & 0x0F));
    for (int i = 0; i < 5; ++i) PutBE16(out + 10 + 2 * i, v.words10[size_t(i)]);
    PutBE32(out + 20, v.maxWidthDots);
    PutBE32(out + 24, v.maxLengthDots);
    out[28] = v.byte28;
    PutBE24(out + 29, v.flags);
    PutBE16(out + 34, v.word34);
    out[38] = v.byte38;
    PutBE32(out + 40, v.word40);
    PutBE32(out + 44, v.word44);
}

// Bytes 3, 7 and 14 to 19 of each block are not taken from the input and go out as 0.
void EncodeAdjustData(const uint8_t front[kAdjustBlockSize], const uint8_t back[kAdjustBlockSize],
                      uint8_t out[kAdjustDataSize]) {
    std::memset(out, 0, kAdjustDataSize);
    const uint8_t* blocks[2] = {front, back};
    for (int side = 0; side < 2; ++side) {
        const uint8_t* in = blocks[side];
        uint8_t* o = out + side * kAdjustBlockSize;
        o[0] = in[0];
        o[1] = in[1];
        o[2] = in[2];
        o[4] = in[4];
        o[5] = in[5];
        o[6] = in[6];
        for (int c = 0; c < 3; ++c) {
            uint16_t led;
            // The input words are in host order and may be unaligned, hence the copy. On a
            // little-endian host the bytes 2C 01 are 300 and go out as 01 2C.
            std::memcpy(&led, in + 8 + 2 * c, sizeof led);
            PutBE16(o + 8 + 2 * c, led);
        }
    }
}

}  // namespace kd::proto
