// The grey-to-binary step: turns an 8-bit page into a 1-bit page (a set bit is dark) with
// one of the algorithm layer's binarisers. The brightness picks the slice level through
// this model's threshold table; method 8 (adaptive, whole page only) takes its two tuning
// values from the inverted table and the contrast word instead.
//
// Streams band by band: the binariser object lives in the record from the first band of a
// page to its last, so error diffusion carries its error lines across band boundaries.
// The doubling methods (11 to 13) double width, height and both resolutions.
//
// The page is replaced by the new 1-bit image even when the binariser fails; its pixels are
// then whatever the binariser wrote (zero where it wrote nothing).
#pragma once

#include <cstdint>

#include "Binarization/BinFuncInfo.h"
#include "Core/CFirstBandRecordStep.h"
#include "Core/NormalFilterInfo.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CGrayToBinary : public CFirstBandRecordStep {
public:
    static constexpr uint32_t kWholePageMethod = 8;
    static constexpr uint32_t kDoublingMethod = 13;

    // Methods 11 to 13 write two lines of twice the width for every source line, so their
    // page is created at twice the size and resolution.
    static constexpr bool isDoublingMethod(uint32_t method) { return method >= 11 && method <= 13; }

    CGrayToBinary();
    ~CGrayToBinary() override;
    CGrayToBinary(const CGrayToBinary&) = delete;
    CGrayToBinary& operator=(const CGrayToBinary&) = delete;

    const char* getName() const override { return "GrayToBinary"; }

    // The whole page: a fresh binariser, released again afterwards.
    int IP(CImg& image) override;
    // First band: drops whatever an unfinished page left, then binarises.
    int IPFirst(CImg& image) override;
    int IPMiddle(CImg& image) override;
    // Last band: binarises, then releases the binariser.
    int IPLast(CImg& image) override;

    // Takes a tagGRAYTOBINARYINFO: 2 when null, its size is not 16, or a non-empty image
    // that does not have 8 bits per sample. Copies method, brightness and contrast.
    int setInfo(CImg& image, void* info) override;

    // Replaces `image` by its 1-bit form: 0, 2 (image refused or binariser failed),
    // 3 (out of memory). An empty image is left alone and gives 0.
    int GrayToBinary(CImg& image);

    // Destroys the binariser the record holds, then zeroes the whole record.
    void releaseBinalizeHandle();

    // Slice levels the record gets for a method and brightness: {first, second}.
    struct SliceLevels {
        int32_t first;
        int32_t second;
    };
    static SliceLevels sliceLevels(uint32_t method, uint32_t brightness, uint32_t contrast);

    const tagGRAYTOBINARYINFO& info() const { return m_info; }
    const tagBINFUNCINFO& binFuncInfo() const { return m_binFuncInfo; }

private:
    tagGRAYTOBINARYINFO m_info;
    tagBINFUNCINFO m_binFuncInfo;
};

}  // namespace Kdi::Ipvex
