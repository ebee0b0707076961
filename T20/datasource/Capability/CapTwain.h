// The TWAIN definitions the capability code works with: the shared types and constants,
// the custom capability ids and the memory handle functions.
#pragma once

#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"
#include "TWAIN/MemoryHandles.h"
