/*
 * Moves the scan settings between a model, a copy of it and a stored dictionary. The field table
 * is expanded in the constructor, copy, store and load alike, so a row added there reaches all
 * four. Loading starts from a default model and calls a setter only for values that a reader
 * accepts; storing picks a writer by the field's C++ type.
 */
#include "PelScanSettingMdl.h"

#include "PelStoredValue.h"

namespace {

using namespace PelStoredValue;

// Writers by field type.
void store(QVariantMap& d, const QString& key, bool v) { d.insert(key, boolValue(v)); }
void store(QVariantMap& d, const QString& key, int32_t v) { d.insert(key, intValue(v)); }
void store(QVariantMap& d, const QString& key, int16_t v) { d.insert(key, intValue(v)); }
void store(QVariantMap& d, const QString& key, uint16_t v) { d.insert(key, intValue(v)); }
// Needs its own writer: 4294967295 does not fit the int that the signed and 16-bit fields are
// stored as.
void store(QVariantMap& d, const QString& key, uint32_t v) { d.insert(key, uintValue(v)); }
void store(QVariantMap& d, const QString& key, float v) { d.insert(key, floatValue(v)); }
void store(QVariantMap& d, const QString& key, const PelByteBlock& v)
{
    if (v)
        d.insert(key, *v);
}

// Readers by field kind; each gives nothing for a missing or unfit value.
enum class Kind { Bool, Int32, Int16, UInt16, UInt32, Float, CurveBlock, HalftoneBlock, NameBlock };

// The kind is a template argument because the three block kinds share one C++ type but need
// different size checks. The branches return different optional types, so the choice must be made
// at compile time. Only Int32 uses lo and hi; the other integer kinds take the full range of their
// type.
template <Kind K>
auto load(const QVariantMap& d, const QString& key, int64_t lo, int64_t hi)
{
    if constexpr (K == Kind::Bool) {
        return readBool(d, key);
    } else if constexpr (K == Kind::Int32) {
        return readInt32(d, key, lo, hi);
    } else if constexpr (K == Kind::Int16) {
        return readInt16(d, key);
    } else if constexpr (K == Kind::UInt16) {
        return readUInt16(d, key);
    } else if constexpr (K == Kind::UInt32) {
        return readUInt32(d, key);
    } else if constexpr (K == Kind::Float) {
        return readFloat(d, key);
    } else if constexpr (K == Kind::CurveBlock) {
        return readData(d, key, PelScanSettingMdl::kCurveSize, true);
    } else if constexpr (K == Kind::HalftoneBlock) {
        return readData(d, key, PelScanSettingMdl::kMaxHalftoneSize);
    } else {
        return readData(d, key, PelScanSettingMdl::kNameBufferSize);
    }
}

template <class V, class Setter>
void copyInto(const V& value, Setter set)
{
    set(value);
}

// A block is handed on as a copy of its own; a missing block is not handed on at all.
template <class Setter>
void copyInto(const PelByteBlock& block, Setter set)
{
    // The constructor from pointer and size copies the bytes, so the two models do not share one
    // buffer.
    if (block)
        set(PelByteBlock(QByteArray(block->constData(), block->size())));
}

}  // namespace

QByteArray PelScanSettingMdl::identityCurve()
{
    QByteArray table(kCurveSize, '\0');
    // Entries from 128 up turn negative where char is signed, but the byte is the same: 200 is
    // held as -56, which is 0xC8.
    for (int i = 0; i < kCurveSize; ++i)
        table[i] = static_cast<char>(i);
    return table;
}

QByteArray PelScanSettingMdl::noneHalftone()
{
    return QByteArrayLiteral("None");
}

PelScanSettingMdl::PelScanSettingMdl()
{
#define PEL_SCAN_INIT(kind, getter, Name, def, prefix, lo, hi) m##Name = def;
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_INIT)
#undef PEL_SCAN_INIT
}

std::unique_ptr<PelScanSettingMdl> PelScanSettingMdl::copy() const
{
    auto result = std::make_unique<PelScanSettingMdl>();
#define PEL_SCAN_COPY(kind, getter, Name, def, prefix, lo, hi)                                 \
    copyInto(m##Name, [&](const kind& v) { result->set##Name(v); });
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_COPY)
#undef PEL_SCAN_COPY
    return result;
}

QVariantMap PelScanSettingMdl::scanMdlToDict() const
{
    QVariantMap dict;
// The key joins the prefix, the field's name and "Key", so renaming a field in the table makes
// dictionaries stored before load its default.
#define PEL_SCAN_STORE(kind, getter, Name, def, prefix, lo, hi)                                \
    store(dict, QStringLiteral(prefix #Name "Key"), m##Name);
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_STORE)
#undef PEL_SCAN_STORE
    return dict;
}

std::unique_ptr<PelScanSettingMdl> PelScanSettingMdl::initWithScanMdlDict(const QVariantMap& dict)
{
    auto model = std::make_unique<PelScanSettingMdl>();
// The test is on the optional and not on its content, so a stored false or 0 is still set.
#define PEL_SCAN_LOAD(kind, getter, Name, def, prefix, lo, hi)                                 \
    if (auto value = load<Kind::kind>(dict, QStringLiteral(prefix #Name "Key"), lo, hi))       \
        model->set##Name(*value);
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_LOAD)
#undef PEL_SCAN_LOAD
    return model;
}

std::unique_ptr<PelScanSettingMdl> PelScanSettingMdl::initWithScanMdlDict(const QVariantMap* dict)
{
    return dict ? initWithScanMdlDict(*dict) : std::make_unique<PelScanSettingMdl>();
}
