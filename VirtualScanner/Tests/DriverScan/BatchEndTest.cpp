// What a batch leaves behind in the process: the library keeps page buffers for the next
// page while a batch runs; once the host ends the batch the driver has them given back, so an
// idle data source holds no page memory. Real sheets through the real driver and library.
#include "Core/ImgAlloc.h"
#include "DriverTestSupport.h"

using namespace drivertest;
namespace ImgAlloc = Kdi::Ipvex::ImgAlloc;

namespace {

class BatchEndTest : public DriverTest {
protected:
    // Reads every page of `sheets` duplex sheets, leaving the batch open; the number of pages
    // that had lines.
    int ReadBatch(int sheets) {
        int pages = 0;
        for (int i = 0; i < 2 * sheets; ++i) {
            tagScanParam page{};
            const uint32_t err = driver->ScanPage(&page);
            EXPECT_EQ(err, 0u) << "page " << i;
            if (err) break;
            const PageRead read = ReadPage(page.imageWidth);
            EXPECT_EQ(read.error, 0u);
            if (read.lines > 0) ++pages;
            EXPECT_EQ(driver->ScanComplete(), 0u);
        }
        return pages;
    }
};

}  // namespace

TEST_F(BatchEndTest, EndingTheBatchGivesThePooledPageMemoryBack) {
    if (!ImgAlloc::pooling()) GTEST_SKIP() << "page buffers are not pooled in sanitizer builds";
    tagScanParam p = GreyParam();
    p.sides = 2;
    p.batchFeeding = 1;
    p.detectPageSize = 1;
    p.deskew = 1;
    p.length = 14031;
    ASSERT_EQ(driver->OpenSession(), 0u);
    // Two batches in one session: the second runs on a process that gave its memory back.
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch == 0 ? "first batch" : "second batch");
        LoadSheets(2);
        ASSERT_EQ(driver->StartScan(&p), 0u);
        EXPECT_EQ(ReadBatch(2), 4);
        // Every page has been read: what the library held for them is waiting in its pool.
        EXPECT_GT(ImgAlloc::pooledBytes(), 0u);
        EXPECT_EQ(driver->FinishScan(), 0u);
        EXPECT_EQ(ImgAlloc::pooledBytes(), 0u);
    }
}
