// Batches on the virtual scanner: sheets delivered as finished lines, the end of a batch,
// faults in mid-batch, abort, and the reader's pause while the host takes no lines.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "DriverTestSupport.h"
#include "EntryPoints.h"
#include "kd/ScannerErrors.h"

using namespace drivertest;
namespace se = kd::scanerr;
using VirtualScanner::Fault;
using VirtualScanner::FaultKind;

namespace {

constexpr uint32_t kWidth300 = 10208 * 300 / 1200;   // pixels of the full width at 300 dpi

// Shaded white paper reads near 255; the dark backing beside it does not.
double MeanOf(const std::vector<uint8_t>& data, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += data[i];
    return to > from ? sum / double(to - from) : 0;
}

// A fault the scanner is made to show, and the code the driver reports for it.
struct ScanFault {
    const char* name;
    FaultKind kind;
    uint32_t code;
};

}  // namespace

TEST_F(DriverTest, SimplexBatchOfThreeSheetsDeliversFinishedLines) {
    LoadSheets(3, VirtualScanner::VirtualSheet::Kind::Blank);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    EXPECT_EQ(p.scanXResolution, 300u);
    EXPECT_EQ(p.scanYResolution, 300u);
    EXPECT_EQ(p.scanColor, 1u);
    EXPECT_EQ(p.scanLines, 600u);
    EXPECT_EQ(p.imageHeight, 600u);
    device->clearEvents();
    pumpCalls = 0;

    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        tagScanParam page{};
        ASSERT_EQ(driver->ScanPage(&page), 0u);
        EXPECT_EQ(page.imageWidth, kWidth300);
        PageRead read = ReadPage(kWidth300);
        ASSERT_EQ(read.error, 0u);
        ASSERT_EQ(read.lines, 600u);
        // The middle of each line is paper: white after shading.
        const size_t mid = size_t(300) * kWidth300;
        EXPECT_GT(MeanOf(read.data, mid + kWidth300 / 4, mid + 3 * kWidth300 / 4), 230.0);
        EXPECT_EQ(driver->ScanComplete(), 0u);
    }
    tagScanParam none{};
    EXPECT_EQ(driver->ScanPage(&none), uint32_t(se::StopWithoutMessage));
    EXPECT_EQ(device->sheetsScanned(), 3u);
    EXPECT_EQ(driver->FinishScan(), 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpScan), 1u);   // one SCAN feeds the whole batch
    EXPECT_GT(pumpCalls.load(), 0);                     // the host's run loop kept turning
}

TEST_F(DriverTest, DuplexBatchDeliversBothSides) {
    LoadSheets(2, VirtualScanner::VirtualSheet::Kind::Blank);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    p.sides = 2;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(sheet * 2 + side);
            tagScanParam page{};
            ASSERT_EQ(driver->ScanPage(&page), 0u);
            PageRead read = ReadPage(kWidth300);
            ASSERT_EQ(read.error, 0u);
            EXPECT_EQ(read.data.size(), size_t(read.lines) * kWidth300);
            // The back sensor trails the front one; the scanner feeds on until the back side
            // has the whole window too.
            EXPECT_EQ(read.lines, 600u);
            EXPECT_EQ(driver->ScanComplete(), 0u);
        }
    }
    tagScanParam none{};
    EXPECT_EQ(driver->ScanPage(&none), uint32_t(se::StopWithoutMessage));
    EXPECT_EQ(driver->FinishScan(), 0u);
}

// A host whose run loop can be left as soon as there is news waits on conditions, not on
// time: with the host's wait step set to ten minutes, a batch still goes through, every wait
// ending because its condition came true.
TEST_F(DriverTest, WaitsWithAPumpThatEndsEarlyEndOnTheirConditions) {
    for (const bool detectSize : {false, true}) {
        SCOPED_TRACE(detectSize ? "page-size detection" : "fixed size");
        SDriverTuning tuning;
        tuning.hostSleepMs = 600000;
        tuning.runLoopSlice = 0;
        tuning.imagePollMs = 1;
        driver->SetTuning(tuning);
        std::atomic<int> waits{0}, timedOut{0};
        driver->SetRunLoopPumpUntil([&](double seconds, const std::function<bool()>& done) {
            EXPECT_GE(seconds, 600.0);
            ++waits;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done()) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    ++timedOut;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        pumpCalls = 0;
        LoadSheets(2, VirtualScanner::VirtualSheet::Kind::Text);
        ASSERT_EQ(driver->OpenSession(), 0u);
        tagScanParam p = GreyParam();
        p.batchFeeding = 1;
        p.sides = 2;
        p.detectPageSize = detectSize ? 1 : 0;
        ASSERT_EQ(driver->StartScan(&p), 0u);
        // Pages until the batch ends: both sides of both sheets, each read to its end.
        std::vector<PageRead> pages;
        uint32_t end = 0;
        for (tagScanParam info{}; pages.size() < 5 && (end = driver->ScanPage(&info)) == 0; info = tagScanParam{}) {
            pages.push_back(ReadPage(kWidth300));
            EXPECT_EQ(driver->ScanComplete(), 0u);
        }
        EXPECT_EQ(end, uint32_t(se::StopWithoutMessage));
        ASSERT_EQ(pages.size(), 4u);
        for (const PageRead& read : pages) {
            EXPECT_EQ(read.error, 0u);
            EXPECT_GT(read.lines, 500u);
        }
        EXPECT_EQ(driver->FinishScan(), 0u);
        EXPECT_EQ(driver->CloseSession(), 0u);
        EXPECT_GT(waits.load(), 0);
        EXPECT_EQ(timedOut.load(), 0);
        EXPECT_EQ(pumpCalls.load(), 0);  // the pump that only runs for a time is not needed
    }
}

TEST_F(DriverTest, ColourSheetLinesCarryThreeSamples) {
    LoadSheets(1);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.pixelType = kPixelTypeRGB;
    p.length = 1200;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    EXPECT_EQ(p.scanColor, 2u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    PageRead read = ReadPage(3 * kWidth300);
    ASSERT_EQ(read.error, 0u);
    EXPECT_EQ(read.lines, 300u);
    EXPECT_EQ(driver->ScanComplete(), 0u);
    EXPECT_EQ(driver->FinishScan(), 0u);
}

TEST_F(DriverTest, NoPaperAfterTheFirstSheetEndsTheBatchNormally) {
    LoadSheets(1);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    EXPECT_EQ(driver->ScanPage(&page), uint32_t(se::StopWithoutMessage));
    EXPECT_EQ(driver->FinishScan(), 0u);
}

TEST_F(DriverTest, EmptyFeederAtTheFirstSheetIsNoPaper) {
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    EXPECT_EQ(driver->ScanPage(&page), uint32_t(se::NoPaper));
}

class MidBatchFaultTest : public DriverTest, public ::testing::WithParamInterface<ScanFault> {};

TEST_P(MidBatchFaultTest, SecondSheetReportsItsCode) {
    const ScanFault f = GetParam();
    LoadSheets(3);
    bool injected = false;
    transport->onCommand = [&](uint8_t opcode, int32_t kind) {
        if (!injected && opcode == kd::proto::kOpRead10 && kind == 0 && device->sheetsScanned() == 1) {
            injected = true;
            device->injectFault(Fault{f.kind, VirtualScanner::DefaultFaultTarget(f.kind)});
        }
    };
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();

    uint32_t error = ScanAndReadPage(&page, kWidth300);
    EXPECT_EQ(error, f.code) << se::name(error);
    EXPECT_TRUE(injected);
    EXPECT_EQ(driver->GetStatus("ScannerErrorStatus", nullptr), f.code);
    EXPECT_EQ(device->sheetsScanned(), f.kind == FaultKind::Jam ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, MidBatchFaultTest,
                         ::testing::Values(ScanFault{"jam", FaultKind::Jam, se::PaperJam},
                                           ScanFault{"doublefeed", FaultKind::DoubleFeed, se::DoubleFeed}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault that comes once the scanner has sent a sheet's last bytes leaves that sheet whole;
// the batch ends with the fault at the next sheet. No paper is the end of the batch only
// before a sheet has begun and with the feeder empty.
struct AfterSheetFault {
    const char* name;
    FaultKind kind;
    uint8_t opcode;    // the command that fails, counted once the first sheet has been sent
    int32_t readKind;  // its READ data kind, or -1
    int nth;           // which of those commands
    uint32_t code;
};

class AfterSheetFaultTest : public DriverTest, public ::testing::WithParamInterface<AfterSheetFault> {};

TEST_P(AfterSheetFaultTest, TheSheetSentIsWholeAndTheNextReportsTheFault) {
    const AfterSheetFault f = GetParam();
    LoadSheets(3);
    int seen = 0;
    bool injected = false;
    transport->onCommand = [&](uint8_t opcode, int32_t kind) {
        if (injected || device->sheetsScanned() != 1 || opcode != f.opcode || kind != f.readKind) return;
        if (++seen == f.nth) {
            injected = true;
            device->injectFault(Fault{f.kind, VirtualScanner::FaultTarget{}});   // this very command
        }
    };
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.pixelType = kPixelTypeRGB;   // a sheet takes several READs
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(3 * kWidth300).lines, 600u);
    driver->ScanComplete();

    uint32_t error = ScanAndReadPage(&page, 3 * kWidth300);
    EXPECT_TRUE(injected);
    EXPECT_EQ(error, f.code) << se::name(error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AfterSheetFaultTest,
    ::testing::Values(
        AfterSheetFault{"timeout_while_the_end_is_confirmed", FaultKind::Timeout, kd::proto::kOpRequestSense, -1, 1,
                        se::TimeOut},
        AfterSheetFault{"unplug_while_the_end_is_confirmed", FaultKind::Unplug, kd::proto::kOpRequestSense, -1, 1,
                        se::ScannerNotFound},
        AfterSheetFault{"stall_while_the_end_is_confirmed", FaultKind::Stall, kd::proto::kOpRequestSense, -1, 1,
                        se::UsbIoError},
        AfterSheetFault{"stall_before_the_next_sheet", FaultKind::Stall, kd::proto::kOpRead10,
                        kd::proto::kKindSheetEndStatus, 1, se::UsbIoError},
        AfterSheetFault{"timeout_before_the_next_sheet", FaultKind::Timeout, kd::proto::kOpRead10,
                        kd::proto::kKindSheetEndStatus, 1, se::TimeOut},
        AfterSheetFault{"unplug_before_the_next_sheet", FaultKind::Unplug, kd::proto::kOpRead10,
                        kd::proto::kKindSheetEndStatus, 1, se::ScannerNotFound},
        AfterSheetFault{"no_paper_at_the_next_sheet_with_sheets_left", FaultKind::NoPaper, kd::proto::kOpRead10,
                        kd::proto::kKindImage, 1, se::NoPaper},
        AfterSheetFault{"no_paper_inside_the_next_sheet", FaultKind::NoPaper, kd::proto::kOpRead10,
                        kd::proto::kKindImage, 2, se::NoPaper}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, AbortInMidBatchEjectsAndStops) {
    LoadSheets(3);
    ASSERT_EQ(driver->OpenSession(), 0u);
    SDriverTuning t;
    t.hostSleepMs = 1;
    t.runLoopSlice = 0;
    t.pauseAbove = 1 << 20;       // keep the reader on the second sheet
    t.resumeBelow = 1 << 19;
    t.pausePollMs = 2;
    t.imagePollMs = 1;
    driver->SetTuning(t);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    ASSERT_TRUE(WaitFor([&] { return driver->IsReaderPaused(); }));
    EXPECT_EQ(driver->AbortScan(), 0u);
    uint32_t error = ScanAndReadPage(&page, kWidth300);
    if (error == 0) {
        driver->ScanComplete();
        error = driver->ScanPage(&page);
    }
    EXPECT_EQ(error, uint32_t(se::OperatorAbort));
    EXPECT_EQ(driver->FinishScan(), 0u);
    EXPECT_GE(CountCommands(kd::proto::kOpObjectPosition), 1u);
    EXPECT_EQ(CountCommands(kd::proto::kOpStopBatch), 1u);
    EXPECT_LT(device->sheetsScanned(), 3u);
}

TEST_F(DriverTest, ReaderPausesAboveItsLimitAndResumesBelowIt) {
    LoadSheets(3, VirtualScanner::VirtualSheet::Kind::Blank);
    ASSERT_EQ(driver->OpenSession(), 0u);
    SDriverTuning t;
    t.hostSleepMs = 1;
    t.runLoopSlice = 0;
    t.pauseAbove = 1 << 20;        // a sheet is about 1.5 MiB of raw data
    t.resumeBelow = 1 << 19;
    t.pausePollMs = 2;
    t.pauseTestUnitReadyMs = 10;
    t.imagePollMs = 1;
    driver->SetTuning(t);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);

    // Nobody takes the second sheet: the reader stops before the third.
    ASSERT_TRUE(WaitFor([&] { return driver->IsReaderPaused() && device->sheetsScanned() == 2; }));
    EXPECT_GT(driver->BufferedBytes(), uint64_t(t.pauseAbove));
    const size_t unitReady = CountCommands(kd::proto::kOpTestUnitReady);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(device->sheetsScanned(), 2u);
    EXPECT_TRUE(driver->IsReaderPaused());
    EXPECT_GT(CountCommands(kd::proto::kOpTestUnitReady), unitReady);

    // A status query does not wait for a reader that waits for the host.
    auto query = std::async(std::launch::async, [&] {
        uint32_t ready = 0;
        const uint32_t err = driver->GetStatus("DocumentReadyStatus", &ready);
        return std::make_pair(err, ready);
    });
    ASSERT_EQ(query.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [err, ready] = query.get();
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(ready & 1u, 1u);   // the third sheet is still in the feeder

    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    ASSERT_EQ(driver->ScanPage(&page), 0u);   // the second sheet's image thread drains it
    // Resumed: the third sheet is read (after it the reader may pause again, as nobody has
    // taken it yet).
    ASSERT_TRUE(WaitFor([&] { return device->sheetsScanned() == 3; }));
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    EXPECT_EQ(driver->ScanPage(&page), uint32_t(se::StopWithoutMessage));
    EXPECT_EQ(driver->FinishScan(), 0u);
}

TEST_F(DriverTest, FinishScanEndsAReaderWaitingForTheHost) {
    LoadSheets(3, VirtualScanner::VirtualSheet::Kind::Blank);
    ASSERT_EQ(driver->OpenSession(), 0u);
    SDriverTuning t;
    t.hostSleepMs = 1;
    t.pauseAbove = 1 << 20;
    t.resumeBelow = 1 << 19;
    t.pausePollMs = 2;
    driver->SetTuning(t);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    ASSERT_TRUE(WaitFor([&] { return driver->IsReaderPaused(); }));
    auto finish = std::async(std::launch::async, [&] { return driver->FinishScan(); });
    ASSERT_EQ(finish.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(finish.get(), 0u);
    EXPECT_FALSE(driver->IsReaderRunning());
}

TEST_F(DriverTest, ProtectedPageReadsTwiceFromTheFirstLine) {
    LoadSheets(1);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    ASSERT_EQ(driver->StartScan(&p), 0u);
    driver->ProtectImageBuffer(1);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    PageRead first = ReadPage(kWidth300);
    ASSERT_EQ(first.lines, 600u);
    driver->ProtectImageBuffer(0);
    PageRead second = ReadPage(kWidth300);
    EXPECT_EQ(second.lines, 600u);
    EXPECT_EQ(second.data, first.data);
}

TEST_F(DriverTest, AnotherDeviceIsNotReportedAsTheScanner) {
    device->injectFault(Fault{FaultKind::WrongVendor, VirtualScanner::DefaultFaultTarget(FaultKind::WrongVendor)});
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    EXPECT_EQ(driver->StartScan(&p), uint32_t(se::UnsupportedDevice));
    uint32_t width = 0xDEADBEEF;
    EXPECT_EQ(driver->GetStatus("MaxScanWidth", &width), 0u);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpReserveUnit), 0u);
}

class MisreportingDeviceTest : public DriverTest, public ::testing::WithParamInterface<ScanFault> {};

// Counts and statuses from the device are checked, never followed into an overrun or a
// loop without end.
TEST_P(MisreportingDeviceTest, ScanEndsWithAnError) {
    const ScanFault m = GetParam();
    LoadSheets(1);
    device->injectFault(Fault{m.kind, VirtualScanner::DefaultFaultTarget(m.kind)});
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.length = 1200;
    p.batchFeeding = 1;
    uint32_t error = driver->StartScan(&p);
    tagScanParam page{};
    if (error == 0) error = ScanAndReadPage(&page, kWidth300);
    // A sheet whose lines have all come is kept; the scanner's failure after it ends the batch.
    if (error == 0) {
        driver->ScanComplete();
        error = driver->ScanPage(&page);
    }
    EXPECT_EQ(error, m.code) << se::name(error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MisreportingDeviceTest,
    ::testing::Values(ScanFault{"oversized_residue", FaultKind::OversizedResidue, se::UsbIoError},
                      ScanFault{"sheet_end_never_reported", FaultKind::NoSheetEnd, se::TimeOut},
                      ScanFault{"empty_light_curve_piece", FaultKind::EmptyPiece, se::UsbIoError},
                      ScanFault{"cover_open", FaultKind::CoverOpen, se::CoverOpen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, SheetsWithoutBatchFeedingAreScannedOneByOne) {
    LoadSheets(2, VirtualScanner::VirtualSheet::Kind::Blank);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.length = 1200;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        device->clearEvents();
        tagScanParam page{};
        ASSERT_EQ(driver->ScanPage(&page), 0u);
        EXPECT_EQ(CountCommands(kd::proto::kOpScan), 1u);   // one SCAN per sheet
        EXPECT_EQ(ReadPage(kWidth300).lines, 300u);
        driver->ScanComplete();
    }
    tagScanParam page{};
    EXPECT_EQ(driver->ScanPage(&page), uint32_t(se::NoPaper));
    EXPECT_EQ(device->sheetsScanned(), 2u);
}

TEST_F(DriverTest, PanelKeyAbortsTheBatch) {
    LoadSheets(3);
    ASSERT_EQ(driver->OpenSession(), 0u);
    SDriverTuning t;
    t.hostSleepMs = 1;
    t.pauseAbove = 1 << 20;       // the reader waits before the third sheet
    t.resumeBelow = 1 << 19;
    t.pausePollMs = 2;
    t.zapKeyPollMs = 0;
    driver->SetTuning(t);
    driver->SetZapkeyAbort(2);     // the stop key
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    EXPECT_EQ(ReadPage(kWidth300).lines, 600u);
    driver->ScanComplete();
    device->pressKeys(2);
    uint32_t error = 0;
    for (int i = 0; i < 4 && error == 0; ++i) {
        error = ScanAndReadPage(&page, kWidth300);
        driver->ScanComplete();
    }
    EXPECT_EQ(error, uint32_t(se::OperatorAbort));
    EXPECT_EQ(driver->FinishScan(), 0u);
    EXPECT_EQ(CountCommands(kd::proto::kOpStopBatch), 1u);
    EXPECT_LT(device->sheetsScanned(), 3u);
}

TEST_F(DriverTest, DoubleFeedKeptInJamlessFeedingEndsTheBatch) {
    LoadSheets(2);
    device->injectFault(Fault{FaultKind::DoubleFeed, VirtualScanner::DefaultFaultTarget(FaultKind::DoubleFeed)});
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    p.jamlessFeeding = 1;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), uint32_t(se::EndOfBatch)) << "the page is kept, and the batch ends after it";
    EXPECT_TRUE(driver->EndOfBatchSeen());
    EXPECT_EQ(page.imageHeight, 600u) << "the kept page is described like any other";
    PageRead read = ReadPage(kWidth300);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.lines, 600u);
    driver->ScanComplete();
    EXPECT_EQ(driver->ScanPage(&page), uint32_t(se::StopWithoutMessage));
    EXPECT_EQ(device->sheetsScanned(), 1u);
}

TEST_F(DriverTest, CardInTheCardPathScansWithoutBatchFeeding) {
    device->setCard(true);
    ASSERT_EQ(driver->OpenSession(), 0u);
    tagScanParam p = GreyParam();
    p.batchFeeding = 1;
    p.length = 3000;
    ASSERT_EQ(driver->StartScan(&p), 0u);
    EXPECT_EQ(p.card, 1);
    EXPECT_EQ(p.rotateFeedingDirection, 1);
    EXPECT_EQ(p.batchFeeding, 0);
    // The window starts before the sheet so that its edges can be found.
    EXPECT_EQ(device->window(0).upperLeftY, -472);
    EXPECT_EQ(device->window(0).length, 3000u + 944u);
    tagScanParam page{};
    ASSERT_EQ(driver->ScanPage(&page), 0u);
    PageRead read = ReadPage(kWidth300);
    EXPECT_EQ(read.error, 0u);
    EXPECT_GT(read.lines, 0u);
}
