// The host of the scan-flow tests: a TWAIN host driving the staged data source module
// through the Data Source Manager, against the virtual scanner daemon of the test's private
// runtime folder. Every test starts with a fresh scanner and an empty feeder. The program
// defines KdAlert_runModal once (ScanFlowTest.cpp): the maker's host draws the source's
// alerts, and this one notes them in sAlerts and answers OK.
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
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace scanflow {

inline const std::string kTwainFolder = std::string(KD_STAGE_DIR) + "/lib/twain";

using kdtest::spawn;
using kdtest::reap;

inline void Ctl(const std::vector<std::string>& words) {
    std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "ctl"};
    args.insert(args.end(), words.begin(), words.end());
    reap(spawn(args), 0);
}

// What `virtual-scanner ctl status` prints.
inline std::string ScannerStatus() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(KD_VIRTUAL_SCANNER_PATH, KD_VIRTUAL_SCANNER_PATH, "ctl", "status", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return out;
}

// What the host heard.
inline std::vector<TW_INT16> sHeard;
inline std::vector<std::string> sAlerts;
inline std::function<void(TW_INT16)> sOnCallback;

inline TW_UINT16 Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    sHeard.push_back(static_cast<TW_INT16>(msg));
    if (sOnCallback) sOnCallback(static_cast<TW_INT16>(msg));
    return TWRC_SUCCESS;
}

struct Page {
    TW_IMAGEINFO info{};
    std::vector<uint8_t> bytes;
    int strips = 0;
    TW_UINT16 pendingAfter = 0;
    uint32_t bytesPerRow = 0;
};


class ScanFlow : public ::testing::Test {
protected:
    static std::string Socket() {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
    }

    // Every test has a fresh scanner with an empty feeder.
    void SetUp() override {
        StartScanner();
        KdDSMSetDataSourceFolder(kTwainFolder.c_str());
        StartHost("Kesto Electronics", "Test Host");
    }
    void TearDown() override {
        sOnCallback = nullptr;
        if (open) {
            TW_PENDINGXFERS pending{};
            Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            TW_USERINTERFACE ui{};
            Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            Dsm(DAT_IDENTITY, MSG_CLOSEDS, &source);
        }
        Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
        reap(daemon, SIGTERM);
    }

    void StartScanner() {
        ::unlink(Socket().c_str());
        daemon = spawn({KD_VIRTUAL_SCANNER_PATH, "serve"});
        struct stat st {};
        for (int i = 0; i < 100 && ::stat(Socket().c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A fresh scanner, as after unplugging it and plugging it in again.
    void Replug() {
        reap(daemon, SIGTERM);
        StartScanner();
    }

    void StartHost(const char* manufacturer, const char* product) {
        app = TW_IDENTITY{};
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 9;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        kd::twain::setPString(app.Manufacturer, manufacturer);
        kd::twain::setPString(app.ProductFamily, "Tests");
        kd::twain::setPString(app.ProductName, product);
        ASSERT_EQ(Dsm(DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
        TW_CALLBACK callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Callback);
        ASSERT_EQ(Dsm(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
        sHeard.clear();
        sAlerts.clear();
    }

    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app, &source, dg, dat, msg, data);
    }
    TW_UINT16 Status() {
        TW_STATUS status{};
        Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    void OpenSource() {
        source = TW_IDENTITY{};
        kd::twain::setPString(source.ProductName, "Kesto T-20 TWAIN");
        ASSERT_EQ(Dsm(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << KdDSMLastLoadError();
        open = true;
    }

    TW_UINT16 SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
        TW_CAPABILITY capability{};
        capability.Cap = cap;
        capability.ConType = TWON_ONEVALUE;
        capability.hContainer = KdNewHandleClear(sizeof(TW_ONEVALUE));
        auto* one = reinterpret_cast<TW_ONEVALUE*>(*capability.hContainer);
        one->ItemType = itemType;
        one->Item = item;
        const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        KdDisposeHandle(capability.hContainer);
        return rc;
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

    TW_UINT16 Enable() {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 0;
        return Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }

    // One page by memory transfer in strips of `stripRows` lines.
    TW_UINT16 TransferByMemory(Page& page, uint32_t stripRows) {
        if (const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info); rc != TWRC_SUCCESS) return rc;
        TW_SETUPMEMXFER setup{};
        EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
        const uint32_t bytesPerRow = page.info.BitsPerPixel == 1 ? (uint32_t(page.info.ImageWidth) + 7) / 8
                                                                 : uint32_t(page.info.ImageWidth) * page.info.SamplesPerPixel;
        std::vector<uint8_t> buffer(size_t(bytesPerRow) * stripRows);
        for (int guard = 0; guard < 10000; ++guard) {
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = uint32_t(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            const TW_UINT16 rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return rc;
            EXPECT_EQ(xfer.YOffset, page.bytes.size() / bytesPerRow);
            EXPECT_EQ(xfer.BytesWritten, xfer.Rows * xfer.BytesPerRow);
            page.bytesPerRow = xfer.BytesPerRow;
            page.bytes.insert(page.bytes.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
            ++page.strips;
            if (rc == TWRC_XFERDONE) return rc;
        }
        return TWRC_FAILURE;
    }

    TW_UINT16 EndTransfer(Page& page) {
        TW_PENDINGXFERS pending{};
        const TW_UINT16 rc = Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        page.pendingAfter = pending.Count;
        return rc;
    }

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
        ASSERT_EQ(SetOneValue(CCAP_KDI_FEEDER_JAMLESS, TWTY_INT32, 0), TWRC_SUCCESS);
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

protected:
    pid_t daemon = -1;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    bool open = false;
};


inline double Mean(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += bytes[i];
    return to > from ? sum / double(to - from) : 0;
}

}  // namespace scanflow
