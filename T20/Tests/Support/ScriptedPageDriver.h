// A scripted scanner whose pages scan at once and come out white (no lines are read); the
// feeder and the panel keys follow the test's script.
#pragma once

#include "ScriptedDriver.h"

class ScriptedPageDriver : public ScriptedDriver {
public:
    uint32_t ScanPage(tagScanParam*) override { return 0; }
    uint32_t ReadLines(uint8_t*, uint32_t, uint32_t* lines) override {
        *lines = 0;
        return 0;
    }
};
