/*
 * Answers manager requests from one shared script: entry logs the request, runs the hook, and only
 * then looks up the code, so a hook can still change the answer, and state lasts until reset.
 */
#include "FakeManager.h"

FakeManager& FakeManager::instance() {
    static FakeManager manager;
    return manager;
}

void FakeManager::reset() {
    calls.clear();
    codes.clear();
    onCall = nullptr;
}

TW_UINT16 FakeManager::entry(pTW_IDENTITY, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF data) {
    FakeManager& m = instance();
    FakeCall call;
    call.toSource = dest != nullptr;
    call.dg = dg;
    call.dat = dat;
    call.msg = msg;
    if (dest) call.destination = *dest;
    m.calls.append(call);
    if (m.onCall) m.onCall(call, data);
    const auto it = m.codes.find({dat, msg});
    return it == m.codes.end() ? TWRC_SUCCESS : it->second;
}
