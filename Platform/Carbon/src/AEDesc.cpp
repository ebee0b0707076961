/*
 * Converts plain values to typed byte strings and back, and keeps an event's parameters as a list
 * keyed by code. The integer makers write the high byte first, and the integer reader checks type
 * and length together, so a mismatch yields an empty optional and not a wrong number. Parameter
 * reads walk the list, and the integer read joins that walk to the conversion.
 */
#include "Carbon/AEDesc.h"

namespace kd::carbon {

QString fourCCString(OSType code) {
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) s.append(QChar(char16_t((code >> shift) & 0xFF)));
    return s;
}

AEDesc AEDesc::int16(std::int16_t value) {
    const auto u = std::uint16_t(value);
    QByteArray b;
    b.append(char(u >> 8)).append(char(u & 0xFF));
    return AEDesc(typeSInt16, b);
}

AEDesc AEDesc::int32(std::int32_t value) {
    const auto u = std::uint32_t(value);
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char((u >> shift) & 0xFF));
    return AEDesc(typeSInt32, b);
}

AEDesc AEDesc::boolean(bool value) { return AEDesc(typeBoolean, QByteArray(1, value ? 1 : 0)); }

AEDesc AEDesc::utf8(const QString& text) { return AEDesc(typeUTF8Text, text.toUtf8()); }

AEDesc AEDesc::bundleID(const QString& identifier) { return AEDesc(typeApplicationBundleID, identifier.toUtf8()); }

std::optional<std::int32_t> AEDesc::toInt32() const {
    const auto byte = [this](int i) { return std::uint32_t(std::uint8_t(mData[i])); };
    // Two bytes are accepted under either integer type. The cast through a signed 16-bit value
    // extends the sign, so FF FE gives -2, not 65534.
    if ((mType == typeSInt16 || mType == typeSInt32) && mData.size() == 2)
        return std::int32_t(std::int16_t(std::uint16_t((byte(0) << 8) | byte(1))));
    if (mType == typeSInt32 && mData.size() == 4)
        return std::int32_t((byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3));
    if (mType == typeBoolean && mData.size() == 1) return mData[0] != 0 ? 1 : 0;
    return std::nullopt;
}

std::optional<QString> AEDesc::toText() const {
    if (mType != typeUTF8Text && mType != typeApplicationBundleID) return std::nullopt;
    return QString::fromUtf8(mData);
}

void AppleEvent::putParam(OSType keyword, AEDesc value) {
    for (auto& [key, desc] : mParams) {
        // Replacing in place keeps each keyword unique; the wire reader refuses a keyword that
        // appears twice.
        if (key == keyword) {
            desc = std::move(value);
            return;
        }
    }
    mParams.emplace_back(keyword, std::move(value));
}

const AEDesc* AppleEvent::param(OSType keyword) const {
    for (const auto& [key, desc] : mParams)
        if (key == keyword) return &desc;
    return nullptr;
}

std::optional<std::int32_t> AppleEvent::paramInt32(OSType keyword, OSErr* error) const {
    const AEDesc* desc = param(keyword);
    if (!desc) {
        if (error) *error = errAEDescNotFound;
        return std::nullopt;
    }
    auto value = desc->toInt32();
    // The error tells a parameter of the wrong type from one that is absent, reported above.
    if (error) *error = value ? noErr : errAECoercionFail;
    return value;
}

}  // namespace kd::carbon
