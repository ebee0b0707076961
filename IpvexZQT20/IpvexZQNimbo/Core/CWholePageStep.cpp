/*
 * Gives the whole-page step's virtual destructor its out-of-line definition.
 */
#include "Core/CWholePageStep.h"

namespace Kdi::Ipvex {

CWholePageStep::~CWholePageStep() = default;

}  // namespace Kdi::Ipvex
