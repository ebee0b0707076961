// The custom pass-through commands as a host sends them through the manager to the source
// and the virtual scanner: a command given less data than it needs answers success and
// does nothing; given enough, it answers or writes.
#include <cstring>

#include "ModuleHost.h"
#include "kd/TwainCustom.h"

using namespace modulehost;

namespace {

class PassThruHost : public ModuleHost {
protected:
    struct Answer {
        TW_UINT16 rc;
        TW_UINT16 condition;
        uint32_t transferred;
    };
    Answer Send(uint32_t code, void* data, uint32_t dataBytes) {
        uint32_t transferred = 0;
        const TW_UINT16 rc = PassThru(code, data, dataBytes, &transferred);
        return {rc, Status(), transferred};
    }
};

}  // namespace

TEST_F(PassThruHost, ShortDataSucceedsWithoutTouchingTheBufferOrTheScanner) {
    OpenSource();
    const struct {
        const char* name;
        uint32_t code;
        uint32_t dataBytes;
    } cases[] = {
        {"button status in 2 bytes", KD_PASSTHRU_GETBUTTONSTATUS, 2},
        {"maximum length in 3 bytes", KD_PASSTHRU_GETMAXLENGTH, 3},
        {"device counters in 15 bytes", KD_PASSTHRU_GETDEVICEINFO, 15},
        {"new maximum length from 2 bytes", KD_PASSTHRU_SETMAXLENGTH, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[16];
        std::memset(buffer, 0xAB, sizeof buffer);
        // A length the scanner would take, should the short write reach it.
        const uint32_t oneMetre = 1000000;
        if (c.code == KD_PASSTHRU_SETMAXLENGTH) std::memcpy(buffer, &oneMetre, sizeof oneMetre);
        const uint8_t before = buffer[0];
        const Answer answer = Send(c.code, buffer, c.dataBytes);
        EXPECT_EQ(answer.rc, TWRC_SUCCESS);
        EXPECT_EQ(answer.condition, TWCC_SUCCESS);
        EXPECT_EQ(answer.transferred, 0u);
        EXPECT_EQ(buffer[0], before);
        for (size_t i = 4; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB);
    }
    uint32_t length = 0;
    const Answer read = Send(KD_PASSTHRU_GETMAXLENGTH, &length, sizeof length);
    EXPECT_EQ(read.rc, TWRC_SUCCESS);
    EXPECT_EQ(read.transferred, sizeof length);
    EXPECT_EQ(length, 355600u) << "the short write never reached the scanner";
}

TEST_F(PassThruHost, EnoughDataAnswersTheKeysAndWritesTheLength) {
    OpenSource();
    uint32_t keys = 0xABABABAB;
    const Answer answer = Send(KD_PASSTHRU_GETBUTTONSTATUS, &keys, sizeof keys);
    EXPECT_EQ(answer.rc, TWRC_SUCCESS);
    EXPECT_EQ(answer.transferred, sizeof keys);
    EXPECT_EQ(keys, 0u) << "no key pressed, no card";

    uint32_t length = 1000000;
    EXPECT_EQ(Send(KD_PASSTHRU_SETMAXLENGTH, &length, sizeof length).rc, TWRC_SUCCESS);
    length = 0;
    EXPECT_EQ(Send(KD_PASSTHRU_GETMAXLENGTH, &length, sizeof length).rc, TWRC_SUCCESS);
    EXPECT_EQ(length, 1000000u);
}
