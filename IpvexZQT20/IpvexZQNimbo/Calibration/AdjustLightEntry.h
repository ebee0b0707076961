// What the pipeline's calibration operations do, for the library's entry points to forward
// to. The pipeline owns one CAdjustLight and one CShading per side (the shading step of the
// page chain, so that the platen colour found here serves later pages).
//
//   AdjustLightFirst(info)                   ->  AdjustLightFirstRun(engine, info, 0)
//   AdjustLightNext(raw, info)               ->  AdjustLightNextStrip(engine, raw, info)
//   AdjustLightLast(front, back, raw, info)  ->  AdjustLightLastLines(front, back, raw, info)
//   AdjustLightFix(white, black, info, side, curve, size)
//                                            ->  AdjustLightFixSide(engine, shading[side], ...)
//
// All return the pipeline codes (0 success, 2 bad input, 3 no memory, 4 calibration state or
// decision failure) and never throw.
#pragma once

#include "Calibration/AdjustInfo.h"
#include "Calibration/CAdjustLight.h"
#include "Calibration/CShading.h"
#include "Core/CImg.h"
#include "Core/PipelineTypes.h"

namespace Kdi::Ipvex::ZQNimbo {

// Starts a calibration run: logs the record, then engine.AdjustLightFirst(info, mode).
tagADJUSTINFO* AdjustLightFirstRun(CAdjustLight& engine, tagADJUSTINFO* info, long mode = 0);

// A white or black reference strip (or any calibration strip) to one averaged line per side:
// see CAdjustLightLines::Reduce. Logs the record.
int AdjustLightLastLines(CImg& front, CImg& back, CImg& raw, const tagADJUSTINFO* info);

// Reduces the strip, then runs the engine's next state with the lines. A reduction failure
// is returned without advancing the engine.
int AdjustLightNextStrip(CAdjustLight& engine, CImg& raw, tagADJUSTINFO* info);

// Builds one side's shading data in place from its averaged reference lines: when size is not
// 0 the white line is first corrected with the light-curve block (a failure only writes
// "AdjustLightCurve data is not loaded." to the diagnostic log), then `shading` turns the
// lines into gains and black levels and keeps the platen colour. Returns makeShadingData's
// code; *curveResult (when given) receives the light-curve code (0 also when size is 0).
int AdjustLightFixSide(CAdjustLight& engine, CShading& shading, CImg& white, CImg& black,
                       const tagADJUSTINFO* info, tagSIDE side, const unsigned char* curve,
                       unsigned long size, int* curveResult = nullptr);

// Writes every field of the record but ulSize to the diagnostic log as an <ADJUSTINFO> dump;
// nothing while the log is off.
void LogAdjustInfo(const tagADJUSTINFO* info);

}  // namespace Kdi::Ipvex::ZQNimbo
