// The TWAIN host wrapper against a scripted manager: identity, state codes per operation,
// containers, and the order of teardown.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "FakeManager.h"
#include "KD_TWAINHandler.h"
#include "KdTestEnv.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace {

struct Strings {
    TW_STR32 manufacturer{}, family{}, product{}, version{};
    Strings() {
        kd::twain::setPString(manufacturer, "Kesto Electronics");
        kd::twain::setPString(family, "Kesto");
        kd::twain::setPString(product, "Pellora");
        kd::twain::setPString(version, "1.00");
    }
};

using Triplet = std::tuple<bool, TW_UINT32, TW_UINT16, TW_UINT16>;

// Each test drives a handler whose manager entry point is FakeManager::entry, then compares the
// recorded calls. The handler also sends calls from its destructor, so a hook still in place runs
// during teardown and must filter on the message before it touches captured locals that are
// already gone.
class TwainHandler : public ::testing::Test {
protected:
    // The fake manager is shared by the whole process, so calls, codes or a hook from an earlier
    // test would otherwise leak into this one.
    void SetUp() override { fake().reset(); }
    static FakeManager& fake() { return FakeManager::instance(); }
    std::unique_ptr<KD_TWAINHandler> make() {
        return std::make_unique<KD_TWAINHandler>(s.manufacturer, s.family, s.product, s.version, &FakeManager::entry);
    }
    // Reduces the log to comparable tuples; the first element tells calls sent to a source from
    // calls to the manager itself.
    static QList<Triplet> triplets() {
        QList<Triplet> out;
        for (const FakeCall& c : fake().calls) out.append({c.toSource, c.dg, c.dat, c.msg});
        return out;
    }
    // A source answering capability requests with a one-value container of `type` holding
    // `bytes` at the item position, in a block of `blockSize` bytes.
    static void answerOneValue(TW_UINT16 type, const void* bytes, std::size_t count, std::size_t blockSize,
                               TW_UINT16 conType = TWON_ONEVALUE) {
        // The capture copies the pointer, not the bytes behind it, so the caller's item must stay
        // alive as long as the hook can run. Each capability request gets a new block, which needs
        // room for 4 + count bytes.
        fake().onCall = [=](const FakeCall& call, TW_MEMREF data) {
            if (call.dat != DAT_CAPABILITY) return;
            auto* cap = static_cast<TW_CAPABILITY*>(data);
            cap->ConType = conType;
            cap->hContainer = KdNewHandleClear(blockSize);
            std::memcpy(*cap->hContainer, &type, sizeof(type));
            std::memcpy(*cap->hContainer + 4, bytes, count);
            // Remembers the handle so that a test can check after the call that the handler
            // disposed of it; a disposed handle reports size 0.
            lastContainer() = cap->hContainer;
        };
    }
    static TW_HANDLE& lastContainer() {
        // A function-local static lets the static hook reach it without an instance. The fake's
        // reset does not clear it, so it is only meaningful after a capability request in the same
        // test.
        static TW_HANDLE h = nullptr;
        return h;
    }
    Strings s;
};

TEST_F(TwainHandler, ConstructorFillsTheApplicationIdentity) {
    auto h = make();
    const TW_IDENTITY& id = h->appIdentity();
    unsigned char bytes[sizeof(TW_IDENTITY)];
    // Reading raw bytes pins the memory layout that a data source sees, not just the field values;
    // the numeric checks look at the low byte of little-endian fields.
    std::memcpy(bytes, &id, sizeof(bytes));
    EXPECT_EQ(bytes[0], 1);                                // Id
    EXPECT_EQ(bytes[4], 1);                                // MajorNum
    EXPECT_EQ(bytes[6], 0);                                // MinorNum
    EXPECT_EQ(bytes[8], 13);                               // TWLG_USA
    EXPECT_EQ(bytes[10], 1);                               // TWCY_USA
    EXPECT_EQ(bytes[12], 4);                               // Info length
    EXPECT_EQ(std::memcmp(bytes + 13, "1.00", 4), 0);
    // Info starts at 12 and takes 34 bytes, which puts ProtocolMajor at 46. ProtocolMinor ends at
    // 50, and two padding bytes align the 32-bit group mask to 52.
    EXPECT_EQ(bytes[46], 1);                               // ProtocolMajor
    EXPECT_EQ(bytes[48], 9);                               // ProtocolMinor
    EXPECT_EQ(bytes[52], 3);                               // DG_CONTROL | DG_IMAGE
    EXPECT_EQ(kd::twain::pstring(id.Manufacturer), "Kesto Electronics");
    EXPECT_EQ(kd::twain::pstring(id.ProductFamily), "Kesto");
    EXPECT_EQ(kd::twain::pstring(id.ProductName), "Pellora");
    // Manufacturer starts at 56 with its length byte, followed by 17 characters, so offset 74 is
    // the first byte after the text.
    EXPECT_EQ(bytes[56 + 1 + 17], 0) << "nothing copied past the length";

    const TW_IDENTITY zero{};
    EXPECT_EQ(std::memcmp(&h->sourceIdentity(), &zero, sizeof(zero)), 0);
    EXPECT_EQ(h->getDSState(), 10u);
    EXPECT_FALSE(h->isManagerOpen());
    EXPECT_FALSE(h->isSourceOpen());
    EXPECT_FALSE(h->isEnabled());
    // Construction alone must not contact the manager; opening is left to a later call.
    EXPECT_TRUE(fake().calls.isEmpty());
}

TEST_F(TwainHandler, CloseManagerThatWasNeverOpened) {
    auto h = make();
    // Without an open manager the call answers -1 and sends nothing, whereas closing an open one
    // answers 0.
    EXPECT_EQ(h->closeDSM(), -1);
    EXPECT_TRUE(fake().calls.isEmpty());
}

TEST_F(TwainHandler, StateCodesPerOperation) {
    auto h = make();
    struct Step {
        const char* name;
        std::function<int()> run;
        int rc;
        std::uint32_t state;
    };
    TW_USERINTERFACE ui{};
    // The steps share one handler, so their order matters: each starts from the state the previous
    // one left. A disabled source gives 55 rather than the 40 of a freshly opened one, and closing
    // the source gives 80 rather than going back to 30.
    const Step steps[] = {
        {"openDSM", [&] { return h->openDSM(); }, 0, 30},
        {"getFirst", [&] { return h->getFirst(); }, 0, 30},
        {"openDS", [&] { return h->openDS(); }, 0, 40},
        {"enableDS", [&] { return h->enableDS(&ui); }, 0, 50},
        {"disableDS", [&] { return h->disableDS(); }, 0, 55},
        {"enableDSUIOnly", [&] { return h->enableDSUIOnly(&ui); }, 0, 50},
        {"closeDS", [&] { return h->closeDS(); }, 0, 80},
        {"closeDSM", [&] { return h->closeDSM(); }, 0, 10},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(), step.rc) << step.name;
        EXPECT_EQ(h->getDSState(), step.state) << step.name;
    }
    // The setter accepts a state that none of the operations above produces.
    h->setDSState(60);
    EXPECT_EQ(h->getDSState(), 60u);
}

TEST_F(TwainHandler, FailuresLeaveTheStateExceptForCloses) {
    auto h = make();
    h->openDSM();
    // Only this pair fails; requests without an entry in the map still succeed.
    fake().codes[{DAT_IDENTITY, MSG_OPENDS}] = TWRC_FAILURE;
    EXPECT_EQ(h->openDS(), 1);
    EXPECT_EQ(h->getDSState(), 30u);
    EXPECT_FALSE(h->isSourceOpen());

    // The script is cleared before each new failure so that the steps leading up to it succeed.
    fake().codes.clear();
    h->openDS();
    TW_USERINTERFACE ui{};
    fake().codes[{DAT_USERINTERFACE, MSG_ENABLEDS}] = TWRC_FAILURE;
    EXPECT_EQ(h->enableDS(&ui), 1);
    EXPECT_EQ(h->getDSState(), 40u);
    EXPECT_FALSE(h->isEnabled());

    fake().codes.clear();
    h->enableDS(&ui);
    fake().codes[{DAT_USERINTERFACE, MSG_DISABLEDS}] = TWRC_FAILURE;
    EXPECT_EQ(h->disableDS(), 1);
    EXPECT_EQ(h->getDSState(), 50u);
    EXPECT_TRUE(h->isEnabled());

    // A failing close still counts the source as closed.
    fake().codes[{DAT_IDENTITY, MSG_CLOSEDS}] = TWRC_FAILURE;
    // The MSG_DISABLEDS failure from above is still scripted as well, yet the source must end up
    // neither enabled nor open. The close code itself is passed on to the caller, unlike that of
    // the manager close below.
    EXPECT_EQ(h->closeDS(), 1);
    EXPECT_EQ(h->getDSState(), 80u);
    EXPECT_FALSE(h->isSourceOpen());
    EXPECT_FALSE(h->isEnabled());

    // And a failing manager close is ignored.
    fake().codes[{DAT_PARENT, MSG_CLOSEDSM}] = TWRC_FAILURE;
    EXPECT_EQ(h->closeDSM(), 0);
    EXPECT_EQ(h->getDSState(), 10u);
    EXPECT_FALSE(h->isManagerOpen());
}

TEST_F(TwainHandler, ManagerMarkedOpenBeforeItAnswersSoAFailedOpenIsNotRetried) {
    auto h = make();
    fake().codes[{DAT_PARENT, MSG_OPENDSM}] = TWRC_FAILURE;
    // The failed open comes back as -1, but the state is already 30 and the manager counts as
    // open.
    EXPECT_EQ(h->registerCallback(&FakeManager::entry, 7), -1);
    EXPECT_EQ(h->getDSState(), 30u);
    EXPECT_TRUE(h->isManagerOpen());
    // Drops the failed MSG_OPENDSM from the log, so a second attempt would stand out before the
    // two calls expected below.
    fake().calls.clear();
    h->getFirst();
    h->openDS();
    EXPECT_EQ(triplets(), (QList<Triplet>{{false, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST},
                                          {false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS}}));
}

TEST_F(TwainHandler, RegisterCallbackOpensTheManagerFirst) {
    auto h = make();
    TW_CALLBACK seen{};
    fake().onCall = [&](const FakeCall& call, TW_MEMREF data) {
        // The filter also keeps the teardown calls away from seen, which is destroyed before the
        // handler because it was declared after it.
        if (call.dat == DAT_CALLBACK) seen = *static_cast<TW_CALLBACK*>(data);
    };
    EXPECT_EQ(h->registerCallback(&FakeManager::entry, 0x1234), 0);
    // One registerCallback call produces two requests, both to the manager itself: the open must
    // come before the registration.
    EXPECT_EQ(triplets(), (QList<Triplet>{{false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM},
                                          {false, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK}}));
    EXPECT_EQ(seen.CallBackProc, reinterpret_cast<TW_MEMREF>(&FakeManager::entry));
    EXPECT_EQ(seen.RefCon, 0x1234u);
    EXPECT_EQ(seen.Message, 0);
}

TEST_F(TwainHandler, ListingKeepsTheIdentityOnlyOnSuccess) {
    auto h = make();
    int listed = 0;
    fake().onCall = [&](const FakeCall& call, TW_MEMREF data) {
        if (call.dat != DAT_IDENTITY || (call.msg != MSG_GETFIRST && call.msg != MSG_GETNEXT)) return;
        auto* id = static_cast<TW_IDENTITY*>(data);
        // The hook fills the identity whatever code is about to be returned, so it also writes
        // during the request that ends the list.
        id->Id = static_cast<TW_UINT32>(++listed);
        kd::twain::setPString(id->ProductName, listed == 1 ? "First" : "Second");
    };
    EXPECT_EQ(h->getFirst(), 0);
    EXPECT_EQ(kd::twain::pstring(h->sourceIdentity().ProductName), "First");
    EXPECT_EQ(h->getNext(), 0);
    EXPECT_EQ(kd::twain::pstring(h->sourceIdentity().ProductName), "Second");
    fake().codes[{DAT_IDENTITY, MSG_GETNEXT}] = TWRC_ENDOFLIST;
    EXPECT_EQ(h->getNext(), 7);
    EXPECT_EQ(kd::twain::pstring(h->sourceIdentity().ProductName), "Second");
    // The third request wrote Id 3 and again the name "Second", so only the Id proves that the
    // handler kept the previous identity when the list ended.
    EXPECT_EQ(h->sourceIdentity().Id, 2u);
}

TEST_F(TwainHandler, SourceCallsCarryTheSourceIdentity) {
    auto h = make();
    fake().onCall = [](const FakeCall& call, TW_MEMREF data) {
        // The listing gives the source a recognisable name, which must then turn up as the
        // destination of each source call.
        if (call.msg == MSG_GETFIRST) kd::twain::setPString(static_cast<TW_IDENTITY*>(data)->ProductName, "T20");
    };
    h->getFirst();
    h->openDS();
    fake().calls.clear();
    TW_PASSTHRU pass{};
    TW_DEVICEEVENT event{};
    TW_STATUS status{};
    TW_IMAGEINFO info{};
    h->passThru(&pass);
    h->getDeviceEvent(&event);
    h->getDSStatus(&status);
    h->messageDS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    // All four calls go to the source, and messageDS passes its group, type and message through
    // unchanged.
    EXPECT_EQ(triplets(), (QList<Triplet>{{true, DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU},
                                          {true, DG_CONTROL, DAT_DEVICEEVENT, MSG_GET},
                                          {true, DG_CONTROL, DAT_STATUS, MSG_GET},
                                          {true, DG_IMAGE, DAT_IMAGEINFO, MSG_GET}}));
    // The fake copied the destination at call time, so this checks what each call carried rather
    // than what the handler holds now.
    for (const FakeCall& c : fake().calls) EXPECT_EQ(kd::twain::pstring(c.destination.ProductName), "T20");
}

TEST_F(TwainHandler, ReturnCodesAreSignExtended) {
    auto h = make();
    // The 16-bit code 0xFFFE is 65534 unsigned; read as a signed 16-bit value and widened to int
    // it must become -2.
    fake().codes[{DAT_PASSTHRU, MSG_PASSTHRU}] = 0xFFFE;
    TW_PASSTHRU pass{};
    EXPECT_EQ(h->passThru(&pass), -2);
}

TEST_F(TwainHandler, TeardownDisablesThenClosesSourceThenManager) {
    {
        auto h = make();
        TW_USERINTERFACE ui{1, 1, nullptr};
        h->registerCallback(&FakeManager::entry, 0);
        h->openDS();
        h->enableDS(&ui);
        // Starts with non-zero fields, so the zeros checked below can only come from the structure
        // the handler sends when it disables, not from the ui passed to enableDS.
        TW_USERINTERFACE seen{9, 9, reinterpret_cast<TW_HANDLE>(&ui)};
        fake().onCall = [&](const FakeCall& call, TW_MEMREF data) {
            if (call.msg == MSG_DISABLEDS && data) seen = *static_cast<TW_USERINTERFACE*>(data);
        };
        // Leaves only the calls made by the destructor in the log.
        fake().calls.clear();
        // Destroys the handler while seen and ui are still in scope, since the hook writes through
        // a reference.
        h.reset();
        EXPECT_EQ(triplets(), (QList<Triplet>{{true, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
                                              {false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
                                              {false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM}}));
        EXPECT_EQ(seen.ShowUI, 0);
        EXPECT_EQ(seen.ModalUI, 0);
        EXPECT_EQ(seen.hParent, nullptr);
    }
    {
        // Besides the log, this drops the hook that refers to locals of the block above. Here the
        // source is open but not enabled, so the teardown must skip the disable call.
        fake().reset();
        auto h = make();
        h->openDSM();
        h->openDS();
        fake().calls.clear();
        h.reset();
        EXPECT_EQ(triplets(), (QList<Triplet>{{false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
                                              {false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM}}));
    }
    {
        fake().reset();
        auto h = make();
        // A handler that opened nothing has nothing to close and must send no request.
        h.reset();
        EXPECT_TRUE(fake().calls.isEmpty());
    }
}

TEST_F(TwainHandler, SetCapabilityBuildsAOneValueContainer) {
    auto h = make();
    struct Seen {
        TW_UINT16 cap = 0, conType = 0, type = 0;
        std::size_t size = 0;
        QByteArray item;
        TW_HANDLE handle = nullptr;
    } seen;
    fake().onCall = [&](const FakeCall& call, TW_MEMREF data) {
        if (call.dat != DAT_CAPABILITY) return;
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        seen.cap = cap->Cap;
        seen.conType = cap->ConType;
        // The hook copies out all it needs during the call, because the container is gone once
        // setDSCapability returns; the handle is kept only to check that.
        seen.handle = cap->hContainer;
        seen.size = KdGetHandleSize(cap->hContainer);
        std::memcpy(&seen.type, *cap->hContainer, 2);
        // The type word and its padding take the first four bytes, and the rest of the block is
        // the item.
        seen.item = QByteArray(*cap->hContainer + 4, static_cast<qsizetype>(seen.size - 4));
    };
    const TW_INT32 value = 0x12345678;
    EXPECT_EQ(h->setDSCapability(0x8034, TWTY_INT32, value), 0);
    EXPECT_EQ(seen.cap, 0x8034);
    EXPECT_EQ(seen.conType, TWON_ONEVALUE);
    EXPECT_EQ(seen.type, TWTY_INT32);
    EXPECT_EQ(seen.size, 8u);
    // Little-endian order puts the low byte 0x78 first; with the four-byte header the block is 8
    // bytes.
    EXPECT_EQ(seen.item, QByteArray("\x78\x56\x34\x12", 4));
    EXPECT_EQ(triplets().back(), (Triplet{true, DG_CONTROL, DAT_CAPABILITY, MSG_SET}));
    EXPECT_EQ(KdGetHandleSize(seen.handle), 0u) << "the container is freed after the call";

    TW_STR255 text{};
    kd::twain::setPString(text, "hello");
    EXPECT_EQ(h->setDSCapability(0x8100, TWTY_STR255, text), 0);
    // Strings travel as whole buffers whatever their length: 4 + 256 = 260 here, then 4 + 34 = 38
    // and 4 + 66 = 70 below, even for empty text.
    EXPECT_EQ(seen.size, 260u);
    EXPECT_EQ(seen.item, QByteArray(text, 256));
    TW_STR32 shortText{};
    EXPECT_EQ(h->setDSCapability(0x8101, TWTY_STR32, shortText), 0);
    EXPECT_EQ(seen.size, 38u);
    TW_STR64 midText{};
    EXPECT_EQ(h->setDSCapability(0x8102, TWTY_STR64, midText), 0);
    EXPECT_EQ(seen.size, 70u);

    // A variable smaller than what travels is refused before anything is sent.
    fake().calls.clear();
    const TW_UINT16 small = 1;
    // A BOOL item travels as a 32-bit word, so two bytes are too few even though getItemSize gives
    // 2 for that type. The STR255 case offers 34 bytes where 256 are needed.
    EXPECT_EQ(h->setDSCapability(0x1007, TWTY_BOOL, small), KD_TWAINHandler::kErrItemMismatch);
    EXPECT_EQ(h->setDSCapability(0x8100, TWTY_STR255, shortText), KD_TWAINHandler::kErrItemMismatch);
    EXPECT_TRUE(fake().calls.isEmpty());
}

TEST_F(TwainHandler, GetCapabilityReadsOnlyMatchingOneValues) {
    auto h = make();
    const TW_INT32 answer = -5;
    // Four item bytes after the four-byte header fill the 8-byte block exactly.
    answerOneValue(TWTY_INT32, &answer, 4, 8);
    TW_INT32 value = 0;
    EXPECT_EQ(h->getDSCapability(MSG_GETCURRENT, 0x8400, TWTY_INT32, value), 0);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(triplets().back(), (Triplet{true, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT}));
    EXPECT_EQ(KdGetHandleSize(lastContainer()), 0u);

    // An enumeration answers 8 and its container is freed.
    answerOneValue(TWTY_INT32, &answer, 4, 64, TWON_ENUMERATION);
    // 77 is a marker: it must still be there after each answer that may not be stored.
    value = 77;
    EXPECT_EQ(h->getDSCapability(MSG_GETCURRENT, 0x8400, TWTY_INT32, value), 8);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(KdGetHandleSize(lastContainer()), 0u);

    // Another item type than asked for is not stored.
    TW_STR255 big{};
    std::memset(big, 'x', sizeof(big));
    answerOneValue(TWTY_STR255, big, sizeof(big), 260);
    // The bytes after value catch an overrun: copying the 256-byte answer into the four-byte
    // variable would change them.
    struct Guarded {
        TW_INT32 value = 77;
        char after[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    } guarded;
    EXPECT_EQ(h->getDSCapability(MSG_GETCURRENT, 0x8400, TWTY_INT32, guarded.value), KD_TWAINHandler::kErrItemMismatch);
    EXPECT_EQ(guarded.value, 77);
    EXPECT_EQ(guarded.after[7], 8);
    EXPECT_EQ(KdGetHandleSize(lastContainer()), 0u);

    // A failing code is returned unchanged.
    fake().onCall = nullptr;
    fake().codes[{DAT_CAPABILITY, MSG_GETCURRENT}] = TWRC_FAILURE;
    EXPECT_EQ(h->getDSCapability(MSG_GETCURRENT, 0x8400, TWTY_INT32, value), 1);
}

TEST_F(TwainHandler, GetOneValueCopiesByItemTypeAndNeverOverruns) {
    auto h = make();
    // Builds a container by hand, so getOneValue is tested without a request; the block must hold
    // at least 4 + count bytes, and the caller owns it until a call with the free flag takes it.
    auto container = [](TW_UINT16 type, const void* item, std::size_t count, std::size_t block) {
        TW_CAPABILITY cap{};
        cap.ConType = TWON_ONEVALUE;
        cap.hContainer = KdNewHandleClear(block);
        std::memcpy(*cap.hContainer, &type, 2);
        std::memcpy(*cap.hContainer + 4, item, count);
        return cap;
    };

    // A BOOL item stores the whole 32-bit word.
    const TW_UINT32 word = 0xABCD0001;
    TW_CAPABILITY cap = container(TWTY_BOOL, &word, 4, 8);
    TW_UINT16 type = 0;
    TW_UINT32 out = 0;
    EXPECT_EQ(h->getOneValue(cap, &type, &out, sizeof(out), true), 0);
    EXPECT_EQ(type, TWTY_BOOL);
    EXPECT_EQ(out, 0xABCD0001u);
    // After freeing, the handler also clears the caller's handle, so it cannot be used or disposed
    // of twice.
    EXPECT_EQ(cap.hContainer, nullptr);

    // Into a two-byte variable only its own two bytes are written.
    cap = container(TWTY_BOOL, &word, 4, 8);
    // The second member lies right behind the two-byte target, so writing the full word would
    // replace 0x5555 with 0xABCD. Reading BOOL into two bytes is accepted, while setting it from
    // two bytes is refused.
    struct {
        TW_UINT16 value = 0;
        TW_UINT16 after = 0x5555;
    } small;
    EXPECT_EQ(h->getOneValue(cap, &type, &small.value, sizeof(small.value), true), 0);
    EXPECT_EQ(small.value, 1);
    EXPECT_EQ(small.after, 0x5555);

    // A STR255 item copies 256 bytes.
    TW_STR255 text{};
    // The pattern includes a zero at the start, so a copy that stopped at a terminator would fail
    // the comparison.
    for (std::size_t i = 0; i < sizeof(text); ++i) text[i] = static_cast<char>(i);
    cap = container(TWTY_STR255, text, sizeof(text), 260);
    TW_STR255 got{};
    EXPECT_EQ(h->getOneValue(cap, &type, got, sizeof(got), false), 0);
    EXPECT_EQ(std::memcmp(got, text, sizeof(text)), 0);
    ASSERT_NE(cap.hContainer, nullptr) << "kept without the free flag";

    // The same STR255 into a 32-bit variable is refused, not copied over the stack.
    TW_UINT32 tooSmall = 9;
    // The container kept by the previous call is used again. With the free flag set, a refused
    // item still releases it.
    EXPECT_EQ(h->getOneValue(cap, &type, &tooSmall, sizeof(tooSmall), true), KD_TWAINHandler::kErrItemMismatch);
    EXPECT_EQ(tooSmall, 9u);
    EXPECT_EQ(cap.hContainer, nullptr);

    // A container shorter than its item type claims is not read past its end.
    cap = container(TWTY_STR255, text, 4, 8);
    EXPECT_EQ(h->getOneValue(cap, &type, got, sizeof(got), true), KD_TWAINHandler::kErrItemMismatch);

    // Not a one-value container: -50 and nothing changes.
    cap = container(TWTY_INT32, &word, 4, 8);
    cap.ConType = TWON_ENUMERATION;
    TW_HANDLE kept = cap.hContainer;
    // Unlike a size mismatch, a wrong container type leaves the handle alone despite the free
    // flag, so the caller still owns it and disposes of it below.
    EXPECT_EQ(h->getOneValue(cap, &type, &out, sizeof(out), true), -50);
    EXPECT_EQ(cap.hContainer, kept);
    KdDisposeHandle(kept);
}

TEST(TwainHandlerItems, ItemSizes) {
    // The string sizes include the length byte, as in 34 for type 9. A type without a known size
    // gives 0, which callers must not take for a real item.
    const std::pair<TW_UINT16, std::uint32_t> table[] = {{0, 1},  {1, 2},  {2, 4},  {3, 1},   {4, 2},
                                                         {5, 4},  {6, 2},  {7, 4},  {8, 16},  {9, 34},
                                                         {10, 66}, {11, 130}, {12, 256}, {13, 0}, {0x100, 0}};
    for (const auto& [type, size] : table) EXPECT_EQ(KD_TWAINHandler::getItemSize(type), size) << type;
}

// Leaves out the entry point argument, so the handler talks to the real manager instead of the
// fake; FakeManager::entry serves here only as a callback address.
TEST(TwainHandlerWithManager, OpensListsAndClosesTheRealManager) {
    const QString empty = QString::fromStdString(kdtest::privateHome()) + QStringLiteral("/no-sources");
    QDir().mkpath(empty);
    // An empty folder makes the listing independent of the data sources installed on the machine.
    KdDSMSetDataSourceFolder(empty.toUtf8().constData());
    Strings s;
    {
        KD_TWAINHandler h(s.manufacturer, s.family, s.product, s.version);
        EXPECT_EQ(h.registerCallback(&FakeManager::entry, 1), 0);
        EXPECT_EQ(h.getDSState(), 30u);
        EXPECT_EQ(h.getFirst(), TWRC_FAILURE) << "no data source installed";
        // The failed listing must leave the source identity as empty as it was after construction.
        EXPECT_EQ(h.sourceIdentity().ProductName[0], 0);
        EXPECT_EQ(h.closeDSM(), 0);
        EXPECT_EQ(h.getDSState(), 10u);
    }
    // Runs after the inner scope has destroyed the handler, so the folder does not change while
    // the manager is in use.
    KdDSMSetDataSourceFolder(nullptr);
}

}  // namespace
