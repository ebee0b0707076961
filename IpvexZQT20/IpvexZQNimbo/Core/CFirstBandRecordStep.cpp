/*
 * Holds the out-of-line destructor of the once-per-page step class.
 */
#include "Core/CFirstBandRecordStep.h"

namespace Kdi::Ipvex {

CFirstBandRecordStep::~CFirstBandRecordStep() = default;

}  // namespace Kdi::Ipvex
