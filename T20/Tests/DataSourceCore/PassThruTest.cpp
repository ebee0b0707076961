// Pass-through commands and device events: the abort only during the scanning event of
// the maker's own host, queries, maintenance writes, and refusals of bad requests.
#include <cstring>

#include "DataSourceTestSupport.h"
#include "kd/ScannerErrors.h"
#include "kd/TwainCustom.h"

// The abort is tried three times in one session: before the tick, inside the scanning callback and
// after the tick. The command is identical each time, so the current device event alone decides
// the answer.
TEST_F(DataSourceTest, AbortIsAcceptedOnlyDuringTheScanningEvent) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);

    EXPECT_EQ(PassThru(KD_PASSTHRU_ABORTREQUEST, nullptr, 0), TWRC_CHECKSTATUS);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Script().aborts, 0);

    TW_UINT32 eventInCallback = 0;
    // A start value of 0 would equal TWRC_SUCCESS, so 0xFFFF makes the check below fail if the
    // callback never runs.
    TW_UINT16 abortInCallback = 0xFFFF;
    onCallback = [&](TW_INT16 message) {
        if (message != MSG_DEVICEEVENT) return;
        TW_DEVICEEVENT event{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, &event), TWRC_SUCCESS);
        eventInCallback = event.Event;
        abortInCallback = PassThru(KD_PASSTHRU_ABORTREQUEST, nullptr, 0);
    };
    // Enabling sends transfer-ready, not the scanning event; this idle tick sends that one, and
    // the callback runs before Idle returns.
    Source()->Idle();
    // The enable has already put MSG_XFERREADY into the list, so just the last entry is compared.
    EXPECT_EQ(heard.back(), MSG_DEVICEEVENT);
    EXPECT_EQ(eventInCallback, KD_DEVICEEVENT_SCANNING);
    EXPECT_EQ(abortInCallback, TWRC_SUCCESS);
    EXPECT_EQ(Script().aborts, 1);

    // The event is current only during the callback.
    TW_DEVICEEVENT event{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, &event), TWRC_SUCCESS);
    EXPECT_EQ(event.Event, KD_DEVICEEVENT_IDLE);
    EXPECT_EQ(PassThru(KD_PASSTHRU_ABORTREQUEST, nullptr, 0), TWRC_CHECKSTATUS);
    EXPECT_EQ(Script().aborts, 1);
}

TEST_F(DataSourceTest, OtherHostsNeverHearTheScanningEvent) {
    host = OtherHost();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    // Drops the MSG_XFERREADY from the enable; otherwise the list could not be empty after the
    // tick.
    heard.clear();
    Source()->Idle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(DataSourceTest, TheMakersHostEnabledWithItsDialogHearsNoScanningEvent) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(true), TWRC_SUCCESS);
    Source()->Idle();
    // No clearing is needed here, because enabling with the dialog sends no transfer-ready
    // message.
    EXPECT_TRUE(heard.empty());
}

TEST_F(DataSourceTest, KeyStatusQueryAddsTheCardOnlyBit) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // Bit 0x10000 is added to the keys when the document value is exactly 0x08: keys 2 with
    // documents 0x08 give 0x10002. With 0x09 or 0x01 the bit stays off.
    const struct {
        uint32_t keys, documents, expected;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 0x08, 0x10000}, {2, 0x08, 0x10002}, {0, 0x09, 0}, {0, 0x01, 0}};
    for (const auto& c : cases) {
        Script().keys = c.keys;
        Script().documents = c.documents;
        // The filler proves that a result of 0 is really written and not left over from the
        // variable's start value.
        uint32_t value = 0xDEADBEEF;
        ASSERT_EQ(PassThru(KD_PASSTHRU_GETBUTTONSTATUS, &value, 4), TWRC_SUCCESS);
        EXPECT_EQ(value, c.expected) << "keys " << c.keys << " documents " << c.documents;
    }
}

TEST_F(DataSourceTest, QueriesWriteTheirData) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    uint32_t counters[4] = {};
    ASSERT_EQ(PassThru(KD_PASSTHRU_GETDEVICEINFO, counters, sizeof counters), TWRC_SUCCESS);
    EXPECT_EQ(counters[0], 10u);
    EXPECT_EQ(counters[3], 40u);
    uint32_t length = 0;
    ASSERT_EQ(PassThru(KD_PASSTHRU_GETMAXLENGTH, &length, 4), TWRC_SUCCESS);
    EXPECT_EQ(length, 16800u);
}

// The null flag replaces the buffer with a null pointer while the byte count may still look right,
// as in the 4-byte button query. The other rows pass a real buffer that is too short, for example
// 15 bytes where 16 are needed.
TEST_F(DataSourceTest, MissingOrShortDataSucceedsAndDoesNothing) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    uint8_t buffer[16];
    const struct {
        uint32_t code;
        uint32_t bytes;
        bool null;
    } cases[] = {
        {KD_PASSTHRU_GETBUTTONSTATUS, 2, false}, {KD_PASSTHRU_GETBUTTONSTATUS, 4, true},
        {KD_PASSTHRU_GETDEVICEINFO, 15, false},  {KD_PASSTHRU_GETMAXLENGTH, 3, false},
        {KD_PASSTHRU_SETSCANCOUNTER, 12, false}, {KD_PASSTHRU_SETSERIALNUMBER, 15, false},
        {KD_PASSTHRU_SETMAXLENGTH, 0, true},
    };
    for (const auto& c : cases) {
        // Refilled for each case, so a byte written by a query shows up in the check below.
        std::memset(buffer, 0xAB, sizeof buffer);
        EXPECT_EQ(PassThru(c.code, c.null ? nullptr : buffer, c.bytes), TWRC_SUCCESS) << std::hex << c.code;
        EXPECT_EQ(Status(), TWCC_SUCCESS);
        for (uint8_t b : buffer) ASSERT_EQ(b, 0xAB);
    }
    // An untouched buffer says nothing about the set commands, which only read it; the empty call
    // list shows that they did not reach the driver.
    EXPECT_TRUE(Script().calls.empty());
}

TEST_F(DataSourceTest, BadCommandsAreBadProtocol) {
    uint32_t value = 0;
    // A closed source answers bad protocol here, not the sequence error that other triplets give
    // in that state.
    EXPECT_EQ(PassThru(KD_PASSTHRU_GETBUTTONSTATUS, &value, 4), TWRC_FAILURE) << "closed";
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    // The source is open now and the fourth argument is the one difference from the query that
    // succeeds elsewhere, so it alone causes the refusal.
    EXPECT_EQ(PassThru(KD_PASSTHRU_GETBUTTONSTATUS, &value, 4, 8), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    EXPECT_EQ(PassThru(kdFourCC("Nope"), &value, 4), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    EXPECT_EQ(Call(DG_CONTROL, DAT_PASSTHRU, MSG_PASSTHRU, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
}

TEST_F(DataSourceTest, MaintenanceWritesReachTheDriverFromTheMakersHost) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    uint32_t counts[4] = {500, 20, 30, 0};
    char serial[16];
    // The text fills all 16 bytes and leaves no room for a terminating zero. A string initialiser
    // of that length does not compile in C++, hence the copy.
    std::memcpy(serial, "SN-0000000000042", 16);
    uint32_t length = 36000;
    EXPECT_EQ(PassThru(KD_PASSTHRU_RESETPADCOUNTER, nullptr, 0), TWRC_SUCCESS);
    EXPECT_EQ(PassThru(KD_PASSTHRU_RESETROLLERCOUNTER, nullptr, 0), TWRC_SUCCESS);
    EXPECT_EQ(PassThru(KD_PASSTHRU_SETSCANCOUNTER, counts, 16), TWRC_SUCCESS);
    EXPECT_EQ(PassThru(KD_PASSTHRU_SETSERIALNUMBER, serial, 16), TWRC_SUCCESS);
    EXPECT_EQ(PassThru(KD_PASSTHRU_SETMAXLENGTH, &length, 4), TWRC_SUCCESS);
    // The list is compared in call order: the pad reset is logged as "clear 1", the roller reset
    // as "clear 0". Three of the four counts appear in the counter entry.
    EXPECT_EQ(Script().calls, (std::vector<std::string>{"clear 1", "clear 0", "counter 500 20 30",
                                                         "serial SN-0000000000042", "maxlength 36000"}));

    Script().maintenanceError = kd::scanerr::IllegalRequest;
    EXPECT_EQ(PassThru(KD_PASSTHRU_SETMAXLENGTH, &length, 4), TWRC_CHECKSTATUS);
    EXPECT_EQ(Status(), TWCC_CHECKDEVICEONLINE);
}

// The data is as complete as in the accepted writes, so the host's identity is what leads to the
// denial.
TEST_F(DataSourceTest, MaintenanceWritesFromOtherHostsAreDenied) {
    host = OtherHost();
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    uint32_t counts[4] = {500, 20, 30, 0};
    char serial[16] = {};
    uint32_t length = 36000;
    const struct {
        uint32_t code;
        void* data;
        uint32_t bytes;
    } writes[] = {{KD_PASSTHRU_RESETPADCOUNTER, nullptr, 0},
                  {KD_PASSTHRU_RESETROLLERCOUNTER, nullptr, 0},
                  {KD_PASSTHRU_SETSCANCOUNTER, counts, 16},
                  {KD_PASSTHRU_SETSERIALNUMBER, serial, 16},
                  {KD_PASSTHRU_SETMAXLENGTH, &length, 4}};
    for (const auto& w : writes) {
        EXPECT_EQ(PassThru(w.code, w.data, w.bytes), TWRC_FAILURE);
        EXPECT_EQ(Status(), TWCC_DENIED);
    }
    EXPECT_TRUE(Script().calls.empty());
    uint32_t value = 0;
    EXPECT_EQ(PassThru(KD_PASSTHRU_GETMAXLENGTH, &value, 4), TWRC_SUCCESS) << "queries stay open to every host";
}

TEST_F(DataSourceTest, DriverFailureOfAQueryIsCheckStatus) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    Script().statusError = kd::scanerr::TimeOut;
    // The pattern must survive: a failed query leaves the host's variable as it was.
    uint32_t value = 0x5A5A5A5A;
    EXPECT_EQ(PassThru(KD_PASSTHRU_GETBUTTONSTATUS, &value, 4), TWRC_CHECKSTATUS);
    EXPECT_EQ(Status(), TWCC_CHECKDEVICEONLINE);
    EXPECT_EQ(value, 0x5A5A5A5Au);
}

TEST_F(DataSourceTest, HostClosingDuringAnIdleTickKeepsTheSourceUntilTheTickEnds) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    // Counted after the enable, so the later difference of one is this source alone.
    const int live = CDataSource::LiveCount();
    int liveAfterClose = -1;
    // The host closes straight from the scanning event, without disabling first. Idle is still
    // running on the object at that moment, so deleting it inside Close would leave the tick
    // working on freed memory.
    onCallback = [&](TW_INT16 message) {
        if (message != MSG_DEVICEEVENT) return;
        EXPECT_EQ(Close(), TWRC_SUCCESS);
        liveAfterClose = CDataSource::LiveCount();
    };
    // The tick comes from a timer, outside any DS_Entry.
    Source()->Idle();
    EXPECT_EQ(liveAfterClose, live) << "closed, but still alive under the running tick";
    EXPECT_EQ(CDataSource::LiveCount(), live - 1) << "deleted once the tick is over";
    EXPECT_EQ(CDataSource::ExistingDataSource(), nullptr);
}
