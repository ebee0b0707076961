// PelScanSettingMdl: the scan settings of one job. One field per capability that the
// application sends to the scanner's data source (front and back variants where tone
// differs by side), the main window's simple-mode choices and two mode flags.
//
// A plain value object: setters store what they are given (a 16-bit field keeps the low
// 16 bits) and nothing is validated. Only the loader checks what it reads, because a
// stored dictionary may be old, damaged or written by someone else; a missing or unfit
// value keeps the field's default. The fields, their defaults and stored keys are listed
// once, in PelScanSettingFields.h.
//
// Byte blocks (halftone name, tone curves, the three 66-byte name buffers) are implicitly
// shared QByteArrays: a setter keeps the given block itself, a getter returns it. A block
// field may also hold no block at all (std::nullopt).
#pragma once

#include "PelScanSettingFields.h"

#include <QByteArray>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

using PelByteBlock = std::optional<QByteArray>;

class PelScanSettingMdl {
public:
    // Field kinds of the table.
    using Bool = bool;
    using Int32 = int32_t;
    using Int16 = int16_t;
    using UInt16 = uint16_t;
    using UInt32 = uint32_t;
    using Float = float;
    using CurveBlock = PelByteBlock;
    using HalftoneBlock = PelByteBlock;
    using NameBlock = PelByteBlock;

    static constexpr int kFieldCount = 88;
    static constexpr int kCurveSize = 256;
    static constexpr int kMaxHalftoneSize = 32;  // characters of a length-prefixed 32-char string
    static constexpr int kNameBufferSize = 66;   // the buffer of a 64-character string value

    // Simple-mode codes of the main window's pop-ups.
    enum ColType : int32_t { ColAuto = 0, ColColor = 1, ColGray = 2, ColBW = 3 };
    enum PapSizeType : int32_t {
        PapAuto = 0, PapA4, PapA5, PapA6, PapB5, PapB6, PapLegal, PapLetter
    };
    enum ResType : int32_t { ResAuto = 0, Res150, Res200, Res300, Res400, Res600 };
    enum ReaderSideType : int32_t { SideBothSkipBlank = 0, SideOne = 1, SideBoth = 2 };

    // A model holding every default of the table.
    PelScanSettingMdl();
    ~PelScanSettingMdl() = default;

    // Copies go through copy(), which follows the model's copy rule for byte blocks.
    PelScanSettingMdl(const PelScanSettingMdl&) = delete;
    PelScanSettingMdl& operator=(const PelScanSettingMdl&) = delete;

    // A new model with every field of this one. A byte-block field that holds no block
    // keeps the new model's default (identity curve, "None" halftone, or no block).
    std::unique_ptr<PelScanSettingMdl> copy() const;

    // The stored form: one entry per field, byte blocks only when present.
    QVariantMap scanMdlToDict() const;
    // A default model whose fields are then set from the entries of the dictionary that
    // are present and fit the field.
    static std::unique_ptr<PelScanSettingMdl> initWithScanMdlDict(const QVariantMap& dict);
    static std::unique_ptr<PelScanSettingMdl> initWithScanMdlDict(const QVariantMap* dict);

    // The identity tone curve (entry i holds i) and the default halftone name.
    static QByteArray identityCurve();
    static QByteArray noneHalftone();

#define PEL_SCAN_ACCESSORS(kind, getter, Name, def, prefix, lo, hi)                            \
    kind getter() const { return m##Name; }                                                    \
    void set##Name(kind value) { m##Name = std::move(value); }
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_ACCESSORS)
#undef PEL_SCAN_ACCESSORS

private:
#define PEL_SCAN_MEMBER(kind, getter, Name, def, prefix, lo, hi) kind m##Name;
    PEL_SCAN_SETTING_FIELDS(PEL_SCAN_MEMBER)
#undef PEL_SCAN_MEMBER
};
