// KD_TWAINCommon: class-level helpers around the TWAIN host wrapper: recognising this
// scanner's data source, keeping the first failing return code of a series, and converting
// TW_FIX32 numbers and length-prefixed strings to and from the application's values.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

#include "kd/Twain.h"
#include "kd/TwainUtil.h"

class KD_TWAINCommon {
public:
    KD_TWAINCommon() = delete;

    // True when Manufacturer, ProductFamily and ProductName are all non-empty and equal,
    // byte for byte, the main bundle's Info.plist values KDDSManufacturer,
    // KDDSProductFamily and KDDSProductName.
    static bool isKDDS_Identity(const TW_IDENTITY* identity);

    // Records one return code of a series: the first non-zero code clears *isSuccess and,
    // when *result is still 0, is stored there. Later codes change nothing.
    static void setResult(TW_UINT16 code, TW_INT16* result, bool* isSuccess);

    static float fix32ToFloat(const TW_FIX32* fix);
    static void floatToFix32(TW_FIX32* fix, float value);

    // TW_STR32 travels as its characters only: zeroed, then the length byte and at most 33
    // bytes of the data.
    static void str32FromNSData(TW_STR32* str, const QByteArray& data);
    // TW_STR64 and TW_STR255 travel as whole buffers: zeroed, then the data's bytes as they
    // are (length byte included), at most the buffer's size.
    static void str64FromNSData(TW_STR64* str, const QByteArray& data);
    static void str255FromNSData(TW_STR255* str, const QByteArray& data);
    // The characters of a TW_STR32; nothing when its length is 0.
    static std::optional<QByteArray> nsDataFromStr32(const TW_STR32* str);
    // The whole buffers, length byte included.
    static QByteArray nsDataFromStr64(const TW_STR64* str);
    static QByteArray nsDataFromStr255(const TW_STR255* str);
    // A string as UTF-16 code units in host byte order after a length byte counting them,
    // at most 32; and back (nothing when the length byte is 0).
    static void str64FromNSStr(TW_STR64* str, const QString& string);
    static std::optional<QString> nsStrFromStr64(const TW_STR64* str);
};

// Copies a length-prefixed string: the length byte and that many bytes after it, never
// more than the destination buffer holds.
template <std::size_t N>
inline void pstrcopy(char (&destination)[N], const char* source) {
    kd::twain::pstrcopy(destination, N, source);
}
