// The tags of the agent's status-item menu. A job's entry is JobBase plus its job number; the
// free scan (job number -1) is FirstScan, just below.
#pragma once

#include "kd/ViewTag.h"

enum class AgentMenuTag : int {
    CloseApp = 101,
    VersionInfo = 102,
    LaunchApp = 103,
    FirstScan = 999,
    JobBase = 1000,
};
