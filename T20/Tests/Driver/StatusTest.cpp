// Status keys and the maintenance counters on the virtual scanner.
#include <cstring>
#include <string>

#include "DriverTestSupport.h"
#include "KestZQProtocolRecords.h"
#include "kd/ScannerErrors.h"

using namespace drivertest;
namespace se = kd::scanerr;
using kd::proto::GetBE16;
using kd::proto::GetBE32;

TEST_F(DriverTest, EveryStatusKeyIsAnswered) {
    device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Text));
    ASSERT_EQ(driver->OpenSession(), 0u);

    // Preset to a value no answer below expects, so the zero that follows shows that GetStatus
    // wrote it.
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(driver->GetStatus("BatchTransferCount", &value), 0u);
    EXPECT_EQ(value, 0u);

    device->pressKeys(1);
    EXPECT_EQ(driver->GetStatus("OperationpanelZapKeyStatus", &value), 0u);
    EXPECT_EQ(value, 1u);
    // The answer after this press is 2, not 3, so the earlier key must not linger in the reported
    // value.
    device->pressKeys(2);
    EXPECT_EQ(driver->GetStatus("OperationpanelZapKeyStatus", &value), 0u);
    EXPECT_EQ(value, 2u);

    EXPECT_EQ(driver->GetStatus("DocumentReadyStatus", &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(driver->GetStatus("DocumentBatchStatus", &value), 0u);
    EXPECT_EQ(value, 1u);

    SScannerInfo info;
    // The fill holds no zero byte, so the strlen checks pass only if the driver terminates each
    // string itself. Blank padding is kept: the vendor stays 8 characters wide.
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(driver->GetStatus("ScannerInfo", &info), 0u);
    EXPECT_STREQ(info.vendor, "KESTO   ");
    EXPECT_EQ(std::strlen(info.product), 16u);
    EXPECT_EQ(std::strlen(info.revision), 4u);
    EXPECT_EQ(info.ultrasonic, 1);

    SServiceData service{};
    EXPECT_EQ(driver->GetStatus("ServiceData", &service), 0u);
    // Compared with the device's own block, where the total is a big-endian 32-bit number at
    // offset 4.
    EXPECT_EQ(service.totalCount, GetBE32(device->counterBlock().data() + 4));

    EXPECT_EQ(driver->GetStatus("MaxScanLength", &value), 0u);
    EXPECT_EQ(value, GetBE32(device->parameterBlock().data() + 16));

    double scaling = -1;
    EXPECT_EQ(driver->GetStatus("VerticalScalingControlValue", &scaling), 0u);
    // The device holds the factor as a 16-bit count of 1/32768 steps, so a raw 0x8000 reads as
    // 1.0.
    EXPECT_DOUBLE_EQ(scaling, GetBE16(device->parameterBlock().data() + 44) / 32768.0);

    EXPECT_EQ(driver->GetStatus("AbortState", &value), 0u);
    EXPECT_EQ(value, 0u);
    // This key answers through the return value, which is why a null pointer will do; 0 here means
    // that no error is recorded.
    EXPECT_EQ(driver->GetStatus("ScannerErrorStatus", nullptr), 0u);
    // An unknown key also returns 0, so the result alone does not tell a caller that the key
    // exists.
    EXPECT_EQ(driver->GetStatus("NoSuchKey", &value), 0u);

    // The geometry comes with the scan's device check; the key itself sends nothing.
    EXPECT_EQ(driver->StartScan(nullptr), 0u);
    // StartScan has sent commands of its own, which must be dropped for the empty event list below
    // to prove anything.
    device->clearEvents();
    EXPECT_EQ(driver->GetStatus("MaxScanWidth", &value), 0u);
    // Counted at 1200 dpi: 10208 * 300 / 1200 gives the 2552 pixels of a line at 300 dpi.
    EXPECT_EQ(value, 10208u);
    EXPECT_TRUE(device->events().empty());
    driver->FinishScan();
}

TEST_F(DriverTest, EmptyFeederAndCardPath) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    uint32_t value = 0xFF;
    EXPECT_EQ(driver->GetStatus("DocumentBatchStatus", &value), 0u);
    EXPECT_EQ(value, 0u);
    device->setCard(true);
    EXPECT_EQ(driver->GetStatus("DocumentReadyStatus", &value), 0u);
    // A card sets bit 3 alone; bit 0, which stands for sheets in the feeder, stays clear.
    EXPECT_EQ(value, 8u);
}

TEST_F(DriverTest, ScannerInfoIsAskedOnce) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    SScannerInfo info;
    ASSERT_EQ(driver->GetStatus("ScannerInfo", &info), 0u);
    // The first query takes two INQUIRY commands; the second is answered from what the driver
    // kept.
    EXPECT_EQ(CountCommands(kd::proto::kOpInquiry), 2u);
    device->clearEvents();
    SScannerInfo again;
    ASSERT_EQ(driver->GetStatus("ScannerInfo", &again), 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpInquiry), 0u);
    EXPECT_EQ(std::memcmp(&info, &again, sizeof info), 0);
}

TEST_F(DriverTest, AbortAndErrorStateAreReported) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    driver->SetScannerError(se::CoverOpen);
    EXPECT_EQ(driver->GetStatus("ScannerErrorStatus", nullptr), uint32_t(se::CoverOpen));
    // AbortScan is then tested with no scanner error set, and with no scan started: the abort
    // state is recorded all the same.
    driver->SetScannerError(0);
    driver->AbortScan();
    uint32_t state = 0;
    EXPECT_EQ(driver->GetStatus("AbortState", &state), 0u);
    EXPECT_EQ(state, 1u);
}

TEST_F(DriverTest, CountersAreWrittenAndReset) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    // Total, roller and pad counts, in that order. The device stores the total at which each part
    // was last reset, not the count since: 1000 - 300 = 700 at offset 68 and 1000 - 200 = 800 at
    // offset 76. Reading subtracts again, 1000 - 700 = 300.
    const uint32_t counts[3] = {1000, 300, 200};
    ASSERT_EQ(driver->SetScanCounter(counts), 0u);
    auto block = device->counterBlock();
    EXPECT_EQ(GetBE32(block.data() + 4), 1000u);
    EXPECT_EQ(GetBE32(block.data() + 68), 700u);
    EXPECT_EQ(GetBE32(block.data() + 76), 800u);

    SServiceData s{};
    ASSERT_EQ(driver->GetStatus("ServiceData", &s), 0u);
    EXPECT_EQ(s.totalCount, 1000u);
    EXPECT_EQ(s.rollerCount, 300u);
    EXPECT_EQ(s.padCount, 200u);
    EXPECT_EQ(s.cardCount, 0u);

    // 0 selects the roller and 1 the pad. Only the chosen count falls to zero; the total must
    // survive, as both parts are measured against it.
    ASSERT_EQ(driver->ClearRollerCounter(0), 0u);
    ASSERT_EQ(driver->GetStatus("ServiceData", &s), 0u);
    EXPECT_EQ(s.rollerCount, 0u);
    EXPECT_EQ(s.totalCount, 1000u);
    EXPECT_EQ(s.padCount, 200u);
    ASSERT_EQ(driver->ClearRollerCounter(1), 0u);
    ASSERT_EQ(driver->GetStatus("ServiceData", &s), 0u);
    EXPECT_EQ(s.padCount, 0u);

    device->clearEvents();
    // A roller count of 20 above a total of 10 would make the unsigned difference wrap, so the
    // call is refused with 3 before any command is sent.
    const uint32_t bad[3] = {10, 20, 0};
    EXPECT_EQ(driver->SetScanCounter(bad), 3u);
    EXPECT_TRUE(device->events().empty());
}

TEST_F(DriverTest, ParameterBlockValuesAreWritten) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    ASSERT_EQ(driver->SetMaxScanLength(123456), 0u);
    uint32_t length = 0;
    ASSERT_EQ(driver->GetStatus("MaxScanLength", &length), 0u);
    EXPECT_EQ(length, 123456u);

    ASSERT_EQ(driver->SetVerticalScalingControlValue(1.25), 0u);
    // 1.25 * 32768 = 40960, which is 0xA000. The value fits the steps exactly, so it reads back
    // without rounding.
    EXPECT_EQ(GetBE16(device->parameterBlock().data() + 44), 0xA000);
    double v = 0;
    ASSERT_EQ(driver->GetStatus("VerticalScalingControlValue", &v), 0u);
    EXPECT_DOUBLE_EQ(v, 1.25);

    ASSERT_EQ(driver->SetSerialNumber("SN0123456789ABCDEF"), 0u);
    auto block = device->counterBlock();
    // The field is 16 bytes wide, so the last two of the 18 characters given are cut off.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 108), 16), "SN0123456789ABCD");
    ASSERT_EQ(driver->SetSerialNumber("SHORT"), 0u);
    block = device->counterBlock();
    // The explicit length 6 brings the zero byte into the comparison: the sixth character of the
    // previous number, '3', must have been overwritten.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 108), 6), std::string("SHORT\0", 6));
}

TEST_F(DriverTest, BatchTransferCountCountsHeldSheets) {
    for (int i = 0; i < 3; ++i)
        device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Blank, uint32_t(i)));
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    // Once the reader has ended, the queue no longer grows and the end record is in place; asking
    // earlier could give a smaller count.
    ASSERT_TRUE(WaitFor([&] { return !driver->IsReaderRunning(); }));
    uint32_t count = 0;
    // Sheets two and three wait in the queue, the first is in the image thread or done; the
    // batch's end record is reported as the result.
    const uint32_t result = driver->GetStatus("BatchTransferCount", &count);
    // The count is filled in even though the result is not 0, so a caller must not discard it on a
    // nonzero return.
    EXPECT_EQ(result, uint32_t(se::StopWithoutMessage));
    EXPECT_GE(count, 2u);
    EXPECT_LE(count, 3u);
}

TEST_F(DriverTest, QueryDuringABatchWaitsForTheReader) {
    for (int i = 0; i < 3; ++i)
        device->loadSheet(VirtualScanner::VirtualSheet::Generate(VirtualScanner::VirtualSheet::Kind::Blank, uint32_t(i)));
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    uint32_t ready = 0xFF;
    // The query returns only after the running reader has finished the batch. The feeder is empty
    // by then, hence 3 sheets scanned and a status of 0. A reader paused for the host is not
    // waited for in this way.
    ASSERT_EQ(driver->GetStatus("DocumentReadyStatus", &ready), 0u);
    EXPECT_FALSE(driver->IsReaderRunning());
    EXPECT_EQ(device->sheetsScanned(), 3u);
    EXPECT_EQ(ready, 0u);
}
