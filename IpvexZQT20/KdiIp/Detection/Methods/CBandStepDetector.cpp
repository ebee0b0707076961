/*
 * Folds the three band entry points into one virtual call, leaving a derived detector to tell the
 * steps apart by number.
 */
#include "Detection/Methods/CBandStepDetector.h"

int32_t CBandStepDetector::FirstProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return band(i, r, kFirstBand); }
int32_t CBandStepDetector::MidProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return band(i, r, kMidBand); }
int32_t CBandStepDetector::LastProc(tagKDIIMAGEINFO* i, tagDETECTSLANTSIZEEXBASIC* r) { return band(i, r, kLastBand); }
