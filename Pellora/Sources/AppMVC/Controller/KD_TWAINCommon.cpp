/*
 * Moves values between TWAIN's fixed-size records and Qt types; each converter accepts a null
 * pointer. Strings follow three layouts: TW_STR32 is rebuilt from its characters, TW_STR64 and
 * TW_STR255 travel as raw buffers, and a second pair of TW_STR64 functions holds UTF-16 text. A
 * buffer must be read with the function that matches its writer, since nothing in it tells the
 * layouts apart. Separately, setResult folds many return codes into one, and isKDDS_Identity
 * compares a source's identity strings with the bundle's values.
 */
#include "KD_TWAINCommon.h"

#include <algorithm>
#include <cstring>

#include "PelUtilsMethod.h"

namespace {

// An empty string on either side counts as no match, so a blank identity field never equals a
// blank expected value.
bool sameAsInfo(const char* pstring, const char* key) {
    const std::string_view characters = kd::twain::pstringView(pstring, sizeof(TW_STR32));
    if (characters.empty()) return false;
    const QByteArray expected = PelUtilsMethod::objectFromInfoDict(QString::fromLatin1(key)).toString().toUtf8();
    return !expected.isEmpty() && expected == QByteArray(characters.data(), static_cast<qsizetype>(characters.size()));
}

template <std::size_t N>
void copyWhole(char (&buffer)[N], const QByteArray& data) {
    std::memset(buffer, 0, N);
    std::memcpy(buffer, data.constData(), std::min<std::size_t>(N, static_cast<std::size_t>(data.size())));
}

}  // namespace

bool KD_TWAINCommon::isKDDS_Identity(const TW_IDENTITY* identity) {
    if (!identity) return false;
    return sameAsInfo(identity->Manufacturer, "KDDSManufacturer") &&
           sameAsInfo(identity->ProductFamily, "KDDSProductFamily") &&
           sameAsInfo(identity->ProductName, "KDDSProductName");
}

void KD_TWAINCommon::setResult(TW_UINT16 code, TW_INT16* result, bool* isSuccess) {
    if (code == 0 || !isSuccess || !*isSuccess) return;
    *isSuccess = false;
    // The cast keeps the 16 bits, so 0xFFCD is stored as -51. A non-zero *result left from before
    // the series wins over the first failure.
    if (result && *result == 0) *result = static_cast<TW_INT16>(code);
}

float KD_TWAINCommon::fix32ToFloat(const TW_FIX32* fix) { return fix ? kd::twain::fix32ToFloat(*fix) : 0.0f; }

void KD_TWAINCommon::floatToFix32(TW_FIX32* fix, float value) {
    if (fix) *fix = kd::twain::floatToFix32(value);
}

void KD_TWAINCommon::str32FromNSData(TW_STR32* str, const QByteArray& data) {
    if (!str) return;
    char* buffer = *str;
    std::memset(buffer, 0, sizeof(TW_STR32));
    if (data.isEmpty()) return;
    const std::size_t length = std::min<std::size_t>(sizeof(TW_STR32) - 1, static_cast<std::size_t>(data.size()));
    buffer[0] = static_cast<char>(length);
    std::memcpy(buffer + 1, data.constData(), length);
}

void KD_TWAINCommon::str64FromNSData(TW_STR64* str, const QByteArray& data) {
    if (str) copyWhole(*str, data);
}

void KD_TWAINCommon::str255FromNSData(TW_STR255* str, const QByteArray& data) {
    if (str) copyWhole(*str, data);
}

std::optional<QByteArray> KD_TWAINCommon::nsDataFromStr32(const TW_STR32* str) {
    if (!str) return std::nullopt;
    const std::string_view characters = kd::twain::pstringView(*str, sizeof(TW_STR32));
    if (characters.empty()) return std::nullopt;
    return QByteArray(characters.data(), static_cast<qsizetype>(characters.size()));
}

QByteArray KD_TWAINCommon::nsDataFromStr64(const TW_STR64* str) {
    return str ? QByteArray(*str, sizeof(TW_STR64)) : QByteArray();
}

QByteArray KD_TWAINCommon::nsDataFromStr255(const TW_STR255* str) {
    return str ? QByteArray(*str, sizeof(TW_STR255)) : QByteArray();
}

void KD_TWAINCommon::str64FromNSStr(TW_STR64* str, const QString& string) {
    if (!str) return;
    char* buffer = *str;
    std::memset(buffer, 0, sizeof(TW_STR64));
    if (string.isEmpty()) return;
    // One byte holds the count, so (66 - 1) / 2 gives 32 units and the last byte stays zero;
    // longer text is cut.
    constexpr qsizetype kMaxUnits = (sizeof(TW_STR64) - 1) / sizeof(char16_t);
    const qsizetype units = std::min(kMaxUnits, string.size());
    buffer[0] = static_cast<char>(units);
    std::memcpy(buffer + 1, string.utf16(), static_cast<std::size_t>(units) * sizeof(char16_t));
}

std::optional<QString> KD_TWAINCommon::nsStrFromStr64(const TW_STR64* str) {
    if (!str) return std::nullopt;
    const char* buffer = *str;
    constexpr std::size_t kMaxUnits = (sizeof(TW_STR64) - 1) / sizeof(char16_t);
    // Read as unsigned, since a length byte of 200 could be negative as a plain char; it is then
    // held to 32 units.
    const std::size_t units = std::min<std::size_t>(static_cast<unsigned char>(buffer[0]), kMaxUnits);
    if (units == 0) return std::nullopt;
    // The units start one byte into the buffer, so they are copied to an aligned array first.
    char16_t text[kMaxUnits];
    std::memcpy(text, buffer + 1, units * sizeof(char16_t));
    return QString::fromUtf16(text, static_cast<qsizetype>(units));
}
