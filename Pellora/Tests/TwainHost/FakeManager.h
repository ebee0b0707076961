// A scripted Data Source Manager for the wrapper's tests: records every call and answers
// with codes and containers set up by the test.
#pragma once

#include <QList>
#include <functional>
#include <map>
#include <utility>

#include "kd/Twain.h"

struct FakeCall {
    bool toSource = false;  // a destination identity was given
    TW_UINT32 dg = 0;
    TW_UINT16 dat = 0;
    TW_UINT16 msg = 0;
    TW_IDENTITY destination{};
};

struct FakeManager {
    QList<FakeCall> calls;
    // Return code per (dat, msg); TWRC_SUCCESS when not set.
    std::map<std::pair<TW_UINT16, TW_UINT16>, TW_UINT16> codes;
    // Called for every request after it was recorded (may fill the data).
    std::function<void(const FakeCall&, TW_MEMREF)> onCall;

    static FakeManager& instance();
    void reset();
    static TW_UINT16 entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF data);
};
