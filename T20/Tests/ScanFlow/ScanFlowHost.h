// The host of the scan-flow tests: the shared module host (a TWAIN host driving the staged
// data source module through the Data Source Manager, against the virtual scanner daemon of
// the test's private runtime folder) with the scan-flow tests' own batches and transfers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KdTestProcess.h"
#include "ModuleHost.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace scanflow {

using kdtest::spawn;
using kdtest::reap;

// What `virtual-scanner ctl status` prints.
inline std::string ScannerStatus() { return modulehost::ModuleHost::ScannerStatus(); }

// What the host heard, and the page records, are the shared module host's.
using modulehost::Page;
using modulehost::sAlerts;
using modulehost::sHeard;
using modulehost::sOnCallback;

class ScanFlow : public modulehost::ModuleHost {
protected:
    // A fresh scanner, as after unplugging it and plugging it in again.
    void Replug() {
        modulehost::StopScannerDaemon(daemon);
        daemon = modulehost::StartScannerDaemon();
    }

    // Grey at 150 dpi with an open page count keeps the pages small and the batch running.
    void ConfigureGreyBatch(bool duplex) {
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
        const TW_UINT32 res = kd::twain::fix32ToWord(kd::twain::floatToFix32(150.0f));
        ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, res), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(ICAP_YRESOLUTION, TWTY_FIX32, res), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(0xFFFF)), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_AUTOFEED, TWTY_BOOL, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, duplex ? 1 : 0), TWRC_SUCCESS);
    }

    // One page by memory transfer in strips of `stripRows` lines, each strip checked.
    TW_UINT16 TransferByMemory(Page& page, uint32_t stripRows) { return ReceiveByMemory(page, stripRows, true); }

    // Every page of the batch by memory transfer.
    std::vector<Page> ScanBatchByMemory(uint32_t stripRows) {
        std::vector<Page> pages;
        for (int i = 0; i < 20; ++i) {
            Page page;
            const TW_UINT16 rc = TransferByMemory(page, stripRows);
            EXPECT_EQ(rc, TWRC_XFERDONE) << "page " << i << " condition " << Status();
            if (rc != TWRC_XFERDONE) break;
            EXPECT_EQ(EndTransfer(page), TWRC_SUCCESS);
            pages.push_back(std::move(page));
            if (pages.back().pendingAfter == 0) break;
        }
        return pages;
    }

    // Drops what is pending and disables the source, so that settings can be made again.
    void Disable() {
        TW_PENDINGXFERS pending{};
        Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        TW_UINT16 rc = TWRC_FAILURE;
        for (int i = 0; i < 100 && rc != TWRC_SUCCESS; ++i) {
            TW_USERINTERFACE ui{};
            rc = Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            if (rc != TWRC_SUCCESS) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(rc, TWRC_SUCCESS);
    }

    TW_UINT16 SetFix32(TW_UINT16 cap, float value) {
        return SetOneValue(cap, TWTY_FIX32, kd::twain::fix32ToWord(kd::twain::floatToFix32(value)));
    }

    // One page of the pixel type at the resolution, one page per enable, nothing more fed.
    // The source keeps its settings from one session to the next, so the ones other tests
    // turn on are turned off here.
    void ConfigureSinglePage(TW_UINT16 pixelType, float resolution) {
        ASSERT_EQ(SetOneValue(CCAP_KDI_BLANKSKIP, TWTY_INT32, 0), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CCAP_KDI_DETECTPAGETYPE, TWTY_INT32, 0), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS);
        ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, resolution), TWRC_SUCCESS);
        ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, resolution), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
        ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
    }

    // Loads one sheet, enables and takes its page by memory transfer, then disables.
    Page ScanSheetByMemory(const std::string& sheet) {
        Page page;
        Ctl({"load", sheet});
        EXPECT_EQ(Enable(), TWRC_SUCCESS);
        EXPECT_EQ(TransferByMemory(page, 512), TWRC_XFERDONE) << sheet << " condition " << Status();
        Disable();
        return page;
    }

    // One page by file transfer to `path` in `format`; the transfer's return code.
    TW_UINT16 TransferToFile(TW_UINT16 format, const std::string& path, TW_IMAGEINFO* info) {
        if (const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info); rc != TWRC_SUCCESS) return rc;
        char name[256];
        kd::twain::setPString(name, sizeof name, path);
        TW_SETUPFILEXFER2 request{};
        request.FileName = name;
        request.Format = format;
        return Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &request);
    }

public:
    static std::string TempFolder() { return std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"; }
};


// The formats of a file transfer, each with a name for its page.
struct FileFormat {
    TW_UINT16 format;
    const char* name;
};
inline constexpr FileFormat kFileFormats[] = {{TWFF_TIFF, "page.tif"}, {TWFF_JFIF, "page.jpg"}, {TWFF_BMP, "page.bmp"}};

inline double Mean(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += bytes[i];
    return to > from ? sum / double(to - from) : 0;
}

}  // namespace scanflow
