// The scanner behind the in-process data-source tests: sessions and scans succeed at once
// and the status answers come from the test's script (Script()). A test that needs more of
// the scanner derives from it and overrides only that.
#pragma once

#include <cstdint>

#include "Core/IZQDriver.h"

class ScriptedDriver : public IZQDriver {
public:
    uint32_t OpenSession() override {
        state = 1;
        return 0;
    }
    uint32_t CloseSession() override {
        state = 0;
        return 0;
    }
    uint32_t StartScan(tagScanParam*) override {
        state = 2;
        return 0;
    }
    uint32_t FinishScan() override {
        state = 1;
        return 0;
    }
    uint32_t AbortScan() override { return 0; }
    // The script's panel keys, feeder, largest scan and service data; the script's
    // statusError instead when it has one.
    uint32_t GetStatus(const char* key, void* value) override;
    uint32_t GetState() const override { return state; }
    uint32_t GetLocationID() override { return 0x1234; }
    void SetScannerError(uint32_t) override {}
    void Refresh() override {}
    void SetOcrPath(const char*) override {}
    uint32_t ClearRollerCounter(uint8_t) override { return 0; }
    uint32_t SetScanCounter(const uint32_t*) override { return 0; }
    uint32_t SetSerialNumber(const char*) override { return 0; }
    uint32_t SetMaxScanLength(uint32_t) override { return 0; }

    uint32_t state = 0;  // 0 closed, 1 open, 2 scanning
};
