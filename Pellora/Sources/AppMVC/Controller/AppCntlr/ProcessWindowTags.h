// The process window's items (its content view), found by these tags.
#pragma once

#include "kd/ViewTag.h"

enum class ProcessWindowTag : int {
    StateLine = 7000,
    InfoLine = 7001,    // manual-feed notice, sub text, error text, auto-quit notice
    ResultIcon = 7002,  // shown at the end
    Cancel = 7003,      // during a scan
    BackToMain = 7004,  // at the end
    OpenFolder = 7005,  // at the end, when the output is a folder
};
