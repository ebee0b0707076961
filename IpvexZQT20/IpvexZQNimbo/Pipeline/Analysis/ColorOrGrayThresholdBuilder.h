// The per-grey-level colour threshold table of the colour-or-grey decision. For every grey
// level the table holds how far a pixel's samples may spread before the colour test counts
// it as coloured; the spread is derived from this model's colour tone curve, so that a dark
// pixel, whose samples the curve pulls apart, needs a wider spread than a light one.
//
// A builder lives for one page decision: the pipeline makes one on its stack with the
// settings' sensitivity and the light calibration's target-table index.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT ColorOrGrayThresholdBuilder {
public:
    // GetOffset results.
    static constexpr int kOffsetOk = 0;
    static constexpr int kOffsetBadLevel = 87;       // level 0 or below
    static constexpr int kOffsetLevelTooHigh = 259;  // level above the sensitivity range

    virtual ~ColorOrGrayThresholdBuilder();
    // Fills `table` (count entries); false when it cannot be built.
    virtual bool BuildThreshold(unsigned char* table, int count) = 0;
    virtual bool SetGammaTable(const unsigned char* table, int count) = 0;
    virtual int32_t getMinSensitivity() const { return 1; }
    virtual int32_t getMaxSensitivity() const { return 7; }
    // The relative offset of a sensitivity level in the current offset-table set.
    virtual double getOffsetTable(int32_t level) const = 0;
    // The tone curve the table is derived from, and its inverse.
    virtual double gmm(double x) const = 0;
    virtual double gmminv(double y) const = 0;

    // A level of 0 stands for the stored sensitivity. 0 (and the offset into `out` when it
    // is not null), kOffsetBadLevel or kOffsetLevelTooHigh.
    int GetOffset(double* out, int32_t level) const;

    int32_t sensitivity() const { return m_lSensitivity; }
    void setSensitivity(int32_t sensitivity) { m_lSensitivity = sensitivity; }
    int32_t offsetTableSet() const { return m_lOffsetTableSet; }
    void setOffsetTableSet(int32_t set) { m_lOffsetTableSet = set; }

protected:
    int32_t m_lSensitivity = 1;
    int32_t m_lOffsetTableSet = 0;
};

class IPVEX_EXPORT ColorOrGrayThresholdBuilderImp : public ColorOrGrayThresholdBuilder {
public:
    // One set of offsets by sensitivity level; level 0 is never used.
    static constexpr int kOffsetSets = 1;
    static constexpr double y_offsetTable[kOffsetSets * 8] = {0.0,  0.001, 0.035, 0.085,
                                                              0.15, 0.225, 0.31,  0.405};

    ColorOrGrayThresholdBuilderImp() = default;
    ColorOrGrayThresholdBuilderImp(int32_t sensitivity, int32_t offsetTableSet);

    // Only a table of 256 entries is built, and only for a sensitivity GetOffset accepts.
    // table[i] = i − gmminv(g − (5 / (g − 45) + offset) × g) for g = gmm(i) above 45,
    // rounded and limited to 0..i; other levels keep table[i] = i.
    bool BuildThreshold(unsigned char* table, int count) override;
    // The curve is built in; a table is not taken (false).
    bool SetGammaTable(const unsigned char* table, int count) override;
    // A set this build has no offsets for reads the first set.
    double getOffsetTable(int32_t level) const override;
    // The level-4 colour curve at neutral brightness, without limits.
    double gmm(double x) const override;
    double gmminv(double y) const override;
};

}  // namespace Kdi::Ipvex
