// The event decoder: one frame as it arrives on an event socket from another program. A
// frame that decodes must encode again and decode to the same message.
#include <QByteArray>

#include <cstdlib>

#include "Carbon/AEWire.h"
#include "FuzzInput.h"

using namespace kd::carbon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = wire::decodeFrame(frame);
    if (!decoded) return 0;
    const QByteArray again = wire::encodeFrame(decoded->event, decoded->kind);
    if (again.isEmpty()) return 0;  // over the size limit once re-encoded
    const auto twice = wire::decodeFrame(again);
    if (!twice || twice->kind != decoded->kind || !(twice->event == decoded->event)) std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> kdFuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    auto add = [&](const AppleEvent& e, wire::Kind kind) {
        const QByteArray f = wire::encodeFrame(e, kind);
        seeds.emplace_back(f.begin(), f.end());
    };
    AppleEvent plain(fourCC("thZQ"), fourCC("Cnct"), AEDesc::bundleID(QStringLiteral("com.example.peer")));
    add(plain, wire::Kind::Event);
    AppleEvent full = plain;
    full.putParam(fourCC("PmSt"), AEDesc::int32(0x10001));
    full.putParam(fourCC("Parm"), AEDesc::int16(-1));
    full.putParam(fourCC("Rtrn"), AEDesc::utf8(QStringLiteral("pong \u00e9")));
    full.setSendMode(kAEWaitReply);
    full.setReturnID(77);
    add(full, wire::Kind::Event);
    add(full, wire::Kind::Reply);
    return seeds;
}
