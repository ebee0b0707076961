// The items of the job table's context menu. Row 0, the free scan, offers only RunScan.
#pragma once

#include "kd/ViewTag.h"

enum class JobTableMenuTag : int {
    RunScan = 10,
    Duplicate = 20,
    Delete = 30,
};
