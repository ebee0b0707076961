/*
 * Installs a driver factory that gives the data source a ScriptedPageDriver, then steers that
 * driver through the shared Script(), which it reads at each status query.
 */
#include "PageTransferTest.h"

#include <memory>
#include <vector>

#include "Core/ZQDriverFactory.h"
#include "ScriptedPageDriver.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"

namespace {

std::unique_ptr<IZQDriver> MakePageDriver(const SScannerDesc&) { return std::make_unique<ScriptedPageDriver>(); }

}  // namespace

void PageTransferTest::SetUp() {
    DataSourceTest::SetUp();
    SetZQDriverFactory(&MakePageDriver);
}

void PageTransferTest::TransferOnePage() {
    Script().documents = kDocumentsInFeeder;
    TW_IMAGEINFO info{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << Status();
    ASSERT_GT(info.ImageLength, 0);
    // Sized for the whole page, so a single transfer must end in TWRC_XFERDONE; TWRC_SUCCESS would
    // mean lines are still to come.
    std::vector<uint8_t> buffer(size_t(Source()->BytesPerLine()) * size_t(info.ImageLength));
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = uint32_t(buffer.size());
    xfer.Memory.TheMem = buffer.data();
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE) << Status();
    Script().documents = 0;
}

void PageTransferTest::PanelAnswers(uint32_t keys, uint32_t documents) {
    ScriptedUI::onIdleScanPanel = [keys, documents](int idles) {
        // Equality makes this a single write: later idles leave the script as it is until the stop
        // after 200.
        if (idles == 2) {
            Script().keys = keys;
            Script().documents = documents;
        }
        if (idles > 200) Script().keys = 2;
    };
}
